// The users list and its dialogs, worked as an operator works them: clicks on the list's buttons,
// keys typed into the focused boxes of the dialog that opens, a right-click on the grid. Every user
// is a server account of its own, and after each save the account is tried the way the login tries
// it, on a connection of its own: the right password opens it at the role of the user's level, an
// old or differently written one does not, and a deactivated user's account is locked. Nothing of
// the password reaches the `usuario` row or the trace file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "app/admin/admin_windows.h"
#include "app/admin/frm_cad_upd_usuario.h"
#include "app/admin/frm_cad_usuario.h"
#include "app/admin/frm_vis_usuario.h"
#include "app/admin/frm_vis_usuario_view.h"
#include "app/admin/regras_usuario.h"
#include "app/consulta_grade.h"
#include "app/erros_banco.h"
#include "app/frm_login.h"
#include "app/janelas.h"
#include "platform/db/conta_usuario.h"
#include "tests/app/admin/admin_fixture.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/message_boxes.h"
#include "tests/support/popup_item.h"
#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace {

// What the operator does in a dialog, box by box (the boxes' object names): a line edit has what
// it holds selected and the text typed over it; the level's list gets the item's number typed; a
// check box is clicked when it does not show the state asked ("S" ticked, "N" unticked).
using Digitacao = std::vector<std::pair<const char*, QString>>;

// How the dialog a list's button opened ended.
struct Fim {
  bool abriu = false;   // a dialog opened at all
  bool salvou = false;  // it closed on "Salvar"
  std::string foco;     // on a refusal: the box that had the focus before "Cancelar"
};

// Types `texto` into the focused control one character at a time; a character past ASCII (an
// accent, an emoji) as the key event a keyboard layout or an input method delivers it: its text.
void teclar(const QString& texto) {
  for (const char32_t c : texto.toUcs4()) {
    if (c < 128) {
      testsupport::typeKeys(QString(QChar(static_cast<char16_t>(c))));
      continue;
    }
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString::fromUcs4(&c, 1),
                        Qt::NoModifier);
    QCoreApplication::processEvents();
  }
}

void digitar(QWidget& dialogo, const Digitacao& d) {
  for (const auto& [caixa, texto] : d) {
    QWidget* w = dialogo.findChild<QWidget*>(caixa);
    ASSERT_NE(w, nullptr) << caixa;
    if (auto* ativo = qobject_cast<QCheckBox*>(w)) {
      if (ativo->isChecked() != (texto == "S")) QTest::mouseClick(ativo, Qt::LeftButton, {}, QPoint(4, ativo->height() / 2));
      ASSERT_EQ(ativo->isChecked(), texto == "S") << caixa;
      continue;
    }
    if (qobject_cast<QComboBox*>(w)) {
      // A click would open its list: the operator tabs onto it.
      for (int i = 0; i < 10 && QApplication::focusWidget() && QApplication::focusWidget() != w; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else {
      QTest::mouseClick(w, Qt::LeftButton);
    }
    ASSERT_EQ(QApplication::focusWidget(), w) << caixa;
    if (qobject_cast<QLineEdit*>(w)) QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    if (texto.isEmpty() && qobject_cast<QLineEdit*>(w)) QTest::keyClick(w, Qt::Key_Delete);
    teclar(texto);
  }
}

}  // namespace

class UsuariosTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    registrarJanelasAdmin(janelas, *ctx);
    recomecarUsuarios();
    usuario = {"admin", "1", "1"};
  }
  void TearDown() override {
    lista_.reset();
    listaC_.reset();
    AdminFixture::TearDown();
  }

  // The users list, shown.
  QWidget& lista() {
    if (!lista_) {
      listaC_ = std::make_unique<FrmVisUsuario>(*ctx, qtui);
      listaC_->FormCreate();
      lista_ = std::make_unique<FrmVisUsuarioView>(*listaC_, qtui, nullptr);
      lista_->show();
      QApplication::setActiveWindow(lista_.get());
      EXPECT_TRUE(QTest::qWaitForWindowActive(lista_.get(), testsupport::kWaitMs));
    }
    return *lista_;
  }
  FrmVisUsuario& controle() {
    lista();
    return *listaC_;
  }
  // A click on the row of user `id` in the list's grid.
  void escolher(long long id) {
    auto* grade = lista().findChild<QTableView*>("RxDBGrid1");
    const int linha = consulta_grade::localizar(listaC_->DtsModelo, "USUARIO_ID", static_cast<int>(id));
    ASSERT_GE(linha, 0) << id;
    int coluna = 0;
    while (grade->isColumnHidden(coluna)) ++coluna;
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(grade->model()->index(linha, coluna)).center());
    ASSERT_EQ(listaC_->campo("USUARIO_ID").toLongLong(), id);
  }

  // Clicks the list's `botao` ("BtnNovo", "BtnAlterar") and works the dialog it opens: types
  // `d`, presses "Salvar", and when the dialog refuses to close presses "Cancelar".
  Fim trabalhar(const char* botao, const Digitacao& d) {
    Fim fim;
    QWidget& l = lista();
    QTimer espera;
    QObject::connect(&espera, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || qobject_cast<QMessageBox*>(w) || !w->findChild<QPushButton*>("BtnGravar")) return;
      espera.stop();
      fim.abriu = true;
      QApplication::setActiveWindow(w);
      EXPECT_TRUE(QTest::qWaitForWindowActive(w, testsupport::kWaitMs));
      digitar(*w, d);
      QTest::mouseClick(w->findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
      if (!w->isVisible()) {
        fim.salvou = true;
        return;
      }
      // The box the refusal focused (the dialog's focus, which the window gives back once active).
      fim.foco = w->focusWidget() ? w->focusWidget()->objectName().toStdString() : "";
      QTest::mouseClick(w->findChild<QPushButton*>("BtnCancelar"), Qt::LeftButton);
    });
    espera.start(20);
    QTest::mouseClick(l.findChild<QToolButton*>(botao), Qt::LeftButton);
    return fim;
  }

  // A user made through "Novo" as the administrator: its id.
  long long novo(const QString& nome, const QString& login, const QString& senha, const char* nivel) {
    caixas.texts.clear();
    const Fim f = trabalhar("BtnNovo", {{"NOME_USER", nome}, {"LOGIN_USER", login}, {"SENHA_USER", senha},
                                        {"PERMISSAO", nivel}});
    EXPECT_TRUE(f.salvou);
    EXPECT_EQ(caixas.texts, std::vector<std::string>{});
    return controle().campo("USUARIO_ID").toLongLong();
  }

  std::string linha(long long id) {
    return scalar("select concat_ws('|', NOME_USER, LOGIN_USER, PERMISSAO, ATIVO, ifnull(SENHA_USER, '-')) "
                  "from usuario where USUARIO_ID = " + std::to_string(id));
  }

  QtUi qtui{janelas};
  testsupport::MessageBoxes caixas;

 private:
  std::unique_ptr<FrmVisUsuario> listaC_;
  std::unique_ptr<FrmVisUsuarioView> lista_;
};

