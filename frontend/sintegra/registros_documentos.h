#pragma once
// Records of the Sintegra registers of the header, the notes and the fiscal printers (10 to 61R).
// Plain data: the line of each register is given by its layout (sintegra_layouts.h). Dates are
// date-times of which only the date is written; a date never set is the zero date.

#include <string>

#include "frontend/sintegra/registro_list.h"
#include "platform/datetime.h"

namespace sintegra {

using platform::DateTime;

// Register 10: the file header.
struct Registro10 {
  std::string CNPJ;
  std::string Inscricao;
  std::string RazaoSocial;
  std::string Cidade;
  std::string Estado;
  std::string Telefone;
  DateTime DataInicial;
  DateTime DataFinal;
  std::string CodigoConvenio;
  std::string NaturezaInformacoes;
  std::string FinalidadeArquivo;
};

// Register 11: the taxpayer's address and contact.
struct Registro11 {
  std::string Endereco;
  std::string Numero;
  std::string Complemento;
  std::string Bairro;
  std::string Cep;
  std::string Responsavel;
  std::string Telefone;
};

// Register 54: one item of a note.
struct Registro54 {
  std::string CPFCNPJ;
  std::string Modelo;
  std::string Serie;
  std::string Numero;
  std::string CFOP;
  std::string CST;
  int NumeroItem = 0;
  std::string Codigo;
  std::string Descricao;  // not written
  double Quantidade = 0;
  double Valor = 0;
  double ValorDescontoDespesa = 0;
  double BasedeCalculo = 0;
  double BaseST = 0;
  double ValorIpi = 0;
  double Aliquota = 0;
};
using Registros54 = RegistroList<Registro54>;

// Register 56: the vehicle data of an item, written right after the 54 of that item.
struct Registro56 {
  std::string Cnpj;
  std::string Modelo;
  std::string Serie;
  std::string Numero;
  std::string Cfop;
  std::string Cst;
  int NumeroItem = 0;
  std::string Codigo;
  std::string TipoOperacao;
  std::string CnpjConcessionaria;
  double Ipi = 0;
  std::string Chassi;
};
using Registros56 = RegistroList<Registro56>;

// Register 50: one note. Its own lists of items are kept for the caller and never written; the
// written 54 and 56 come from the component's lists.
struct Registro50 {
  std::string CPFCNPJ;
  std::string Inscricao;
  DateTime DataDocumento;
  std::string UF;
  std::string Modelo;
  std::string Serie;
  std::string Numero;
  std::string Cfop;
  std::string EmissorDocumento;
  double ValorContabil = 0;
  double BasedeCalculo = 0;
  double Icms = 0;
  double Isentas = 0;
  double Outras = 0;
  double Aliquota = 0;
  std::string Situacao;
  sintegra::Registros54 Registros54;
  sintegra::Registros56 Registros56;
};
using Registros50 = RegistroList<Registro50>;

// Register 51: the IPI of a note.
struct Registro51 {
  std::string CPFCNPJ;
  std::string Inscricao;
  DateTime DataDocumento;
  std::string Estado;
  std::string Serie;
  std::string Numero;
  std::string CFOP;
  double ValorContabil = 0;
  double ValorIpi = 0;
  double ValorOutras = 0;
  double ValorIsentas = 0;
  std::string Situacao;
};
using Registros51 = RegistroList<Registro51>;

// Register 53: tax substitution of a note.
struct Registro53 {
  std::string CPFCNPJ;
  std::string Inscricao;
  DateTime DataDocumento;
  std::string Estado;
  std::string Modelo;
  std::string Serie;
  std::string Numero;
  std::string CFOP;
  std::string Emitente;
  double BaseST = 0;
  double IcmsRetido = 0;
  double Despesas = 0;
  std::string Situacao;
  std::string CodigoAntecipacao;
};
using Registros53 = RegistroList<Registro53>;

// Register 55: a tax payment guide.
struct Registro55 {
  std::string CNPJ;
  std::string Inscricao;
  DateTime DataPagamento;
  std::string UF;
  std::string UFFavorecida;
  int Banco = 0;
  int Agencia = 0;
  std::string Numero;
  double Valor = 0;
  DateTime Vencimento;
  std::string MesAno;
  std::string NumeroConvenio;
};
using Registros55 = RegistroList<Registro55>;

// Register 60A: the day's total of one fiscal printer per tax situation or rate code.
struct Registro60A {
  DateTime Emissao;
  std::string NumSerie;
  std::string StAliquota;
  double Valor = 0;
};
using Registros60A = RegistroList<Registro60A>;

// Register 60D: the day's total of one fiscal printer per product.
struct Registro60D {
  DateTime Emissao;
  std::string NumSerie;
  std::string Codigo;
  double Quantidade = 0;
  double Valor = 0;
  double BaseDeCalculo = 0;
  std::string StAliquota;
  double ValorIcms = 0;
};
using Registros60D = RegistroList<Registro60D>;

// Register 60I: one item of a receipt of one fiscal printer.
struct Registro60I {
  DateTime Emissao;
  std::string NumSerie;
  std::string ModeloDoc;
  std::string Cupom;
  int Item = 0;
  std::string Codigo;
  double Quantidade = 0;
  double Valor = 0;
  double BaseDeCalculo = 0;
  std::string StAliquota;
  double ValorIcms = 0;
};
using Registros60I = RegistroList<Registro60I>;

// Register 60M: the day's totals of one fiscal printer. Regs60A, Regs60D and Regs60I hold the
// records grouped under it while the file is written (validator 5.2.4).
struct Registro60M {
  Registros60A Regs60A;
  Registros60D Regs60D;
  Registros60I Regs60I;
  DateTime Emissao;
  std::string NumSerie;
  int NumOrdem = 0;
  std::string ModeloDoc;
  int CooInicial = 0;
  int CooFinal = 0;
  int CRZ = 0;
  int CRO = 0;
  double VendaBruta = 0;
  double ValorGT = 0;
};
using Registros60M = RegistroList<Registro60M>;

// Register 60R: the month's total per product of the fiscal printers.
struct Registro60R {
  std::string MesAno;
  std::string Codigo;
  double Qtd = 0;
  double Valor = 0;
  double BaseDeCalculo = 0;
  std::string Aliquota;
};
using Registros60R = RegistroList<Registro60R>;

// Register 61: the day's total of the documents of one model and series.
struct Registro61 {
  DateTime Emissao;
  std::string Modelo;
  std::string Serie;
  std::string SubSerie;
  int NumOrdemInicial = 0;
  int NumOrdemFinal = 0;
  double Valor = 0;
  double BaseDeCalculo = 0;
  double ValorIcms = 0;
  double Isentas = 0;
  double Outras = 0;
  double Aliquota = 0;
};
using Registros61 = RegistroList<Registro61>;

// Register 61R: the month's total per product of those documents.
struct Registro61R {
  std::string MesAno;
  std::string Codigo;
  double Qtd = 0;
  double Valor = 0;
  double BaseDeCalculo = 0;
  double Aliquota = 0;
};
using Registros61R = RegistroList<Registro61R>;

}  // namespace sintegra
