// The DANFE text rules: item texts, details, referenced documents, contingency, payments and the
// additional-information block, each over the edge cases that change its text.

#include "tests/fiscal/printing/danfe/nota_nfce.h"

#include "fiscal/printing/danfe/fyxo_nfe_danfce_class.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_class.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace fiscal::printing;
using fiscal::nfe::NFe;
using platform::Currency;

// One table row: `arrange` changes a fresh printer and note, then `rule` reads them through const
// references. The split means the compared text comes from calls on a finished state, and a rule
// that needed to alter the printer or the note would not compile here.
struct RuleCase {
  const char* name;
  std::function<void(FyxoNFeDANFEClass&, NFe&)> arrange;
  std::function<std::string(const FyxoNFeDANFEClass&, const NFe&)> rule;
  std::string expected;
};

// Each row gets its own printer and note, so a setting made by one row cannot reach the next, and
// an expectation rests on the defaults plus that row's `arrange`. EXPECT_EQ does not stop the
// loop: the rows after a mismatch still run, and the name tells which one failed.
void run(const std::vector<RuleCase>& cases) {
  for (const auto& c : cases) {
    FyxoNFeDANFEClass p;
    // One item of 2 units at 5,00, so vProd, vNF and the cash payment are all 10,00 until a row
    // changes them. Several expected texts below depend on these amounts.
    NFe n = testsupport::notaNFCe(1);
    c.arrange(p, n);
    EXPECT_EQ(c.rule(p, n), c.expected) << c.name;
  }
}

// Stands in for `arrange` where a row checks the defaults. It has to be a real callable, because
// `run` calls `arrange` unconditionally and an empty std::function would throw.
auto nada = [](FyxoNFeDANFEClass&, NFe&) {};

// These rules take their values as arguments, so the note is ignored and only the printer's
// settings matter. The padded inputs check that blanks around codes and units are trimmed.
TEST(DanfeTextRules, ItemCodesNamesUnitsAndQuantities) {
  // A blank or zero second value drops out together with its line break: quantities 2 and 0 give
  // "2,00", while 2 and 1.5 give two lines joined by CR LF. The net value is the first argument
  // less the second, 10 - 2 = 8,00. A hidden item tax still prints as "0,00", not as an empty
  // text. "SEM GTIN" counts as having no GTIN, so the product code is used even with the option
  // on.
  run({
      {"GTIN off gives the code", nada, [](auto& p, auto&) { return p.ManterCodigo("7891234567895", " P1 "); }, "P1"},
      {"GTIN on gives the GTIN", [](auto& p, auto&) { p.ImprimeCodigoEan = true; },
       [](auto& p, auto&) { return p.ManterCodigo(" 7891234567895 ", "P1"); }, "7891234567895"},
      {"SEM GTIN gives the code", [](auto& p, auto&) { p.ImprimeCodigoEan = true; },
       [](auto& p, auto&) { return p.ManterCodigo("SEM GTIN", "P1"); }, "P1"},
      {"trade name when asked", [](auto& p, auto&) { p.ImprimeNomeFantasia = true; },
       [](auto& p, auto&) { return p.ManterNomeImpresso("Nome", "Fantasia"); }, "Fantasia"},
      {"empty trade name keeps the name", [](auto& p, auto&) { p.ImprimeNomeFantasia = true; },
       [](auto& p, auto&) { return p.ManterNomeImpresso("Nome", ""); }, "Nome"},
      {"two units", nada, [](auto& p, auto&) { return p.ManterUnidades(" UN ", " CX "); }, "UN\r\nCX"},
      {"one unit", nada, [](auto& p, auto&) { return p.ManterUnidades("UN", "  "); }, "UN"},
      {"quantity without taxable one", nada, [](auto& p, auto&) { return p.ManterQuantidades(2, 0); }, "2,00"},
      {"both quantities", nada, [](auto& p, auto&) { return p.ManterQuantidades(2, 1.5); }, "2,00\r\n1,50"},
      {"both unit values", nada, [](auto& p, auto&) { return p.ManterValoresUnitarios(1234.5, 3); }, "1.234,50\r\n3,00"},
      {"gross value", nada, [](auto& p, auto&) { return p.ManterVprod(10, 2); }, "10,00"},
      {"net value", [](auto& p, auto&) { p.ImprimeTotalLiquido = true; },
       [](auto& p, auto&) { return p.ManterVprod(10, 2); }, "8,00"},
      {"item tax hidden", nada, [](auto& p, auto&) { return p.ManterdvTotTrib(3.2); }, "0,00"},
      {"item tax shown", [](auto& p, auto&) { p.ExibeTotalTributosItem = true; },
       [](auto& p, auto&) { return p.ManterdvTotTrib(3.2); }, "3,20"},
  });
}

