// Offscreen checks of the windows' key handling and wiring: Enter, Escape, F3 and the apostrophe
// as the base windows and the login handle them, the list's access rule and double-click, and
// the main window's buttons and menus reaching their windows through the factory.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

#include "app/frm_cad_mod_view.h"
#include "app/frm_login.h"
#include "app/frm_login_view.h"
#include "app/app_windows.h"
#include "app/frm_alterar_senha_view.h"
#include "app/frm_nova_senha_view.h"
#include "app/frm_pes_mod_view.h"
#include "app/frm_principal_view.h"
#include "app/frm_vis_mod_view.h"
#include "app/janelas.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_window_openers.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/popup_item.h"
#include "tests/support/window_harness.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/waits.h"

namespace {

// Shows a window and makes it the active one, so keys reach its focused control.
void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
}

// Any message box that opens is recorded and closed, so a failing check cannot hang the test.
class FechaMensagens {
 public:
  FechaMensagens() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) {
          textos.push_back(m->text().toStdString());
          m->done(0);
        }
    });
    timer_.start(20);
  }
  std::vector<std::string> textos;

 private:
  QTimer timer_;
};

class Editor : public FrmCadModView {
 public:
  Editor(FrmCadMod& controlador, QtUi& ui) : FrmCadModView(controlador, ui, nullptr) {
    auto* l = new QVBoxLayout(corpo);
    nome = new QLineEdit(corpo);
    obs = new QPlainTextEdit(corpo);
    fone = new QLineEdit(corpo);
    l->addWidget(nome);
    l->addWidget(obs);
    l->addWidget(fone);
  }
  QLineEdit* nome;
  QPlainTextEdit* obs;
  QLineEdit* fone;
};

class Pesquisa : public FrmPesMod {
 public:
  using FrmPesMod::FrmPesMod;
  int buscas = 0;
  void FormCreate() override {
    FrmPesMod::FormCreate();
    textoConsulta = "select USUARIO_ID, NOME_USER, LOGIN_USER from usuario order by USUARIO_ID";
    colunas = {{"Nome", "NOME_USER"}, {"Login", "LOGIN_USER"}};
    quantPes = 1;
  }
  void pesquisar() override { ++buscas; }
};

class PesquisaView : public FrmPesModView {
 public:
  using FrmPesModView::FrmPesModView;
  QLineEdit* texto() { return EdtTexto; }
  QTableView* grade() { return DBGrid1; }
};

class Lista : public FrmVisMod {
 public:
  using FrmVisMod::FrmVisMod;
  int alterar = 0;
  void FormCreate() override {
    FrmVisMod::FormCreate();
    comandoCampos = "select USUARIO_ID, NOME_USER, ATIVO from usuario";
    colunas = {{"Nome", "NOME_USER"}, {"Ativo", "ATIVO", true}};
    abrirLista();
  }
  void abrir() override {
    FrmVisMod::abrir();
    ++alterar;
  }
};

class ListaView : public FrmVisModView {
 public:
  using FrmVisModView::FrmVisModView;
  QToolButton* excluir() { return BtnExcluir; }
  QTableView* grade() { return RxDBGrid1; }
};

}  // namespace

class WindowTest : public AppFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(WindowTest, EnterInAnEditorMovesToTheNextBoxButStaysALineBreakInAMemo) {
  FrmCadMod c(*ctx);
  c.FormCreate();
  Editor v(c, qtui);
  mostrar(v);
  v.nome->setFocus();
  QTest::keyClick(v.nome, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), v.obs);
  QTest::keyClicks(v.obs, "a");
  QTest::keyClick(v.obs, Qt::Key_Return);
  QTest::keyClicks(v.obs, "b");
  EXPECT_EQ(v.obs->toPlainText(), "a\nb");
  EXPECT_EQ(QApplication::focusWidget(), v.obs);
  v.fone->setFocus();
  QTest::keyClick(v.fone, Qt::Key_Enter);
  EXPECT_NE(QApplication::focusWidget(), v.fone);
  EXPECT_TRUE(v.isVisible());  // Enter never saves

  QTest::keyClick(v.nome, Qt::Key_Escape);
  EXPECT_TRUE(v.isVisible());  // Escape does nothing in an editor
  QTest::mouseClick(v.findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Accepted);
}

