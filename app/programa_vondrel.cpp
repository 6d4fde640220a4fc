// The program's run, from the start-up to the exit backup. Here the parts meet: the start-up
// creates the database module, the data modules and the main window in their order behind the
// splash, fills the window factory (the one place that may see every library: the fiscal front-end
// registers its windows here), runs the window loop, and at the end starts the exit backup as the
// main window goes and closes the database module last. main() calls it with the program's
// application object; a test calls it in-process with its own.
#include "app/programa_vondrel.h"

#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/admin/admin_windows.h"
#include "app/app_context.h"
#include "app/app_windows.h"
#include "app/dm_db.h"
#include "app/dm_emitente.h"
#include "app/dm_financeiro.h"
#include "app/dm_usuario.h"
#include "app/finance/finance_windows.h"
#include "app/frm_principal.h"
#include "app/frm_principal_view.h"
#include "app/frm_splash.h"
#include "app/niveis_acesso.h"
#include "app/labels/labels_windows.h"
#include "app/notes/dm_nota.h"
#include "app/notes/notes_windows.h"
#include "app/notes/recibo_impresso.h"
#include "app/notes/relatorio_vendas.h"
#include "app/records/dm_cadastro.h"
#include "app/records/dm_produto.h"
#include "app/records/records_windows.h"
#include "app/qt_ui.h"
#include "app/window_factory.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/cep/consulta_cep_fyxo.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "frontend/fiscal_windows.h"
#include "frontend/importacao/dm_import_nfe.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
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
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                          QString("Erro ao tentar conectar com o Banco de Dados\nMensagem Original:\n") +
                              QString::fromUtf8(e.what()));
    return 1;
  }
  splash->avancar();

  // The data modules, in their order, each a step of the gauge; those of windows still to come
  // keep their step in their place.
  std::unique_ptr<DmUsuario> dmUsuario;
  std::unique_ptr<DmFinanceiro> dmFinanceiro;
  std::unique_ptr<DmProduto> dmProduto;
  std::unique_ptr<DmCadastro> dmCadastro;
  std::unique_ptr<DmEmitente> dmEmitente;
  std::unique_ptr<DmNota> dmNota;
  std::unique_ptr<DmNFE> dmNFE;
  std::unique_ptr<DmImportNFe> dmImportNFe;
  const std::pair<const char*, std::function<void()>> modulos[] = {
      {"dmUsuario", [&] { dmUsuario = std::make_unique<DmUsuario>(*dmDb); }},
      {"dmFinanceiro", [&] { dmFinanceiro = std::make_unique<DmFinanceiro>(*dmDb); }},
      {"dmNFE", [&] { dmNFE = std::make_unique<DmNFE>(*dmDb); }},
      {"dmNota", [&] { dmNota = std::make_unique<DmNota>(*dmDb); }},
      {"dmImportNFe", [&] { dmImportNFe = std::make_unique<DmImportNFe>(*dmDb); }},
      {"dmProduto", [&] { dmProduto = std::make_unique<DmProduto>(*dmDb, clock); }},
      {"dmCadastro", [&] { dmCadastro = std::make_unique<DmCadastro>(*dmDb); }},
      {"dmEmitente", [&] { dmEmitente = std::make_unique<DmEmitente>(*dmDb); }},
  };
  for (const auto& [nome, criar] : modulos) {
    if (criar) criar();
    splash->avancar();
  }
  ConsultaCEPFyxo consultaCEP;

  WindowFactory janelas;
  QtUi ui(janelas);
  FrmPrincipal frmPrincipal(*dmDb, ui, clock);
  // Every window opens through the factory, under the access levels of the user logged in.
  janelas.definirRegra(niveis_acesso::regraDasJanelas(frmPrincipal));
  AppContext ctx{*dmDb, frmPrincipal, clock, janelas, [&frmPrincipal] { return frmPrincipal.CheckConect(); }};
  ctx.dmUsuario = dmUsuario.get();
  ctx.dmFinanceiro = dmFinanceiro.get();
  ctx.dmEmitente = dmEmitente.get();
  ctx.dmCadastro = dmCadastro.get();
  ctx.dmProduto = dmProduto.get();
  ctx.consultaCEP = &consultaCEP;
  ctx.validarIE = [](const std::string& ie, const std::string& uf) { return fiscal::FyxoValidador::ValidarIE(ie, uf); };
  ctx.dmNota = dmNota.get();
  const auto impressoras = platform::printers::Printers::fromEnvironment();
  const platform::report::FontTable fontesRecibo;
  ServicoReciboNotaImpresso reciboNota(*dmDb, impressoras, fontesRecibo, ui);
  ctx.reciboNota = &reciboNota;
  ImpressoraRecibo impressoraRecibo(impressoras, fontesRecibo, ui);
  ImpressosVendas impressosVendas(*dmDb, impressoraRecibo, ui);
  platform::report::DialogPreviewPort previewRelatorio(fontesRecibo, impressoras);
  ctx.impressosVendas = &impressosVendas;
  ctx.fontesRelatorio = &fontesRecibo;
  ctx.previewRelatorio = &previewRelatorio;
  registrarJanelasApp(janelas, ctx);
  registrarJanelasAdmin(janelas, ctx);
  registrarJanelasCadastros(janelas, ctx);
  registrarJanelasNotas(janelas, ctx);
  registrarJanelasFinanceiro(janelas, ctx);
  registrarJanelasEtiquetas(janelas, ctx);
  frontend::FabricaComponenteFiscal componentesFiscais(*dmDb);
  FiscalContext fiscalCtx{ctx, *dmNFE, componentesFiscais};
  fiscalCtx.dmImportNFe = dmImportNFe.get();
  registrarJanelasFiscais(janelas, fiscalCtx);
  auto principal = std::make_unique<FrmPrincipalView>(frmPrincipal, ui);
  splash->avancar();
  splash.reset();

  principal->show();
  int rc = app.exec();

  frmPrincipal.backupAutomatico();
  principal.reset();
  // The window is gone; the program's process stays until the exit backup has settled, so the
  // day's file is whole, and closes the database module last.
  frmPrincipal.aguardarBackupAutomatico();
  dmEmitente.reset();
  dmNota.reset();
  dmImportNFe.reset();
  dmCadastro.reset();
  dmProduto.reset();
  dmNFE.reset();
  dmFinanceiro.reset();
  dmUsuario.reset();
  dmDb.reset();
  return rc;
}
