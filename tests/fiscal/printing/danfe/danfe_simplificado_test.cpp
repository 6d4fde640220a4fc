// The simplified DANFE read from its prepared pages: the narrow page, the item lines, label mode,
// the instalments and the status rules.

#include "tests/fiscal/printing/danfe/danfe_retrato_paginas.h"

#include "fiscal/printing/danfe/danfe_simplificado_layout.h"
#include "tests/support/qt_app_environment.h"

#include <gtest/gtest.h>

namespace {

using namespace fiscal;
using namespace fiscal::printing;
using fiscal::nfe::NFe;
using platform::Currency;
using testsupport::Pagina;

// Prepares simplified DANFEs in memory and reads the pages back as texts, bands, positions and
// barcodes keyed by element name. The fixture selects the simplified type on construction, and
// each test then adjusts a sample note or the printer before calling preparado. Rules that need no
// page, such as the status message and the taxes line, are also called directly as functions. The
// last test goes through the layout class itself, whose protocol text is stored in the printer and
// so affects pages prepared later.
struct Simplificado : testsupport::DanfeRetratoFixture {
  Simplificado() { danfe.SetTipoDANFE(tiSimplificado); }
  platform::report::PreparedReport preparado(const NFe& n) { return danfe.Preparar({&n}); }
};

void duplicatas(NFe& n, int quantas) {
  for (int i = 0; i < quantas; ++i) {
    auto& d = n.Cobr.Dup.New();
    d.nDup = std::to_string(i + 1);
    // The remainder keeps the month between 2 and 11, so any count gives valid dates. The eleventh
    // instalment returns to February of the same year, which means due dates repeat and do not
    // keep rising.
    d.dVenc = platform::DateTime(2024, 2 + i % 10, 10);
    d.vDup = Currency::fromDouble(10);
  }
}

TEST(DanfeSimplificado, PrintsOnANarrowPageWithItsItemLines) {
  Simplificado f;
  NFe n = testsupport::notaNFe(8);
  // Index 6 is the seventh item, the one looked up below as "007".
  n.Det[6].infAdProd = "Lote 42";
  const auto r = f.preparado(n);
  ASSERT_EQ(r.pages.size(), 1u);
  // Page sizes are in pixels at 96 per inch, so 90 mm is about 340 and 500 mm about 1890. The
  // tolerance of 1 absorbs rounding.
  EXPECT_NEAR(r.pages[0].width, 90 / 25.4 * 96, 1);
  EXPECT_NEAR(r.pages[0].height, 500 / 25.4 * 96, 1);
  EXPECT_EQ(r.title, "NF-e: 000.001.234");
  const Pagina p = testsupport::ler(r)[0];
  EXPECT_EQ(p["rllTitulo"], "DANFE Simplificado da NF-e");
  EXPECT_EQ(p["rllNumeroSerie"], "Número: 000.001.234 - Série: 001");
  EXPECT_EQ(p["rllTipoEmissao"], "EMISSÃO NORMAL");
  EXPECT_EQ(p["rllTituloProtocolo"], "Protocolo de Autorização");
  EXPECT_EQ(p["rllProtocolo"], "135240000012345 15/01/2024 10:31:00");
  EXPECT_EQ(p.vezes.at("rllItem"), 8);
  EXPECT_TRUE(p.codigos.count("35240112345678000195650010000012341000012345"));

  // Item 7: its number in three digits and its additional information after a blank line.
  std::vector<std::string> itens;
  // Goes through the raw page items because each item's number is wanted separately and in print
  // order.
  for (const auto& it : r.pages[0].items)
    if (it.element == "rllItem") itens.push_back(it.text);
  EXPECT_EQ(itens.at(6), "007");
  const std::string todas = p["rlmDescricao"];
  // The two spaces are what is left of the blank line: the lines "Produto de teste 7", "",
  // "InfAd:" and "Lote 42" are joined with one space each.
  EXPECT_NE(todas.find("Produto de teste 7  InfAd: Lote 42"), std::string::npos) << todas;
  for (const char* t : {"Qtde Total de Itens", "Desconto", "Valor Total"})
    EXPECT_NE(p["rlmDescricaoTotais"].find(t), std::string::npos);
  EXPECT_TRUE(p.bandas.count("rlb06b_Tributos"));
  EXPECT_FALSE(p.bandas.count("rlb06a_Totais_Etiqueta"));
}

// A note with a single item means that every description line collected belongs to it, so the list
// can be compared whole, including the empty line that a joined text would show only as a double
// space.
TEST(DanfeSimplificado, TheItemAdditionalInformationFollowsABlankLine) {
  Simplificado f;
  NFe n = testsupport::notaNFe(1);
  n.Det[0].infAdProd = "Lote 42";
  const auto r = f.preparado(n);
  std::vector<std::string> linhas;
  for (const auto& it : r.pages[0].items)
    if (it.element == "rlmDescricao") linhas.push_back(it.text);
  // The detail separator of the printer's text rules opens the information on a line of its own.
  const std::vector<std::string> esperadas{"Produto de teste 1", "", "InfAd:", "Lote 42"};
  EXPECT_EQ(linhas, esperadas);
}

TEST(DanfeSimplificado, LabelModePrintsTheTotalAndNoItemInvoiceInstalmentOrTaxBand) {
  Simplificado f;
  f.danfe.Etiqueta = true;
  NFe n = testsupport::notaNFe(3);
  // Invoice and instalments are filled in so that their missing bands can be put down to label
  // mode and not to a note without billing data.
  n.Cobr.Fat.nFat = "F1";
  duplicatas(n, 2);
  const Pagina p = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(p["rllTitulo"], "DANFE Simplificado - Etiqueta");
  EXPECT_EQ(p["rllTituloTotalEtiqueta"], "VALOR TOTAL DA NOTA FISCAL:");
  EXPECT_EQ(p["rllTotalEtiqueta"], textoMonetario(n.Total.ICMSTot.vNF));
  for (const char* banda : {"rlb05a_Cab_Itens", "rlb05b_Desc_Itens", "rlb06a_Totais", "rlbFaturaReal", "rlbFatura",
                            "rlb06b_Tributos", "rlb05c_Lin_Itens"})
    EXPECT_FALSE(p.bandas.count(banda)) << banda;
  EXPECT_TRUE(p.bandas.count("RLBand1"));
}

// Fifteen is the limit for the band: with twenty instalments the fifteenth is printed and the
// sixteenth leaves no text on the page.
TEST(DanfeSimplificado, TwentyInstalmentsPrintFifteenInABandOf330) {
  Simplificado f;
  NFe n = testsupport::notaNFe(1);
  duplicatas(n, 20);
  const Pagina p = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(p.posicoes.at("rlbFatura").height(), 330);
  EXPECT_EQ(p["rllFatNum15"], "15");
  EXPECT_FALSE(p.textos.count("rllFatNum16"));
  EXPECT_EQ(p["rllFatNumTitulo"], "Nº DUPLICATA");
}

TEST(DanfeSimplificado, StatusMessagesFollowTheirOrder) {
  // The rows overlap conditions on purpose to fix which one wins. Contingency comes before
  // cancellation, as the last row is also cancelled and in homologation, and cancellation comes
  // before the homologation notice, as the cStat 151 row shows. The status reason appears only
  // when none of the other messages applies.
  const struct {
    const char* caso;
    TpcnTipoAmbiente amb;
    bool cancelada;
    int cStat;
    TpcnTipoEmissao emis;
    std::string esperada;
  } casos[] = {
      {"authorised", taProducao, false, 100, teNormal, ""},
      {"homologation", taHomologacao, false, 100, teNormal, "HOMOLOGAÇÂO - SEM VALOR FISCAL"},
      {"cancelled flag over cStat 100", taProducao, true, 100, teNormal, "NF-e CANCELADA"},
      {"cancelled by cStat 151", taHomologacao, false, 151, teNormal, "NF-e CANCELADA"},
      {"denied", taProducao, false, 110, teNormal, "NF-e DENEGADA"},
      {"other status shows its reason", taProducao, false, 135, teNormal, "Motivo"},
      {"contingency replaces the rest", taHomologacao, true, 101, teFSDA,
       "DANFE em Contingencia - impresso em decorrencia de problemas tecnicos"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(mensagemSimplificado(c.amb, c.cancelada, c.cStat, "Motivo", c.emis), c.esperada) << c.caso;

  // The same rules are now followed through a prepared page, reusing one note whose status and
  // emission type change between preparations.
  Simplificado f;
  NFe n = testsupport::notaNFe(1);
  n.procNFe.cStat = 135;
  n.procNFe.xMotivo = "Evento registrado";
  Pagina p = testsupport::ler(f.preparado(n))[0];
  // The colon tells the two captions apart: an authorised note has it replaced by the text without
  // a colon, while status 135 leaves the designed one alone.
  EXPECT_EQ(p["rllTituloProtocolo"], "Protocolo de Autorização:") << "cStat 135 keeps the design caption";
  EXPECT_EQ(p["rllMsgTipoEmissao"], "Evento registrado");
  n.Ide.tpEmis = teFSDA;
  p = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(p["rllTipoEmissao"], "CONTINGENCIA FS-DA");
  n.Ide.tpEmis = teNormal;
  // The note still carries "Evento registrado" as its reason, so the missing element shows that an
  // authorised status prints no message even when a reason is present.
  n.procNFe.cStat = 100;
  p = testsupport::ler(f.preparado(n))[0];
  EXPECT_FALSE(p.textos.count("rllMsgTipoEmissao"));
}

// A zero total must give 0,00% instead of a division by zero. With a real total the share is taxes
// over total: 25 of 200 is 12,50%.
TEST(DanfeSimplificado, TaxesLineGivesZeroPercentWithoutATotal) {
  EXPECT_EQ(textoTributosSimplificado(Currency::fromDouble(12.5), Currency()),
            "Valor aprox. dos tributos: 12,50(0,00%)(Fonte: IBPT)");
  EXPECT_EQ(textoTributosSimplificado(Currency::fromDouble(25), Currency::fromDouble(200)),
            "Valor aprox. dos tributos: 25,00(12,50%)(Fonte: IBPT)");
}

TEST(DanfeSimplificado, ItemsPastThePageContinueOnPagesOfTheSameSize) {
  Simplificado f;
  const NFe n = testsupport::notaNFe(120);
  const auto r = f.preparado(n);
  // Stops the test here if there is one page only, because the second page is indexed below.
  ASSERT_GT(r.pages.size(), 1u);
  EXPECT_EQ(r.pages[1].height, r.pages[0].height);
  const auto paginas = testsupport::ler(r);
  // The item headings are repeated on the continuation page, while the key band is not.
  EXPECT_TRUE(paginas[1].bandas.count("rlb05a_Cab_Itens"));
  EXPECT_FALSE(paginas[1].bandas.count("rlb01_Chave"));
  int itens = 0;
  // A page without item lines has no entry for the element, and at() would throw on it, hence the
  // count first. The sum of 120 shows that no item is lost or printed twice at a page break.
  for (const auto& p : paginas) itens += p.vezes.count("rllItem") ? p.vezes.at("rllItem") : 0;
  EXPECT_EQ(itens, 120);
}

}  // namespace

namespace {

// The text travels through the printer: the layout writes it to Protocolo, and the page is
// prepared by a separate call that finds it there. It therefore outlasts the layout object and
// applies to later notes from the same printer until it is replaced.
TEST(DanfeSimplificado, ProtocoloNFEStoresTheTextTheKeyBandPrintsInsteadOfTheNotesProtocol) {
  Simplificado f;
  const NFe n = testsupport::notaNFe(1);
  platform::report::FontTable fontes;
  DanfeSimplificadoLayout layout(f.danfe, n, fontes);
  layout.ProtocoloNFE("999999999999999 01/02/2024 08:00:00");
  EXPECT_EQ(f.danfe.Protocolo, "999999999999999 01/02/2024 08:00:00");
  EXPECT_EQ(testsupport::ler(f.preparado(n))[0]["rllProtocolo"], "999999999999999 01/02/2024 08:00:00");

  // An empty text withdraws the replacement, and the note's own protocol number and date are
  // printed again.
  layout.ProtocoloNFE("");
  EXPECT_EQ(testsupport::ler(f.preparado(n))[0]["rllProtocolo"], "135240000012345 15/01/2024 10:31:00");

  // The const reference gives the layout a printer it may only read. Storing a protocol then has
  // nowhere to go, so it throws std::logic_error instead of dropping the text silently.
  const FyxoNFeDANFeRL& somenteLeitura = f.danfe;
  DanfeSimplificadoLayout leitura(somenteLeitura, n, fontes);
  EXPECT_THROW(leitura.ProtocoloNFE("1"), std::logic_error);
}

}  // namespace