TEST_F(WindowTest, TheEditorsXClosesWithCancel) {
  FrmCadMod c(*ctx);
  c.FormCreate();
  Editor v(c, qtui);
  mostrar(v);
  QTest::mouseClick(v.findChild<QPushButton*>("btnCloseForm"), Qt::LeftButton);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Rejected);
}

TEST_F(WindowTest, F3SearchesAndTheApostropheCannotBeTyped) {
  Pesquisa c(*ctx, qtui);
  c.FormCreate();
  PesquisaView v(c, qtui, nullptr);
  mostrar(v);
  EXPECT_EQ(QApplication::focusWidget(), v.texto());
  QTest::keyClicks(v.texto(), "d'av'");
  EXPECT_EQ(v.texto()->text(), "dav");
  EXPECT_EQ(c.EdtTexto, "dav");
  QTest::keyClick(v.texto(), Qt::Key_F3);
  EXPECT_EQ(c.buscas, 1);
  v.grade()->setFocus();
  QTest::keyClick(v.grade(), Qt::Key_F3);
  EXPECT_EQ(c.buscas, 2);
  v.texto()->setFocus();
  QTest::keyClick(v.texto(), Qt::Key_Return);
  EXPECT_TRUE(v.isVisible());  // Enter in the search text picks nothing
  QTest::keyClick(v.texto(), Qt::Key_Escape);
  EXPECT_TRUE(v.isVisible());
}

TEST_F(WindowTest, EnterOnTheSearchGridPicksTheRow) {
  Pesquisa c(*ctx, qtui);
  c.FormCreate();
  PesquisaView v(c, qtui, nullptr);
  mostrar(v);
  ASSERT_GT(c.qryModelo.rowCount(), 0);
  v.grade()->setFocus();
  v.grade()->selectRow(0);
  QTest::keyClick(v.grade(), Qt::Key_Return);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Accepted);
  EXPECT_EQ(c.linhaEscolhida().text("LOGIN_USER"), "admin");
}

TEST_F(WindowTest, TheListFollowsTheAccessLevelAndADoubleClickAlters) {
  for (const char* nivel : {"1", "2"}) {
    SCOPED_TRACE(nivel);
    usuario.sPermiID = nivel;
    Lista c(*ctx, qtui);
    c.FormCreate();
    ListaView v(c, qtui, nullptr);
    mostrar(v);
    EXPECT_EQ(v.excluir()->isEnabled(), std::string(nivel) == "1");
    ASSERT_GT(c.DtsModelo.rowCount(), 0);
    QRect celula = v.grade()->visualRect(c.DtsModelo.index(0, 1));
    QTest::mouseClick(v.grade()->viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseDClick(v.grade()->viewport(), Qt::LeftButton, {}, celula.center());
    EXPECT_EQ(c.alterar, 1);
    QTest::keyClick(v.grade(), Qt::Key_Escape);
    EXPECT_TRUE(v.isVisible());
  }
}

TEST_F(WindowTest, EnterInTheLoginBoxMovesOnAndInThePasswordBoxLogsIn) {
  FechaMensagens mensagens;
  FrmLogin c(*db, qtui);
  c.FormCreate();
  FrmLoginView v(c, qtui, nullptr);
  mostrar(v);
  auto* login = v.findChild<QLineEdit*>("EdtLogin");
  auto* senha = v.findChild<QLineEdit*>("EdtSenha");
  login->setFocus();
  QTest::keyClicks(login, "admin");
  QTest::keyClick(login, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), senha);
  EXPECT_FALSE(c.bValidLogin);  // no attempt yet
  QTest::keyClicks(senha, "admin");
  QTest::keyClick(senha, Qt::Key_Return);
  EXPECT_TRUE(mensagens.textos.empty());
  EXPECT_TRUE(c.bValidLogin);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Accepted);
  EXPECT_FALSE(c.terminarAplicacao);
}

