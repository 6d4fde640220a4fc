// The plans of the point of sale's product look-ups on the filled plans database: its opening, a new
// sale, a scanned code, the typed code and description, a product chosen by its id and the item's
// row read when it is added reach produto through its indexes, and none of them reads the products
// as a list.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <regex>

#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "frontend/pdv/frm_cad_nfse_dados.h"
#include "tests/support/planos.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class PlanosPdvTest : public PlanosFixture {
 protected:
  void SetUp() override {
    PlanosFixture::SetUp();
    dmNFE = std::make_unique<DmNFE>(*db);
    componentes = std::make_unique<frontend::FabricaComponenteFiscal>(*db, raiz.path() / "vondrel.ini");
    fctx = std::make_unique<FiscalContext>(FiscalContext{*ctx, *dmNFE, *componentes});
  }
  void TearDown() override {
    fctx.reset();
    componentes.reset();
    dmNFE.reset();
  }

  testsupport::TempDir raiz;
  testsupport::ScopedEnv envRaiz{"CORVANEX_ROOT", raiz.path().c_str()};
  std::unique_ptr<DmNFE> dmNFE;
  std::unique_ptr<frontend::FabricaComponenteFiscal> componentes;
  std::unique_ptr<FiscalContext> fctx;
};

TEST_F(PlanosPdvTest, TheLookUpsReadProductsThroughTheirIndexesAndNeverAsAList) {
  // An active product of the fill with a bar code: the last one, so a look-up in name or code order
  // that read from the table's start would have far to go.
  QSqlQuery p = db->session().execBound(
      "select produto_id, cEAN, DESCRICAO from produto where ativo = 'S' and coalesce(cEAN, '') <> '' and "
      "coalesce(DESCRICAO, '') <> '' and PRECO > 0 order by produto_id desc limit 1",
      {});
  ASSERT_TRUE(p.next());
  const int id = p.value(0).toInt();
  const std::string cean = p.value(1).toString().toStdString();
  const std::string inicio = p.value(2).toString().left(3).toStdString();

  FrmCadNFSeDados pdv(*fctx, ui);
  pdv.modoNovo = true;
  pdv.emit_nfce_id = 1;
  const auto enviados = capturar([&] {
    pdv.FormCreate();
    pdv.FormActivate();
    pdv.edtPesEan = cean;
    pdv.lerCodigoDeBarras();
    pdv.campopesq = 1;
    pdv.buscarPorDescricao(inicio);
    pdv.campopesq = 0;
    pdv.buscarPorCodigo(cean.substr(0, 4));
    pdv.escolherPorDescricao(id);
    pdv.confirmarProduto();
    // What a sale's end does before the next one.
    pdv.novaNFCe();
  });
  pdv.descartarVenda();
  EXPECT_TRUE(planos::semVarredura(enviados));
  // The product statements sent: each a look-up with its key and a bound on its rows.
  const std::regex deProduto("\\bfrom\\s+produto\\b", std::regex::icase);
  const std::regex comChave(
      "where ativo = 'S' and (cEAN = .* and binary cEAN = binary .*limit 1|DESCRICAO like .* limit 50|cEAN like .* "
      "limit 50|produto_id = .* limit 1)$|where produto_id = .* and ativo = 'S'$|"
      "from produto where ativo >= 'S' and ativo <= 'S' and DESCRICAO like .* limit 50$");
  int consultas = 0;
  for (const std::string& sql : enviados) {
    if (!std::regex_search(sql, deProduto)) continue;
    ++consultas;
    EXPECT_TRUE(std::regex_search(sql, comChave)) << sql;
  }
  // The scan and its item, the two typings, the choice by id and its item.
  EXPECT_EQ(consultas, 6);
}

}  // namespace
