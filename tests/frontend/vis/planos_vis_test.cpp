// The plans of the NF-e and NFC-e browsers on the filled plans database: the opening (the month, a
// page, the next pages as the grid scrolls) and the period search (a page of a long period) read
// nfe_dados through its key of kind, date and number, never the table whole.

#include <gtest/gtest.h>

#include <QDate>
#include <QVariant>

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

// "Imprimir" of the NFC-e list over two years, read in slices: each slice starts where the one
// before ended along the browser's key, so the rows read from the shop's tables stay in proportion
// to the rows printed (a slice that read the type's rows from the newest down to where it starts
// reads the square of the count over the slice).
TEST_F(PlanosDosNavegadores, TheListPrintReadsEachSliceFromWhereTheLastEnded) {
  const platform::Date hoje = ctx->clock.today();
  const auto qd = [](const platform::Date& d) { return QVariant(QDate(d.year, d.month, d.day)); };
  const std::vector<QVariant> periodo{qd(platform::Date(hoje.year - 2, 1, 1)), qd(hoje)};
  constexpr int kFatia = 50;
  long long impressas = 0;
  const planos::Contagem c = planos::contar(db->session().database(), [&] {
    const FrmRelNfe::Leitor ler = frontend::vis::fatiasDaLista(db->session(), frontend::vis::condicaoPeriodo(4), periodo, kFatia)();
    while (ler()) ++impressas;
  });
  ASSERT_GT(impressas, 10 * kFatia) << "the fill's two years hold too few sales for several slices";
  // Each row printed, its three joined rows, and the row after each slice's end.
  EXPECT_LE(c.linhasDoBanco, 4 * impressas + impressas / kFatia + 10) << impressas << " printed; " << planos::descrever(c);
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