// TrataDocumento is checked with 11 digits for the CPF mask and 14 for the CNPJ mask; the leading
// blank belongs to the result, and an empty document gives no label at all. ManterCst takes
// regime, CSOSN and CST in that order. Under Simples Nacional the CSOSN is expected, except that
// CST 61 takes precedence over it; the pair of rows with CST 61 and CST 00 holds that exception in
// place.
TEST(DanfeTextRules, TrataDocumentoAndManterCst) {
  run({
      {"CPF", nada, [](auto& p, auto&) { return p.TrataDocumento("12345678909"); }, " CPF: 123.456.789-09"},
      {"CNPJ", nada, [](auto& p, auto&) { return p.TrataDocumento("12345678000195"); }, " CNPJ: 12.345.678/0001-95"},
      {"empty", nada, [](auto& p, auto&) { return p.TrataDocumento(""); }, ""},
      {"Simples with CST 61 gives the CST", nada,
       [](auto& p, auto&) { return p.ManterCst(fiscal::crtSimplesNacional, fiscal::csosn102, fiscal::cst61); }, "61"},
      {"Simples with CST 00 gives the CSOSN", nada,
       [](auto& p, auto&) { return p.ManterCst(fiscal::crtSimplesNacional, fiscal::csosn102, fiscal::cst00); }, "102"},
      {"MEI gives the CSOSN", nada,
       [](auto& p, auto&) { return p.ManterCst(fiscal::crtMEI, fiscal::csosn500, fiscal::cst00); }, "500"},
      {"normal regime gives the CST", nada,
       [](auto& p, auto&) { return p.ManterCst(fiscal::crtRegimeNormal, fiscal::csosn102, fiscal::cst20); }, "20"},
  });
}

// The note has a single item at index 0, so 5 and -1 lie outside it on both sides. Their two
// results are concatenated, which makes a stray text from either call fail the row.
TEST(DanfeTextRules, ItemAdditionalInformationAndOrder) {
  // The additional text follows the product name after a CR LF, is trimmed, and has its '|' turned
  // into CR LF as well. The last row's percentage is the approximate tax over the item's value:
  // 1,50 / 10,00 = 15,00%.
  run({
      {"break marks become the separator in any case",
       [](auto& p, auto& n) { p.ExibeTotalTributosItem = false; n.Det[0].infAdProd = " lote 1|validade 2 "; },
       [](auto& p, auto& n) { return p.ManterXProd(n, 0); }, "Produto de teste 1\r\nlote 1\r\nvalidade 2"},
      {"not in the description", [](auto& p, auto& n) { p.ExibeInforAdicProduto = infSeparadamente; n.Det[0].infAdProd = "x"; },
       [](auto& p, auto& n) { return p.ManterXProd(n, 0); }, "Produto de teste 1"},
      {"order number A;B replaces every ;",
       [](auto& p, auto& n) { p.ImprimeXPedNItemPed = true; p.QuebraLinhaEmDetalhamentos = false;
         // With line breaks in the details switched off, the text starts with " - " where the tax
         // row, which keeps the default, starts with CR LF. The ';' inside the order number
         // becomes " - " too, so "A;B" reads "A - B".
         n.Det[0].Prod.xPed = "A;B"; n.Det[0].Prod.nItemPed = "3"; },
       [](auto& p, auto& n) { return p.ManterXPedNItemPed(n, 0); }, " - N.Pedido = A - B  N.Item = 3"},
      {"order number off", [](auto&, auto& n) { n.Det[0].Prod.xPed = "A"; },
       [](auto& p, auto& n) { return p.ManterXPedNItemPed(n, 0); }, ""},
      {"bad index", nada, [](auto& p, auto& n) { return p.ManterXProd(n, 5) + p.ManterinfAdProd(n, -1); }, ""},
      {"approximate tax with percentage",
       [](auto& p, auto& n) { p.ExibeTotalTributosItem = true; n.Det[0].Imposto.vTotTrib = Currency::fromDouble(1.5); },
       [](auto& p, auto& n) { return p.ManterValAprox(n, 0); }, "\r\nVal Aprox Tributos: 1,50 (15,00%)"},
  });
}

