// Writes the Sintegra file of one year of a small shop and prints how long it took.
//
//   bench_sintegra [--items N] [--products P] [--out FILE]
//
// N item lines (register 54, default 100000) are spread over notes of one to eight items and over
// the days of 2024; around them the year holds every other register type the component writes:
// IPI and tax substitution of some notes, vehicles, payment guides, a fiscal printer's daily totals,
// the NFC-e day and month summaries, transport, inventory, the product table (P products, default
// N/50 held between 50 and 2000), service notes, exports and the 88 family.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "frontend/sintegra/fyxo_sintegra.h"

using namespace sintegra;

namespace {

// Linear congruential generator: the state wraps modulo 2^64 and next() hands out its top 31 bits.
// The same seed and the same order of calls repeat the same sequence, so adding or moving a draw
// changes the values after it.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint32_t next() {
    s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(s_ >> 33);
  }
  // Both ends are included: between(1, 8) takes next() % 8 and adds 1. hi must not be below lo,
  // since hi = lo - 1 would divide by zero.
  int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
  // The fraction runs from 0 to 0.99999 in steps of 1/100000, so lo can occur and hi is not
  // reached. The result is not rounded to cents.
  double amount(double lo, double hi) { return lo + (hi - lo) * (next() % 100000) / 100000.0; }

 private:
  uint64_t s_;
};

// Takes the record by value: a plain argument is copied and stays usable, as callers that go on
// reading their record need, while std::move spares the copy.
template <class R>
std::shared_ptr<R> novo(R r) {
  return std::make_shared<R>(std::move(r));
}

const platform::Date kInicio(2024, 1, 1);
// 2024 is a leap year, so day numbers run from 0 (1 January) to 365 (31 December).
constexpr int kDias = 366;
const char* const kEmpresa = "12.345.678/0001-90";

DateTime dia(int d) { return DateTime(kInicio.addDays(d)); }
std::string codigoProduto(int p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "PROD-%05d", p);
  return buf;
}
// % and * bind equally, from left to right, so this is (p % 40) * 100: product 41 gives 22021100,
// the same as product 1, and 40 codes serve the whole table.
std::string ncm(int p) { return std::to_string(22021000 + p % 40 * 100); }
std::string mesAno(int mes) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d2024", mes);
  return buf;
}
// A given n yields the same identifier each time, which lets separate registers name one party:
// 100 becomes "30.100.700/0001-03". The second group is n % 1000, so numbers below 1000 do not
// collide.
std::string parte(int n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d.%03d.%03d/0001-%02d", 10 + n % 80, n % 1000, (n * 7) % 1000, n % 97);
  return buf;
}

void cabecalho(FyxoSintegra& s) {
  s.Registro10.CNPJ = kEmpresa;
  s.Registro10.Inscricao = "110.042.490.114";
  s.Registro10.RazaoSocial = "Mercearia São João Ltda";
  s.Registro10.Cidade = "São Paulo";
  s.Registro10.Estado = "SP";
  s.Registro10.Telefone = "(11) 3333-4444";
  s.Registro10.DataInicial = dia(0);
  s.Registro10.DataFinal = dia(kDias - 1);
  s.Registro10.CodigoConvenio = "3";
  s.Registro10.NaturezaInformacoes = "3";
  s.Registro10.FinalidadeArquivo = "1";
  s.Registro11.Endereco = "Rua das Flores";
  s.Registro11.Numero = "123";
  s.Registro11.Bairro = "Centro";
  s.Registro11.Cep = "01234-567";
  s.Registro11.Responsavel = "RESPONSAVEL";
  s.Registro11.Telefone = "1111111111";
  s.Registro88EC.NomeContabilista = "Maria Contadora";
  s.Registro88EC.CPFContabilista = "123.456.789-09";
  s.Registro88EC.CRCContabilista = "SP-123456";
  s.Registro88SF.NomeEmpresa = "Soft Ltda";
  s.Registro88SF.CNPJEmpresa = "11.222.333/0001-44";
}

