/*
 * Registers one opener per finance window with the factory. Opening a window creates the Qt
 * adapter, the controller and then the view as locals, runs the view and turns its modal result
 * into a WindowResult. The controller is prepared before the view, whose constructor reads it, and
 * is destroyed after it.
 */
#include "app/finance/finance_windows.h"

#include <stdexcept>

#include "app/app_context.h"
#include "app/finance/finance_views.h"
#include "app/janelas.h"
#include "app/qt_ui.h"
#include "app/window_factory.h"

namespace {
// Checked when a window opens, not at registration, so the module may be created after the windows
// are registered.
DmFinanceiro& modulo(AppContext& ctx) {
  if (!ctx.dmFinanceiro) throw std::logic_error("O módulo de dados do financeiro não foi criado.");
  return *ctx.dmFinanceiro;
}
}  // namespace

void registrarJanelasFinanceiro(WindowFactory& janelas, AppContext& ctx) {
  janelas.registrar(janela::FrmVisFinanceiro, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    FrmVisFinanceiro c(ctx, ui);
    c.FormCreate();
    FrmVisFinanceiroView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  janelas.registrar(janela::FrmCadMovimentoFinanceiro, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    FrmCadMovimentoFinanceiro c(ctx, ui, modulo(ctx));
    c.FormCreate();
    FrmCadMovimentoFinanceiroView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  janelas.registrar(janela::FrmCadFinanRapid, [&ctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(ctx.janelas);
    FrmCadFinanRapid c(ctx, ui, modulo(ctx));
    c.preencher(args);
    FrmCadFinanRapidView v(c, ui, dono);
    const bool ok = v.executar() == ModalResult::Ok;
    // The opener receives the written row's id only on OK; otherwise the arguments come back
    // empty.
    return WindowResult{ok, ok ? WindowArgs{{"FINANCEIRO_ID", std::to_string(c.financeiroId)}} : WindowArgs{}};
  });
  janelas.registrar(janela::FrmVisFinCadastro, [&ctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(ctx.janelas);
    FrmVisFinCadastro c(ctx, ui, modulo(ctx));
    c.FormCreate();
    c.preencher(args);
    FrmVisFinCadastroView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
}
