// The manual backup on the operator's road, in the real program run in-process (its own wiring,
// window factory and database module on the test database): admin logs in, right-clicks the main
// window's picture, picks "backup" in its menu and a folder in the folder dialog, twice, through the
// real dump tool against the test server; then opens "Cadastro" and "Emitir Cupom Fiscal". Each
// backup starts the dump tool while the window system's threads run, and the windows opened after
// it must find the program whole. The windows open modally, so the operator acts from the event
// loop, one step after the window it waits for is on screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/programa_vondrel.h"
#include "tests/app/app_fixture.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace fs = std::filesystem;

namespace {

// The modal window on screen that holds a control named `controle`; none when it is not up.
QWidget* janelaCom(const char* controle) {
  QWidget* m = QApplication::activeModalWidget();
  return m && m->isVisible() && m->findChild<QWidget*>(controle) ? m : nullptr;
}

// The main window when no other window is open over it.
QWidget* principal() {
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "frmPrincipal" && w->isVisible()) return w;
  return nullptr;
}

QFileDialog* dialogoDePasta() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }

// A click that may open a modal window: it runs from the event loop, so the operator's next step
// can act inside that window while it is open.
void clicarDepois(QAbstractButton* botao) {
  QPointer<QAbstractButton> b = botao;
  QTimer::singleShot(0, [b] {
    if (b) QTest::mouseClick(b, Qt::LeftButton);
  });
}

// The operator: steps that each wait for their window, and the answer to every message box the
// program shows on the way (its escape button: "OK" to a notice).
class Operador {
 public:
  struct Passo {
    std::string nome;
    std::function<QWidget*()> janela;  // the window the step waits for
    std::function<void(QWidget*)> agir;
  };
  std::vector<Passo> passos;
  std::vector<std::string> mensagens;  // the message boxes seen
  std::vector<std::string> feitos;     // the steps done
  std::string parouEm;                 // the step that never found its window

  void comecar() {
    relogio_.start();
    QObject::connect(&tique_, &QTimer::timeout, [this] { tique(); });
    tique_.start(25);
  }
  void parar() { tique_.stop(); }

 private:
  void tique() {
    if (ocupado_) return;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* caixa = qobject_cast<QMessageBox*>(w); caixa && caixa->isVisible()) {
        mensagens.push_back(caixa->text().toStdString());
        QAbstractButton* b = caixa->escapeButton() ? caixa->escapeButton() : caixa->buttons().value(0);
        if (b) b->click();
        return;
      }
    if (desmontando_) {
      desmontar();
      return;
    }
    if (atual_ >= passos.size()) return;
    // A step whose window never comes ends the run; the bound is one no load reaches.
    if (relogio_.elapsed() > 1200000) {
      parouEm = passos[atual_].nome;
      desmontando_ = true;
      return;
    }
    QWidget* janela = passos[atual_].janela();
    if (!janela) return;
    Passo& p = passos[atual_++];
    QPointer<QWidget> alvo = janela;
    QTimer::singleShot(0, [this, &p, alvo] {
      if (!alvo) return;
      ocupado_ = true;
      feitos.push_back(p.nome);
      p.agir(alvo);
      ocupado_ = false;
    });
  }
  // A run that stopped halfway closes its windows, so the program still ends.
  void desmontar() {
    if (QWidget* m = QApplication::activePopupWidget()) {
      m->close();
      return;
    }
    if (QWidget* m = QApplication::activeModalWidget()) {
      if (auto* d = qobject_cast<QDialog*>(m))
        d->reject();
      else
        m->close();
      return;
    }
    QCoreApplication::exit(1);
  }

  QTimer tique_;
  QElapsedTimer relogio_;
  size_t atual_ = 0;
  bool ocupado_ = false;
  bool desmontando_ = false;
};

// Whether the key that chose the menu's entry is still being delivered to the menu: work that
// runs an event loop from inside that delivery has the menu, deleted as it closes, freed under its
// own handler.
bool teclaNoMenu = false;
int pastasEscolhidasDentroDoMenu = 0;

// The picture's menu as the operator opens it: a right-click on the picture; then "backup", the
// fourth entry, by the keyboard. The menu opens from the event loop.
void backupPeloMenu(QWidget* janela) {
  auto* figura = janela->findChild<QLabel*>("Image1");
  if (!figura) {
    ADD_FAILURE() << "no picture Image1 on the main window";
    return;
  }
  const QPoint p = figura->rect().center();
  QTest::mousePress(figura, Qt::RightButton, Qt::NoModifier, p);
  QTest::mouseRelease(figura, Qt::RightButton, Qt::NoModifier, p);
  QContextMenuEvent pedido(QContextMenuEvent::Mouse, p, figura->mapToGlobal(p));
  QApplication::sendEvent(figura, &pedido);
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      ADD_FAILURE() << "the right-click on the picture opened no menu";
      return;
    }
    for (int i = 0; i < 4; ++i) QTest::keyClick(menu, Qt::Key_Down);
    if (!menu->activeAction() || menu->activeAction()->objectName() != "b1")
      ADD_FAILURE() << "the fourth entry of the picture's menu is not \"backup\"";
    teclaNoMenu = true;
    QTest::keyClick(menu, Qt::Key_Return);
    teclaNoMenu = false;
  });
}