// The parts still carry '|' as their break mark here; it is not yet CR LF. ManterInfAdFisco drops
// the trailing CR LF of its text and ends with exactly one '|' when infCpl has something to
// follow: "Fisco\r\n" and "Fisco|" both give "Fisco|". With nothing after it, "Fisco" gets no
// mark.
TEST(DanfeTextRules, AdditionalInformationParts) {
  run({
      {"fiscal information followed by more", [](auto&, auto& n) { n.InfAdic.infAdFisco = "Fisco\r\n"; n.InfAdic.infCpl = "x"; },
       [](auto& p, auto& n) { return p.ManterInfAdFisco(n); }, "Fisco|"},
      {"fiscal information alone", [](auto&, auto& n) { n.InfAdic.infAdFisco = "Fisco"; },
       [](auto& p, auto& n) { return p.ManterInfAdFisco(n); }, "Fisco"},
      {"fiscal information already ending with the mark", [](auto&, auto& n) { n.InfAdic.infAdFisco = "Fisco|"; n.InfAdic.infCpl = "x"; },
       [](auto& p, auto& n) { return p.ManterInfAdFisco(n); }, "Fisco|"},
      {"taxpayer observations", [](auto&, auto& n) { auto& o = n.InfAdic.obsCont.New(); o.xCampo = "A"; o.xTexto = "1";
         // The first entry is filled in before this New and not touched afterwards, so the row
         // does not rely on earlier references staying valid when the collection grows. One '|'
         // separates the two observations, and "| " closes the list.
         auto& o2 = n.InfAdic.obsCont.New(); o2.xCampo = "B"; o2.xTexto = "2"; },
       [](auto& p, auto& n) { return p.ManterInfContr(n); }, "A: 1|B: 2| "},
      {"taxpayer observations off", [](auto& p, auto& n) { p.ImprimeInfContr = false; n.InfAdic.obsCont.New().xCampo = "A"; },
       [](auto& p, auto& n) { return p.ManterInfContr(n); }, ""},
      {"two processes", [](auto&, auto& n) { n.InfAdic.procRef.New().nProc = "123"; auto& r = n.InfAdic.procRef.New();
         // Only the second process sets indProc; the first keeps the default, which is expected to
         // print as SEFAZ.
         r.nProc = "456"; r.indProc = fiscal::ipJusticaFederal; },
       [](auto& p, auto& n) { return p.ManterProcreferenciado(n); },
       "PROCESSO OU ATO CONCESSÓRIO Nº: 123 - ORIGEM: SEFAZ|PROCESSO OU ATO CONCESSÓRIO Nº: 456 - ORIGEM: JUSTIÇA FEDERAL| "},
  });
}

// These rules return numbers, and each row changes the settings in the same lambda that calls the
// rule. That is why this table takes a mutable printer and does not use `run`.
TEST(DanfeTextRules, ValuesAndPercentages) {
  // ManterVTribPerc is given tax 5, products 100 and vNF 50, so the base shows in the result: 5 /
  // 50 = 10% by vNF, 5 / 100 = 5% by products, which is also the default. A vNF of 0 must give 0
  // instead of a division by zero. ManterVDesc is given discount 2, unit value 5 and quantity 2: 2
  // / (5 * 2) = 20%, and a unit value of 0 gives 0 for the same reason.
  struct Case {
    const char* name;
    std::function<double(FyxoNFeDANFEClass&)> rule;
    double expected;
  } cases[] = {
      {"vNF 0 gives 0", [](auto& p) { p.setTributosPercentual(ptValorNF); return p.ManterVTribPerc(5, 100, 0); }, 0},
      {"by vNF", [](auto& p) { p.setTributosPercentual(ptValorNF); return p.ManterVTribPerc(5, 100, 50); }, 10},
      {"by products", [](auto& p) { return p.ManterVTribPerc(5, 100, 50); }, 5},
      {"custom", [](auto& p) { p.setTributosPercentual(ptPersonalizado); p.setTributosPercentualPersonalizado(7);
         // The custom percentage comes back as it was set, whatever the three amounts are.
         return p.ManterVTribPerc(5, 100, 50); }, 7},
      {"discount as value", [](auto& p) { return p.ManterVDesc(2, 5, 2); }, 2},
      {"discount as percentage", [](auto& p) { p.ImprimeDescPorPercentual = true; return p.ManterVDesc(2, 5, 2); }, 20},
      {"percentage of nothing", [](auto& p) { p.ImprimeDescPorPercentual = true; return p.ManterVDesc(2, 0, 2); }, 0},
  };
  // EXPECT_DOUBLE_EQ allows for the last-digit rounding of a division, which an exact comparison
  // would not.
  for (const auto& c : cases) {
    FyxoNFeDANFEClass p;
    EXPECT_DOUBLE_EQ(c.rule(p), c.expected) << c.name;
  }
}

