/*
 * Shows two boxes whose typing goes to the controller's strings; atualizar refills them from there
 * and then focuses the box a refusal named.
 */
#include "app/admin/frm_cad_tipopag_view.h"

#include <QIntValidator>

#include "app/admin/admin_views.h"

FrmCadTipopagView::FrmCadTipopagView(FrmCadTipopag& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  auto* form = new QFormLayout(corpo);
  descricao_ = admin_views::caixa(form, "DESCRICAO", "Descrição", &controlador.DESCRICAO);
  parcelas_ = admin_views::caixa(form, "PARCELAS", "Parcelas Max", &controlador.PARCELAS);
  // Blocks letters while typing, but an unfinished "-" still gets through to FormCloseQuery.
  parcelas_->setValidator(new QIntValidator(parcelas_));
  resize(400, 160);
}

void FrmCadTipopagView::atualizar() {
  FrmCadModView::atualizar();
  mostrarTexto(descricao_, c_.DESCRICAO);
  mostrarTexto(parcelas_, c_.PARCELAS);
  admin_views::focar(this, c_.foco);
}
