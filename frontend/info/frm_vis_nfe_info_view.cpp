/*
 * Adds one button to the list window's speed bar and passes its click to the controller through
 * rodar.
 */
#include "frontend/info/frm_vis_nfe_info_view.h"

#include <QHBoxLayout>

FrmVisNfeInfoView::FrmVisNfeInfoView(FrmVisNfeInfo& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono) {
  btnAliquotasUF =
      itemBarra("btnAliquotasUF", QString::fromUtf8("Alíquotas por UF"), QStyle::SP_FileDialogListView, SpbTop);
  auto* barra = static_cast<QHBoxLayout*>(SpbTop->layout());
  // After "Pesquisar", before the stretch that keeps "Sair" at the right.
  barra->insertWidget(barra->indexOf(BtnPesquisar) + 1, btnAliquotasUF);
  // The controller is captured by reference, so it must outlive this window.
  connect(btnAliquotasUF, &QToolButton::clicked, this,
          [this, &controlador] { rodar([&controlador] { controlador.btnAliquotasUFClick(); }); });
}
