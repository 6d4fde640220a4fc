#pragma once
// The notes to recover: the list over "Recuperar", "Abrir arquivo" and "Fechar".

#include <QPushButton>
#include <QTableWidget>

#include "app/frm_cad_mod_view.h"
#include "frontend/importacao/frm_notas_a_recuperar.h"

class FrmNotasARecuperarView : public FrmCadModView {
 public:
  FrmNotasARecuperarView(FrmNotasARecuperar& controller, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmNotasARecuperar& c_;
  QTableWidget* grdNotas = nullptr;
  QPushButton* butnAbrirXML = nullptr;
};