// Notes with their items (50, 54), and the IPI, tax substitution and vehicles of some of them.
void notas(FyxoSintegra& s, int itens, int produtos, Rng& rng) {
  int numero = 1000;
  // numero steps once per note while the inner loop steps item, so the loop ends after exactly
  // itens lines of register 54, however many notes that takes.
  for (int item = 0; item < itens; ++numero) {
    // The last note is cut to what remains: with 3 items left, a draw of 7 gives 3.
    const int quantos = std::min(rng.between(1, 8), itens - item);
    // Spreads the notes evenly and in date order: item 50000 of 100000 falls on day 183, 2 July.
    // The product is taken in 64 bits because itens * 366 passes the int range at about 5.9
    // million items. As item stays below itens, the day stays below 366.
    const int d = static_cast<int>(static_cast<int64_t>(item) * kDias / itens);
    Registro50 n;
    n.CPFCNPJ = parte(numero % 300);
    n.Inscricao = numero % 3 ? "ISENTO" : "123.456.789.110";
    n.DataDocumento = dia(d);
    n.UF = "SP";
    n.Modelo = "55";
    n.Serie = "1";
    n.Numero = std::to_string(numero);
    // Cfop and EmissorDocumento follow the same test and so agree: a multiple of 4 is a purchase
    // issued by the other party (1.102, "T"), the rest are own sales (5.102, "P").
    n.Cfop = numero % 4 ? "5.102" : "1.102";
    n.EmissorDocumento = numero % 4 ? "P" : "T";
    n.Aliquota = 18;
    n.Situacao = "N";
    for (int i = 1; i <= quantos; ++i, ++item) {
      Registro54 r;
      r.CPFCNPJ = n.CPFCNPJ;
      r.Modelo = n.Modelo;
      r.Serie = n.Serie;
      r.Numero = n.Numero;
      r.CFOP = n.Cfop;
      r.CST = "000";
      r.NumeroItem = i;
      r.Codigo = codigoProduto(rng.between(1, produtos));
      r.Quantidade = rng.between(1, 2000) / 100.0;
      r.Valor = rng.amount(1, 500);
      r.BasedeCalculo = r.Valor;
      r.Aliquota = 18;
      n.ValorContabil += r.Valor;
      // One vehicle goes on the first item of each note whose number divides by 97, beginning with
      // 1067. It copies from r and so has to come before r is moved away. The chassis is 13 fixed
      // characters and four digits, 4067 for that note, 17 in all.
      if (numero % 97 == 0 && i == 1) {
        Registro56 v;
        v.Cnpj = r.CPFCNPJ;
        v.Modelo = r.Modelo;
        v.Serie = r.Serie;
        v.Numero = r.Numero;
        v.Cfop = r.CFOP;
        v.Cst = r.CST;
        v.NumeroItem = r.NumeroItem;
        v.Codigo = r.Codigo;
        v.TipoOperacao = "1";
        v.CnpjConcessionaria = "11.222.333/0001-44";
        v.Chassi = "9BWZZZ377VT00" + std::to_string(4000 + numero % 1000);
        s.Registros56.Add(novo(v));
      }
      s.Registros54.Add(novo(std::move(r)));
    }
    n.BasedeCalculo = n.ValorContabil;
    n.Icms = n.ValorContabil * 0.18;
    // A multiple of 20 is also a multiple of 4, so these notes are all purchases with Cfop 1.102.
    // The block reads n and must stay ahead of the move below.
    if (numero % 20 == 0) {
      Registro51 ipi;
      ipi.CPFCNPJ = n.CPFCNPJ;
      ipi.Inscricao = n.Inscricao;
      ipi.DataDocumento = n.DataDocumento;
      ipi.Estado = "SP";
      ipi.Serie = n.Serie;
      ipi.Numero = n.Numero;
      ipi.CFOP = n.Cfop;
      ipi.ValorContabil = n.ValorContabil;
      ipi.ValorIpi = n.ValorContabil * 0.05;
      ipi.Situacao = "N";
      s.Registros51.Add(novo(ipi));
      Registro53 st;
      st.CPFCNPJ = n.CPFCNPJ;
      st.Inscricao = n.Inscricao;
      st.DataDocumento = n.DataDocumento;
      st.Estado = "SP";
      st.Modelo = "55";
      st.Serie = n.Serie;
      st.Numero = n.Numero;
      st.CFOP = n.Cfop;
      st.Emitente = n.EmissorDocumento;
      // On a note of 1000.00 the base is 1300.00 and its 18% is 234.00; less the note's own
      // 180.00, the withheld tax is 54.00.
      st.BaseST = n.ValorContabil * 1.3;
      st.IcmsRetido = st.BaseST * 0.18 - n.Icms;
      st.Situacao = "N";
      s.Registros53.Add(novo(st));
    }
    s.Registros50.Add(novo(std::move(n)));
  }
}

