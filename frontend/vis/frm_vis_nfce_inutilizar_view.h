#pragma once
// The voiding dialog's window: series, first and last number and the justification over the record
// editor's "Salvar" and "Cancelar".

#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/frm_cad_mod_view.h"
#include "frontend/vis/frm_vis_nfce_inutilizar.h"

class FrmInutilizarNFCeView : public FrmCadModView {
 public:
  FrmInutilizarNFCeView(FrmInutilizarNFCe& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmInutilizarNFCe& c_;
  QLineEdit* edtSerie = nullptr;
  QLineEdit* edtNumeroInicial = nullptr;
  QLineEdit* edtNumeroFinal = nullptr;
  QPlainTextEdit* edtJustificativa = nullptr;
};
