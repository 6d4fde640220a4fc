/*
 * Ties window names to the code that opens them. For each opening, the registered lambda builds a
 * QtUi, a controller and a view on the stack, runs the view modally and returns whether it ended
 * with OK, plus any fields handed back. Two templates cover the windows with the common life
 * cycle; those that take arguments, return fields or start and end differently have a lambda of
 * their own.
 */
#include "app/admin/admin_windows.h"

#include "app/admin/frm_cad_emitente_view.h"
#include "app/admin/frm_cad_forma_pagamento_view.h"
#include "app/admin/frm_cad_tipopag_view.h"
#include "app/admin/frm_cad_upd_usuario_view.h"
#include "app/admin/frm_cad_usuario_view.h"
#include "app/admin/frm_config_parametros_view.h"
#include "app/admin/frm_consulta_view.h"
#include "app/admin/frm_mega_sena_view.h"
#include "app/admin/frm_vis_comanda_view.h"
#include "app/admin/frm_vis_tipo_pag.h"
#include "app/admin/frm_vis_usuario_view.h"
#include "app/app_context.h"
#include "app/janelas.h"
#include "app/window_factory.h"

namespace {

// Shows a window modally and tells how it ended.
template <class View>
WindowResult mostrar(View& v, WindowArgs campos = {}) {
  return WindowResult{v.executar() == ModalResult::Ok, std::move(campos)};
}

// Registers an editor or a window whose controller takes (ctx, ui) and is created by FormCreate.
template <class C, class View>
void registrarSimples(WindowFactory& janelas, AppContext& ctx, const char* nome) {
  // The lambda keeps a reference to `ctx`, so the context must outlive the factory. No controller
  // state carries over from one opening to the next.
  janelas.registrar(nome, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    C c(ctx, ui);
    // FormCreate runs before the view is built, so a view's constructor can already read what the
    // controller loaded.
    c.FormCreate();
    View v(c, ui, dono);
    return mostrar(v);
  });
}

// The same for a list window, whose controller clears its list in FormDestroy on closing.
template <class C, class View>
void registrarLista(WindowFactory& janelas, AppContext& ctx, const char* nome) {
  janelas.registrar(nome, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    C c(ctx, ui);
    c.FormCreate();
    View v(c, ui, dono);
    // The result is held in `r` because FormDestroy has to run after the dialog ends and before
    // the return.
    WindowResult r = mostrar(v);
    c.FormDestroy();
    return r;
  });
}

}  // namespace

void registrarJanelasAdmin(WindowFactory& janelas, AppContext& ctx) {
  registrarLista<FrmVisUsuario, FrmVisUsuarioView>(janelas, ctx, janela::FrmVisUsuario);
  registrarSimples<FrmCadUsuario, FrmCadUsuarioView>(janelas, ctx, janela::FrmCadUsuario);
  registrarSimples<FrmCadUpdUsuario, FrmCadUpdUsuarioView>(janelas, ctx, janela::FrmCadUpdUsuario);
  registrarLista<FrmVisTipoPag, FrmVisModView>(janelas, ctx, janela::FrmVisTipoPag);
  registrarSimples<FrmCadTipopag, FrmCadTipopagView>(janelas, ctx, janela::FrmCadTipopag);
  janelas.registrar(janela::FrmCadFormaPagamento, [&ctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(ctx.janelas);
    FrmCadFormaPagamento c(ctx, ui);
    c.FormCreate();
    // Must follow FormCreate, which picks the full list of types and would undo a range given in
    // `args`. It must also precede the view, whose constructor hands the current list to its combo
    // box as the model.
    c.definirCampos(args);
    FrmCadFormaPagamentoView v(c, ui, dono);
    bool ok = v.executar() == ModalResult::Ok;
    // On Cancel the opener gets no fields, so it cannot mistake a typed but abandoned amount for a
    // payment.
    return WindowResult{ok, ok ? c.resultado() : WindowArgs{}};
  });
  janelas.registrar(janela::FrmCadEmitente, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    FrmCadEmitente c(ctx, ui);
    // FormDestroy runs however the window ends; it stores the changes only after "Salvar".
    WindowResult r;
    try {
      c.FormCreate();
      FrmCadEmitenteView v(c, ui, dono);
      r = mostrar(v);
    } catch (...) {
      c.FormDestroy();
      throw;
    }
    // Outside the try on purpose: an error while storing goes straight to the caller instead of
    // running FormDestroy a second time.
    c.FormDestroy();
    return r;
  });
  janelas.registrar(janela::FrmConfigParametros, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    FrmConfigParametros c(ctx, ui);
    FrmConfigParametrosView v(c, ui, dono);
    return mostrar(v);
  });
  janelas.registrar(janela::FrmMegaSena, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    FrmMegaSena c;
    FrmMegaSenaView v(c, ui, dono);
    return mostrar(v);
  });
  janelas.registrar(janela::FrmConsulta, [&ctx](QWidget* dono, const WindowArgs&) {
    QtUi ui(ctx.janelas);
    FrmConsulta c(ctx, ui);
    // When FormCreate returns false, no view is built and the caller gets a default result.
    if (!c.FormCreate()) return WindowResult{};
    FrmConsultaView v(c, ui, dono);
    return mostrar(v);
  });
  janelas.registrar(janela::FrmVisComanda, [&ctx](QWidget* dono, const WindowArgs& args) {
    QtUi ui(ctx.janelas);
    FrmVisComanda c(ctx, ui);
    c.FormCreate();
    // Set after FormCreate and before the view, so a caption given by the opener replaces the
    // controller's own, which otherwise stays.
    c.lblCaptionForm = args.text("lblCaptionForm", c.lblCaptionForm);
    FrmVisComandaView v(c, ui, dono);
    return mostrar(v);
  });
}
