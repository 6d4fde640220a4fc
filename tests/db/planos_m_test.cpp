// The plans of a person's goods ("Mercadorias") of CONSUMIDOR FINAL, who holds every anonymous sale,
// the till's description look-up of one letter and the person search's "Parecido" on the filled
// plans database: each reads the page it shows through an index, never the whole history or the
// catalogue before its letter, and the search reads the people once, never along the name index.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "app/janelas.h"
#include "app/records/frm_pes_cadastro.h"
#include "app/records/frm_vis_compra_cadastro.h"
#include "frontend/dados/dm_nfe.h"
#include "platform/text.h"
#include "tests/support/planos.h"

namespace {

class PlanosM : public PlanosFixture {};

TEST_F(PlanosM, TheGoodsOfTheAnonymousConsumerReadAPageOfTheOpeningAndOfAMonth) {
  const platform::Date hoje = ctx->clock.today();
  const platform::Date mes = hoje.addMonths(-1);
  const platform::Date inicio(mes.year, mes.month, 1);
  const platform::Date fim = inicio.addMonths(1).addDays(-1);
  FrmVisCompraCadastro mercadorias(*ctx, ui);
  ui.windowResults = {
      WindowResult{true, {{"DateEdit1", platform::formatDate(inicio)}, {"DateEdit2", platform::formatDate(fim)}}}};
  const auto enviados = capturar([&] {
    mercadorias.FormCreate();
    mercadorias.idcadastro = 1;
    mercadorias.FormShow();
    mercadorias.carregarMais();
    mercadorias.pesquisar();
  });
  EXPECT_EQ(mercadorias.dataini, inicio);
  EXPECT_GT(mercadorias.DtsModelo.rowCount(), 0);
  EXPECT_TRUE(planos::semVarredura(enviados));
}

TEST_F(PlanosM, TheTillsOneLetterLookUpReadsTheLettersRangeOfTheIndex) {
  // The letter of the last active product by description, so a walk from the catalogue's start
  // would read every product before it; and the first.
  for (const char* ordem : {"desc", "asc"}) {
    const std::string letra = db->getCampoTabela(
        std::string("select left(DESCRICAO, 1) from produto where ativo = 'S' and DESCRICAO <> '' order by DESCRICAO ") +
        ordem + " limit 1");
    SCOPED_TRACE(letra);
    ASSERT_FALSE(letra.empty());
    DmNFE dm(*db);
    std::vector<DmNFE::ProdutoPdv> achados;
    const auto enviados = capturar([&] { achados = dm.produtosPorDescricao(letra, 50); });
    EXPECT_FALSE(achados.empty());
    EXPECT_TRUE(planos::semVarredura(enviados));
    for (const std::string& sql : enviados) {
      if (sql.find("DESCRICAO like") == std::string::npos) continue;
      QSqlQuery plano = db->session().query("explain format=json " + sql);
      ASSERT_TRUE(plano.next());
      const std::string json = plano.value(0).toString().toStdString();
      EXPECT_NE(json.find("\"used_key_parts\": [\"ativo\", \"DESCRICAO\"]"), std::string::npos) << sql << "\n" << json;
    }
  }
}

TEST_F(PlanosM, ThePersonSearchReadsThePeopleOnceAndNeverAlongTheNameIndex) {
  FrmPesCadastro pesquisa(*ctx, ui);
  const auto enviados = capturar([&] {
    pesquisa.FormCreate();
    pesquisa.FormShow();
    pesquisa.CmbTPesq = FrmPesMod::kParecido;
    pesquisa.EdtTexto = "SILVA";
    pesquisa.pesquisar();
  });
  EXPECT_GT(pesquisa.qryModelo.rowCount(), 0);
  EXPECT_TRUE(planos::semVarredura(enviados));
  int buscas = 0;
  for (const std::string& sql : enviados) {
    if (sql.find("LIKE UPPER(") == std::string::npos) continue;
    ++buscas;
    QSqlQuery plano = db->session().query("explain " + sql);
    while (plano.next()) {
      if (plano.value(2).toString() != "c") continue;
      EXPECT_NE(plano.value(5).toString(), "idx_cadastro_nome") << sql;
      EXPECT_NE(plano.value(3).toString(), "index") << sql;
    }
  }
  EXPECT_EQ(buscas, 1);
}

}  // namespace
