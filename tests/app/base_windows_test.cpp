// The three base windows' controllers: the record editor's closing rule, the list's access rule,
// list query and messages, and the search dialog's fields and search condition.
#include <gtest/gtest.h>

#include "app/frm_cad_mod.h"
#include "app/frm_pes_mod.h"
#include "app/frm_vis_mod.h"
#include "tests/app/app_fixture.h"

namespace {

// An editor that refuses to close until told otherwise, as one whose checks fail would.
class EditorTeimoso : public FrmCadMod {
 public:
  using FrmCadMod::FrmCadMod;
  // Starts out refusing; a test sets it to true to let the same editor close on a later request.
  bool podeFechar = false;
  bool FormCloseQuery() override { return podeFechar; }
};

// A user list with one active-only query. The tests change its query parts or `locat` after
// FormCreate and then call abrirLista, which builds and opens the query.
class ListaUsuarios : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;
  // Counts the calls of abrir that got past the base class, so a test can tell a refused edit from
  // one that went through.
  int alterar = 0;
  void FormCreate() override {
    // The base runs first, so that the query parts set below are the ones that stand when the list
    // opens.
    FrmVisMod::FormCreate();
    comandoCampos = "select USUARIO_ID, NOME_USER, LOGIN_USER from usuario";
    comandowhere = "where ATIVO = 'S'";
    comandoorder = "order by NOME_USER";
    // The key column searched for the value in `locat` when the list reopens: `locat` 2 finds the
    // row whose USUARIO_ID is 2.
    locate = "USUARIO_ID";
  }
  void abrir() override {
    // On an empty list the base throws, so the count below is not reached.
    FrmVisMod::abrir();
    ++alterar;
  }
};

class PesquisaUsuarios : public FrmPesMod {
 public:
  using FrmPesMod::FrmPesMod;
  void FormCreate() override {
    FrmPesMod::FormCreate();
    // This text has no ATIVO filter, unlike the one in pesquisar. FormShow opens it, so the window
    // first shows the inactive user too.
    textoConsulta = "select * from usuario";
    colunas = {{"Nome", "NOME_USER"}, {"Login", "LOGIN_USER"}, {"Permissão", "PERMISSAO"},
               {"Acessos", "ACESSO"},  {"Ativo", "ATIVO"},      {"Senha", "SENHA_USER"}};
    // The last column index offered, not a count: 4 offers indexes 0 to 4, five columns, and keeps
    // the password column at index 5 out of the search.
    quantPes = 4;
  }
  void pesquisar() override {
    // The prefix must end with the open parenthesis, because condicaoPesquisa appends the column,
    // the closing parenthesis and the comparison. The typed text travels as the bound value for
    // the single `?`, not inside the SQL.
    abrir("select * from usuario where ATIVO = 'S'" + condicaoPesquisa(" and Upper(") + " order by NOME_USER",
          {valorPesquisa()});
  }
};

}  // namespace

class BaseWindowsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // User 1 stays, as the tests expect "Administrador" in the list; removing the rest frees ids 2
    // to 5 for the rows below.
    db->executarSql("delete from usuario where USUARIO_ID > 1");
    // With user 1 this makes five rows, four of them active. By name the active ones run
    // Administrador, Bruno, Carla D'Avila, Zelia, and the row numbers expected below rest on that
    // order.
    db->executarSql(
        "insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO, ACESSO) values "
        "(2, 'Zelia', 'zelia', 'a', 2, 'S', 0), (3, 'Bruno', 'bruno', 'b', 3, 'S', 0),"
        "(4, 'Carla D''Avila', 'carla', 'c', 3, 'S', 0), (5, 'Inativo', 'ina', 'd', 3, 'N', 0)");
  }
};

TEST_F(BaseWindowsTest, AnEditorReturnsOkOnlyWhenClosingToSave) {
  // Set before FormCreate, since the caption is checked right after it.
  db->StrCaption = "Vondrel";
  FrmCadMod e(*ctx);
  e.FormCreate();
  EXPECT_EQ(e.caption, "Vondrel");
  e.BtnGravarClick();
  EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);

  FrmCadMod c(*ctx);
  c.FormCreate();
  c.BtnCancelarClick();
  EXPECT_EQ(c.fecharSePedido(), ModalResult::Cancel);

  FrmCadMod x(*ctx);
  x.FormCreate();
  // The Ok passed in does not decide the result: BtnGravarClick was not called, so the answer is
  // Cancel.
  EXPECT_EQ(x.fechar(ModalResult::Ok), ModalResult::Cancel);  // closed otherwise without saving
}