// The operator's road with a temporary password: the login opens the new password's window, whose
// keys work as the login's (Enter moves on, Enter in the confirmation is OK, Escape goes back to the
// login with nothing changed); a confirmation that differs is refused; the new password then logs in.
TEST_F(WindowTest, ATemporaryPasswordIsChangedInTheNewPasswordWindowAndTheLoginGoesOn) {
  const int id = testsupport::recriarUsuario(db->session(), "Caixa", "caixa", "Segredo", 3);
  testsupport::tornarProvisoria(db->session(), "caixa", "Prov-1");
  registrarJanelasApp(janelas, *ctx);
  FechaMensagens mensagens;
  // Runs `acao` on the new password's window once it is the active modal window.
  std::vector<std::function<void(QWidget&)>> acoes;
  std::vector<std::string> vistas;
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    auto* w = dynamic_cast<FrmNovaSenhaView*>(QApplication::activeModalWidget());
    if (!w || acoes.empty() || !w->isVisible()) return;
    vigia.stop();
    auto acao = acoes.front();
    acoes.erase(acoes.begin());
    vistas.push_back(w->windowTitle().toStdString());
    acao(*w);
    vigia.start(10);
  });
  vigia.start(10);

  FrmLogin c(*db, qtui);
  c.FormCreate();
  FrmLoginView v(c, qtui, nullptr);
  mostrar(v);
  v.findChild<QLineEdit*>("EdtLogin")->setFocus();
  // First time: a confirmation that differs, then Escape.
  // Each action types only once its window is the active one: on a loaded machine the keys would
  // otherwise reach no box, and the window would wait for them for ever.
  const auto ativa = [](QWidget& w) {
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w, testsupport::kWaitMs);
  };
  acoes.push_back([&](QWidget& w) {
    ASSERT_TRUE(ativa(w));
    testsupport::typeKeys("Nova-1\nNova-2\n");
    EXPECT_EQ(mensagens.textos, std::vector<std::string>{"As Senhas digitadas estão diferentes"});
    // The refusal's box gave the window back with "Nova Senha" to type again.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
    EXPECT_EQ(w.focusWidget(), w.findChild<QLineEdit*>("EdtSenha"));
    QTest::keyClick(w.focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
  });
  testsupport::typeKeys("caixa\nProv-1\n");
  EXPECT_TRUE(acoes.empty());
  EXPECT_TRUE(v.isVisible());
  EXPECT_FALSE(c.bValidLogin);
  EXPECT_EQ(db->entrar("caixa", "Prov-1").situacao, DmDb::Entrada::SenhaProvisoria);

  // Again: the password box was emptied and has the focus; this time the new password twice.
  mensagens.textos.clear();
  acoes.push_back([&](QWidget& w) {
    ASSERT_TRUE(ativa(w));
    testsupport::typeKeys("Nova-1\nNova-1\n");
    EXPECT_FALSE(w.isVisible());
  });
  QApplication::setActiveWindow(&v);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&v, testsupport::kWaitMs));
  EXPECT_EQ(QApplication::focusWidget(), v.findChild<QLineEdit*>("EdtSenha"));
  EXPECT_TRUE(v.findChild<QLineEdit*>("EdtSenha")->text().isEmpty());
  testsupport::typeKeys("Prov-1\n");
  EXPECT_TRUE(acoes.empty());
  EXPECT_EQ(vistas, (std::vector<std::string>{"Nova Senha", "Nova Senha"}));
  EXPECT_TRUE(mensagens.textos.empty()) << testing::PrintToString(mensagens.textos);
  EXPECT_TRUE(c.bValidLogin);
  EXPECT_EQ(c.sID, std::to_string(id));
  EXPECT_EQ(c.sPermi, "3");
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(db->entrar("caixa", "Prov-1").situacao, DmDb::Entrada::Recusado);
  EXPECT_EQ(db->entrar("caixa", "Nova-1").situacao, DmDb::Entrada::Aceito);
}

