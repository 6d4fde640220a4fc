// The plans of the NF-e and NFC-e browsers on the filled plans database: the opening (the month, a
// page, the next pages as the grid scrolls) and the period search (a page of a long period) read
// nfe_dados through its key of kind, date and number, never the table whole.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "frontend/vis/frm_vis_nfe.h"
#include "frontend/vis/numeracao_livre.h"
#include "frontend/vis/vis_notas.h"
#include "platform/text.h"
#include "tests/support/planos.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class PlanosDosNavegadores : public PlanosFixture {
 protected:
  void SetUp() override {
    PlanosFixture::SetUp();
    dmNFE = std::make_unique<DmNFE>(*db);
    componentes = std::make_unique<frontend::FabricaComponenteFiscal>(*db, raiz / "vondrel.ini");
    fctx = std::make_unique<FiscalContext>(FiscalContext{*ctx, *dmNFE, *componentes});
  }
  void TearDown() override {
    fctx.reset();
    componentes.reset();
    dmNFE.reset();
  }

  // The period dialog answered with the two years the fill spans, up to today.
  void periodoLongo() {
    const platform::Date hoje = ctx->clock.today();
    ui.windowResults.push_back(
        {true,
         {{"DateEdit1", platform::formatDate(platform::Date(hoje.year - 2, 1, 1))}, {"DateEdit2", platform::formatDate(hoje)}}});
  }

  testsupport::TempDir raiz;
  testsupport::ScopedEnv envRaiz{"CORVANEX_ROOT", raiz.path().c_str()};
  std::unique_ptr<DmNFE> dmNFE;
  std::unique_ptr<frontend::FabricaComponenteFiscal> componentes;
  std::unique_ptr<FiscalContext> fctx;
};

TEST_F(PlanosDosNavegadores, TheNfceBrowserOpensScrollsAndSearchesAPeriodByItsKey) {
  FrmVisNFCe j(*fctx, ui);
  const auto abertura = capturar([&] {
    j.FormCreate();
    j.FormActivate();
    j.carregarMais();
  });
  EXPECT_TRUE(planos::semVarredura(abertura));
  EXPECT_GT(j.DtsModelo.rowCount(), 0);  // the fill's current month has sales

  periodoLongo();
  const auto pesquisa = capturar([&] { j.pesquisar(); });
  EXPECT_TRUE(planos::semVarredura(pesquisa));
  EXPECT_EQ(j.DtsModelo.rowCount(), frontend::vis::kPaginaLista);
}

TEST_F(PlanosDosNavegadores, TheNfeBrowserOpensAndSearchesAPeriodByItsKey) {
  FrmVisNFe j(*fctx, ui);
  const auto abertura = capturar([&] {
    j.FormCreate();
    j.FormActivate();
  });
  EXPECT_TRUE(planos::semVarredura(abertura));

  periodoLongo();
  const auto pesquisa = capturar([&] { j.pesquisar(); });
  EXPECT_TRUE(planos::semVarredura(pesquisa));
  EXPECT_GT(j.DtsModelo.rowCount(), 0);
}

// "Numeração não utilizada" of both models over the fill's current month: the period's span per
// series through the key of kind and date, the span's numbers through the numbering key, the
// archived voidings through the archive's key by their Ids' prefix; nothing read whole.
TEST_F(PlanosDosNavegadores, TheUnusedNumbersOfTheMonthAreReadByTheKeys) {
  const platform::Date hoje = ctx->clock.today();
  const platform::Date inicio(hoje.year, hoje.month, 1);
  for (const int modelo : {55, 65}) {
    SCOPED_TRACE(modelo);
    const auto plano = capturar([&] { frontend::vis::numeracaoNaoUtilizada(*db, modelo, inicio, hoje, hoje); });
    EXPECT_TRUE(planos::semVarredura(plano));
  }
}

}  // namespace