// The charges are all different, so a part that is missing or counted twice shows in the sum.
TEST(DanfeTextRules, NetValuesAndDiscountsOfAnItem) {
  FyxoNFeDANFEClass p;
  NFe n = testsupport::notaNFCe(1);
  auto& prod = n.Det[0].Prod;
  prod.vDesc = Currency::fromInt(1);
  prod.vFrete = Currency::fromInt(2);
  prod.vSeg = Currency::fromInt(3);
  prod.vOutro = Currency::fromInt(4);
  n.Det[0].Imposto.ICMS.vICMSDeson = Currency::fromDouble(0.5);
  // All parts together: 10 - 1 + 2 + 3 + 4 = 18. The relieved ICMS of 0,50 is already on the item
  // but must not count yet, because its setting is still off.
  EXPECT_DOUBLE_EQ(p.CalcularValorLiquidoItem(n, 0), 18);
  // The third argument limits which parts enter; with the discount alone it is 10 - 1 = 9.
  EXPECT_DOUBLE_EQ(p.CalcularValorLiquidoItem(n, 0, TVLDesconto), 9);
  EXPECT_DOUBLE_EQ(p.CalcularValorLiquidoItem(n, 0, TVLSeguros), 15);
  // The note has one item, so index 3 is out of range and gives 0 instead of failing.
  EXPECT_DOUBLE_EQ(p.CalcularValorLiquidoItem(n, 3), 0);
  // From here the relieved ICMS counts as discount: 1 + 0,50 = 1,50, and the net value follows
  // with 10 - 1,50 = 8,50. The checks above need the setting off, so this line has to stay below
  // them.
  p.ExibeICMSDesoneradoComoDesconto = true;
  EXPECT_DOUBLE_EQ(p.CalcularValorDescontoItem(n, 0), 1.5);
  EXPECT_DOUBLE_EQ(p.CalcularValorLiquidoItem(n, 0, TVLDesconto), 8.5);
}

// Rows that add nothing still have the cash payment, protocol number and receipt time set by
// notaNFCe; the protocol row's expected text is built from the last two.
TEST(DanfeTextRules, PaymentsReferencesContingencyAndProtocol) {
  // Both NFC-e and NF-e keys arrive in refNFe and differ in digits 21 and 22, 65 against 55.
  // Consecutive documents of one kind share a label and are joined by a comma; a change of kind
  // starts a new label. In the DPEC row the labels stay although the date and the reason are
  // blank. Only the whole block turns '|' into CR LF, while the single parts keep the mark.
  run({
      {"two payments in one group",
       [](auto& p, auto& n) { p.ExibeCampoDePagamento = eipAdicionais; n.pag[0].vPag = Currency::fromInt(10);
         // The note already has its cash payment, so this adds the second one, and both must land
         // inside the same parentheses.
         auto& c = n.pag.New(); c.tPag = fiscal::fpCheque; c.vPag = Currency::fromInt(5); },
       [](auto& p, auto& n) { return p.ManterPagamentos(n); }, "Pagamento(s): (Dinheiro R$10,00, Cheque R$5,00)\r\n"},
      {"payments not in the information", nada, [](auto& p, auto& n) { return p.ManterPagamentos(n); }, ""},
      {"NFC-e key", [](auto&, auto& n) { n.Ide.NFref.New().refNFe = testsupport::kChaveNFCe; },
       [](auto& p, auto& n) { return p.ManterDocreferenciados(n); },
       "NFCe Ref.:(3524 0112 3456 7800 0195 6500 1000 0012 3410 0001 2345)\r\n"},
      {"two NF-e and a CT-e side by side",
       [](auto&, auto& n) { n.Ide.NFref.New().refNFe = "35240112345678000195550010000000011000000011";
         n.Ide.NFref.New().refNFe = "35240112345678000195550010000000021000000021";
         n.Ide.NFref.New().refCTe = "35240112345678000195570010000000031000000031"; },
       [](auto& p, auto& n) { return p.ManterDocreferenciados(n); },
       "NFe Ref.:(3524 0112 3456 7800 0195 5500 1000 0000 0110 0000 0011), (3524 0112 3456 7800 0195 5500 1000 0000 "
       "0210 0000 0021), CTe Ref.:(3524 0112 3456 7800 0195 5700 1000 0000 0310 0000 0031)\r\n"},
      {"DPEC with zero date and empty reason", [](auto&, auto& n) { n.Ide.tpEmis = fiscal::teDPEC; },
       [](auto& p, auto& n) { return p.ManterContingencia(n); },
       "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL|DATA/HORA INÍCIO:  "
       "|MOTIVO CONTINGÊNCIA:  |"},
      {"offline contingency", [](auto&, auto& n) { n.Ide.tpEmis = fiscal::teOffLine; },
       [](auto& p, auto& n) { return p.ManterContingencia(n); },
       "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS|"},
      {"normal mode", nada, [](auto& p, auto& n) { return p.ManterContingencia(n); }, ""},
      {"protocol of a contingency note", [](auto&, auto& n) { n.Ide.tpEmis = fiscal::teContingencia; },
       [](auto& p, auto& n) { return p.ManterProtocolo(n); },
       "PROTOCOLO DE AUTORIZAÇÃO DE USO: 135240000012345 15/01/2024 10:31:05|"},
      {"SUFRAMA", [](auto&, auto& n) { n.Dest.ISUF = "123"; },
       [](auto& p, auto& n) { return p.ManterSuframa(n); }, "INSCRIÇÃO SUFRAMA: 123|"},
      {"whole block with break marks as CR LF",
       [](auto&, auto& n) { n.Ide.tpEmis = fiscal::teOffLine; n.InfAdic.infCpl = "Obrigado|Volte sempre"; },
       [](auto& p, auto& n) { return p.ManterInformacoesDadosAdicionais(n); },
       "Obrigado\r\nVolte sempreDANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS\r\n"},
  });
}

