#pragma once
// The NFC-e list's window: the list base's bar with "Ajustes", "Imprimir", "zip", "Contábil",
// "Relatórios" and the small resend button, and the grid's popup, built for the row each time it
// opens: its "Transmitir para SEFAZ" shows only on rows not yet authorised. Below the grid, the last
// reply of the authority in one line, its XML one click away ("Ver XML").

#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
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

  // "Ver XML": the last reply's whole text, in a dialog of its own.
  void verXml();

  FrmVisNFCe& c_;
  QLineEdit* WBResposta = nullptr;
  QPushButton* btnVerXml = nullptr;
};
