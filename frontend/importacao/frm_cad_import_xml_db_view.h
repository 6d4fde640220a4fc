#pragma once
// The issued NFC-e import's window: the record editor with its one button "Abrir arquivo".

#include "app/frm_cad_mod_view.h"
#include "frontend/importacao/frm_cad_import_xml_db.h"

class FrmCadImportXmlDBView : public FrmCadModView {
 public:
  FrmCadImportXmlDBView(FrmCadImportXmlDB& c, QtUi& ui, QWidget* dono);

 private:
  FrmCadImportXmlDB& c_;
  QPushButton* butnAbrirXML;
};
