#pragma once
// The people and products windows' controllers on the test database: the data modules in the
// window context, the records of earlier tests cleared, and the SQL trace and messages at hand.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/records/dm_cadastro.h"
#include "app/records/dm_produto.h"
#include "app/records/frm_cad_produto.h"
#include "platform/paths.h"
#include "tests/app/app_fixture.h"

class RecordsFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    dmCadastro = std::make_unique<DmCadastro>(*db);
    dmProduto = std::make_unique<DmProduto>(*db, clock);
    ctx->dmCadastro = dmCadastro.get();
    ctx->dmProduto = dmProduto.get();
    for (const char* sql : {"delete from cadastro where CADASTRO_ID > 4", "delete from produto where produto_id > 5",
                            "delete from movimento_estoque", "delete from estoque", "delete from nota",
                            "delete from nfe_dados", "delete from nfe_produto_nota",
                            "update produto set ativo = 'N' where produto_id <= 5",
                            "drop trigger if exists falha_saida"})
      db->session().exec(sql);
    usuario.sPermiID = "1";
  }

  // The tax boxes of a sound record under the issuer's regime, as a clerk fills them: the NCM, the
  // origin, CSOSN 102 (CRT 1) or CST 00 at 18 % (CRT 2, 3), PIS and COFINS 01 at their usual rates.
  static void preencherFiscal(FrmCadProduto& e) {
    ASSERT_TRUE(e.digitar("NCM", "73181500"));
    ASSERT_TRUE(e.escolher("ICMS_orig", "Nacional"));
    if (e.edtCSONVisible) {
      ASSERT_TRUE(e.escolher("ICMS_CSON", "102"));
    }
    if (e.edtCSTVisible) {
      ASSERT_TRUE(e.escolher("ICMS_CST", "00 - Tributada Integralmente"));
      ASSERT_TRUE(e.digitar("ICMS_pICMS", "18"));
    }
    ASSERT_TRUE(e.escolher("PIS_CST", "01"));
    ASSERT_TRUE(e.digitar("PIS_pPIS", "1,65"));
    ASSERT_TRUE(e.escolher("COFINSNT_CST", "01"));
    ASSERT_TRUE(e.digitar("COFINS_pCOFINS", "7,6"));
  }

  static std::string trace() {
    std::ifstream f(platform::paths::installFolder() / "qry.txt", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Marks the trace, so a test can tell that nothing ran after.
  void marcarTrace() { db->executarSql("do 0"); }

  template <class F>
  static std::string erroDe(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(nenhum erro)";
  }

  std::unique_ptr<DmCadastro> dmCadastro;
  std::unique_ptr<DmProduto> dmProduto;
};