TEST_F(UsuariosTest, NovoCreatesTheUserAndAnAccountThatOpensWithTheTypedPasswordAtTheUsersLevel) {
  struct Caso {
    QString nome, login, senha, nivel;
    QString outraSenha;  // the same password written otherwise
  };
  const Caso casos[] = {
      {"Maria da Silva", "maria", "Segredo#1", "2", "segredo#1"},
      {"José Ção Ümlaut", "José", "Ñ%_*'\"\\", "3", "ñ%_*'\"\\"},
      {"Caixa Dois", "Caixa 2", "a b;--", "1", "a b;-- "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.login.toStdString());
    const long long id = novo(c.nome, c.login, c.senha, c.nivel.toUtf8().constData());
    ASSERT_GT(id, 1);
    // The list stands on the new user; the row holds what was typed, zeros, active, no password.
    EXPECT_EQ(controle().campo("LOGIN_USER").toString(), c.login);
    EXPECT_EQ(scalar("select concat_ws('|', NOME_USER, LOGIN_USER, PERMISSAO, ATIVO, FUNCIONARIO_ID, CIAEMPRESA_ID, "
                     "CIAREDE, ACESSO, ifnull(SENHA_USER, '-'), CONTA) from usuario where USUARIO_ID = " +
                     std::to_string(id)),
              (c.nome + "|" + c.login + "|" + c.nivel + "|S|0|0|0|0|-|").toStdString() + contaDe(c.login.toStdString()));
    EXPECT_EQ(entrarNaConta(c.login.toStdString(), c.senha.toStdString()), "nivel" + c.nivel.toStdString());
    EXPECT_EQ(entrarNaConta(c.login.toStdString(), c.outraSenha.toStdString()), "recusada");
    EXPECT_EQ(entrarNaConta(c.login.toStdString(), ""), "recusada");
    // The password travelled as the server's hash, under a name the trace never shows.
    const std::string rastro = trace();
    EXPECT_NE(rastro.find("CALL vondrel_criar_usuario("), std::string::npos) << rastro;
    EXPECT_NE(rastro.find("'***'"), std::string::npos) << rastro;
    EXPECT_EQ(rastro.find(c.senha.toStdString()), std::string::npos) << rastro;
    EXPECT_EQ(rastro.find(platform::db::hashNativo(c.senha.toStdString())), std::string::npos) << rastro;
  }
  EXPECT_EQ(scalar("select count(*) from usuario"), "4");
}