// A cashier (level 3) clicks "Alterar minha senha" in the main window's footer, beside her name:
// its window opens; a wrong current password is refused with the focus back on "Senha atual"; the
// right one, typed and OK clicked, changes her password.
TEST_F(WindowTest, TheFooterButtonLetsACashierChangeHerOwnPassword) {
  const int id = testsupport::recriarUsuario(db->session(), "Caixa", "caixa", "Segredo-1", 3);
  FrmPrincipal c(*db, qtui, clock);
  AppContext doPrograma{*db, c, clock, janelas};
  registrarJanelasApp(janelas, doPrograma);
  janelas.registrar(janela::FrmLogin, [id](QWidget*, const WindowArgs&) {
    return WindowResult{true, {{"bValidLogin", "1"}, {"loginCancelado", "0"}, {"sLogin", "caixa"},
                               {"sID", std::to_string(id)}, {"sPermi", "3"}}};
  });
  FechaMensagens mensagens;
  FrmPrincipalView v(c, qtui);
  mostrar(v);
  QCoreApplication::processEvents();  // the login runs from the event loop after the first show
  ASSERT_EQ(c.sPermiID, "3");
  auto* botao = qobject_cast<QAbstractButton*>(v.controle("btnAlterarSenha"));
  ASSERT_NE(botao, nullptr);
  EXPECT_EQ(botao->text().toStdString(), "Alterar minha senha");
  EXPECT_TRUE(botao->isVisible());
  EXPECT_TRUE(botao->isEnabled());
  EXPECT_EQ(botao->parentWidget(), v.findChild<QLabel*>("lblUsuario")->parentWidget());

  // Runs the next action on the password's window each time it is the active modal window.
  std::vector<std::function<void(QWidget&)>> acoes;
  std::vector<std::string> vistas;
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    auto* w = dynamic_cast<FrmAlterarSenhaView*>(QApplication::activeModalWidget());
    if (!w || acoes.empty() || !w->isVisible()) return;
    vigia.stop();
    auto acao = acoes.front();
    acoes.erase(acoes.begin());
    vistas.push_back(w->windowTitle().toStdString());
    acao(*w);
    vigia.start(10);
  });
  vigia.start(10);
  acoes.push_back([&](QWidget& w) {
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
    EXPECT_EQ(w.focusWidget(), w.findChild<QLineEdit*>("EdtSenhaAtual"));
    testsupport::typeKeys("segredo-1\nNova-2\nNova-2\n");
  });
  acoes.push_back([&](QWidget& w) {
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
    EXPECT_EQ(mensagens.textos, std::vector<std::string>{"A senha atual não confere."});
    EXPECT_EQ(w.focusWidget(), w.findChild<QLineEdit*>("EdtSenhaAtual"));
    testsupport::typeKeys("Segredo-1");
    QTest::mouseClick(w.findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
  });
  QTest::mouseClick(botao, Qt::LeftButton);
  EXPECT_TRUE(acoes.empty());
  EXPECT_EQ(vistas, (std::vector<std::string>{"Alterar minha senha", "Alterar minha senha"}));
  EXPECT_EQ(mensagens.textos, (std::vector<std::string>{"A senha atual não confere.", "Senha alterada."}));
  EXPECT_EQ(db->entrar("caixa", "Segredo-1").situacao, DmDb::Entrada::Recusado);
  EXPECT_EQ(db->entrar("caixa", "Nova-2").situacao, DmDb::Entrada::Aceito);
  v.close();
}

TEST_F(WindowTest, EscapeCancelsTheLogin) {
  FrmLogin c(*db, qtui);
  c.FormCreate();
  FrmLoginView v(c, qtui, nullptr);
  mostrar(v);
  QTest::keyClick(v.findChild<QLineEdit*>("EdtLogin"), Qt::Key_Escape);
  EXPECT_FALSE(v.isVisible());
  EXPECT_TRUE(c.loginCancelado);
  EXPECT_TRUE(c.terminarAplicacao);
}

