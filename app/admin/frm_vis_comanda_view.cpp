/*
 * Hangs the controller's search entries on BtnPesquisar as a menu, each passing its index to
 * menuPesquisarClick.
 */
#include "app/admin/frm_vis_comanda_view.h"

FrmVisComandaView::FrmVisComandaView(FrmVisComanda& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono) {
  auto* menu = new QMenu(this);
  const auto& entradas = FrmVisComanda::menuPesquisar();
  for (int i = 0; i < static_cast<int>(entradas.size()); ++i)
    connect(menu->addAction(entradas[i]), &QAction::triggered, this,
            [this, &controlador, i] { rodar([&controlador, i] { controlador.menuPesquisarClick(i); }); });
  BtnPesquisar->setMenu(menu);
  // In this mode only the arrow opens the menu; the button keeps its own click.
  BtnPesquisar->setPopupMode(QToolButton::MenuButtonPopup);
}