TEST_F(UsuariosTest, TheNewUserDialogRefusesInTheOrderOfItsRulesAndNothingIsCreated) {
  struct Caso {
    const char* operador;  // the logged-in user's level
    Digitacao d;
    std::string mensagem;
    const char* foco;
  };
  const QString longo(46, 'a');
  QString acentos;
  for (int i = 0; i < 45; ++i) acentos += QString::fromUtf8("é");
  const Caso casos[] = {
      {"1", {{"LOGIN_USER", "ana"}, {"SENHA_USER", "s"}, {"PERMISSAO", "2"}}, FrmCadUsuario::kMsgNome, "NOME_USER"},
      {"1", {{"NOME_USER", "Ana"}, {"SENHA_USER", "s"}, {"PERMISSAO", "2"}}, FrmCadUsuario::kMsgLogin, "LOGIN_USER"},
      {"1", {{"NOME_USER", "Ana"}, {"LOGIN_USER", "ana"}, {"SENHA_USER", "s"}}, FrmCadUsuario::kMsgNivel, "PERMISSAO"},
      {"2",
       {{"NOME_USER", "Ana"}, {"LOGIN_USER", "ana"}, {"SENHA_USER", "s"}, {"PERMISSAO", "1"}},
       regras_usuario::kMsgNivelAcima,
       "PERMISSAO"},
      {"1",
       {{"NOME_USER", "Ana"}, {"LOGIN_USER", "ADMIN"}, {"SENHA_USER", "s"}, {"PERMISSAO", "2"}},
       "Já existe um usuário com o login ADMIN.",
       "LOGIN_USER"},
      {"1",
       {{"NOME_USER", "Ana"}, {"LOGIN_USER", longo}, {"SENHA_USER", "s"}, {"PERMISSAO", "2"}},
       "Login: o texto passa de 45 caracteres",
       "LOGIN_USER"},
      {"1",
       {{"NOME_USER", "Ana"}, {"LOGIN_USER", acentos}, {"SENHA_USER", "s"}, {"PERMISSAO", "2"}},
       regras_usuario::msgLoginLongo(acentos.toStdString()),
       "LOGIN_USER"},
      {"1",
       {{"NOME_USER", "Ana"}, {"LOGIN_USER", "ana"}, {"PERMISSAO", "2"}},
       regras_usuario::kMsgSenhaVazia,
       "SENHA_USER"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    usuario.sPermiID = c.operador;
    caixas.texts.clear();
    const Fim f = trabalhar("BtnNovo", c.d);
    EXPECT_TRUE(f.abriu);
    EXPECT_FALSE(f.salvou);
    EXPECT_EQ(caixas.texts, std::vector<std::string>{c.mensagem});
    EXPECT_EQ(f.foco, c.foco);
    EXPECT_EQ(scalar("select count(*) from usuario"), "1");
    EXPECT_FALSE(contaExiste(contaDe("ana")));
  }
  EXPECT_EQ(entrarNaConta("admin", "admin"), "nivel1");
}

// The login's account rule, on the controller's road: which logins the server can name an account
// after. A login it takes is created, and its account opens with its password.
TEST_F(UsuariosTest, TheLoginsAccountRuleDecidesWhichLoginsAUserMayHave) {
  const std::string e45 = [] {
    std::string s;
    for (int i = 0; i < 45; ++i) s += "é";
    return s;
  }();
  struct Caso {
    std::string login;
    std::string mensagem;  // empty: created
  };
  const Caso casos[] = {
      {"ana", ""},
      {"Caixa 2", ""},
      {"o'brien.x~%_-", ""},
      {"Ünïcödé Straße", ""},
      {std::string(45, 'q'), ""},
      {"   ", FrmCadUsuario::kMsgLogin},
      {"caixa\t2", regras_usuario::msgLoginCaractere("caixa\t2")},
      {"caixa\x7f", regras_usuario::msgLoginCaractere("caixa\x7f")},
      {"caixa\xc2\x85", regras_usuario::msgLoginCaractere("caixa\xc2\x85")},
      {"caixa🙂", regras_usuario::msgLoginCaractere("caixa🙂")},
      {e45, regras_usuario::msgLoginLongo(e45)},
      {std::string(46, 'q'), "Login: o texto passa de 45 caracteres"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.login);
    op.shown.clear();
    op.maos[janela::FrmCadUsuario] = [&](const WindowArgs&) {
      FrmCadUsuario dlg(*ctx, op);
      dlg.FormCreate();
      dlg.NOME_USER = "Usuário";
      dlg.LOGIN_USER = c.login;
      dlg.SENHA_USER = "Senha-1";
      dlg.PERMISSAO = "3";
      if (fechar(dlg)) return WindowResult{true, {}};
      fechar(dlg, &FrmCadUsuario::BtnCancelarClick);
      return WindowResult{};
    };
    const std::string antes = scalar("select count(*) from usuario");
    FrmVisUsuario l(*ctx, op);
    l.FormCreate();
    l.novo();
    if (c.mensagem.empty()) {
      EXPECT_TRUE(op.messages().empty()) << op.messages()[0];
      EXPECT_EQ(entrarNaConta(c.login, "Senha-1"), "nivel3");
      EXPECT_EQ(scalar("select CONTA from usuario where USUARIO_ID = " + std::to_string(l.locat)), contaDe(c.login));
    } else {
      EXPECT_EQ(op.messages(), std::vector<std::string>{c.mensagem});
      EXPECT_EQ(scalar("select count(*) from usuario"), antes);
    }
  }
}

// A right-click on a user's row, as the window system delivers it: a level-1 operator gets the
// popup "Permissão", and the item chosen gives the user that level and its account that level's
// role; a level-2 operator gets no popup, and nothing changes.
TEST_F(UsuariosTest, APermissionItemGivesTheUserItsLevelAndItsAccountTheRoleOfThatLevel) {
  const long long caixa = novo("Caixa", "caixa", "Caixa-3", "3");
  struct Caso {
    const char* operador;
    const char* item;
    bool abre;
    const char* nivel;  // PERMISSAO after, and the account's role
  };
  const Caso casos[] = {
      {"2", "Total", false, "3"}, {"1", "Total", true, "1"}, {"1", "Parcial", true, "2"}, {"1", "PDV", true, "3"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.operador) + " " + c.item);
    usuario.sPermiID = c.operador;
    auto* grade = lista().findChild<QTableView*>("RxDBGrid1");
    const int linha = consulta_grade::localizar(controle().DtsModelo, "USUARIO_ID", static_cast<int>(caixa));
    ASSERT_GE(linha, 0);
    const auto visto = testsupport::rightClickRow(grade, linha, 1);
    EXPECT_EQ(visto.opened, c.abre);
    EXPECT_EQ(visto.items, (c.abre ? QStringList{"Total", "Parcial", "PDV", "Senha provisória"} : QStringList{}));
    const auto escolha = testsupport::chooseInPopup(testsupport::rightClickOn(grade, linha, 1), c.item);
    EXPECT_EQ(escolha.clicked, c.abre);
    EXPECT_EQ(scalar("select PERMISSAO from usuario where USUARIO_ID = " + std::to_string(caixa)), c.nivel);
    EXPECT_EQ(entrarNaConta("caixa", "Caixa-3"), std::string("nivel") + c.nivel);
    if (c.abre) {
      EXPECT_EQ(trace(), "CALL vondrel_mudar_nivel(" + std::to_string(caixa) + ", " + c.nivel + ")");
    }
  }
  EXPECT_EQ(caixas.texts, std::vector<std::string>{});
  EXPECT_EQ(entrarNaConta("admin", "admin"), "nivel1");
}

