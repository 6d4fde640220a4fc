// The adding up of the period's notes into registers 50, 54, 61, 61R and 75, on notes made here:
// the tax situations that put an item's value in "Isentas" or "Outras", the CST of the Simples
// Nacional, the grouping by CFOP and rate, and a cancelled note.

#include "frontend/sintegra/documentos_periodo.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <tuple>

#include "fiscal/nfe/nfe.h"
#include "frontend/sintegra/sintegra_layouts.h"

namespace {

using fiscal::nfe::NFe;
using platform::Currency;

Currency r(double v) { return Currency::fromDouble(v); }

struct Item {
  const char* cfop;
  fiscal::TpcnOrigemMercadoria orig;
  fiscal::TpcnCSTIcms cst;
  fiscal::TpcnCSOSNIcms csosn;
  double vProd, vDesc, vFrete, vBC, pICMS, vICMS;
  const char* cProd;
};

NFe nota(int modelo, int numero, int dia, const std::vector<Item>& itens) {
  NFe n;
  n.Ide.modelo = modelo;
  n.Ide.serie = 2;
  n.Ide.nNF = numero;
  n.Ide.dEmi = platform::DateTime(2026, 1, dia, 10, 0, 0);
  n.Dest.CNPJCPF = "11444777000161";
  n.Dest.IE = "110042490114";
  n.Dest.EnderDest.UF = "RJ";
  int nItem = 0;
  for (const Item& i : itens) {
    auto& d = n.Det.New();
    d.Prod.nItem = ++nItem;
    d.Prod.cProd = i.cProd;
    d.Prod.xProd = std::string("PRODUTO ") + i.cProd;
    d.Prod.NCM = "96081000";
    d.Prod.uCom = "UN";
    d.Prod.CFOP = i.cfop;
    d.Prod.qCom = Currency::fromInt(2);
    d.Prod.vProd = r(i.vProd);
    d.Prod.vDesc = r(i.vDesc);
    d.Prod.vFrete = r(i.vFrete);
    auto& icms = d.Imposto.ICMS;
    icms.orig = i.orig;
    icms.CST = i.cst;
    icms.CSOSN = i.csosn;
    icms.vBC = r(i.vBC);
    icms.pICMS = r(i.pICMS);
    icms.vICMS = r(i.vICMS);
  }
  return n;
}

TEST(AcumuladorPeriodoTest, EachTaxSituationPutsTheItemsValueWhereTheLayoutWantsItAndNamesItsCst) {
  using namespace fiscal;
  sintegra::AcumuladorPeriodo a({2026, 1, 1}, {2026, 1, 31});
  a.nfe(nota(55, 7, 5,
             {
                 {"6102", oeNacional, cst00, csosnVazio, 100, 10, 5, 95, 12, 11.40, "A"},  // freight in its value
                 {"6102", oeEstrangeiraImportacaoDireta, cst20, csosnVazio, 100, 0, 0, 60, 12, 7.20, "B"},  // reduced
                 {"6102", oeNacional, cst41, csosnVazio, 30, 0, 0, 0, 0, 0, "C"},                           // untaxed
                 {"6102", oeNacional, cst60, csosnVazio, 20, 0, 0, 0, 0, 0, "D"},   // charged before
                 {"6102", oeNacional, cstVazio, csosn102, 15, 0, 0, 0, 0, 0, "E"},  // Simples
                 {"6102", oeEstrangeiraAdquiridaBrasil, cstVazio, csosn500, 5, 0, 0, 0, 0, 0, "F"},
                 {"6949", oeNacional, cst40, csosnVazio, 8, 0, 0, 0, 0, 0, "A"},  // exempt
             }),
        false);
  const auto s = a.concluir();
  // 6102 at 12 %, 6102 at 0 %, 6949 at 0 %, in the order they first appear.
  ASSERT_EQ(s.registros50.size(), 3u);
  const struct {
    const char* cfop;
    double aliquota, valor, base, icms, isentas, outras;
  } esperados[] = {
      {"6102", 12, 195, 155, 18.60, 0, 40},
      {"6102", 0, 70, 0, 0, 30, 40},
      {"6949", 0, 8, 0, 0, 8, 0},
  };
  for (size_t i = 0; i < 3; ++i) {
    const auto& l = s.registros50[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(l.Cfop, esperados[i].cfop);
    EXPECT_DOUBLE_EQ(l.Aliquota, esperados[i].aliquota);
    EXPECT_DOUBLE_EQ(l.ValorContabil, esperados[i].valor);
    EXPECT_DOUBLE_EQ(l.BasedeCalculo, esperados[i].base);
    EXPECT_DOUBLE_EQ(l.Icms, esperados[i].icms);
    EXPECT_DOUBLE_EQ(l.Isentas, esperados[i].isentas);
    EXPECT_DOUBLE_EQ(l.Outras, esperados[i].outras);
    EXPECT_EQ(l.Situacao, "N");
    EXPECT_EQ(l.EmissorDocumento, "P");
    EXPECT_EQ(l.Modelo + "/" + l.Serie + "/" + l.Numero + " " + l.UF + " " + l.Inscricao, "55/2/7 RJ 110042490114");
  }
  // One per item, then the freight of the first item's CFOP (item 991).
  ASSERT_EQ(s.registros54.size(), 8u);
  std::string csts;
  for (const auto& i : s.registros54) csts += i.CST + " ";
  EXPECT_EQ(csts, "000 120 041 060 002 200 040 000 ");
  EXPECT_EQ(s.registros54[7].NumeroItem, 991);
  EXPECT_EQ(s.registros54[7].CFOP, "6102");
  EXPECT_DOUBLE_EQ(s.registros54[7].ValorDescontoDespesa, 5);
  EXPECT_DOUBLE_EQ(s.registros54[0].ValorDescontoDespesa, 10);
  EXPECT_DOUBLE_EQ(s.registros54[0].Quantidade, 2);
  // Product "A" is described once, by its first item.
  ASSERT_EQ(s.produtos54.size(), 6u);
  EXPECT_DOUBLE_EQ(s.produtos54.at("A").AliquotaICMS, 12);
  EXPECT_TRUE(s.produtos61R.empty());
  EXPECT_TRUE(s.registros61.empty());
}

// The freight, insurance and other expenses of a note are each a line 54 of their own per CFOP
// (991, 992, 999), after its items, the amount where the layout puts discounts and expenses and
// every other number zero; so per CFOP and for the whole note the 54 lines add up to the 50 lines,
// values and bases alike. They describe no product.
TEST(AcumuladorPeriodoTest, ANotesExpensesAreLines991992And999PerCfopAndItsLines54AddUpToIts50) {
  using namespace fiscal;
  const auto comDespesas = [](NFe n, const std::vector<std::array<double, 2>>& segOutro) {
    for (size_t i = 0; i < segOutro.size(); ++i) {
      n.Det[static_cast<int>(i)].Prod.vSeg = r(segOutro[i][0]);
      n.Det[static_cast<int>(i)].Prod.vOutro = r(segOutro[i][1]);
    }
    return n;
  };
  const struct {
    const char* caso;
    NFe nota;
    std::vector<std::tuple<std::string, int, double>> despesas;  // CFOP, item, amount, in the file's order
  } casos[] = {
      // The measured sale: freight 20,00, insurance 3,00, other 1,99 spread over two items of one CFOP,
      // the freight in the ICMS base.
      {"one CFOP with all three expenses",
       comDespesas(nota(55, 40, 5,
                        {{"6102", oeNacional, cst00, csosnVazio, 200, 10, 13.33, 213.33, 12, 25.60, "A"},
                         {"6102", oeNacional, cst00, csosnVazio, 100, 0, 6.67, 106.67, 12, 12.80, "B"}}),
                   {{2, 1.33}, {1, 0.66}}),
       {{"6102", 991, 20}, {"6102", 992, 3}, {"6102", 999, 1.99}}},
      {"two CFOPs, each its own expenses; an expense that is zero writes no line",
       comDespesas(nota(55, 41, 6,
                        {{"5102", oeNacional, cst00, csosnVazio, 50, 0, 4, 54, 18, 9.72, "A"},
                         {"5405", oeNacional, cst60, csosnVazio, 30, 0, 6, 0, 0, 0, "C"},
                         {"5102", oeNacional, cst40, csosnVazio, 20, 0, 0, 0, 0, 0, "B"}}),
                   {{0, 0.5}, {0, 0.25}, {0, 0.25}}),
       {{"5102", 991, 4}, {"5405", 991, 6}, {"5102", 999, 0.75}, {"5405", 999, 0.25}}},
      {"a note without expenses has only its items",
       nota(55, 42, 7, {{"5102", oeNacional, cst00, csosnVazio, 10, 1, 0, 9, 18, 1.62, "A"}}), {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    sintegra::AcumuladorPeriodo a({2026, 1, 1}, {2026, 1, 31});
    a.nfe(c.nota, false);
    const auto s = a.concluir();
    EXPECT_TRUE(s.foraDoArquivo.empty());
    const size_t itens = static_cast<size_t>(c.nota.Det.Count());
    ASSERT_EQ(s.registros54.size(), itens + c.despesas.size());
    for (size_t i = 0; i < itens; ++i) EXPECT_EQ(s.registros54[i].NumeroItem, static_cast<int>(i) + 1);
    for (size_t k = 0; k < c.despesas.size(); ++k) {
      const auto& d = s.registros54[itens + k];
      SCOPED_TRACE(d.NumeroItem);
      EXPECT_EQ(d.CFOP, std::get<0>(c.despesas[k]));
      EXPECT_EQ(d.NumeroItem, std::get<1>(c.despesas[k]));
      EXPECT_DOUBLE_EQ(d.ValorDescontoDespesa, std::get<2>(c.despesas[k]));
      EXPECT_EQ(d.Codigo, "");
      EXPECT_EQ(d.Modelo + "/" + d.Serie + "/" + d.Numero, "55/2/" + std::to_string(c.nota.Ide.nNF));
      EXPECT_EQ(d.CPFCNPJ, "11444777000161");
      EXPECT_EQ(d.Quantidade + d.Valor + d.BasedeCalculo + d.BaseST + d.ValorIpi + d.Aliquota, 0);
      EXPECT_FALSE(sintegra::ConfereRegistro(d));
    }
    // Per CFOP and for the note: the items' values less discounts plus the expenses give the 50s'
    // total, the 54 bases their bases.
    std::map<std::string, std::array<Currency, 4>> porCfop;  // 54 value, 54 base, 50 value, 50 base
    for (const auto& l : s.registros54) {
      auto& g = porCfop[l.CFOP];
      g[0] += l.NumeroItem <= 990 ? r(l.Valor) - r(l.ValorDescontoDespesa) : r(l.ValorDescontoDespesa);
      g[1] += r(l.BasedeCalculo);
    }
    Currency total, base;
    for (const auto& l : s.registros50) {
      porCfop[l.Cfop][2] += r(l.ValorContabil);
      porCfop[l.Cfop][3] += r(l.BasedeCalculo);
      total += r(l.ValorContabil);
      base += r(l.BasedeCalculo);
    }
    for (const auto& [cfop, g] : porCfop) {
      EXPECT_EQ(g[0], g[2]) << cfop;
      EXPECT_EQ(g[1], g[3]) << cfop;
    }
    Currency vNF, vBC;
    for (const auto& d : c.nota.Det) {
      vNF += d.Prod.vProd - d.Prod.vDesc + d.Prod.vFrete + d.Prod.vSeg + d.Prod.vOutro;
      vBC += d.Imposto.ICMS.vBC;
    }
    EXPECT_EQ(total, vNF);
    EXPECT_EQ(base, vBC);
    // The product table has the items' codes only.
    for (const auto& [codigo, r75] : s.produtos54) EXPECT_FALSE(codigo.empty());
  }
}

TEST(AcumuladorPeriodoTest, ACancelledNFeIsOneLineWithoutAmountsOrItems) {
  sintegra::AcumuladorPeriodo a({2026, 1, 1}, {2026, 1, 31});
  a.nfe(nota(55, 8, 6,
             {{"5102", fiscal::oeNacional, fiscal::cst00, fiscal::csosnVazio, 10, 0, 0, 10, 18, 1.8, "A"},
              {"5405", fiscal::oeNacional, fiscal::cst60, fiscal::csosnVazio, 10, 0, 0, 0, 0, 0, "B"}}),
        true);
  const auto s = a.concluir();
  ASSERT_EQ(s.registros50.size(), 1u);
  const auto& l = s.registros50[0];
  EXPECT_EQ(l.Situacao, "S");
  EXPECT_EQ(l.Cfop, "5102");
  EXPECT_EQ(l.ValorContabil + l.BasedeCalculo + l.Icms + l.Isentas + l.Outras + l.Aliquota, 0);
  EXPECT_TRUE(s.registros54.empty());
  EXPECT_TRUE(s.produtos54.empty());
}

TEST(AcumuladorPeriodoTest, NFCeGoTo61ByDaySeriesAndRateWithTheDaysNumbersAndTo61RByMonthAndCode) {
  using namespace fiscal;
  sintegra::AcumuladorPeriodo a({2026, 1, 1}, {2026, 1, 31});
  a.nfce(nota(65, 31, 5,
              {{"5102", oeNacional, cst00, csosnVazio, 10, 1, 0, 9, 18, 1.62, "A"},
               {"5102", oeNacional, cst40, csosnVazio, 4, 0, 0, 0, 0, 0, "B"}}));
  a.nfce(nota(65, 29, 5, {{"5102", oeNacional, cst00, csosnVazio, 20, 0, 0, 20, 18, 3.60, "A"}}));
  a.nfce(nota(65, 30, 6, {{"5102", oeNacional, cst00, csosnVazio, 5, 0, 0, 5, 12, 0.60, "C"}}));
  const auto s = a.concluir();
  ASSERT_EQ(s.registros61.size(), 3u);
  const struct {
    int dia, inicial, final;
    double aliquota, valor, base, icms, isentas;
  } esperados[] = {{5, 29, 31, 0, 4, 0, 0, 4}, {5, 29, 31, 18, 29, 29, 5.22, 0}, {6, 30, 30, 12, 5, 5, 0.60, 0}};
  for (size_t i = 0; i < 3; ++i) {
    const auto& l = s.registros61[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(l.Emissao.date, platform::Date(2026, 1, esperados[i].dia));
    EXPECT_EQ(l.Modelo + "/" + l.Serie, "65/2");
    EXPECT_EQ(l.NumOrdemInicial, esperados[i].inicial);
    EXPECT_EQ(l.NumOrdemFinal, esperados[i].final);
    EXPECT_DOUBLE_EQ(l.Aliquota, esperados[i].aliquota);
    EXPECT_DOUBLE_EQ(l.Valor, esperados[i].valor);
    EXPECT_DOUBLE_EQ(l.BaseDeCalculo, esperados[i].base);
    EXPECT_DOUBLE_EQ(l.ValorIcms, esperados[i].icms);
    EXPECT_DOUBLE_EQ(l.Isentas, esperados[i].isentas);
  }
  ASSERT_EQ(s.registros61R.size(), 3u);
  EXPECT_EQ(s.registros61R[0].MesAno + " " + s.registros61R[0].Codigo, "012026 A");
  EXPECT_DOUBLE_EQ(s.registros61R[0].Qtd, 4);
  EXPECT_DOUBLE_EQ(s.registros61R[0].Valor, 29);
  EXPECT_DOUBLE_EQ(s.registros61R[0].BaseDeCalculo, 29);
  EXPECT_DOUBLE_EQ(s.registros61R[0].Aliquota, 18);
  EXPECT_EQ(s.produtos61R.size(), 3u);
  EXPECT_EQ(s.produtos61R.at("C").DataFinal.date, platform::Date(2026, 1, 31));
}


// A note one of whose registers cannot be written is named and left out whole: none of its 50, 54,
// 61 or 61R shares, its number not in the day's range, its new codes not in 75; the other notes of
// the month are declared as if it had never been there.
TEST(AcumuladorPeriodoTest, ANoteWhoseRegisterCannotBeWrittenIsNamedAndLeftOutWhole) {
  using namespace fiscal;
  const Item bom{"5102", oeNacional, cst00, csosnVazio, 10, 0, 0, 10, 18, 1.80, "A"};
  const Item outro{"5102", oeNacional, cst00, csosnVazio, 5, 0, 0, 5, 18, 0.90, "B"};
  auto comAliquota = [](Item i, double aliquota) {
    i.pICMS = aliquota;
    return i;
  };
  auto comValor = [](Item i, double valor) {
    i.vProd = valor;
    i.vBC = 0;
    i.vICMS = 0;
    i.pICMS = 0;
    i.cst = cst40;
    return i;
  };
  const struct {
    const char* caso;
    int modelo;
    std::vector<Item> itens;  // the note of the 6th, number 12
    const char* linha;
  } casos[] = {
      {"an NFC-e's ICMS rate of 1000", 65, {outro, comAliquota({"5102", oeNacional, cst00, csosnVazio, 4, 0, 0, 4, 0, 0, "N"}, 1000)},
       "NFC-e nº 12 série 2 de 06/01/2026, item 2 PRODUTO N: alíquota do ICMS 1.000,00 não cabe no registro 61."},
      {"an NFC-e's rate of 100, one digit wider than the field", 65, {comAliquota(bom, 100)},
       "NFC-e nº 12 série 2 de 06/01/2026, item 1 PRODUTO A: alíquota do ICMS 100,00 não cabe no registro 61."},
      {"an NFC-e whose item tips the day's total over its field", 65, {outro, comValor(bom, 99999999999.0)},
       "NFC-e nº 12 série 2 de 06/01/2026, item 2 PRODUTO A: valor 100.000.000.008,00 não cabe no registro 61."},
      {"an NF-e's ICMS rate of 1000", 55, {comAliquota(bom, 1000), outro},
       "NF-e nº 12 série 2 de 06/01/2026, item 1 PRODUTO A: alíquota do ICMS 1.000,00 não cabe no registro 54."},
      {"an NF-e's item value of ten billion", 55, {outro, comValor(outro, 10000000000.0)},
       "NF-e nº 12 série 2 de 06/01/2026, item 2 PRODUTO B: valor 10.000.000.000,00 não cabe no registro 54."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    sintegra::AcumuladorPeriodo a({2026, 1, 1}, {2026, 1, 31});
    // Around it, the good notes of the month: NFC-e 11 and 13 the same day, an NF-e the day before.
    a.nfce(nota(65, 11, 6, {bom}));
    a.nfe(nota(55, 10, 5, {bom}), false);
    a.nfce(nota(65, 13, 6, {comValor(outro, 9)}));
    if (c.modelo == 65) a.nfce(nota(65, 12, 6, c.itens));
    else a.nfe(nota(55, 12, 6, c.itens), false);
    const auto s = a.concluir();

    EXPECT_EQ(s.foraDoArquivo, std::vector<std::string>{c.linha});
    // Only the good NF-e in 50 and 54.
    ASSERT_EQ(s.registros50.size(), 1u);
    EXPECT_EQ(s.registros50[0].Numero, "10");
    ASSERT_EQ(s.registros54.size(), 1u);
    EXPECT_EQ(s.registros54[0].Numero, "10");
    // The 6th as NFC-e 11 and 13 make it: 10,00 at 18 % and 9,00 exempt, numbers 11 to 13 (the
    // good notes' range, whatever the left-out note's number).
    ASSERT_EQ(s.registros61.size(), 2u);
    EXPECT_DOUBLE_EQ(s.registros61[0].Aliquota, 0);
    EXPECT_DOUBLE_EQ(s.registros61[0].Valor, 9);
    EXPECT_DOUBLE_EQ(s.registros61[1].Aliquota, 18);
    EXPECT_DOUBLE_EQ(s.registros61[1].Valor, 10);
    EXPECT_DOUBLE_EQ(s.registros61[1].ValorIcms, 1.80);
    for (const auto& l : s.registros61) EXPECT_EQ(std::to_string(l.NumOrdemInicial) + "-" + std::to_string(l.NumOrdemFinal), "11-13");
    ASSERT_EQ(s.registros61R.size(), 2u);
    EXPECT_EQ(s.registros61R[0].Codigo, "A");
    EXPECT_DOUBLE_EQ(s.registros61R[0].Valor, 10);
    EXPECT_DOUBLE_EQ(s.registros61R[0].Aliquota, 18);
    EXPECT_EQ(s.registros61R[1].Codigo, "B");
    EXPECT_DOUBLE_EQ(s.registros61R[1].Valor, 9);
    EXPECT_EQ(s.produtos61R.count("N"), 0u);
    EXPECT_EQ(s.produtos54.size(), 1u);
    // Every register kept can be written.
    for (const auto& r : s.registros50) EXPECT_FALSE(sintegra::ConfereRegistro(r));
    for (const auto& r : s.registros54) EXPECT_FALSE(sintegra::ConfereRegistro(r));
    for (const auto& r : s.registros61) EXPECT_FALSE(sintegra::ConfereRegistro(r));
    for (const auto& r : s.registros61R) EXPECT_FALSE(sintegra::ConfereRegistro(r));
  }
}

// One line per note, however many of its registers fail: an NF-e whose 54 and 50 both fail, an
// NFC-e whose every item fails 61 and 61R; the note's number is taken only by notes declared.
TEST(AcumuladorPeriodoTest, ANoteWhoseDocumentAndRowsBothFailIsNamedOnce) {
  using namespace fiscal;
  const Item alto{"5102", oeNacional, cst00, csosnVazio, 10, 0, 0, 10, 1000, 100, "A"};
  sintegra::AcumuladorPeriodo a({2026, 1, 1}, {2026, 1, 31});
  a.nfe(nota(55, 7, 5, {alto, alto}), false);
  a.nfce(nota(65, 8, 5, {alto, alto}));
  const auto s = a.concluir();
  EXPECT_EQ(s.foraDoArquivo,
            (std::vector<std::string>{
                "NF-e nº 7 série 2 de 05/01/2026, item 1 PRODUTO A: alíquota do ICMS 1.000,00 não cabe no registro 54.",
                "NFC-e nº 8 série 2 de 05/01/2026, item 1 PRODUTO A: alíquota do ICMS 1.000,00 não cabe no registro "
                "61."}));
  EXPECT_TRUE(s.registros50.empty());
  EXPECT_TRUE(s.registros54.empty());
  EXPECT_TRUE(s.registros61.empty());
  EXPECT_TRUE(s.registros61R.empty());
  EXPECT_TRUE(s.produtos54.empty());
  EXPECT_TRUE(s.produtos61R.empty());
}
}  // namespace

namespace {

// The shop's entry CFOP for an item bought for resale, by the supplier's place and the item's
// tax situation.
TEST(EntradasPeriodoTest, TheEntryCfopFollowsTheSuppliersStateAndTheItemsSubstitution) {
  const struct {
    const char* uf;
    const char* pais;
    const char* cst;
    const char* csosn;
    const char* cfop;
  } casos[] = {
      {"SP", "1058", "00", "", "1102"}, {"sp", "", "20", "", "1102"},    {"SP", "", "10", "", "1403"},
      {"SP", "", "60", "", "1403"},     {"SP", "", "70", "", "1403"},    {"SP", "", "", "500", "1403"},
      {"SP", "", "", "201", "1403"},    {"SP", "", "", "203", "1403"},   {"SP", "", "", "102", "1102"},
      {"SP", "", "30", "", "1102"},     {"SP", "", "90", "", "1102"},    {"MG", "1058", "00", "", "2102"},
      {"MG", "", "60", "", "2403"},     {"RJ", "", "", "202", "2403"},   {"RJ", "", "", "900", "2102"},
      {"EX", "", "00", "", "3102"},     {"EX", "1600", "60", "", "3102"}, {"", "2496", "00", "", "3102"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.uf) + " " + c.pais + " " + c.cst + "/" + c.csosn);
    EXPECT_EQ(sintegra::cfopDeEntrada("SP", c.uf, c.pais, sintegra::itemComSubstituicao(c.cst, c.csosn)), c.cfop);
  }
}

sintegra::ItemEntrada itemEntrada(const char* cst, const char* vProd, const char* vBC, const char* pICMS,
                                  const char* vICMS) {
  sintegra::ItemEntrada i;
  i.nItem = "1";
  i.cProd = "X1";
  i.orig = "0";
  i.CST = cst;
  i.qCom = "2,00";
  i.vProd = vProd;
  i.vBC = vBC;
  i.pICMS = pICMS;
  i.vICMS = vICMS;
  return i;
}

// A purchase's line value carries its discount, freight, insurance, other expenses, IPI and the
// substitution's ICMS, as the shop's own notes do; an exempt item's value goes in "Isentas".
TEST(EntradasPeriodoTest, APurchasesLinesAddUpItsItemsValuesByEntryCfopAndRate) {
  sintegra::AcumuladorPeriodo a({2026, 1, 1}, {2026, 1, 31});
  sintegra::NotaEntrada n;
  n.chave = "35260161585865000151550010000045011000000010";
  n.cnpj = "61585865000151";
  n.uf = "RJ";
  n.serie = "1";
  n.numero = "4501";
  n.entrada = {2026, 1, 15};
  auto taxado = itemEntrada("00", "100,00", "100,00", "12", "12");
  taxado.vDesc = "10,00";
  taxado.vFrete = "5,00";
  taxado.vSeg = "1,00";
  taxado.vOutro = "2,00";
  taxado.vIPI = "4,50";
  n.itens.push_back(taxado);
  auto st = itemEntrada("10", "50,00", "50,00", "12", "6");
  st.vBCST = "70,00";
  st.vICMSST = "6,60";
  n.itens.push_back(st);
  n.itens.push_back(itemEntrada("40", "1.234,56", "", "", ""));
  a.entrada(n, "SP");
  const auto s = a.concluir();
  EXPECT_TRUE(s.avisosEntradas.empty());
  ASSERT_EQ(s.registros50.size(), 3u);
  const struct {
    const char* cfop;
    double aliquota, valor, base, icms, isentas, outras;
  } esperados[] = {
      {"2102", 12, 102.50, 100, 12, 0, 2.50},
      {"2403", 12, 56.60, 50, 6, 0, 6.60},
      {"2102", 0, 1234.56, 0, 0, 1234.56, 0},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& l = s.registros50[i];
    EXPECT_EQ(l.Cfop, esperados[i].cfop);
    EXPECT_DOUBLE_EQ(l.Aliquota, esperados[i].aliquota);
    EXPECT_DOUBLE_EQ(l.ValorContabil, esperados[i].valor);
    EXPECT_DOUBLE_EQ(l.BasedeCalculo, esperados[i].base);
    EXPECT_DOUBLE_EQ(l.Icms, esperados[i].icms);
    EXPECT_DOUBLE_EQ(l.Isentas, esperados[i].isentas);
    EXPECT_DOUBLE_EQ(l.Outras, esperados[i].outras);
    EXPECT_EQ(l.EmissorDocumento, "T");
    EXPECT_EQ(l.Modelo + "/" + l.Serie + "/" + l.Numero + " " + l.UF + " " + l.Inscricao, "55/1/4501 RJ ISENTO");
  }
  // The items, then the first item's freight, insurance and other expenses under its CFOP.
  ASSERT_EQ(s.registros54.size(), 6u);
  EXPECT_EQ(s.registros54[1].CST, "010");
  EXPECT_DOUBLE_EQ(s.registros54[1].BaseST, 70);
  EXPECT_DOUBLE_EQ(s.registros54[0].ValorDescontoDespesa, 10);
  EXPECT_DOUBLE_EQ(s.registros54[0].ValorIpi, 4.5);
  const struct {
    int item;
    double valor;
  } despesas[] = {{991, 5}, {992, 1}, {999, 2}};
  for (size_t k = 0; k < 3; ++k) {
    const auto& d = s.registros54[3 + k];
    EXPECT_EQ(d.NumeroItem, despesas[k].item);
    EXPECT_EQ(d.CFOP, "2102");
    EXPECT_EQ(d.Codigo, "");
    EXPECT_DOUBLE_EQ(d.ValorDescontoDespesa, despesas[k].valor);
    EXPECT_EQ(d.Valor + d.Quantidade + d.BasedeCalculo + d.ValorIpi, 0);
  }
  EXPECT_EQ(s.produtos54.count(""), 0u);
}

// A purchase that cannot be declared whole adds a warning naming it and nothing else; the next
// one is declared.
TEST(EntradasPeriodoTest, APurchaseWithoutItemsOrWithAnAmountThatIsNoAmountIsNamedAndLeftOut) {
  const struct {
    const char* caso;
    const char* vProd;
    const char* vFrete;
    bool semItens;
    const char* aviso;
    const char* pICMS = "18";
  } casos[] = {
      {"no items", "10,00", "", true, "sem itens; não informada."},
      {"a rate wider than its field", "10,00", "", false,
       "item 1 ARRUELA: alíquota do ICMS 1.000,00 não cabe no registro 54; não informada.", "1000,00"},
      {"letters", "10,00", "dez", false, "valor ilegível no item 1 (vFrete 'dez'); não informada."},
      {"a point where the comma goes", "10.5", "", false, "valor ilegível no item 1 (vProd '10.5'); não informada."},
      {"far beyond any amount", "99999999999999999999", "", false,
       "valor ilegível no item 1 (vProd '99999999999999999999'); não informada."},
      {"no value", " ", "", false, "valor ilegível no item 1 (vProd vazio); não informada."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    sintegra::AcumuladorPeriodo a({2026, 1, 1}, {2026, 1, 31});
    sintegra::NotaEntrada ruim;
    ruim.chave = "35260161585865000151550010000000121000000010";
    ruim.cnpj = "61585865000151";
    ruim.uf = "SP";
    ruim.serie = "1";
    ruim.numero = "12";
    ruim.entrada = {2026, 1, 12};
    if (!c.semItens) {
      auto i = itemEntrada("00", c.vProd, "10,00", c.pICMS, "1,80");
      i.vFrete = c.vFrete;
      i.xProd = "ARRUELA";
      ruim.itens.push_back(i);
      ruim.itens.push_back(itemEntrada("00", "5,00", "5,00", "18", "0,90"));
    }
    a.entrada(ruim, "SP");
    sintegra::NotaEntrada boa = ruim;
    boa.numero = "13";
    boa.itens = {itemEntrada("00", "10,00", "10,00", "18", "1,80")};
    a.entrada(boa, "SP");
    const auto s = a.concluir();
    ASSERT_EQ(s.avisosEntradas.size(), 1u);
    EXPECT_EQ(s.avisosEntradas[0], "NF-e de fornecedor nº 12, série 1 (CNPJ/CPF 61585865000151, chave "
                                   "35260161585865000151550010000000121000000010, entrada em 12/01/2026): " +
                                       std::string(c.aviso));
    ASSERT_EQ(s.registros50.size(), 1u);
    EXPECT_EQ(s.registros50[0].Numero, "13");
    EXPECT_EQ(s.registros54.size(), 1u);
    EXPECT_TRUE(s.foraDoArquivo.empty());
  }
}

}  // namespace
