// The Sintegra file of a month on the filled plans database, no document in the archive or in the
// documents folder: every note is built from its rows, read a batch at a time, so the statements
// the month sends stay a few per batch of notes, whatever the number of notes, and each reads its
// rows through an index.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/dados/dm_nfe.h"
#include "frontend/relatorios/frm_sintegra.h"
#include "platform/datetime.h"
#include "platform/text.h"
#include "tests/support/planos.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class PlanosSintegra : public PlanosFixture {
 protected:
  void SetUp() override {
    PlanosFixture::SetUp();
    dmNFE = std::make_unique<DmNFE>(*db);
  }
  void TearDown() override { dmNFE.reset(); }

  testsupport::TempDir raiz;
  testsupport::ScopedEnv envRaiz{"CORVANEX_ROOT", raiz.path().c_str()};
  std::unique_ptr<DmNFE> dmNFE;
};

TEST_F(PlanosSintegra, AMonthBuiltFromItsRowsSendsAFewStatementsPerBatchOfNotes) {
  const platform::Date hoje = ctx->clock.today();
  const platform::Date inicio = platform::Date(hoje.year, hoje.month, 1).addMonths(-1);
  const platform::Date fim = platform::Date(hoje.year, hoje.month, 1).addDays(-1);
  const long long documentos = std::stoll(db->getCampoTabela(
      "select count(*) from nfe_dados where NFE_EMITENTE_ID = 1 and EMITIDA in ('S', 'C') and DATA_EMI between '" +
      platform::toIsoDate(inicio) + "' and '" + platform::toIsoDate(fim) + "'"));
  ASSERT_GT(documentos, 300);  // more than one batch

  FrmSintegra janela(*dmNFE, ui, ctx->clock);
  janela.FormCreate();
  janela.Edit1 = "MARIA DA SILVA";
  janela.MaskEdit1 = platform::formatDate(inicio);
  janela.MaskEdit2 = platform::formatDate(fim);
  ui.answers.push_back((raiz.path() / "sintegra.txt").string());
  ui.shown.clear();
  const auto enviados = capturar([&] { janela.gerarArquivo(); });
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().text, "Geração concluída");

  EXPECT_TRUE(planos::semVarredura(enviados));
  // One statement per 50 notes at most, and a fixed few (the issuer, the notes of the period, the
  // purchases taken in).
  constexpr long long kFixos = 10;
  std::string lista;
  for (const auto& s : enviados) lista += "\n  " + s.substr(0, 160);
  EXPECT_LE(static_cast<long long>(enviados.size()), documentos / 50 + kFixos)
      << documentos << " notes; statements:" << lista;
}

}  // namespace