// "Senha provisória" in the popup of a user's row, as a level-1 operator meets it: the input box
// asks for the password, and the user's account takes it to be changed at the next login ("Nova
// Senha"); cancelling the box or typing nothing changes nothing.
TEST_F(UsuariosTest, SenhaProvisoriaFromTheRowsPopupMakesTheNextLoginAskForANewPassword) {
  const long long caixa = novo("Caixa", "caixa", "Caixa-3", "3");
  auto* grade = lista().findChild<QTableView*>("RxDBGrid1");
  const int linha = consulta_grade::localizar(controle().DtsModelo, "USUARIO_ID", static_cast<int>(caixa));
  ASSERT_GE(linha, 0);
  struct Caso {
    const char* nome;
    std::optional<QString> digitada;  // nothing: "Cancelar"
    std::vector<std::string> mensagens;
    DmDb::Entrada comAntiga;
  };
  const Caso casos[] = {
      {"cancelled", std::nullopt, {}, DmDb::Entrada::Aceito},
      {"empty", QString(), {regras_usuario::kMsgSenhaVazia}, DmDb::Entrada::Aceito},
      {"typed", QString("Prov-7 nova"), {FrmVisUsuario::msgSenhaProvisoriaGravada("caixa")}, DmDb::Entrada::Recusado},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    caixas.texts.clear();
    QString pergunta;
    QTimer resposta;
    QObject::connect(&resposta, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      resposta.stop();
      pergunta = d->labelText();
      if (!c.digitada) {
        d->reject();
        return;
      }
      d->setTextValue(*c.digitada);
      d->accept();
    });
    resposta.start(10);
    const auto escolha = testsupport::chooseInPopup(testsupport::rightClickOn(grade, linha, 1), "Senha provisória");
    EXPECT_TRUE(escolha.clicked);
    // The item's work runs once the menu has handled the click.
    for (int i = 0; i < 50 && pergunta.isEmpty(); ++i) QTest::qWait(20);
    QTest::qWait(50);
    EXPECT_EQ(pergunta.toStdString(), FrmVisUsuario::perguntaSenhaProvisoria("caixa"));
    EXPECT_EQ(caixas.texts, c.mensagens);
    EXPECT_EQ(db->entrar("caixa", "Caixa-3").situacao, c.comAntiga);
  }
  EXPECT_EQ(db->entrar("caixa", "Prov-7 nova").situacao, DmDb::Entrada::SenhaProvisoria);
}

class AlterarUsuarioTest : public UsuariosTest {
 protected:
  void SetUp() override {
    UsuariosTest::SetUp();
    pedro = novo("Pedro", "pedro", "SENHA", "2");
  }
  // "Alterar" on Pedro's row, with `d` typed.
  Fim alterar(const Digitacao& d) {
    caixas.texts.clear();
    escolher(pedro);
    return trabalhar("BtnAlterar", d);
  }
  long long pedro = 0;
};

// Each save changes the row and the account together: a new login renames the account, "Ativo"
// unticked locks it and ticked again unlocks it, "Nova Senha" replaces its password, and "Nova
// Senha" left empty keeps it.
TEST_F(AlterarUsuarioTest, EachSaveOfAlterarIsFollowedByTheUsersServerAccount) {
  struct Passo {
    const char* nome;
    Digitacao d;
    std::string linha;
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> entradas;  // (login, senha) -> answer
  };
  const Passo passos[] = {
      {"renamed",
       {{"edtLogin", "Pedro.Alves"}, {"EdtSenhaAnt", "SENHA"}},
       "Pedro|Pedro.Alves|2|S|-",
       {{{"Pedro.Alves", "SENHA"}, "nivel2"}, {{"pedro", "SENHA"}, "recusada"}}},
      {"deactivated",
       {{"EdtSenhaAnt", "SENHA"}, {"chkAtivo", "N"}},
       "Pedro|Pedro.Alves|2|N|-",
       {{{"Pedro.Alves", "SENHA"}, "travada"}}},
      {"active again with a new password",
       {{"EdtSenhaAnt", "SENHA"}, {"EdtSenha", "NoVa'\\"}, {"EdtCSenha", "NoVa'\\"}, {"chkAtivo", "S"}},
       "Pedro|Pedro.Alves|2|S|-",
       {{{"Pedro.Alves", "NoVa'\\"}, "nivel2"}, {{"Pedro.Alves", "SENHA"}, "recusada"}, {{"Pedro.Alves", "nova'\\"}, "recusada"}}},
      {"renamed, the password left as it is",
       {{"edtNome", "Pedro Alves"}, {"edtLogin", "pedro"}, {"EdtSenhaAnt", "NoVa'\\"}},
       "Pedro Alves|pedro|2|S|-",
       {{{"pedro", "NoVa'\\"}, "nivel2"}, {{"Pedro.Alves", "NoVa'\\"}, "recusada"}}},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.nome);
    const Fim f = alterar(p.d);
    EXPECT_TRUE(f.salvou);
    EXPECT_EQ(caixas.texts, std::vector<std::string>{});
    EXPECT_EQ(linha(pedro), p.linha);
    for (const auto& [entrada, resposta] : p.entradas)
      EXPECT_EQ(entrarNaConta(entrada.first, entrada.second), resposta) << entrada.first << " " << entrada.second;
    EXPECT_EQ(trace().find("NoVa"), std::string::npos) << trace();
    EXPECT_EQ(trace().find("SENHA'"), std::string::npos) << trace();
  }
  EXPECT_FALSE(contaExiste(contaDe("Pedro.Alves")));
}