TEST_F(WindowTest, EveryButtonAndMenuEntryOfTheMainWindowOpensItsWindow) {
  struct Aberta {
    std::string janela;
    WindowArgs args;
  };
  std::vector<Aberta> abertas;
  auto registra = [&](const std::string& nome) {
    janelas.registrar(nome, [&abertas, nome](QWidget*, const WindowArgs& a) {
      abertas.push_back({nome, a});
      return WindowResult{};
    });
  };
  for (const auto& a : aberturasDaJanelaPrincipal()) registra(a.janela);
  janelas.registrar(janela::FrmLogin, [](QWidget*, const WindowArgs&) {
    return WindowResult{true, {{"bValidLogin", "1"}, {"loginCancelado", "0"}, {"sLogin", "caixa"},
                               {"sID", "2"}, {"sPermi", "3"}}};
  });

  FrmPrincipal c(*db, qtui, clock);
  FrmPrincipalView v(c, qtui);
  mostrar(v);
  QCoreApplication::processEvents();  // the login runs from the event loop after the first show
  EXPECT_EQ(c.sUserLogin, "caixa");
  auto* usuarios = qobject_cast<QAbstractButton*>(v.controle("btnUser"));
  ASSERT_NE(usuarios, nullptr);
  EXPECT_FALSE(usuarios->isEnabled());  // level 3
  const std::pair<const char*, const char*> dicas[] = {
      {"btnNfce", "Emitir NFC-e"},
      {"btnAjustes", "Clique aqui para Ajustes do Sistema"},
  };
  for (const auto& [nome, dica] : dicas) {
    auto* b = qobject_cast<QAbstractButton*>(v.controle(nome));
    ASSERT_NE(b, nullptr) << nome;
    EXPECT_EQ(b->toolTip().toStdString(), dica) << nome;
  }

  // The menu entries, found as the operator finds them: the application label's menu opens on a
  // click on the label, the picture's on a right-click on the picture.
  auto* rotulo = v.findChild<QLabel*>("LblVisModelo");
  auto* figura = v.findChild<QLabel*>("Image1");
  ASSERT_TRUE(rotulo && figura);
  const auto cliqueNoRotulo = [rotulo] { QTest::mouseClick(rotulo, Qt::LeftButton); };
  const std::map<std::string, std::pair<std::function<void()>, QString>> menus = {
      {"T1", {cliqueNoRotulo, "Tipo de Pagamento"}},
      {"E1", {cliqueNoRotulo, "Etiquetas"}},
      {"N3", {cliqueNoRotulo, "jogos"}},
      {"C1", {cliqueNoRotulo, "Cheque"}},
      {"N6", {cliqueNoRotulo, "Consultas > _"}},
      {"N5", {testsupport::rightClickOn(figura), "Nota Entrada > Nova"}},
      {"V2", {testsupport::rightClickOn(figura), "Nota Entrada > Visualizar"}},
      {"N4", {testsupport::rightClickOn(figura), "Orçamento > Novo"}},
      {"V1", {testsupport::rightClickOn(figura), "Orçamento > Visualizar"}},
      {"T2", {testsupport::rightClickOn(figura), "Tipo de Pagamento"}},
      {"ComandasAbertas1", {testsupport::rightClickOn(figura), "Comandas abertas"}},
      {"AlterarSenha1", {testsupport::rightClickOn(figura), "Alterar minha senha"}},
  };
  for (const auto& a : aberturasDaJanelaPrincipal()) {
    SCOPED_TRACE(a.controle);
    abertas.clear();
    if (auto menu = menus.find(a.controle); menu != menus.end()) {
      // "Consultas" is offered only to the levels that may use the free query: not to this one.
      if (std::string(a.controle) == "N6") continue;
      const auto& [abrir, caminho] = menu->second;
      if (a.legenda) {
        EXPECT_TRUE(caminho.endsWith(QString::fromUtf8(a.legenda)));
      }
      const auto escolha = testsupport::chooseInPopup(abrir, caminho);
      // The entry's work is queued until the menu has handled the click: the event loop runs it next,
      // as it does on screen.
      QCoreApplication::processEvents();
      EXPECT_TRUE(escolha.opened);
      EXPECT_TRUE(escolha.clicked);
      EXPECT_TRUE(escolha.menuGone);
    } else {
      auto* b = qobject_cast<QAbstractButton*>(v.controle(a.controle));
      ASSERT_NE(b, nullptr);
      if (a.legenda) {
        EXPECT_EQ(b->text().toStdString(), a.legenda);
      }
      b->setEnabled(true);
      b->click();
    }
    ASSERT_EQ(abertas.size(), 1u);
    EXPECT_EQ(abertas[0].janela, a.janela);
    EXPECT_EQ(abertas[0].args, a.campos);
  }
  v.close();
}

