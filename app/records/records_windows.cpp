/*
 * Registers factory entries for the people and product windows, pairing a controller type with its
 * view type. When an entry runs, the opener's WindowArgs fill the controller's fields, the view
 * runs modally over it, and a WindowResult carries the outcome back. One shared helper fixes that
 * order; what differs per window is a lambda that copies arguments in and another that reads
 * results out.
 */
#include "app/records/records_windows.h"

#include "app/app_context.h"
#include "app/janelas.h"
#include "app/qt_ui.h"
#include "app/records/people_views.h"
#include "app/records/product_views.h"
#include "app/window_factory.h"

namespace {

// A window made as its opener makes it: created (FormCreate), its public fields set from the
// opener's arguments, shown modally; it hands back its modal result and the fields it leaves.
template <class Controlador, class Vista, class Preparar, class Resultado>
void registrar(WindowFactory& janelas, AppContext& ctx, const char* nome, Preparar preparar, Resultado resultado) {
  // ctx is captured by reference and must outlive the entries, while both callbacks are copied in.
  // The lambda is not mutable, so those copies are const and must be callable as such.
  janelas.registrar(nome, [&ctx, preparar, resultado](QWidget* dono, const WindowArgs& args) {
    QtUi ui(ctx.janelas);
    // Each opening gets a fresh controller. It is declared after ui and before the view, so the
    // view is destroyed first, while what it refers to still exists.
    Controlador c(ctx, ui);
    c.FormCreate();
    // Without the argument, the caption as FormCreate left it stays in place.
    if (args.has("lblCaptionForm")) c.lblCaptionForm = args.text("lblCaptionForm");
    preparar(c, args);
    Vista v(c, ui, dono);
    bool ok = v.executar() == ModalResult::Ok;
    // A result other than Ok carries empty arguments, so a caller must look at the flag before
    // reading a field.
    return WindowResult{ok, ok ? resultado(c) : WindowArgs{}};
  });
}

const auto semCampos = [](auto&, const WindowArgs&) {};
const auto nadaDevolve = [](auto&) { return WindowArgs{}; };
// Generic, so a controller needs linhaEscolhida only if it is registered with this helper.
const auto linhaEscolhida = [](auto& c) { return c.linhaEscolhida(); };
const auto resultadoProprio = [](auto& c) { return c.resultado(); };

}  // namespace

void registrarJanelasCadastros(WindowFactory& janelas, AppContext& ctx) {
  registrar<FrmVisCadastro, FrmVisCadastroView>(janelas, ctx, janela::FrmVisCadastro, semCampos, nadaDevolve);
  registrar<FrmCadCadastro, FrmCadCadastroView>(
      janelas, ctx, janela::FrmCadCadastro,
      [](FrmCadCadastro& c, const WindowArgs& a) {
        c.idcadastro = a.integer("idcadastro");
        c.tipoCadastro = static_cast<int>(a.integer("tipoCadastro"));
      },
      resultadoProprio);
  registrar<FrmPesCadastro, FrmPesCadastroView>(janelas, ctx, janela::FrmPesCadastro, semCampos, linhaEscolhida);
  registrar<FrmVisCidade, FrmVisCidadeView>(janelas, ctx, janela::FrmVisCidade, semCampos, resultadoProprio);
  registrar<FrmVisCompraCadastro, FrmVisCompraCadastroView>(
      janelas, ctx, janela::FrmVisCompraCadastro,
      [](FrmVisCompraCadastro& c, const WindowArgs& a) { c.idcadastro = a.integer("idcadastro"); }, nadaDevolve);
  registrar<FrmVisProduto, FrmVisProdutoView>(janelas, ctx, janela::FrmVisProduto, semCampos, nadaDevolve);
  registrar<FrmCadProduto, FrmCadProdutoView>(
      janelas, ctx, janela::FrmCadProduto,
      [](FrmCadProduto& c, const WindowArgs& a) {
        c.idproduto = a.integer("idproduto");
        c.notaid = a.integer("notaid");
        // Assigned only when sent, so an opener that leaves it out keeps the controller's own
        // value.
        if (a.has("btnsaveGo.Visible")) c.btnsaveGoVisible = a.flag("btnsaveGo.Visible");
      },
      resultadoProprio);
  registrar<FrmPesProduto, FrmPesProdutoView>(janelas, ctx, janela::FrmPesProduto, semCampos, linhaEscolhida);
  registrar<FrmCadModifProduto, FrmCadModifProdutoView>(
      janelas, ctx, janela::FrmCadModifProduto,
      [](FrmCadModifProduto& c, const WindowArgs& a) { c.idProdutoSai = a.integer("idProdutoSai"); },
      resultadoProprio);
  registrar<FrmVisEstoque, FrmVisEstoqueView>(janelas, ctx, janela::FrmVisEstoque, semCampos, nadaDevolve);
  registrar<FrmVisHistoricoProduto, FrmVisHistoricoProdutoView>(
      janelas, ctx, janela::FrmVisHistoricoProduto,
      [](FrmVisHistoricoProduto& c, const WindowArgs& a) {
        c.produto_id = a.integer("produto_id");
        c.DESCRICAO = a.text("DESCRICAO");
      },
      nadaDevolve);
}
