#pragma once
// The states' rates editor's window: the state's letters, the two rate boxes ("Alíquota interna %",
// "FCP %") and the pattern's "Salvar" and "Cancelar".

#include <QLabel>
#include <QLineEdit>

#include "app/frm_cad_mod_view.h"
#include "frontend/info/frm_cad_aliquota_uf.h"

class FrmCadAliquotaUFView : public FrmCadModView {
 public:
  FrmCadAliquotaUFView(FrmCadAliquotaUF& c, QtUi& ui, QWidget* dono);

  QLabel* lblUF = nullptr;
  QLineEdit* edtInterna = nullptr;
  QLineEdit* edtFcp = nullptr;

 protected:
  void atualizar() override;
  void aoMostrar() override;

 private:
  FrmCadAliquotaUF& c_;
};