// Most rows switch off the line breaks in the details, so members are joined by " - ", which also
// opens and closes the text. Dates print as day/month/year.
TEST(DanfeTextRules, VehicleMedicineArmsFuelAndTraceabilityDetails) {
  // Without a chassis the vehicle text is empty, even with the default members. An empty member
  // set likewise silences ManterRastro although the item has a lot.
  run({
      {"vehicle with the default members",
       [](auto& p, auto& n) { p.QuebraLinhaEmDetalhamentos = false; auto& v = n.Det[0].Prod.veicProd;
         // The fuel code is printed with its description, "02" as "02-GASOLINA".
         v.chassi = "9BWZZZ377VT004251"; v.xCor = "PRATA"; v.nSerie = "S1"; v.tpComb = "02"; v.nMotor = "M1";
         v.anoMod = 2024; v.anoFab = 2023; },
       [](auto& p, auto& n) { return p.ManterVeiculos(n, 0); },
       " - CHASSI: 9BWZZZ377VT004251 - NOME DA COR: PRATA - NÚMERO DE SÉRIE: S1 - COMBUSTÍVEL: 02-GASOLINA - NÚMERO DO "
       "MOTOR: M1 - ANO DO MODELO: 2024 - ANO DE FABRICAÇÃO: 2023 - "},
      {"no chassis, no vehicle", nada, [](auto& p, auto& n) { return p.ManterVeiculos(n, 0); }, ""},
      {"medicine of layout 4.00",
       [](auto& p, auto& n) { p.QuebraLinhaEmDetalhamentos = false; auto& m = n.Det[0].Prod.med.New();
         // The note is built with layout 4.00, which is why this row prints the ANVISA
         // registration without setting a version.
         m.cProdANVISA = "1234567890123"; m.vPMC = Currency::fromDouble(12.5); },
       [](auto& p, auto& n) { return p.ManterMedicamentos(n, 0); }, " - Registro ANVISA 1234567890123 - PMC: R$12,50 - "},
      {"medicine of layout 3.10",
       [](auto& p, auto& n) { p.QuebraLinhaEmDetalhamentos = false; n.infNFe.Versao = 3.10; auto& m = n.Det[0].Prod.med.New();
         // The older layout has lot, quantity and dates instead. The member set is replaced as a
         // whole, so the row does not depend on the default members.
         m.nLote = "L1"; m.qLote = Currency::fromInt(2); m.dFab = platform::DateTime(2024, 1, 2);
         m.dVal = platform::DateTime(2025, 3, 4); p.DetMedicamentos = {dm_nLote, dm_qLote, dm_dFab, dm_dVal}; },
       [](auto& p, auto& n) { return p.ManterMedicamentos(n, 0); },
       " - LOTE: L1 - QTD: 2,000 - FAB: 02/01/2024 - VAL: 04/03/2025 - "},
      {"arms",
       [](auto& p, auto& n) { p.QuebraLinhaEmDetalhamentos = false; auto& a = n.Det[0].Prod.arma.New(); a.nSerie = "A1";
         a.nCano = "C1"; a.descr = "Pistola"; p.DetArmamentos = {da_nSerie, da_nCano, da_descr}; },
       [](auto& p, auto& n) { return p.ManterArma(n, 0); },
       " - No. SÉRIE ARMA: A1 - No. SÉRIE CANO: C1 - DESCRIÇÃO ARMA: Pistola - "},
      {"fuel with CIDE and pump reading",
       [](auto& p, auto& n) { p.QuebraLinhaEmDetalhamentos = false; auto& c = n.Det[0].Prod.comb; c.cProdANP = 320102001;
         c.UFcons = "SP"; c.CIDE.qBCProd = Currency::fromDouble(1.5); c.CIDE.vAliqProd = Currency::fromDouble(0.1);
         // Decimals differ by member: four for the CIDE base and rate, two for its value and three
         // for the pump readings.
         c.CIDE.vCIDE = Currency::fromDouble(0.15); c.encerrante.nBico = 2; c.encerrante.nTanque = 1;
         c.encerrante.vEncIni = Currency::fromInt(100); c.encerrante.vEncFin = Currency::fromDouble(150.5); },
       [](auto& p, auto& n) { return p.ManterCombustivel(n, 0); },
       " - CÓD. PRODUTO ANP: 320102001 - UF DE CONSUMO: SP - BASE DE CÁLCULO CIDE: 1,5000 - ALÍQUOTA CIDE: 0,1000 - "
       "VALOR CIDE: 0,15 - ENCERRANTE - BICO: 2 - TANQUE: 1 - NO INÍCIO: 100,000 - NO FINAL: 150,500 - "},
      {"traceability",
       [](auto& p, auto& n) { p.QuebraLinhaEmDetalhamentos = false; auto& r = n.Det[0].Prod.rastro.New(); r.nLote = "L9";
         r.qLote = Currency::fromInt(3); r.dFab = platform::DateTime(2024, 5, 6); r.dVal = platform::DateTime(2026, 7, 8);
         r.cAgreg = "AG"; },
       [](auto& p, auto& n) { return p.ManterRastro(n, 0); },
       " - LOTE: L9 - QTD: 3,00 - FAB: 06/05/2024 - VAL: 08/07/2026 - C.AGREGAÇÃO: AG - "},
      {"traceability with no members", [](auto& p, auto& n) { p.DetRastros.clear(); n.Det[0].Prod.rastro.New().nLote = "L"; },
       [](auto& p, auto& n) { return p.ManterRastro(n, 0); }, ""},
  });
}