TEST_F(AlterarUsuarioTest, TheEditDialogChecksNameLoginCurrentPasswordAndConfirmationInThatOrder) {
  struct Caso {
    Digitacao d;
    std::string mensagem;
    const char* foco;
  };
  const QString hash = QString::fromStdString(platform::db::hashNativo("SENHA"));
  const Caso casos[] = {
      {{{"edtNome", ""}, {"edtLogin", ""}, {"EdtSenhaAnt", "errada"}}, FrmCadUsuario::kMsgNome, "edtNome"},
      {{{"edtLogin", ""}, {"EdtSenhaAnt", "errada"}}, FrmCadUsuario::kMsgLogin, "edtLogin"},
      {{{"EdtSenhaAnt", "errada"}, {"EdtSenha", "a"}, {"EdtCSenha", "b"}}, FrmCadUpdUsuario::kMsgSenhaAtual, "EdtSenhaAnt"},
      {{{"EdtSenha", "SENHA"}, {"EdtCSenha", "SENHA"}}, FrmCadUpdUsuario::kMsgSenhaAtual, "EdtSenhaAnt"},
      // The current password in other letters is another password, and so is the server's hash.
      {{{"EdtSenhaAnt", "senha"}}, FrmCadUpdUsuario::kMsgSenhaAtual, "EdtSenhaAnt"},
      {{{"EdtSenhaAnt", "SENHA "}}, FrmCadUpdUsuario::kMsgSenhaAtual, "EdtSenhaAnt"},
      {{{"EdtSenhaAnt", hash}}, FrmCadUpdUsuario::kMsgSenhaAtual, "EdtSenhaAnt"},
      {{{"EdtSenhaAnt", "SENHA"}, {"EdtSenha", "nova"}, {"EdtCSenha", "velha"}}, FrmCadUpdUsuario::kMsgSenhasDiferentes, "EdtSenha"},
      {{{"EdtSenhaAnt", "SENHA"}, {"EdtSenha", "Nova"}, {"EdtCSenha", "nova"}}, FrmCadUpdUsuario::kMsgSenhasDiferentes, "EdtSenha"},
      {{{"EdtSenhaAnt", "SENHA"}, {"EdtSenha", "nova"}}, FrmCadUpdUsuario::kMsgSenhasDiferentes, "EdtSenha"},
      {{{"edtLogin", "ADMIN"}, {"EdtSenhaAnt", "SENHA"}}, "Já existe um usuário com o login ADMIN.", "edtLogin"},
      {{{"edtLogin", "caixa🙂"}, {"EdtSenhaAnt", "SENHA"}}, regras_usuario::msgLoginCaractere("caixa🙂"), "edtLogin"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    const Fim f = alterar(c.d);
    EXPECT_FALSE(f.salvou);
    EXPECT_EQ(caixas.texts, std::vector<std::string>{c.mensagem});
    EXPECT_EQ(f.foco, c.foco);
    EXPECT_EQ(linha(pedro), "Pedro|pedro|2|S|-");
    EXPECT_EQ(entrarNaConta("pedro", "SENHA"), "nivel2");
  }
}

TEST_F(AlterarUsuarioTest, CancelLeavesTheUserAndItsAccountAsTheyWere) {
  caixas.texts.clear();
  escolher(pedro);
  QTimer espera;
  bool cancelou = false;
  QObject::connect(&espera, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || !w->findChild<QPushButton*>("BtnCancelar")) return;
    espera.stop();
    QApplication::setActiveWindow(w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(w, testsupport::kWaitMs));
    digitar(*w, {{"edtLogin", "outro"}, {"EdtSenhaAnt", "SENHA"}, {"chkAtivo", "N"}});
    QTest::mouseClick(w->findChild<QPushButton*>("BtnCancelar"), Qt::LeftButton);
    cancelou = !w->isVisible();
    if (!cancelou) testsupport::requestClose(w);
  });
  espera.start(20);
  QTest::mouseClick(lista().findChild<QToolButton*>("BtnAlterar"), Qt::LeftButton);
  EXPECT_TRUE(cancelou);
  EXPECT_EQ(caixas.texts, std::vector<std::string>{});
  EXPECT_EQ(linha(pedro), "Pedro|pedro|2|S|-");
  EXPECT_EQ(entrarNaConta("pedro", "SENHA"), "nivel2");
  EXPECT_EQ(dmUsuario->qryEditUsuario.state(), EditDataset::Estado::Navegando);
  EXPECT_FALSE(dmUsuario->senhaNova);
}

