// The plans of the NF-e list report on the filled plans database: "Imprimir" of both browsers reads
// the browser's selection (the opening's month, a long period searched) by the key of kind, date
// and number, and the accountant export's report reads its month the same way; none reads
// nfe_dados whole.

#include <gtest/gtest.h>

#include <QDate>

#include <memory>
#include <string>

#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "frontend/relatorios/frm_rel_nfe.h"
#include "frontend/relatorios/processo_contabil.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "frontend/vis/frm_vis_nfe.h"
#include "platform/report/font_table.h"
#include "platform/report/page_store.h"
#include "platform/text.h"
#include "tests/support/planos.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/recording_preview.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class PlanosDoRelatorioDeNotas : public PlanosFixture {
 protected:
  void SetUp() override {
    PlanosFixture::SetUp();
    dmNFE = std::make_unique<DmNFE>(*db);
    componentes = std::make_unique<frontend::FabricaComponenteFiscal>(*db, raiz.path() / "vondrel.ini");
    fctx = std::make_unique<FiscalContext>(FiscalContext{*ctx, *dmNFE, *componentes});
    ctx->previewRelatorio = &preview;
    ctx->fontesRelatorio = &fontes;
  }
  void TearDown() override {
    fctx.reset();
    componentes.reset();
    dmNFE.reset();
  }

  // The period dialog answered with the year before today's month.
  void umAno() {
    const platform::Date hoje = ctx->clock.today();
    ui.windowResults.push_back({true,
                                {{"DateEdit1", platform::formatDate(hoje.addMonths(-12))},
                                 {"DateEdit2", platform::formatDate(hoje)}}});
  }

  testsupport::TempDir raiz;
  testsupport::ScopedEnv envRaiz{"CORVANEX_ROOT", raiz.path().c_str()};
  testsupport::RecordingPreview preview;
  platform::report::FontTable fontes;
  std::unique_ptr<DmNFE> dmNFE;
  std::unique_ptr<frontend::FabricaComponenteFiscal> componentes;
  std::unique_ptr<FiscalContext> fctx;
};

TEST_F(PlanosDoRelatorioDeNotas, ImprimirOfTheNfceBrowserReadsTheMonthAndAYearByTheKey) {
  FrmVisNFCe j(*fctx, ui);
  j.FormCreate();
  j.FormActivate();
  EXPECT_TRUE(planos::semVarredura(capturar([&] { j.imprimirLista(); })));
  umAno();
  j.pesquisar();
  EXPECT_TRUE(planos::semVarredura(capturar([&] { j.imprimirLista(); })));
  ASSERT_EQ(preview.shown.size(), 2u);
}

TEST_F(PlanosDoRelatorioDeNotas, ImprimirOfTheNfeBrowserReadsTheMonthAndAYearByTheKey) {
  FrmVisNFe j(*fctx, ui);
  j.FormCreate();
  j.FormActivate();
  EXPECT_TRUE(planos::semVarredura(capturar([&] { j.imprimirLista(); })));
  umAno();
  j.pesquisar();
  EXPECT_TRUE(planos::semVarredura(capturar([&] { j.imprimirLista(); })));
  ASSERT_EQ(preview.shown.size(), 2u);
}

TEST_F(PlanosDoRelatorioDeNotas, TheAccountantsListReportReadsItsMonthByTheKey) {
  const platform::Date mes = ctx->clock.today().addMonths(-1);
  FrmRelNfe rel(FrmRelNfe::consulta(
      db->session(), std::string(FrmRelNfe::kSelecao) + " " + frontend::kCondicaoContabil,
      {QDate(mes.year, mes.month, 1), QDate(mes.year, mes.month, platform::daysInMonth(mes.year, mes.month))}));
  rel.lbltextRelatorio = "Relatório de NF-e";
  platform::report::PageStore paginas;
  EXPECT_TRUE(planos::semVarredura(capturar([&] { rel.preparar(paginas, fontes, ctx->clock); })));
  EXPECT_GT(rel.linhasImpressas(), 0);  // the fill's last month has sales
}

}  // namespace
