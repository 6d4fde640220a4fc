#pragma once
// The NFC-e list's window: the list base's bar with "Ajustes", "Imprimir", "zip", "Contábil",
// "Relatórios" and the small resend button, and the grid's popup `popNotas`, whose "Transmitir
// para SEFAZ" shows only on rows not yet authorised.

#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/frm_vis_mod_view.h"
#include "frontend/vis/frm_vis_nfce.h"

class FrmVisNFCeView : public FrmVisModView {
 public:
  FrmVisNFCeView(FrmVisNFCe& c, QtUi& ui, QWidget* dono);

  // Sets the popup's items for the current row, as the grid does before the menu opens.
  void prepararMenu();
  QMenu* menu() const { return popNotas; }

 protected:
  void aoMostrar() override;
  void atualizar() override;

 private:
  FrmVisNFCe& c_;
  QMenu* popNotas = nullptr;
  QAction* TrSefaz = nullptr;
  QPlainTextEdit* WBResposta = nullptr;
};
