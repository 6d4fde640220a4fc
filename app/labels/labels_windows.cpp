/*
 * Registers the factories that open the label window and the cheque dialog. Both build their
 * controller and view as locals, run the view through executar and report success when the result
 * is Ok. The lambdas hold ctx by reference, so it must outlive the registrations.
 */
#include "app/labels/labels_windows.h"

#include "app/app_context.h"
#include "app/janelas.h"
#include "app/labels/envio_etiquetas.h"
#include "app/labels/frm_cad_cheque_view.h"
#include "app/labels/frm_etiqueta_view.h"
#include "app/labels/report_label_printer.h"
#include "app/qt_ui.h"
#include "app/window_factory.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"

void registrarJanelasEtiquetas(WindowFactory& janelas, AppContext& ctx) {
  janelas.registrar(janela::FrmEtiqueta, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    // Filled when the context has no font table, and declared at this level because fontes may
    // refer to it until the window closes. Locals die in reverse order, so the view goes before
    // its controller.
    std::unique_ptr<platform::report::FontTable> propria;
    if (!ctx.fontesRelatorio) propria = std::make_unique<platform::report::FontTable>();
    const auto& fontes = ctx.fontesRelatorio ? *ctx.fontesRelatorio : *propria;
    ReportLabelPrinter ppla(fontes, ctx.clock);
    const EnvioEtiquetas envio = EnvioEtiquetas::doAmbiente();
    const auto impressoras = platform::printers::Printers::fromEnvironment();
    FrmEtiqueta c(ctx, ui, RecursosEtiqueta{ppla, envio, fontes, impressoras});
    FrmEtiquetaView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  janelas.registrar(janela::FrmCadCheque, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    std::unique_ptr<platform::report::FontTable> propria;
    if (!ctx.fontesRelatorio) propria = std::make_unique<platform::report::FontTable>();
    FrmCadCheque c(ctx, ui, ctx.fontesRelatorio ? *ctx.fontesRelatorio : *propria, ctx.previewRelatorio);
    c.FormCreate();
    FrmCadChequeView v(c, ui, dono);
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
}
