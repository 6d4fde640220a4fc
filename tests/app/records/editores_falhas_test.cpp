// The person and product editors when the database refuses their save: a deadlock or lock wait is
// tried once more from the editor as it was (the row and its stock movement stored once), a second
// one ends in "Outro terminal está gravando; tente de novo.", and any other refusal is told in
// Portuguese with the server's text after it. Nothing is half written, and the editor keeps what
// was typed, so "Salvar" stores it once the cause is gone.
#include <gtest/gtest.h>

#include "app/records/frm_cad_cadastro.h"
#include "app/records/frm_cad_produto.h"
#include "tests/app/records/records_fixture.h"

namespace {

class EditoresFalhasTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    db->session().exec("update emitente set CRT = 1 where nfe_emitente_id = 1");
    db->session().exec("drop trigger if exists falha_de_teste");
  }
  void TearDown() override { db->session().exec("drop trigger if exists falha_de_teste"); }

  // Fails the statement on `tabela` (before `quando`) with @texto while @falhas is above zero.
  void falharCom(const std::string& tabela, const std::string& quando, const std::string& texto, int vezes) {
    db->session().exec("create trigger falha_de_teste before " + quando + " on " + tabela +
                       " for each row begin if @falhas > 0 then set @falhas = @falhas - 1; "
                       "signal sqlstate '45000' set message_text = @texto; end if; end");
    db->session().execBound("set @falhas = ?, @texto = ?", {vezes, QString::fromStdString(texto)});
  }

  // The rows an editor writes, as text.
  std::string pessoas() {
    return scalar("select concat(count(*), ' ', ifnull(group_concat(NOME order by CADASTRO_ID), '')) from cadastro "
                  "where CADASTRO_ID > 4");
  }
  std::string produtos() {
    return scalar("select concat(count(*), ' ', ifnull(group_concat(concat(DESCRICAO, ':', PRECO) order by "
                  "produto_id), '')) from produto where produto_id > 5") +
           " / " + scalar("select count(*) from movimento_estoque");
  }
};

TEST_F(EditoresFalhasTest, ARefusedSaveIsToldInPortugueseLeavesTheRowsAsTheyWereAndTheEditorAsTyped) {
  const std::string deadlock = "Deadlock found when trying to get lock; try restarting transaction";
  const std::string espera = "Lock wait timeout exceeded; try restarting transaction";
  const std::string outro = "Row refused by the site's rule";
  struct Falha {
    std::string texto;
    int vezes;
    std::string mensagem;  // empty: stored at the first "Salvar"
  };
  const Falha falhas[] = {
      {deadlock, 1, ""},
      {espera, 1, ""},
      {espera, 2, std::string(DmDb::kMsgOutroTerminal) + "\r\nDetalhes: " + espera},
      {outro, 1, "ERRO ao Executar Comando SQL\r\nMensagem Original:\r\n" + outro},
  };

  // A person: new, and changed.
  FrmCadCadastro existente(*ctx, ui);
  existente.FormCreate();
  existente.FormActivate();
  existente.qryEditCadastro.set("NOME", "Existente");
  existente.BtnGravarClick();
  const long long idExistente = existente.idcadastro;
  struct Editor {
    const char* nome;
    const char* tabela;
    const char* quando;
    std::function<std::string()> linhas;
    std::string gravado;
    std::function<std::string()> salvar;  // "" when stored, else the message raised; saves again when asked
  };
  std::unique_ptr<FrmCadCadastro> pessoa;
  std::unique_ptr<FrmCadProduto> produto;
  auto salvar = [&](auto& editor, auto abrir) -> std::string {
    if (!editor) editor = abrir();
    try {
      editor->BtnGravarClick();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  };
  const Editor editores[] = {
      {"new person", "cadastro", "insert", [&] { return pessoas(); }, "2 Existente,Nova Pessoa",
       [&] {
         return salvar(pessoa, [&] {
           auto e = std::make_unique<FrmCadCadastro>(*ctx, ui);
           e->FormCreate();
           e->FormActivate();
           e->qryEditCadastro.set("NOME", "Nova Pessoa");
           return e;
         });
       }},
      {"person changed", "cadastro", "update", [&] { return pessoas(); }, "1 Existente Alterada",
       [&] {
         return salvar(pessoa, [&] {
           auto e = std::make_unique<FrmCadCadastro>(*ctx, ui);
           e->idcadastro = idExistente;
           e->FormCreate();
           e->FormActivate();
           e->qryEditCadastro.set("NOME", "Existente Alterada");
           return e;
         });
       }},
      {"new product", "produto", "insert", [&] { return produtos(); }, "1 Parafuso:2.5 / 1",
       [&] {
         return salvar(produto, [&] {
           auto e = std::make_unique<FrmCadProduto>(*ctx, ui);
           e->FormCreate();
           e->FormActivate();
           e->qryEditProduto.set("xProd", "Parafuso");
           e->qryEditProduto.set("PRECO", "2,5");
           // A record the rule takes under the issuer's simple regime.
           e->qryEditProduto.set("NCM", "73181500");
           e->qryEditProduto.set("ICMS_orig", "0");
           e->qryEditProduto.set("ICMS_CSON", "2");
           return e;
         });
       }},
      // The product row is written before its stock movement fails: both or neither.
      {"new product, its movement refused", "movimento_estoque", "insert", [&] { return produtos(); },
       "1 Parafuso:2.5 / 1",
       [&] {
         return salvar(produto, [&] {
           auto e = std::make_unique<FrmCadProduto>(*ctx, ui);
           e->FormCreate();
           e->FormActivate();
           e->qryEditProduto.set("xProd", "Parafuso");
           e->qryEditProduto.set("PRECO", "2,5");
           // A record the rule takes under the issuer's simple regime.
           e->qryEditProduto.set("NCM", "73181500");
           e->qryEditProduto.set("ICMS_orig", "0");
           e->qryEditProduto.set("ICMS_CSON", "2");
           return e;
         });
       }},
  };
  for (const Editor& ed : editores) {
    for (const Falha& f : falhas) {
      SCOPED_TRACE(std::string(ed.nome) + ": " + f.texto + " x" + std::to_string(f.vezes));
      pessoa.reset();
      produto.reset();
      db->session().exec("delete from cadastro where CADASTRO_ID > 4 and CADASTRO_ID <> " + std::to_string(idExistente));
      db->session().exec("update cadastro set NOME = 'Existente' where CADASTRO_ID = " + std::to_string(idExistente));
      db->session().exec("delete from produto where produto_id > 5");
      db->session().exec("delete from movimento_estoque");
      db->session().exec("delete from estoque");
      const std::string antes = ed.linhas();
      falharCom(ed.tabela, ed.quando, f.texto, f.vezes);
      EXPECT_EQ(ed.salvar(), f.mensagem);
      db->session().exec("drop trigger falha_de_teste");
      if (f.mensagem.empty()) {
        EXPECT_EQ(ed.linhas(), ed.gravado);
        continue;
      }
      EXPECT_EQ(ed.linhas(), antes);
      // What was typed is still there: "Salvar" again stores it, once.
      EXPECT_EQ(ed.salvar(), "");
      EXPECT_EQ(ed.linhas(), ed.gravado);
    }
  }
}

}  // namespace