// A fiscal printer's day (60M with 60A, 60D, 60I), the month's product totals (60R), and the NFC-e
// summaries (61, 61R).
void cuponsEResumos(FyxoSintegra& s, int produtos, Rng& rng) {
  const char* serie = "BE0123456789";
  for (int d = 0; d < kDias; ++d) {
    if (dia(d).date.dayOfWeek() == 1) continue;  // closed on Sundays
    Registro60M m;
    m.Emissao = dia(d);
    m.NumSerie = serie;
    m.NumOrdem = 1;
    m.ModeloDoc = "2D";
    // The counters derive from d, closed days included, so they jump over Sundays: Saturday 6
    // January (d = 5) ends at coupon 240 with CRZ 6, and Monday (d = 7) opens at 281 with CRZ 8.
    m.CooInicial = d * 40 + 1;
    m.CooFinal = d * 40 + 40;
    m.CRZ = d + 1;
    m.CRO = 1;
    m.VendaBruta = rng.amount(800, 3000);
    m.ValorGT = 100000 + d * 2000.0;
    s.Registros60M.Add(novo(m));
    // The day's gross sale is divided equally among the three entries, so they add up to
    // VendaBruta again, apart from rounding.
    for (const char* st : {"F", "I", "1800"}) {
      Registro60A a;
      a.Emissao = m.Emissao;
      a.NumSerie = serie;
      a.StAliquota = st;
      a.Valor = m.VendaBruta / 3;
      s.Registros60A.Add(novo(a));
    }
    for (int k = 0; k < 10; ++k) {
      Registro60D t;
      t.Emissao = m.Emissao;
      t.NumSerie = serie;
      t.Codigo = codigoProduto(rng.between(1, produtos));
      t.Quantidade = rng.between(1, 50);
      t.Valor = rng.amount(5, 300);
      t.BaseDeCalculo = t.Valor;
      t.StAliquota = "1800";
      t.ValorIcms = t.Valor * 0.18;
      s.Registros60D.Add(novo(t));
    }
    for (int k = 1; k <= 3; ++k) {
      Registro60I i;
      i.Emissao = m.Emissao;
      i.NumSerie = serie;
      i.ModeloDoc = "2D";
      // These coupons lie within the day's range of 40: on the first day they are 2, 3 and 4 out
      // of 1 to 40.
      i.Cupom = std::to_string(m.CooInicial + k);
      i.Item = k;
      i.Codigo = codigoProduto(rng.between(1, produtos));
      i.Quantidade = 1;
      i.Valor = rng.amount(1, 100);
      i.BaseDeCalculo = i.Valor;
      i.StAliquota = "1800";
      i.ValorIcms = i.Valor * 0.18;
      s.Registros60I.Add(novo(i));
    }
    Registro61 nfce;
    nfce.Emissao = m.Emissao;
    nfce.Modelo = "02";
    nfce.Serie = "U  ";
    nfce.SubSerie = "  ";
    // These summaries have their own numbering, 30 documents a day: d = 2 covers 61 to 90.
    nfce.NumOrdemInicial = d * 30 + 1;
    nfce.NumOrdemFinal = d * 30 + 30;
    nfce.Valor = rng.amount(500, 2000);
    nfce.BaseDeCalculo = nfce.Valor;
    nfce.Aliquota = 18;
    nfce.ValorIcms = nfce.Valor * 18 / 100;
    s.Registros61.Add(novo(nfce));
  }
  for (int mes = 1; mes <= 12; ++mes) {
    for (int k = 0; k < 20; ++k) {
      Registro60R r;
      r.MesAno = mesAno(mes);
      r.Codigo = codigoProduto(k + 1);
      r.Qtd = rng.between(10, 500);
      r.Valor = rng.amount(100, 5000);
      r.BaseDeCalculo = r.Valor;
      r.Aliquota = "1800";
      s.Registros60R.Add(novo(r));
      Registro61R n;
      // 61R takes its quantity and value from the 60R just made but is keyed by ncm(k); as k stays
      // below 40, the 20 codes of a month differ.
      n.MesAno = r.MesAno;
      n.Codigo = ncm(k);
      n.Qtd = r.Qtd;
      n.Valor = r.Valor;
      n.BaseDeCalculo = r.Valor;
      n.Aliquota = 18;
      s.Registros61R.Add(novo(n));
    }
    Registro55 guia;
    guia.CNPJ = kEmpresa;
    guia.Inscricao = "110.042.490.114";
    guia.DataPagamento = DateTime(2024, mes, 10);
    guia.UF = "SP";
    guia.UFFavorecida = "MG";
    guia.Banco = 1;
    guia.Agencia = 1234;
    guia.Numero = "GNRE-" + std::to_string(mes);
    guia.Valor = rng.amount(50, 500);
    guia.Vencimento = DateTime(2024, mes, 15);
    guia.MesAno = mesAno(mes);
    s.Registros55.Add(novo(guia));
  }
}