TEST_F(BaseWindowsTest, ClosingWithXAfterARefusedSaveReturnsCancel) {
  EditorTeimoso e(*ctx);
  e.FormCreate();
  e.BtnGravarClick();
  EXPECT_EQ(e.fecharSePedido(), ModalResult::None);  // refused: the editor stays open
  EXPECT_EQ(e.modalResult, ModalResult::None);
  // The refused save leaves this flag set, so the close by X below has to win over a save still
  // pending.
  EXPECT_TRUE(e.bSaveOnClose);

  e.podeFechar = true;
  e.btnCloseFormClick();
  EXPECT_EQ(e.fecharSePedido(), ModalResult::Cancel);
}

TEST_F(BaseWindowsTest, OnlyLevelOneMayDelete) {
  // An empty level counts as no permission, the same as levels 2 and 3.
  const std::pair<const char*, bool> casos[] = {{"1", true}, {"2", false}, {"3", false}, {"", false}};
  for (auto [nivel, pode] : casos) {
    SCOPED_TRACE(nivel);
    // The level must be in place before FormCreate, as the button's state is read straight after
    // it.
    usuario.sPermiID = nivel;
    ListaUsuarios l(*ctx, ui);
    l.FormCreate();
    EXPECT_EQ(l.BtnExcluirEnabled, pode);
  }
}

TEST_F(BaseWindowsTest, TheListOpensItsQueryAndReturnsToTheKeptRow) {
  ListaUsuarios l(*ctx, ui);
  l.FormCreate();
  l.abrirLista();
  ASSERT_EQ(l.DtsModelo.rowCount(), 4);  // active users
  EXPECT_EQ(l.linhaAtual, 0);
  EXPECT_EQ(l.campo("NOME_USER").toString().toStdString(), "Administrador");

  l.locat = 2;
  l.abrirLista();
  EXPECT_EQ(l.campo("NOME_USER").toString().toStdString(), "Zelia");
  // Zelia sorts last of the four, so her zero-based row is 3.
  EXPECT_EQ(l.linhaAtual, 3);

  l.locat = 99;  // not in the list: the first row
  l.abrirLista();
  EXPECT_EQ(l.linhaAtual, 0);
  EXPECT_EQ(ui.busy, 0);
}

TEST_F(BaseWindowsTest, AlterarAndExcluirOnAnEmptyListRaiseTheirMessages) {
  usuario.sPermiID = "1";  // "Excluir" is for level 1
  ListaUsuarios l(*ctx, ui);
  l.FormCreate();
  // No user has ATIVO 'X', so the query succeeds with no rows. It is changed after FormCreate,
  // which would otherwise overwrite it.
  l.comandowhere = "where ATIVO = 'X'";
  l.abrirLista();
  ASSERT_FALSE(l.temRegistro());
  try {
    l.abrir();
    // FAIL returns from the test, so a call that does not throw ends it here.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Não foi encontrado nenhum registro para ser alterado");
  }
  try {
    l.excluir();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Não foi encontrado nenhum registro para ser excluído");
  }
  EXPECT_THROW(l.abrir(), std::runtime_error);
  EXPECT_EQ(l.alterar, 0);

  l.comandowhere = "where ATIVO = 'S'";
  l.abrirLista();
  l.abrir();  // a double-click runs the derived list's Alterar
  EXPECT_EQ(l.alterar, 1);
}

