#include "app/admin/frm_vis_usuario_view.h"

#include <QMenu>

#include "app/menu_contexto.h"

FrmVisUsuarioView::FrmVisUsuarioView(FrmVisUsuario& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono), c_(controlador) {
  // Built when it opens; a user who may not change levels gets no popup at all.
  menuDeGrade(RxDBGrid1, [this](QMenu& m) {
    if (!c_.podeMudarPermissao()) return;
    m.setTitle("Permissão");
    m.setObjectName("PopupMenu1");
    const std::pair<const char*, void (FrmVisUsuario::*)()> itens[] = {
        {"Total", &FrmVisUsuario::darNivelTotal},
        {"Parcial", &FrmVisUsuario::darNivelParcial},
        {"PDV", &FrmVisUsuario::darNivelPdv},
    };
    for (const auto& [texto, handler] : itens) {
      QAction* a = m.addAction(QString::fromUtf8(texto));
      a->setObjectName(QString(texto) + "1");
      connect(a, &QAction::triggered, this, [this, h = handler] {
        FrmVisUsuario& lista = c_;
        rodar([&lista, h] { (lista.*h)(); });
      });
    }
    m.addSeparator();
    QAction* provisoria = m.addAction(QString::fromUtf8(FrmVisUsuario::kCaptionSenhaProvisoria));
    provisoria->setObjectName("SenhaProvisoria1");
    // Its input box runs an event loop of its own: not inside the menu's delivery of the click.
    connect(
        provisoria, &QAction::triggered, this,
        [this] {
          FrmVisUsuario& lista = c_;
          rodar([&lista] { lista.darSenhaProvisoria(); });
        },
        Qt::QueuedConnection);
  });
}
