#include "app/admin/frm_vis_comanda_view.h"

FrmVisComandaView::FrmVisComandaView(FrmVisComanda& c, QtUi& ui, QWidget* dono) : FrmVisModView(c, ui, dono) {
  auto* menu = new QMenu(this);
  const auto& entradas = FrmVisComanda::menuPesquisar();
  for (int i = 0; i < static_cast<int>(entradas.size()); ++i)
    connect(menu->addAction(entradas[i]), &QAction::triggered, this,
            [this, &c, i] { rodar([&c, i] { c.menuPesquisarClick(i); }); });
  BtnPesquisar->setMenu(menu);
  BtnPesquisar->setPopupMode(QToolButton::MenuButtonPopup);
}