TEST_F(BaseWindowsTest, AListWhoseQueryFailsRaisesTheServersMessage) {
  ListaUsuarios l(*ctx, ui);
  l.FormCreate();
  l.comandoCampos = "select nada from tabela_inexistente";
  try {
    l.abrirLista();
    FAIL();
  } catch (const DmDb::DbError& e) {
    // The match starts inside the quoted table name, so a database name in front of it makes no
    // difference.
    EXPECT_NE(std::string(e.what()).find("tabela_inexistente' doesn't exist"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(l.temRegistro());
  EXPECT_EQ(ui.busy, 0);  // the hourglass goes also when opening fails
}

TEST_F(BaseWindowsTest, TheSearchOffersTheFirstColumnsUpToQuantPes) {
  PesquisaUsuarios p(*ctx, ui);
  p.FormCreate();
  EXPECT_EQ(p.CmbTPesq, "Parecido");
  // FormShow fills the combo from `colunas`, which the derived FormCreate sets only after the base
  // one has run. Each entry is the caption, a tab and the column name.
  p.FormShow();
  EXPECT_EQ(p.comboPes, (std::vector<std::string>{"Nome\tNOME_USER", "Login\tLOGIN_USER", "Permissão\tPERMISSAO",
                                                   "Acessos\tACESSO", "Ativo\tATIVO"}));
  EXPECT_EQ(p.comboPesIndex, 0);
  EXPECT_EQ(p.campoPesquisa(), "NOME_USER");
  EXPECT_EQ(p.qryModelo.rowCount(), 5);  // the stored text
}

TEST_F(BaseWindowsTest, TheSearchConditionFollowsTheMatchKind) {
  PesquisaUsuarios p(*ctx, ui);
  p.FormCreate();
  p.FormShow();
  p.EdtTexto = "ze";
  EXPECT_EQ(p.condicaoPesquisa(" and Upper("), " and Upper(NOME_USER)  LIKE UPPER(?)");
  EXPECT_EQ(p.valorPesquisa().toString().toStdString(), "%ze%");
  // The typed text is 5%_a followed by one backslash. A LIKE value gets that backslash doubled and
  // a % at both ends, while the typed % and _ go through unchanged and act as wildcards.
  p.EdtTexto = "5%_a\\";
  EXPECT_EQ(p.valorPesquisa().toString().toStdString(), "%5%_a\\\\%");
  // An exact match compares with `=`, so the value is the typed text with no added % and no
  // doubled backslash.
  p.CmbTPesq = FrmPesMod::kIdentico;
  p.comboPesIndex = 1;
  EXPECT_EQ(p.condicaoPesquisa(" WHERE Upper("), " WHERE Upper(LOGIN_USER)  = UPPER(?)");
  EXPECT_EQ(p.valorPesquisa().toString().toStdString(), "5%_a\\");
}

TEST_F(BaseWindowsTest, TheSearchFindsAndHandsBackThePickedRow) {
  // Names are compared in order, so the cases also check the sort by name. "ZELIA" finds the login
  // "zelia" because both sides are upper-cased; "zel" finds nothing because an exact match needs
  // the whole login.
  const struct {
    const char* tipo;
    int campo;
    const char* texto;
    std::vector<std::string> nomes;
  } casos[] = {
      {FrmPesMod::kParecido, 0, "r", {"Administrador", "Bruno", "Carla D'Avila"}},
      {FrmPesMod::kParecido, 0, "D'A", {"Carla D'Avila"}},  // a quote in the text stays text
      {FrmPesMod::kIdentico, 1, "ZELIA", {"Zelia"}},
      {FrmPesMod::kIdentico, 1, "zel", {}},
      {FrmPesMod::kParecido, 0, "ina", {}},  // inactive users are not searched
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    // A new window for each case, so that no match kind, column or text carries over.
    PesquisaUsuarios p(*ctx, ui);
    p.FormCreate();
    p.FormShow();
    p.CmbTPesq = c.tipo;
    p.comboPesIndex = c.campo;
    p.EdtTexto = c.texto;
    p.pesquisar();
    std::vector<std::string> nomes;
    for (int i = 0; i < p.qryModelo.rowCount(); ++i)
      nomes.push_back(consulta_grade::valor(p.qryModelo, i, "NOME_USER").toString().toStdString());
    EXPECT_EQ(nomes, c.nomes);
  }

  PesquisaUsuarios p(*ctx, ui);
  p.FormCreate();
  p.FormShow();
  p.EdtTexto = "bru";
  p.pesquisar();
  // "bru" leaves Bruno as the single row, so he is the one picked. The row comes back as named
  // values, read here as text.
  p.escolherLinha();
  EXPECT_EQ(p.fecharSePedido(), ModalResult::Ok);
  WindowArgs escolhido = p.linhaEscolhida();
  EXPECT_EQ(escolhido.text("USUARIO_ID"), "3");
  EXPECT_EQ(escolhido.text("LOGIN_USER"), "bruno");
}
