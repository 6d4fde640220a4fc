#pragma once
// The import window's controller on the test database, with the received notes of the fixtures
// folder (notes of several issuers, written as their programs write them).

#include <memory>
#include <string>

#include "frontend/importacao/dm_import_nfe.h"
#include "frontend/importacao/frm_cad_import_nota.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_database.h"

// The operator of the import tests: the save's questions about items left unticked or priced 0,00
// answered "Sim" when a test does not script them (the fixtures' cheap items round to 0,00).
class UiDaImportacao : public testsupport::ScriptedUi {
 public:
  bool confirmDefaultNo(const std::string& text, const std::string& caption) override {
    const bool daGravacao = text.rfind("Estes itens marcados", 0) == 0 || text.rfind("Nenhum item está marcado", 0) == 0;
    if (confirms.empty() && daGravacao) {
      shown.push_back({"confirm", text, Icon::Question, true});
      return true;
    }
    return ScriptedUi::confirmDefaultNo(text, caption);
  }
};

class ImportFixture : public AppFixture {
 protected:
  UiDaImportacao ui;
  // The distributor's authorised note (nfeProc, indented, CR LF), the same note without its
  // protocol on one line, a rural producer's note with its CPF (prefixed elements, single quotes,
  // no volumes, payments or invoice) and a Simples Nacional shop's note (ICMSSN groups, a
  // prefixed signature, an instalment without due date).
  static std::string nota(const std::string& nome) {
    return std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/importacao/" + nome;
  }
  static constexpr const char* kDistribuidora = "35240561585865000151551010000456781234567892";
  static constexpr const char* kProdutor = "41240300012345678909558900000000121102030405";
  static constexpr const char* kSimples = "31240608123456000190550010000098761556677882";

  void SetUp() override {
    AppFixture::SetUp();
    usuario.sUserID = "7";
    dm = std::make_unique<DmImportNFe>(*db);
    // Each test starts without the fixtures' notes, suppliers and postings.
    testsupport::TestDatabase::truncate({"import_nfe_dados", "import_nfe_det", "import_nfe_dup"});
    db->executarSql("delete from financeiro where ORIGEM = 'NNF'");
    db->executarSql(
        "delete from produto where produto_id in (select PRODUTO_ID from movimento_estoque where ORIGEM = 'IMPORT_NFE')");
    db->executarSql("delete from movimento_estoque where ORIGEM = 'IMPORT_NFE'");
    db->executarSql(
        "delete from cadastro where CPF_CNPJ in ('61585865000151', '12345678909', '08123456000190', "
        "'61.585.865/0001-51')");
  }
  void TearDown() override { dm.reset(); }

  // A new import window (as the main window opens it).
  std::unique_ptr<FrmCadImportNota> janela() {
    auto c = std::make_unique<FrmCadImportNota>(*ctx, *dm, ui);
    c->FormCreate();
    return c;
  }
  // A window with `arquivo` opened through "Abrir arquivo"; the question about the fixtures'
  // doubts (their signatures are not of a real certificate) answered "Sim".
  std::unique_ptr<FrmCadImportNota> aberta(const std::string& arquivo) {
    auto c = janela();
    abrirNa(*c, nota(arquivo));
    return c;
  }
  void abrirNa(FrmCadImportNota& c, const std::string& caminho) {
    ui.answers.push_back(caminho);
    const size_t antes = ui.shown.size();
    ui.confirms.push_front(true);
    c.butnAbrirXMLClick();
    bool perguntou = false;
    for (size_t i = antes; i < ui.shown.size(); ++i) perguntou |= ui.shown[i].kind == "confirm";
    if (!perguntou) ui.confirms.pop_front();
  }
  std::string det(const std::string& chave, int nItem, const std::string& coluna) {
    return scalar("select " + coluna + " from import_nfe_det where chNFe = '" + chave + "' and nItem = '" +
                  std::to_string(nItem) + "'");
  }
  std::string dados(const std::string& chave, const std::string& coluna) {
    return scalar("select `" + coluna + "` from import_nfe_dados where infNFe_Id = '" + chave + "'");
  }
  int conta(const std::string& sql) { return std::stoi(scalar("select count(*) " + sql)); }

  std::unique_ptr<DmImportNFe> dm;
};