// The application label's menu is built as it opens: "Consultas" (the free query) only for the
// levels that may use it, and its entry then opens the query window.
TEST_F(WindowTest, TheApplicationLabelsMenuOffersConsultasOnlyToTheLevelsThatMayUseIt) {
  std::vector<std::string> abertas;
  janelas.registrar(janela::FrmConsulta, [&abertas](QWidget*, const WindowArgs&) {
    abertas.push_back(janela::FrmConsulta);
    return WindowResult{};
  });
  const QStringList sempre{"Tipo de Pagamento", "Etiquetas", "jogos", "Cheque"};
  for (const char* nivel : {"1", "3"}) {
    SCOPED_TRACE(nivel);
    janelas.registrar(janela::FrmLogin, [nivel](QWidget*, const WindowArgs&) {
      return WindowResult{true, {{"bValidLogin", "1"}, {"loginCancelado", "0"}, {"sLogin", "caixa"},
                                 {"sID", "2"}, {"sPermi", nivel}}};
    });
    FrmPrincipal c(*db, qtui, clock);
    FrmPrincipalView v(c, qtui);
    mostrar(v);
    QCoreApplication::processEvents();
    auto* rotulo = v.findChild<QLabel*>("LblVisModelo");
    ASSERT_NE(rotulo, nullptr);
    abertas.clear();
    const auto escolha =
        testsupport::chooseInPopup([rotulo] { QTest::mouseClick(rotulo, Qt::LeftButton); }, "Consultas > _");
    QCoreApplication::processEvents();  // the entry's queued work, as the event loop runs it next
    EXPECT_TRUE(escolha.opened);
    EXPECT_TRUE(escolha.menuGone);
    if (std::string(nivel) == "1") {
      EXPECT_EQ(escolha.items, sempre + QStringList{"Consultas > _"});
      EXPECT_EQ(abertas, std::vector<std::string>{janela::FrmConsulta});
    } else {
      EXPECT_EQ(escolha.items, sempre);
      EXPECT_TRUE(abertas.empty());
    }
    v.close();
  }
}

namespace {

// A mouse event on the main window at a global position, with the buttons held after it.
void mouse(QWidget& w, QEvent::Type tipo, QPoint global, Qt::MouseButton botao, Qt::MouseButtons seguros) {
  QMouseEvent e(tipo, QPointF(w.mapFromGlobal(global)), QPointF(global), botao, seguros, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

}  // namespace

TEST_F(WindowTest, OnlyALeftButtonDragMovesTheMainWindowAndItStaysOnTheScreen) {
  janelas.registrar(janela::FrmLogin, [](QWidget*, const WindowArgs&) {
    return WindowResult{true, {{"bValidLogin", "1"}, {"loginCancelado", "0"}, {"sLogin", "caixa"},
                               {"sID", "2"}, {"sPermi", "3"}}};
  });
  FrmPrincipal c(*db, qtui, clock);
  FrmPrincipalView v(c, qtui);
  mostrar(v);
  QCoreApplication::processEvents();
  const QRect area = v.screen()->availableGeometry();
  v.move(area.topLeft() + QPoint(20, 20));
  const QPoint inicio = v.pos();
  const QPoint pega = v.mapToGlobal(QPoint(300, 200));

  // A click, then a right-button drag: the window stays.
  mouse(v, QEvent::MouseButtonPress, pega, Qt::LeftButton, Qt::LeftButton);
  mouse(v, QEvent::MouseButtonRelease, pega, Qt::LeftButton, Qt::NoButton);
  mouse(v, QEvent::MouseButtonPress, pega, Qt::RightButton, Qt::RightButton);
  mouse(v, QEvent::MouseMove, pega + QPoint(-200, -35), Qt::NoButton, Qt::RightButton);
  mouse(v, QEvent::MouseButtonRelease, pega + QPoint(-200, -35), Qt::RightButton, Qt::NoButton);
  mouse(v, QEvent::MouseMove, pega + QPoint(-200, -35), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(v.pos(), inicio);

  // A left-button drag moves it by the pointer's travel, and never past the available area.
  mouse(v, QEvent::MouseButtonPress, pega, Qt::LeftButton, Qt::LeftButton);
  mouse(v, QEvent::MouseMove, pega + QPoint(5, 7), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(v.pos(), FrmPrincipalView::dentroDaArea(inicio + QPoint(5, 7), v.frameGeometry().size(), area));
  mouse(v, QEvent::MouseMove, pega + QPoint(-5000, -5000), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(v.pos(), area.topLeft());
  mouse(v, QEvent::MouseButtonRelease, pega + QPoint(-5000, -5000), Qt::LeftButton, Qt::NoButton);
  v.close();

  // The area rule: inside stays, outside is brought back, larger than the area keeps its corner.
  const QRect tela(0, 0, 1000, 700);
  EXPECT_EQ(FrmPrincipalView::dentroDaArea({10, 20}, {500, 400}, tela), QPoint(10, 20));
  EXPECT_EQ(FrmPrincipalView::dentroDaArea({-200, -35}, {500, 400}, tela), QPoint(0, 0));
  EXPECT_EQ(FrmPrincipalView::dentroDaArea({900, 650}, {500, 400}, tela), QPoint(500, 300));
  EXPECT_EQ(FrmPrincipalView::dentroDaArea({300, 300}, {1200, 800}, tela), QPoint(0, 0));
}