// A level-2 user makes and changes users of level 2 and 3 only. The window refuses first with its
// own text (the administrator's row does not even open); the database's routines refuse the same
// when the level-2 user's own account calls them, whatever the program believes of its level.
TEST_F(UsuariosTest, ALevelTwoUserIsRefusedCreatingOrChangingALevelOneUser) {
  const long long gerente = novo("Gerente", "gerente", "Gerente-2", "2");
  usuario = {"gerente", std::to_string(gerente), "2"};

  caixas.texts.clear();
  escolher(1);
  Fim f = trabalhar("BtnAlterar", {{"EdtSenhaAnt", "admin"}, {"chkAtivo", "N"}});
  EXPECT_FALSE(f.abriu);
  EXPECT_EQ(caixas.texts, std::vector<std::string>{regras_usuario::kMsgNivelAcima});
  f = trabalhar("BtnNovo", {{"NOME_USER", "Outro chefe"}, {"LOGIN_USER", "chefe"}, {"SENHA_USER", "x"}, {"PERMISSAO", "1"}});
  EXPECT_EQ(caixas.texts, (std::vector<std::string>{regras_usuario::kMsgNivelAcima, regras_usuario::kMsgNivelAcima}));
  // Their own row opens.
  caixas.texts.clear();
  escolher(gerente);
  f = trabalhar("BtnAlterar", {{"edtNome", "Gerente da loja"}, {"EdtSenhaAnt", "Gerente-2"}});
  EXPECT_TRUE(f.salvou);
  EXPECT_EQ(caixas.texts, std::vector<std::string>{});

  // The routines, called by the level-2 account itself.
  auto s = testsupport::TestDatabase::settingsFor(db->databaseName());
  s.user = contaDe("gerente");
  s.password = "Gerente-2";
  platform::db::DbSession comoGerente(s, "gerente-direto");
  std::string erro;
  ASSERT_TRUE(comoGerente.open(&erro)) << erro;
  const std::string hash = platform::db::hashNativo("x");
  const std::pair<std::string, std::string> chamadas[] = {
      {"call vondrel_alterar_usuario(1, 'Administrador', 'admin', null, 'N')", regras_usuario::kMsgNivelAcima},
      {"call vondrel_alterar_usuario(1, 'Administrador', 'admin', '" + hash + "', 'S')", regras_usuario::kMsgNivelAcima},
      {"call vondrel_criar_usuario('Outro chefe', 'chefe', '" + hash + "', 1, 'S', @id)", regras_usuario::kMsgNivelAcima},
      {"select vondrel_conferir_senha(1, '" + platform::db::hashNativo("admin") + "')", regras_usuario::kMsgNivelAcima},
  };
  for (const auto& [sql, texto] : chamadas) {
    SCOPED_TRACE(sql);
    try {
      comoGerente.exec(sql);
      ADD_FAILURE() << "ran";
    } catch (const platform::db::DbError& e) {
      EXPECT_EQ(std::string(e.what()), texto);
    }
  }

  // The program on the level-2 account's own connection, believing its user is of level 1: the
  // routine's refusal reaches the operator as the routine wrote it.
  DmDb dbGerente(s);
  DmUsuario dmGerente(dbGerente);
  const UsuarioLogado enganado{"gerente", std::to_string(gerente), "1"};
  AppContext ctxGerente{dbGerente, enganado, clock, janelas};
  ctxGerente.dmUsuario = &dmGerente;
  Operador opGerente;
  opGerente.maos[janela::FrmCadUpdUsuario] = [&](const WindowArgs&) {
    FrmCadUpdUsuario dlg(ctxGerente, opGerente);
    dlg.FormCreate();
    dlg.EdtSenhaAnt = "admin";
    dlg.ATIVO = false;
    return WindowResult{fechar(dlg), {}};
  };
  FrmVisUsuario l(ctxGerente, opGerente);
  l.FormCreate();
  l.locat = 1;
  l.abrirLista();
  // What the window shows of each refusal (the view shows what its handler raises).
  std::vector<std::string> mostrado;
  for (const auto& acao : std::vector<std::function<void()>>{[&] { l.abrir(); }, [&] { l.darNivelPdv(); }}) {
    try {
      acao();
      ADD_FAILURE() << "went through";
    } catch (const std::exception& e) {
      mostrado.push_back(erros_banco::paraOperador(e.what()));
    }
  }
  // "Permissão" is level 1's: its routine refuses a level-2 caller in its own words.
  ASSERT_EQ(mostrado.size(), 2u);
  EXPECT_EQ(mostrado[0], regras_usuario::kMsgNivelAcima);
  EXPECT_EQ(mostrado[1], "Permissão: acesso permitido somente ao nível 1.");

  EXPECT_EQ(scalar("select concat_ws('|', NOME_USER, LOGIN_USER, PERMISSAO, ATIVO) from usuario where USUARIO_ID = 1"),
            "Administrador|admin|1|S");
  EXPECT_EQ(entrarNaConta("admin", "admin"), "nivel1");
  EXPECT_FALSE(contaExiste(contaDe("chefe")));
  EXPECT_EQ(entrarNaConta("gerente", "Gerente-2"), "nivel2");
}

