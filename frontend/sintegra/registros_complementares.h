#pragma once
// Records of the Sintegra registers of transport, inventory, products, services, exports and the
// 88 family. Plain data, like registros_documentos.h.

#include <cstdint>
#include <string>

#include "frontend/sintegra/registro_list.h"
#include "frontend/sintegra/sintegra_types.h"
#include "platform/datetime.h"

namespace sintegra {

using platform::DateTime;

// Register 70: a transport document.
struct Registro70 {
  std::string CPFCNPJ;
  std::string Inscricao;
  DateTime DataDocumento;
  std::string UF;
  std::string Modelo;
  std::string Serie;
  std::string SubSerie;
  std::string Numero;
  std::string Cfop;
  double ValorContabil = 0;
  double BasedeCalculo = 0;
  double Icms = 0;
  double Isentas = 0;
  double Outras = 0;
  std::string CifFobOutros;
  std::string Situacao;
};
using Registros70 = RegistroList<Registro70>;

// Register 71: a note carried by a transport document.
struct Registro71 {
  std::string CPFCNPJ;
  std::string Inscricao;
  DateTime DataDocumento;
  std::string Modelo;
  std::string Serie;
  std::string SubSerie;
  std::string Numero;
  std::string UF;
  std::string CPFCNPJNF;
  std::string InscricaoNF;
  DateTime DataNF;
  std::string ModeloNF;
  std::string SerieNF;
  std::string NumeroNF;
  std::string UFNF;
  double ValorNF = 0;
};
using Registros71 = RegistroList<Registro71>;

// Register 74: one product of the inventory (one record per code).
struct Registro74 {
  DateTime Data;
  std::string Codigo;
  double Quantidade = 0;
  double ValorProduto = 0;
  std::string CodigoPosse;
  std::string CNPJPossuidor;
  std::string InscricaoPossuidor;
  std::string UFPossuidor;
};
using Registros74 = RegistroList<Registro74, true>;

// Register 75: one product of the period's product table (one record per code).
struct Registro75 {
  DateTime DataInicial;
  DateTime DataFinal;
  std::string Codigo;
  std::string NCM;
  std::string Descricao;
  std::string Unidade;
  double AliquotaIpi = 0;
  double AliquotaICMS = 0;
  double Reducao = 0;
  double BaseST = 0;
};
using Registros75 = RegistroList<Registro75, true>;

// Register 76: a service note.
struct Registro76 {
  std::string CPFCNPJ;
  std::string Inscricao;
  int Modelo = 0;
  std::string Serie;
  std::string SubSerie;
  int Numero = 0;
  std::string Cfop;
  sintegra::TipoReceita TipoReceita = trPropria;
  DateTime DataDocumento;
  std::string Uf;
  double ValorTotal = 0;
  double BasedeCalculo = 0;
  double Icms = 0;
  double Isentas = 0;
  double Outras = 0;
  int Aliquota = 0;
  std::string Situacao;
};
using Registros76 = RegistroList<Registro76>;

// Register 77: one service item of a service note.
struct Registro77 {
  std::string CPFCNPJ;
  int Modelo = 0;
  std::string Serie;
  std::string SubSerie;
  int Numero = 0;
  std::string Cfop;
  sintegra::TipoReceita TipoReceita = trPropria;
  int NumeroItem = 0;
  std::string Codigo;
  double Quantidade = 0;
  double ValorServico = 0;
  double ValorDesconto = 0;
  double BaseDeCalculo = 0;
  int Aliquota = 0;
  std::string CNPJMF;
  int NumeroTerminal = 0;
};
using Registros77 = RegistroList<Registro77>;

// Register 85: an export.
struct Registro85 {
  std::string Declaracao;
  DateTime DataDeclaracao;
  std::string NaturezaExportacao;
  std::string RegistroExportacao;
  DateTime DataRegistro;
  std::string Conhecimento;
  DateTime DataConhecimento;
  std::string TipoConhecimento;
  std::string Pais;
  DateTime DataAverbacao;
  std::string NumeroNotaFiscal;
  DateTime DataNotaFiscal;
  std::string Modelo;
  std::string Serie;
};
using Registros85 = RegistroList<Registro85>;

// Register 86: a product of an export.
struct Registro86 {
  std::string RegistroExportacao;
  DateTime DataRegistro;
  std::string CPFCNPJ;
  std::string Inscricao;
  std::string UF;
  std::string NumeroNotaFiscal;
  DateTime DataDocumento;
  std::string Modelo;
  std::string Serie;
  std::string Codigo;
  double Quantidade = 0;
  double ValorUnitario = 0;
  double ValorTotalProduto = 0;
  std::string Relacionamento;
};
using Registros86 = RegistroList<Registro86>;

// Register 88EAN: the bar code of a product (one record per code).
struct Registro88Ean {
  sintegra::VersaoEan VersaoEan = eanIndefinido;
  int64_t Codigo = 0;
  std::string Descricao;
  std::string Unidade;
  std::string CodigoBarras;
};
using Registros88Ean = RegistroList<Registro88Ean, true>;

// Register 88EC: the accountant.
struct Registro88EC {
  std::string NomeContabilista;
  std::string CPFContabilista;
  std::string CRCContabilista;
  std::string TelefoneContabilista;
  std::string EmailContabilista;
  int AlteraContabilista = 0;
};

// Register 88SF: a software company and its technician.
struct Registro88SF {
  std::string NomeEmpresa;
  std::string CNPJEmpresa;
  std::string CPFTecnico;
  std::string TelefoneEmpresa;
  std::string EmailEmpresa;
  int AlteraEmpresa = 0;
};

// Register 88C: tax substitution of an item.
struct Registro88C {
  std::string CPFCNPJ;
  std::string Modelo;
  std::string Serie;
  std::string Numero;
  std::string CFOP;
  int NumeroItem = 0;
  std::string Codigo;
  double Quantidade = 0;
  double BaseST = 0;
  double ValorIcmsSTRepassar = 0;
  double ValorIcmsSTComplementar = 0;
  double BasedeCalculoRetencao = 0;
  double ValorParcelaImpostoRetido = 0;
};
using Registros88C = RegistroList<Registro88C>;

// Register 88D: places of departure and delivery of a note.
struct Registro88D {
  std::string CPFCNPJ;
  std::string Inscricao;
  std::string UF;
  std::string Modelo;
  std::string Serie;
  std::string Numero;
  std::string EmissorDocumento;
  DateTime DataDocumento;
  DateTime DataSaidaEntrada;
  std::string CNPJLocalSaida;
  std::string UFLocalSaida;
  std::string IeLocalSaida;
  std::string CNPJLocalEntrega;
  std::string UFLocalEntrega;
  std::string IeLocalEntrega;
};
using Registros88D = RegistroList<Registro88D>;

// Register 88E: the informant's codes.
struct Registro88E {
  std::string CPFCNPJ;
  std::string Inscricao;
  std::string CodigoInformate;
  std::string CodigoSefaz;
};
using Registros88E = RegistroList<Registro88E>;

// Register 88T: the carrier of a note.
struct Registro88T {
  std::string CPFCNPJ;
  DateTime DataDocumento;
  std::string UF;
  std::string Modelo;
  std::string Serie;
  std::string Numero;
  std::string EmissorDocumento;
  std::string CifFob;
  std::string CPFCNPJFrete;
  std::string UFFrete;
  std::string IeFrete;
  int Modal = 0;
  std::string Placa1;
  std::string UFPlaca1;
  std::string Placa2;
  std::string UFPlaca2;
  std::string Placa3;
  std::string UFPlaca3;
};
using Registros88T = RegistroList<Registro88T>;

// Register 88SP02 (Minas Gerais): stock of a product.
struct Registro88SP02 {
  DateTime DataEstoque;
  std::string CodProduto;
  std::string Descricao;
  std::string UnidadeMedida;
  double Quantidade = 0;
  double ValorUnitario = 0;
  double ValorTotal = 0;
  std::string CodigoPosse;
  std::string Cnpj;
  std::string Ie;
  std::string Uf;
};
using Registros88SP02 = RegistroList<Registro88SP02>;

// Register 88SP03 (Minas Gerais): a received note.
struct Registro88SP03 {
  std::string Cnpj;
  std::string Ie;
  DateTime DataRecebimento;
  std::string Uf;
  std::string Modelo;
  std::string Serie;
  std::string Numero;
  std::string Cfop;
  std::string Emitente;
  double ValorTotal = 0;
  double BaseCalculo = 0;
  double ValorIcms = 0;
  double Isentas = 0;
  double Outras = 0;
  double Aliquota = 0;
  std::string Situacao;
  std::string BeneficioFiscal;
  double AliquotaInterna = 0;
  DateTime DataEmissao;
  std::string MicroEmpresa;
};
using Registros88SP03 = RegistroList<Registro88SP03>;

// Register 88STES: stock of a product under tax substitution.
struct Registro88STES {
  std::string CNPJ;
  DateTime DataInventario;
  std::string CodigoProduto;
  double Quantidade = 0;
  double VlrICMSST = 0;
  double VlrICMSOP = 0;
};
using Registros88STES = RegistroList<Registro88STES>;

// Register 88STITNF: an item of a note under tax substitution.
struct Registro88STITNF {
  std::string CNPJ;
  std::string Modelo;
  std::string Serie;
  std::string Numero;
  std::string CFOP;
  std::string CST;
  int NumeroItem = 0;
  DateTime DataEntrada;
  std::string CodigoProduto;
  double Quantidade = 0;
  double VlrProduto = 0;
  double ValorDesconto = 0;
  double BaseICMSOP = 0;
  double BaseICMSST = 0;
  double AliquotaICMSST = 0;
  double AliquotaICMSOP = 0;
  double VlrIPI = 0;
  std::string ChaveNFE;
};
using Registros88STITNF = RegistroList<Registro88STITNF>;

}  // namespace sintegra
