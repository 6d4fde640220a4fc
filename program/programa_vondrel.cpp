// The program's run, from the start-up to the exit backup. Here the parts meet: the start-up
// creates the database module, the main window and, through the program's wiring
// (frontend/programa_montado.h, which the benches share), the data modules behind the splash and
// the filled window factory; it runs the window loop, and at the end starts the exit backup as the
// main window goes and closes the database module last. main() calls it with the program's
// application object; a test calls it in-process with its own.
#include "program/programa_vondrel.h"

#include <QApplication>
#include <QMessageBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/dm_db.h"
#include "app/frm_principal.h"
#include "app/frm_principal_view.h"
#include "app/frm_splash.h"
#include "app/niveis_acesso.h"
#include "app/qt_ui.h"
#include "app/window_factory.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/programa_montado.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/report/preview/report_preview_dialog.h"

int executarVondrel(QApplication& app) {
  // The fiscal components get their security facade and their services from the web-service side.
  fiscal::webservices::FabricaServicosNFe fabricaDFe;
  fiscal::FabricaServicosDFe::Registrar(&fabricaDFe);
  // Unregistered on every way out, so a caller that runs the program again (a test) never meets
  // a factory that is gone.
  struct Registro {
    ~Registro() { fiscal::FabricaServicosDFe::Registrar(nullptr); }
  } registro;
  const platform::Clock& clock = platform::SystemClock::instance();
  // The install folder holds the SQL trace and the program's files; on Windows the installer made
  // it, here the first run does.
  std::error_code semPasta;
  std::filesystem::create_directories(platform::paths::installFolder(), semPasta);

  auto splash = std::make_unique<FrmSplash>();
  splash->show();
  splash->repaint();
  QApplication::processEvents();

  std::unique_ptr<DmDb> dmDb;
  try {
    dmDb = std::make_unique<DmDb>();
  } catch (const std::exception& e) {
    splash.reset();
    // Also on the error output, for whoever started it from run.sh's terminal.
    std::cerr << "vondrel: " << e.what() << "\n";
    QMessageBox::critical(
        nullptr, QApplication::applicationDisplayName(),
        QString("Erro ao tentar conectar com o Banco de Dados\nMensagem Original:\n") + QString::fromUtf8(e.what()));
    return 1;
  }
  splash->avancar();

  WindowFactory janelas;
  QtUi ui(janelas);
  FrmPrincipal frmPrincipal(*dmDb, ui, clock);
  // Every window opens through the factory, under the access levels of the user logged in.
  janelas.definirRegra(niveis_acesso::regraDasJanelas(frmPrincipal));
  // The data modules, in their order, each a step of the gauge, and the windows' contexts.
  auto programa =
      std::make_unique<ProgramaMontado>(*dmDb, ui, frmPrincipal, janelas, clock, [&] { splash->avancar(); });
  programa->ctx().CheckConect = [&frmPrincipal] { return frmPrincipal.CheckConect(); };
  platform::report::DialogPreviewPort previewRelatorio(programa->fontes(), programa->impressoras());
  programa->ctx().previewRelatorio = &previewRelatorio;
  programa->registrarJanelas();
  // After the login, the station's document files go into the shop's archive in the database.
  frmPrincipal.depoisDoLogin = [&] {
    frontend::arquivo_estacao::aoEntrar(programa->fiscal(), ui, frmPrincipal.sPermiID);
  };
  // "Sair" while a lost connection is waited for ends the program there: the server cannot be
  // reached, so nothing of it is left to write (the exit backup included), and the operator is not
  // kept waiting for it.
  dmDb->aoSairNaReconexao([] {
    std::cerr << "vondrel: encerrado durante a reconexão ao servidor\n";
    std::fflush(nullptr);
    std::_Exit(0);
  });
  auto principal = std::make_unique<FrmPrincipalView>(frmPrincipal, ui);
  splash->avancar();
  splash.reset();

  principal->show();
  int rc = app.exec();
  // Leaving: a lost connection is tried once more (a replaced station file may name a server that
  // answers), never waited for.
  dmDb->session().setEsperaReconexao(platform::db::EsperaReconexao{std::chrono::milliseconds(0)});

  frmPrincipal.backupAutomatico();
  principal.reset();
  // The window is gone; the program's process stays until the exit backup has settled, so the
  // day's files are whole, and closes the database module last. Its outcome, a failure's reason
  // included, is kept in the date's backup_saida row, which the next login at any station tells,
  // and a failure goes to standard error too.
  frmPrincipal.aguardarBackupAutomatico();
  programa.reset();
  dmDb.reset();
  return rc;
}
