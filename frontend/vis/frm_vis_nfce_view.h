#pragma once
// The NFC-e list's window: the list base's bar with "Ajustes", "Imprimir", "zip", "Contábil",
// "Relatórios" and the small resend button, and the grid's popup, built for the row each time it
// opens: its "Transmitir para SEFAZ" shows only on rows not yet authorised.

#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/frm_vis_mod_view.h"
#include "frontend/vis/frm_vis_nfce.h"

class FrmVisNFCeView : public FrmVisModView {
 public:
  FrmVisNFCeView(FrmVisNFCe& c, QtUi& ui, QWidget* dono);

 protected:
  void aoMostrar() override;
  void atualizar() override;

 private:
  // The grid's popup for the selected row.
  void montarMenu(QMenu& m);

  FrmVisNFCe& c_;
  QPlainTextEdit* WBResposta = nullptr;
};