// Five wrong passwords in a row for one login and the server blocks that login's account: every
// later try, the right password included, meets the block's text. A right password before the
// fifth starts the count again; a login that has no account never meets the block. Only a
// level-1 user lifts it, with "Alterar" of that user saved as it was and "Ativo" ticked; a level-2
// or level-3 user is refused and the block stays. Each person works on their own account.
class BloqueioDeLoginTest : public UsuariosTest {
 protected:
  void SetUp() override {
    UsuariosTest::SetUp();
    caixa = testsupport::recriarUsuario(db->session(), "Caixa", "caixa", "Caixa-1", 3);
    repositor = testsupport::recriarUsuario(db->session(), "Repositor", "repositor", "Repositor-3", 3);
    gerente = testsupport::recriarUsuario(db->session(), "Gerente", "gerente", "Gerente-2", 2);
    dono = testsupport::recriarUsuario(db->session(), "Dono", "dono", "Dono-1", 1);
  }

  // One try at the login window of a station whose connection is the person's own account: what
  // the window showed (nothing when the login went through).
  std::vector<std::string> entrarNaEstacao(const std::string& login, const std::string& senha) {
    auto s = testsupport::TestDatabase::settingsFor(db->databaseName());
    s.user.clear();
    s.password.clear();
    s.loginDaPessoa = true;
    DmDb estacao(s);
    testsupport::ScriptedUi tela;
    FrmLogin l(estacao, tela);
    l.clock = &clock;
    l.FormCreate();
    l.EdtLogin = login;
    l.EdtSenha = senha;
    l.BtnEntrarClick();
    EXPECT_EQ(l.bValidLogin, tela.messages().empty()) << login;
    return tela.messages();
  }

  // The users list of `login` (level `nivel`), on that person's own account: "Alterar" of user
  // `alvo`, "Senha Atual" typed, "Ativo" ticked, "Salvar". What the window showed of a refusal,
  // or nothing.
  std::string desbloquear(const std::string& login, const std::string& senha, long long id, const std::string& nivel,
                          long long alvo, const std::string& senhaDoAlvo) {
    auto s = testsupport::TestDatabase::settingsFor(db->databaseName());
    s.user = contaDe(login);
    s.password = senha;
    DmDb dbPessoa(s);
    DmUsuario dmPessoa(dbPessoa);
    const UsuarioLogado pessoa{login, std::to_string(id), nivel};
    AppContext ctxPessoa{dbPessoa, pessoa, clock, janelas};
    ctxPessoa.dmUsuario = &dmPessoa;
    Operador operador;
    operador.maos[janela::FrmCadUpdUsuario] = [&](const WindowArgs&) {
      FrmCadUpdUsuario dlg(ctxPessoa, operador);
      dlg.FormCreate();
      dlg.EdtSenhaAnt = senhaDoAlvo;
      dlg.ATIVO = true;
      return WindowResult{fechar(dlg), {}};
    };
    FrmVisUsuario l(ctxPessoa, operador);
    l.FormCreate();
    l.locat = alvo;
    l.abrirLista();
    try {
      l.abrir();
    } catch (const std::exception& e) {
      return erros_banco::paraOperador(e.what());
    }
    const auto mostrado = operador.messages();
    return mostrado.empty() ? std::string() : mostrado.front();
  }

  long long caixa = 0, repositor = 0, gerente = 0, dono = 0;
};

TEST_F(BloqueioDeLoginTest, FiveWrongPasswordsBlockTheLoginUntilALevelOneUserUnlocksIt) {
  const std::vector<std::string> invalido{DmDb::kMsgLoginInvalido};
  const std::vector<std::string> bloqueado{DmDb::msgLoginBloqueado("caixa")};
  EXPECT_EQ(bloqueado.front(),
            "O login caixa foi bloqueado depois de 5 senhas erradas seguidas. Peça a um usuário de nível 1 que o "
            "desbloqueie em Usuários.");
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(entrarNaEstacao("caixa", "errada-" + std::to_string(i)), invalido) << i;
  EXPECT_EQ(entrarNaEstacao("caixa", "Caixa-1"), bloqueado);
  EXPECT_EQ(entrarNaEstacao("caixa", "errada"), bloqueado);
  const std::string antes = linha(caixa);
  // The server spares accounts holding these rights from the count: no person's account nor level
  // role holds them.
  const std::string banco = db->databaseName();
  EXPECT_EQ(scalar("select count(*) from information_schema.USER_PRIVILEGES where PRIVILEGE_TYPE in ('SUPER', "
                   "'CONNECTION ADMIN') and (GRANTEE like '''" + banco + ".%' or GRANTEE like '''" + banco + "#%')"),
            "0");

  struct Recusa {
    const char* quem;
    std::string login, senha;
    long long id;
    const char* nivel;
    std::optional<std::string> texto;  // none: refused by the server, in its own words
  };
  const Recusa recusas[] = {
      // The users window is not level 3's: its check of another user's current password is refused.
      {"level 3", "repositor", "Repositor-3", repositor, "3", std::nullopt},
      {"level 2", "gerente", "Gerente-2", gerente, "2", regras_usuario::kMsgSoNivel1Desbloqueia},
  };
  for (const Recusa& r : recusas) {
    SCOPED_TRACE(r.quem);
    const std::string mostrado = desbloquear(r.login, r.senha, r.id, r.nivel, caixa, "Caixa-1");
    if (r.texto)
      EXPECT_EQ(mostrado, *r.texto);
    else
      EXPECT_NE(mostrado.find("O servidor recusou esta operação"), std::string::npos) << mostrado;
    // The routine itself, called by that account: the same refusal for either level.
    auto s = testsupport::TestDatabase::settingsFor(db->databaseName());
    s.user = contaDe(r.login);
    s.password = r.senha;
    platform::db::DbSession direto(s, std::string("direto-") + r.quem);
    std::string erro;
    ASSERT_TRUE(direto.open(&erro)) << erro;
    try {
      direto.exec("call vondrel_desbloquear_login(" + std::to_string(caixa) + ")");
      ADD_FAILURE() << "ran";
    } catch (const platform::db::DbError& e) {
      EXPECT_EQ(std::string(e.what()), regras_usuario::kMsgSoNivel1Desbloqueia);
    }
    EXPECT_EQ(linha(caixa), antes);
    EXPECT_EQ(entrarNaEstacao("caixa", "Caixa-1"), bloqueado);
  }
  // Level 1: the block is lifted, the row as it was, and the right password logs in.
  EXPECT_EQ(desbloquear("dono", "Dono-1", dono, "1", caixa, "Caixa-1"), "");
  EXPECT_EQ(linha(caixa), antes);
  EXPECT_EQ(entrarNaEstacao("caixa", "Caixa-1"), std::vector<std::string>{});
}

