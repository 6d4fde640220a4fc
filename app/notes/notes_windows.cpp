/*
 * Tells the window factory how to open four notes windows. Each builder makes a QtUi, a controller
 * and a view as locals, fills the controller, runs the view modally and turns its outcome into a
 * WindowResult. The view is declared last so that it is destroyed first, while the controller it
 * refers to still exists. The builders capture ctx by reference, so it must outlive their
 * registration.
 */
#include "app/notes/notes_windows.h"

#include "app/app_context.h"
#include "app/janelas.h"
#include "app/notes/note_views.h"
#include "app/notes/notes_browse_views.h"
#include "app/qt_ui.h"
#include "app/window_factory.h"
#include "platform/report/font_table.h"

// The fields the note window's openers set: `novo`, `gera`, `tiponota`, `idNota`, and the
// visibility of its two saving buttons ("btnGravar.Visible", "RxSpeedButton1.Visible").
void prepararNotaSaida(FrmCadNotaSaida& c, const WindowArgs& a) {
  c.novo = a.flag("novo");
  c.gera = a.flag("gera");
  c.tiponota = static_cast<int>(a.integer("tiponota"));
  c.idNota = a.integer("idNota");
  // The button flags change only when the opener passed them; otherwise the controller keeps its
  // own values. The four fields above are assigned in every case.
  if (a.has("RxSpeedButton1.Visible")) c.RxSpeedButton1Visible = a.flag("RxSpeedButton1.Visible");
  if (a.has("btnGravar.Visible")) c.btnGravarVisible = a.flag("btnGravar.Visible");
}

void registrarJanelasNotas(WindowFactory& janelas, AppContext& ctx) {
  janelas.registrar(janela::FrmCadNotaSaida, [&ctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(ctx.janelas);
    FrmCadNotaSaida c(ctx, ui);
    c.FormCreate();
    // Runs after FormCreate, so that the opener's arguments win over anything set there.
    prepararNotaSaida(c, args);
    FrmCadNotaSaidaView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  janelas.registrar(janela::FrmVisNotaCompra, [&ctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(ctx.janelas);
    // An opener that gives no tiponota is passed on as -1.
    FrmVisNotaCompra c(ctx, ui, static_cast<int>(args.integer("tiponota", -1)), ctx.impressosVendas);
    c.FormCreate();
    FrmVisNotaCompraView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  janelas.registrar(janela::FrmFilNota, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    // Empty table used when the context has none. It is declared before the controller so that it
    // outlives it.
    const platform::report::FontTable semTabela;
    FrmFilNota c(ctx, ui, ctx.fontesRelatorio ? *ctx.fontesRelatorio : semTabela, ctx.previewRelatorio,
                 ctx.impressosVendas);
    c.FormCreate();
    FrmFilNotaView v(c, ui, dono);
    bool ok = v.executar() == ModalResult::Ok;
    // The result is read only after Ok; a cancelled dialog hands back empty arguments.
    return WindowResult{ok, ok ? c.resultado() : WindowArgs{}};
  });
  janelas.registrar(janela::FrmCadVendaTemp, [&ctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(ctx.janelas);
    FrmCadVendaTemp c(ctx);
    c.FormCreate();
    c.preencher(args);
    FrmCadVendaTempView v(c, ui, dono);
    bool ok = v.executar() == ModalResult::Ok;
    return WindowResult{ok, ok ? c.resultado() : WindowArgs{}};
  });
}
