#include "app/admin/frm_vis_usuario_view.h"

#include "app/menu_contexto.h"

FrmVisUsuarioView::FrmVisUsuarioView(FrmVisUsuario& c, QtUi& ui, QWidget* dono) : FrmVisModView(c, ui, dono), c_(c) {
  PopupMenu1 = new QMenu("Permissão", this);
  PopupMenu1->setObjectName("PopupMenu1");
  const std::pair<const char*, void (FrmVisUsuario::*)()> itens[] = {
      {"Total", &FrmVisUsuario::Total1Click},
      {"Parcial", &FrmVisUsuario::Parcial1Click},
      {"PDV", &FrmVisUsuario::PDV1Click},
  };
  for (const auto& [texto, handler] : itens) {
    QAction* a = PopupMenu1->addAction(texto);
    a->setObjectName(QString(texto) + "1");
    connect(a, &QAction::triggered, this, [this, h = handler] { rodar([this, h] { (c_.*h)(); }); });
  }
  aoMenuDaGrade(RxDBGrid1, [this](const QPoint& global) {
    if (c_.PopupMenu1Popup()) PopupMenu1->popup(global);
  });
}
