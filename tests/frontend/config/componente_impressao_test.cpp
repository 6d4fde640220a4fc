// A note printed from a fiscal window's component with the settings' preview on: it shows in the
// preview the factory hands the components, whichever printer the window links.

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/fiscal/printing/danfe/nota_nfce.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/recording_preview.h"

namespace {

using frontend::JanelaFiscal;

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
    ASSERT_TRUE(impressora.MostraPreview);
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
    FAIL() << "printed without a preview";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Visualização não disponível");
  }
}

}  // namespace