// Product table, inventory and bar codes are filled per product, transport and services per month,
// then come four exports and twelve sets of the 88 family. Related records copy keys from the one
// built before them, so the order inside a loop matters.
void produtosEOutros(FyxoSintegra& s, int produtos, Rng& rng) {
  for (int p = 1; p <= produtos; ++p) {
    Registro75 r;
    r.DataInicial = dia(0);
    r.DataFinal = dia(kDias - 1);
    r.Codigo = codigoProduto(p);
    r.NCM = ncm(p);
    r.Descricao = "Produto de mercearia nº " + std::to_string(p) + " – embalagem econômica";
    r.Unidade = "UN";
    r.AliquotaICMS = 18;
    s.Registros75.Add(novo(r));
    Registro74 inv;
    inv.Data = dia(kDias - 1);
    inv.Codigo = r.Codigo;
    inv.Quantidade = rng.between(0, 300);
    inv.ValorProduto = inv.Quantidade * rng.amount(1, 50);
    inv.CodigoPosse = "1";
    inv.CNPJPossuidor = "12345678000190";
    inv.UFPossuidor = "SP";
    s.Registros74.Add(novo(inv));
    Registro88Ean ean;
    ean.Codigo = 7890000000000LL + p;
    ean.Descricao = r.Descricao;
    ean.Unidade = "UN";
    ean.CodigoBarras = std::to_string(ean.Codigo);
    s.Registros88Ean.Add(novo(ean));
  }
  for (int mes = 1; mes <= 12; ++mes) {
    Registro70 cte;
    // The offsets 500, 600 and 700 used in this function keep those parties apart from the ones in
    // notas(), which run from 0 to 299.
    cte.CPFCNPJ = parte(500 + mes);
    cte.Inscricao = "ISENTO";
    cte.DataDocumento = DateTime(2024, mes, 20);
    cte.UF = "SP";
    cte.Modelo = "57";
    cte.Serie = "1";
    cte.Numero = std::to_string(7000 + mes);
    cte.Cfop = "1.353";
    cte.ValorContabil = rng.amount(100, 400);
    cte.BasedeCalculo = cte.ValorContabil;
    cte.Icms = cte.ValorContabil * 0.12;
    cte.CifFobOutros = "1";
    cte.Situacao = "N";
    s.Registros70.Add(novo(cte));
    Registro71 carga;
    carga.CPFCNPJ = cte.CPFCNPJ;
    carga.Inscricao = "ISENTO";
    carga.DataDocumento = cte.DataDocumento;
    carga.Modelo = "57";
    carga.Serie = "1";
    carga.Numero = cte.Numero;
    carga.UF = "SP";
    // Fits the numbering of notas(): note 3001 has 3001 % 300 = 1 and therefore parte(1), the
    // party given here for January.
    carga.CPFCNPJNF = parte(mes);
    carga.DataNF = cte.DataDocumento;
    carga.ModeloNF = "55";
    carga.SerieNF = "1";
    carga.NumeroNF = std::to_string(3000 + mes);
    carga.UFNF = "SP";
    carga.ValorNF = rng.amount(1000, 5000);
    s.Registros71.Add(novo(carga));
    for (int k = 0; k < 2; ++k) {
      Registro76 nota;
      nota.CPFCNPJ = parte(600 + mes);
      nota.Inscricao = "ISENTO";
      nota.Modelo = 22;
      nota.Serie = "A";
      // Two numbers a month without overlap: 10 and 11 for January, 120 and 121 for December.
      nota.Numero = mes * 10 + k;
      nota.Cfop = "1.303";
      nota.TipoReceita = trPropria;
      nota.DataDocumento = DateTime(2024, mes, 5 + k);
      nota.Uf = "SP";
      nota.ValorTotal = 99.9;
      nota.Aliquota = 25;
      nota.Situacao = "N";
      s.Registros76.Add(novo(nota));
      Registro77 servico;
      servico.CPFCNPJ = nota.CPFCNPJ;
      servico.Modelo = 22;
      servico.Serie = "A";
      servico.Numero = nota.Numero;
      servico.Cfop = "1.303";
      servico.NumeroItem = 1;
      servico.Codigo = "TELEFONIA";
      servico.Quantidade = 1;
      servico.ValorServico = 99.9;
      servico.Aliquota = 25;
      servico.CNPJMF = nota.CPFCNPJ;
      s.Registros77.Add(novo(servico));
    }
  }
  for (int e = 1; e <= 4; ++e) {
    Registro85 exp;
    exp.Declaracao = "240123456" + std::to_string(e);
    // e * 3 gives March, June, September and December; a fifth export would ask for month 15.
    exp.DataDeclaracao = DateTime(2024, e * 3, 1);
    exp.NaturezaExportacao = "1";
    exp.RegistroExportacao = "24012345600" + std::to_string(e);
    exp.DataRegistro = exp.DataDeclaracao;
    exp.Conhecimento = "BL-" + std::to_string(e);
    exp.DataConhecimento = exp.DataDeclaracao;
    exp.TipoConhecimento = "1";
    exp.Pais = "249";
    exp.DataAverbacao = exp.DataDeclaracao;
    exp.NumeroNotaFiscal = std::to_string(900 + e);
    exp.DataNotaFiscal = exp.DataDeclaracao;
    exp.Modelo = "55";
    exp.Serie = "1";
    s.Registros85.Add(novo(exp));
    Registro86 item;
    item.RegistroExportacao = exp.RegistroExportacao;
    item.DataRegistro = exp.DataRegistro;
    item.CPFCNPJ = parte(700 + e);
    item.Inscricao = "ISENTO";
    item.UF = "EX";
    item.NumeroNotaFiscal = exp.NumeroNotaFiscal;
    item.DataDocumento = exp.DataNotaFiscal;
    item.Modelo = "55";
    item.Serie = "1";
    item.Codigo = codigoProduto(e);
    item.Quantidade = 100;
    item.ValorUnitario = 2.5;
    item.ValorTotalProduto = 250;
    item.Relacionamento = "1";
    s.Registros86.Add(novo(item));
  }
  // k is also the month in the dates below, so the loop cannot go past 12.
  for (int k = 1; k <= 12; ++k) {
    Registro88C c;
    c.CPFCNPJ = parte(k);
    c.Modelo = "55";
    c.Serie = "1";
    c.Numero = std::to_string(1000 + k);
    c.CFOP = "5.405";
    c.NumeroItem = 1;
    c.Codigo = codigoProduto(k);
    c.Quantidade = 2;
    c.BaseST = 100;
    s.Registros88C.Add(novo(c));
    Registro88D d;
    d.CPFCNPJ = c.CPFCNPJ;
    d.Inscricao = "ISENTO";
    d.UF = "SP";
    d.Modelo = "55";
    d.Serie = "1";
    d.Numero = c.Numero;
    d.EmissorDocumento = "P";
    d.DataDocumento = DateTime(2024, k, 3);
    d.DataSaidaEntrada = DateTime(2024, k, 4);
    d.CNPJLocalSaida = kEmpresa;
    d.UFLocalSaida = "SP";
    d.CNPJLocalEntrega = c.CPFCNPJ;
    d.UFLocalEntrega = "SP";
    s.Registros88D.Add(novo(d));
    Registro88T t;
    t.CPFCNPJ = c.CPFCNPJ;
    t.DataDocumento = d.DataDocumento;
    t.UF = "SP";
    t.Modelo = "55";
    t.Serie = "1";
    t.Numero = c.Numero;
    t.EmissorDocumento = "P";
    t.CifFob = "1";
    t.CPFCNPJFrete = "11.222.333/0001-44";
    t.UFFrete = "SP";
    t.Modal = 1;
    t.Placa1 = "ABC1D23";
    t.UFPlaca1 = "SP";
    s.Registros88T.Add(novo(t));
    Registro88SP02 estoque;
    estoque.DataEstoque = dia(kDias - 1);
    estoque.CodProduto = codigoProduto(k);
    estoque.Descricao = "Produto " + std::to_string(k);
    estoque.UnidadeMedida = "UN";
    estoque.Quantidade = 10;
    estoque.ValorUnitario = 5;
    estoque.ValorTotal = 50;
    estoque.CodigoPosse = "1";
    estoque.Cnpj = kEmpresa;
    estoque.Uf = "SP";
    s.Registros88SP02.Add(novo(estoque));
    Registro88SP03 recebida;
    recebida.Cnpj = c.CPFCNPJ;
    recebida.Ie = "ISENTO";
    recebida.DataRecebimento = d.DataSaidaEntrada;
    recebida.Uf = "MG";
    recebida.Modelo = "55";
    recebida.Serie = "1";
    recebida.Numero = c.Numero;
    recebida.Cfop = "1102";
    recebida.Emitente = "T";
    recebida.ValorTotal = 100;
    recebida.Situacao = "N";
    recebida.DataEmissao = d.DataDocumento;
    recebida.MicroEmpresa = "N";
    s.Registros88SP03.Add(novo(recebida));
    Registro88STES st;
    st.CNPJ = kEmpresa;
    st.DataInventario = dia(kDias - 1);
    st.CodigoProduto = std::to_string(k);
    st.Quantidade = 10;
    s.Registros88STES.Add(novo(st));
    Registro88STITNF stItem;
    stItem.CNPJ = c.CPFCNPJ;
    stItem.Modelo = "55";
    stItem.Serie = "1";
    stItem.Numero = c.Numero;
    stItem.CFOP = "1403";
    stItem.CST = "060";
    stItem.NumeroItem = 1;
    stItem.DataEntrada = d.DataSaidaEntrada;
    stItem.CodigoProduto = std::to_string(k);
    stItem.Quantidade = 2;
    stItem.VlrProduto = 20;
    // The literal has 43 digits and k % 10 adds exactly one, for 44; without the remainder, k = 10
    // to 12 would give 45.
    stItem.ChaveNFE = "3524031234567800019055001000001234100001234" + std::to_string(k % 10);
    s.Registros88STITNF.Add(novo(stItem));
  }
  Registro88E codigos;
  codigos.CPFCNPJ = kEmpresa;
  codigos.Inscricao = "110.042.490.114";
  codigos.CodigoInformate = "INF-1";
  s.Registros88E.Add(novo(codigos));
}

double ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  int itens = 100000;
  int produtos = 0;  // 0: from the number of items
  std::string saida = "bench_sintegra.txt";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--items" && i + 1 < argc) {
      itens = std::atoi(argv[++i]);
    } else if (a == "--products" && i + 1 < argc) {
      // At least 1, because 0 stands for "not given" and because between(1, 0) would divide by
      // zero. atoi yields 0 for text that is no number, which ends up as 1 too.
      produtos = std::max(std::atoi(argv[++i]), 1);
    } else if (a == "--out" && i + 1 < argc) {
      saida = argv[++i];
    } else {
      std::cerr << "usage: bench_sintegra [--items N] [--products P] [--out FILE]\n";
      return 2;
    }
  }
  if (itens < 1) itens = 1;
  // 100000 items give 2000 products; 1000 items would give 20 and are raised to 50.
  if (produtos == 0) produtos = std::clamp(itens / 50, 50, 2000);

  // The fixed seed makes runs with the same arguments fill the same data. One generator passes
  // through the filling functions by reference, so the order of those calls is part of the result
  // too.
  Rng rng(20240101);
  FyxoSintegra s;
  s.FileName = saida;
  s.VersaoValidador = vv524;
  s.Informa88EAN = s.Informa88C = s.InformaSapiMG = true;
  s.Informa88SME = s.Informa88SMS = true;

  // t0 to t1 covers filling the lists and t1 to t2 GeraArquivo; reading the file back happens
  // after t2 and is not timed.
  auto t0 = std::chrono::steady_clock::now();
  cabecalho(s);
  notas(s, itens, produtos, rng);
  cuponsEResumos(s, produtos, rng);
  produtosEOutros(s, produtos, rng);
  auto t1 = std::chrono::steady_clock::now();
  try {
    s.GeraArquivo();
  } catch (const std::exception& e) {
    std::cerr << "GeraArquivo failed: " << e.what() << "\n";
    return 1;
  }
  auto t2 = std::chrono::steady_clock::now();

  // The last line of register 90 holds the number of lines of the file.
  std::ifstream in(saida, std::ios::binary);
  std::string linha, ultima;
  long linhas = 0, bytes = 0;
  while (std::getline(in, linha)) {
    ++linhas;
    // getline drops the line feed, so 1 is added back. The file is open in binary mode, so a
    // carriage return would stay in linha and be counted with it.
    bytes += static_cast<long>(linha.size()) + 1;
    ultima = linha;
  }
  // Reads eight characters from offset 32. The length test keeps substr inside the line, and -1
  // cannot equal a line count, so an empty or short last line comes out as DIFFERS with exit code
  // 1.
  const long total = ultima.size() > 40 ? std::atol(ultima.substr(32, 8).c_str()) : -1;

  std::printf("items: %d  lines: %ld  bytes: %ld  grand total in register 90: %ld (%s)\n", itens, linhas, bytes,
              total, total == linhas ? "matches" : "DIFFERS");
  std::printf("fill: %.1f ms  GeraArquivo: %.1f ms  file: %s\n", ms(t1 - t0), ms(t2 - t1), saida.c_str());
  return total == linhas ? 0 : 1;
}
