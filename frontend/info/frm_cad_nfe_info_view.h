#pragma once
// The per-issuer defaults editor's window: plain edits, the list boxes of the coded columns, the
// issuer lookup, and the ICMS boxes that switch between CST and CSOSN.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <map>
#include <string>

#include "app/frm_cad_mod_view.h"
#include "frontend/info/frm_cad_nfe_info.h"

class FrmCadNfeInfoView : public FrmCadModView {
 public:
  FrmCadNfeInfoView(FrmCadNfeInfo& c, QtUi& ui, QWidget* dono);

  QLabel* Label11 = nullptr;
  QComboBox* edtCST = nullptr;
  QComboBox* edtCSON = nullptr;
  QComboBox* RxDBLookupCombo1 = nullptr;

 protected:
  void atualizar() override;
  void aoMostrar() override;

 private:
  FrmCadNfeInfo& c_;
  std::map<std::string, QLineEdit*> edits_;
  std::map<std::string, QComboBox*> listas_;
};