TEST_F(BloqueioDeLoginTest, ARightPasswordBeforeTheFifthStartsTheCountAgainAndAnUnknownLoginIsNeverBlocked) {
  const std::vector<std::string> invalido{DmDb::kMsgLoginInvalido};
  for (int vez = 1; vez <= 2; ++vez) {
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(entrarNaEstacao("caixa", "errada"), invalido) << vez << " " << i;
    EXPECT_EQ(entrarNaEstacao("caixa", "Caixa-1"), std::vector<std::string>{}) << vez;
  }
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(entrarNaEstacao("ninguem", "errada"), invalido) << i;
  EXPECT_EQ(entrarNaEstacao("ninguem", "Caixa-1"), invalido);
}

// A level-2 user's "Alterar" of a blocked user that changes the name is saved, and the block stays.
TEST_F(BloqueioDeLoginTest, ALevelTwoSaveThatChangesTheUserLeavesTheBlockInPlace) {
  for (int i = 1; i <= 5; ++i) entrarNaEstacao("caixa", "errada");
  auto s = testsupport::TestDatabase::settingsFor(db->databaseName());
  s.user = contaDe("gerente");
  s.password = "Gerente-2";
  platform::db::DbSession comoGerente(s, "gerente-altera");
  std::string erro;
  ASSERT_TRUE(comoGerente.open(&erro)) << erro;
  comoGerente.exec("call vondrel_alterar_usuario(" + std::to_string(caixa) + ", 'Caixa Nova', 'caixa', null, 'S')");
  EXPECT_EQ(scalar("select NOME_USER from usuario where USUARIO_ID = " + std::to_string(caixa)), "Caixa Nova");
  EXPECT_EQ(entrarNaEstacao("caixa", "Caixa-1"), std::vector<std::string>{DmDb::msgLoginBloqueado("caixa")});
}

// Every refusal the database's routines signal reaches the operator as the routine wrote it, never
// as an SQL error; a text of the server's own, or a trigger's the program does not know, is not
// taken for one.
TEST(RecusasDoBanco, EveryTextTheDatabasesRoutinesSignalIsShownAsItIs) {
  std::ifstream in(std::string(VONDREL_SOURCE_ROOT) + "/db/schema.sql", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<std::string> textos;
  std::string linha;
  while (std::getline(ss, linha)) {
    size_t marca = linha.find("MESSAGE_TEXT = '");
    if (marca == std::string::npos) marca = linha.find("SET v_texto = CONCAT('");
    if (marca == std::string::npos) continue;
    linha = linha.substr(marca);
    // A text made of pieces may go on over the next lines, up to the statement's end.
    auto terminado = [](const std::string& l) {
      const size_t fim = l.find_last_not_of(" \t\r");
      return fim != std::string::npos && l[fim] == ';';
    };
    for (std::string seguinte; !terminado(linha) && std::getline(ss, seguinte);) linha += " " + seguinte;
    // The statement's quoted pieces; one made of pieces gets a value ("caixa") after its first.
    std::vector<std::string> pedacos;
    for (size_t p = linha.find('\''); p != std::string::npos; p = linha.find('\'', p + 1)) {
      const size_t fim = linha.find('\'', p + 1);
      pedacos.push_back(linha.substr(p + 1, fim - p - 1));
      p = fim;
    }
    std::string t = pedacos.front();
    if (linha.find("CONCAT(") != std::string::npos) t += "caixa" + (pedacos.size() > 1 ? pedacos.back() : std::string());
    textos.push_back(t);
  }
  ASSERT_FALSE(textos.empty());
  for (const std::string& t : textos) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(erros_banco::ehRecusaDoBanco(t));
    EXPECT_EQ(erros_banco::paraOperador(t), t);
    EXPECT_EQ(DmDb::textoParaOperador(t), t);
  }
  for (const std::string t : {"The stored rows are out of order", "Já existe um usuário com o login \r\nx.",
                              "Duplicate entry 'Digite o NOME do Usuário' for key 'uk_usuario_login'"})
    EXPECT_FALSE(erros_banco::ehRecusaDoBanco(t)) << t;
}
