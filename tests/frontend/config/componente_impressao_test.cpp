// A note printed from a fiscal window's component with the settings' preview on: it shows in the
// preview the factory hands the components, whichever printer the window links.

#include <gtest/gtest.h>

#include <stdexcept>

#include "fiscal/webservices/services/inut_nfe.h"
#include "tests/fiscal/printing/danfe/nota_nfce.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/recording_preview.h"

namespace {

using frontend::JanelaFiscal;

// Prints from the component that the factory builds for a fiscal window and checks where the
// output goes. A RecordingPreview is given to the factory before criar runs, and its shown list
// grows with a print, so comparing its size before and after shows that the note arrived. Without
// a preview the same print has to raise. The voiding test differs in its source of data: the print
// call takes no argument and relies on what was loaded beforehand into the component's own service
// object.
class ImpressaoDaJanela : public FiscalFixture {};

constexpr JanelaFiscal kJanelas[] = {JanelaFiscal::CadNfe, JanelaFiscal::CadNFSe, JanelaFiscal::VisNFe,
                                     JanelaFiscal::VisNFCe, JanelaFiscal::ConfigNfe};

TEST_F(ImpressaoDaJanela, EachWindowsPrinterShowsTheNoteInTheFactorysPreview) {
  testsupport::RecordingPreview preview;
  componentes->setPreview(&preview);
  const fiscal::nfe::NFe nota = testsupport::notaNFCe();
  for (JanelaFiscal janela : kJanelas) {
    SCOPED_TRACE(static_cast<int>(janela));
    auto j = componentes->criar(janela);
    auto& impressora = j.componente->impressoraDaJanela();
    // The point of sale prints its receipts straight to the receipt printer.
    if (janela == JanelaFiscal::CadNFSe) {
      EXPECT_FALSE(impressora.MostraPreview);
      continue;
    }
    ASSERT_TRUE(impressora.MostraPreview);
    // The one preview serves the whole loop, so sizes are compared rather than fixed: CadNfe goes
    // from 0 to 1, CadNFSe is skipped, and VisNFe goes from 1 to 2.
    const size_t antes = preview.shown.size();
    impressora.ImprimirDANFE(&nota);
    EXPECT_EQ(preview.shown.size(), antes + 1);
  }
}

TEST_F(ImpressaoDaJanela, WithoutAPreviewThePrintFailsWithThePrintersMessage) {
  const fiscal::nfe::NFe nota = testsupport::notaNFCe();
  auto j = componentes->criar(JanelaFiscal::CadNfe);
  try {
    j.componente->impressoraDaJanela().ImprimirDANFE(&nota);
    // Reached when nothing was thrown. FAIL records the failure and returns from the test.
    FAIL() << "printed without a preview";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Visualização não disponível");
  }
}

TEST_F(ImpressaoDaJanela, TheNFeWindowsPrinterPrintsTheVoidingTheComponentHolds) {
  testsupport::RecordingPreview preview;
  componentes->setPreview(&preview);
  auto j = componentes->criar(JanelaFiscal::CadNfe);
  // A cast to a reference throws std::bad_cast for another class, so a wrong service stops the
  // test here.
  auto& inut = dynamic_cast<fiscal::webservices::InutNFe&>(*j.componente->NFe().InutNFe());
  // The Id strings together state 35, year 24, the CNPJ, model 55, series 001 and the range
  // 000000015 to 000000020.
  ASSERT_TRUE(inut.LerXMLFromString(
      "<ProcInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><inutNFe versao=\"4.00\"><infInut "
      "Id=\"ID352412345678000195550010000000150000000020\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF>"
      "<ano>24</ano><CNPJ>12345678000195</CNPJ><mod>55</mod><serie>1</serie><nNFIni>15</nNFIni><nNFFin>20</nNFFin>"
      "<xJust>Falha no sistema de numeracao</xJust></infInut></inutNFe><retInutNFe versao=\"4.00\"><infInut>"
      "<tpAmb>2</tpAmb><verAplic>SP_1</verAplic><cStat>102</cStat><xMotivo>Inutilizacao de numero homologado"
      "</xMotivo><cUF>35</cUF><dhRecbto>2024-01-20T11:12:13-03:00</dhRecbto><nProt>135240000000099</nProt>"
      "</infInut></retInutNFe></ProcInutNFe>"));
  j.componente->impressoraDaJanela().ImprimirINUTILIZACAO();
  EXPECT_EQ(preview.shown.size(), 1u);
}

}  // namespace