// The blanks are part of the expected texts: when the brand is asked for but missing, its place
// stays empty and two blanks follow the type. With no members asked for, the result is empty even
// though the payment has an authorisation code.
TEST(DanfeTextRules, ReceiptPaymentLineNamesWhatTheSettingsAsk) {
  struct Case {
    const char* name;
    std::set<TDescricaoPagamento> membros;
    bool bandeira;
    std::string cAut;
    std::string expected;
  } cases[] = {
      {"type and brand", {icaTipo, icaBandeira}, true, "", "Cartão de Crédito Visa "},
      {"type without brand", {icaTipo, icaBandeira}, false, "", "Cartão de Crédito  "},
      {"authorisation", {icaTipo, icaAutorizacao}, true, "9876", "Cartão de Crédito - Aut: 9876"},
      {"nothing asked", {}, true, "1", ""},
  };
  for (const auto& c : cases) {
    FyxoNFeDANFCEClass p;
    // Assigning the set replaces the printer's default members, so a row sees exactly the ones it
    // lists.
    p.DescricaoPagamentos = c.membros;
    fiscal::nfe::pagCollectionItem pag;
    pag.tPag = fiscal::fpCartaoCredito;
    // Without this the brand keeps its default, which is the "type without brand" case.
    if (c.bandeira) pag.tBand = fiscal::bcVisa;
    pag.cAut = c.cAut;
    EXPECT_EQ(p.ManterDescricaoPagamentos(pag), c.expected) << c.name;
  }
}

}  // namespace
