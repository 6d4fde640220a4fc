/*
 * Declares a view that keeps its line edits by column name, so a refresh can refill them from the
 * controller, which must outlive it.
 */
#pragma once
// The issuer editor's window.

#include <QComboBox>

#include <map>
#include <string>

#include "app/admin/frm_cad_emitente.h"
#include "app/frm_cad_mod_view.h"

class FrmCadEmitenteView : public FrmCadModView {
 public:
  FrmCadEmitenteView(FrmCadEmitente& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmCadEmitente& c_;
  std::map<std::string, QLineEdit*> caixas_;
  QComboBox* crt_;
  QComboBox* cidade_;
};