// The folder typed into the dialog's name box, as the operator picks it, and Enter.
void escolherPasta(QWidget* dialogo, const fs::path& pasta) {
  if (teclaNoMenu) ++pastasEscolhidasDentroDoMenu;
  auto* nome = dialogo->findChild<QLineEdit*>("fileNameEdit");
  if (!nome) {
    ADD_FAILURE() << "the folder dialog has no name box";
    qobject_cast<QDialog*>(dialogo)->reject();
    return;
  }
  nome->setFocus(Qt::OtherFocusReason);
  nome->setText(QString::fromStdString(pasta.string() + "/"));
  QTest::keyClick(nome, Qt::Key_Return);
}

class BackupProgramaTest : public AppFixture {
 protected:
  testsupport::TempDir raiz;
  testsupport::ScopedEnv envRaiz{"CORVANEX_ROOT", raiz.path().c_str()};
  testsupport::TempDir escolhida;
  // The connection check finds nothing listening: no test reaches past this machine.
  testsupport::ScopedEnv conexao{"CORVANEX_CHECK_URL", "http://127.0.0.1:9/"};

  std::vector<fs::path> backups() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(escolhida.path()))
      if (e.path().filename().string().rfind("Backup", 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(BackupProgramaTest, TwoBackupsThroughThePictureMenuLeaveTheProgramWholeForCadastroAndTheTill) {
  Operador op;
  bool cadastroAberto = false, caixaAberto = false;
  size_t arquivosAposPrimeiro = 0;
  const fs::path pasta = escolhida.path();
  auto login = Operador::Passo{"login", [] { return janelaCom("EdtLogin"); }, [](QWidget* j) {
                                 j->findChild<QLineEdit*>("EdtLogin")->setText("admin");
                                 j->findChild<QLineEdit*>("EdtSenha")->setText("admin");
                                 clicarDepois(j->findChild<QPushButton*>("BtnEntrar"));
                               }};
  op.passos = {
      login,
      {"first backup: the picture's menu", principal, backupPeloMenu},
      {"first backup: the folder", dialogoDePasta, [&](QWidget* d) { escolherPasta(d, pasta); }},
      {"second backup: the picture's menu",
       [&] {
         // The first backup's notice answered and its file written.
         if (op.mensagens.empty()) return static_cast<QWidget*>(nullptr);
         arquivosAposPrimeiro = backups().size();
         return principal();
       },
       backupPeloMenu},
      {"second backup: the folder", dialogoDePasta, [&](QWidget* d) { escolherPasta(d, pasta); }},
      {"Cadastro", [&] { return op.mensagens.size() >= 2 ? principal() : nullptr; },
       [](QWidget* j) { clicarDepois(j->findChild<QToolButton*>("btnCadastro")); }},
      {"Cadastro open", [] { return janelaCom("RxDBGrid1"); },
       [&](QWidget* j) {
         cadastroAberto = true;
         testsupport::requestClose(j);
       }},
      {"Emitir Cupom Fiscal", principal, [](QWidget* j) { clicarDepois(j->findChild<QToolButton*>("btnCadNfce")); }},
      {"Emitir Cupom Fiscal open", [] { return janelaCom("RxSpeedButton2"); },
       [&](QWidget* j) {
         caixaAberto = true;
         testsupport::requestClose(j);
       }},
      {"Sair", principal, [](QWidget* j) { clicarDepois(j->findChild<QToolButton*>("btnSair")); }},
  };
  op.comecar();
  const int rc = executarVondrel(*qApp);
  op.parar();

  std::string vistas;
  for (const auto& m : op.mensagens) vistas += "\n  " + m;
  ASSERT_EQ(op.parouEm, "") << "messages seen:" << vistas;
  EXPECT_EQ(rc, 0);
  ASSERT_GE(op.mensagens.size(), 2u) << vistas;
  EXPECT_EQ(op.mensagens[0], "Backup Efetuado Com Sucesso!");
  EXPECT_EQ(op.mensagens[1], "Backup Efetuado Com Sucesso!");
  EXPECT_EQ(arquivosAposPrimeiro, 1u);
  EXPECT_EQ(pastasEscolhidasDentroDoMenu, 0) << "the backup ran inside the menu's delivery of its key";
  EXPECT_TRUE(cadastroAberto);
  EXPECT_TRUE(caixaAberto);

  // Two whole dumps of the database in the folder chosen, nothing else there.
  const auto arquivos = backups();
  ASSERT_EQ(arquivos.size(), 2u);
  for (const auto& a : arquivos) {
    SCOPED_TRACE(a.string());
    const std::string texto = testsupport::readFile(a.string());
    EXPECT_NE(texto.find("CREATE DATABASE"), std::string::npos);
    EXPECT_NE(texto.find("INSERT INTO `usuario`"), std::string::npos);
    EXPECT_NE(texto.rfind("-- Dump completed"), std::string::npos);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 2);
}

}  // namespace
