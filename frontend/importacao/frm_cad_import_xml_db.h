#pragma once
// The import of an issued NFC-e's XML file ("Resgatar xml" of the NFC-e browser): records in the
// database an NFC-e that was issued and authorised but is missing from `nfe_dados`. The window's
// own component only reads the file; nothing is signed, sent or printed.

#include <string>

#include "app/frm_cad_mod.h"
#include "fiscal/component/fyxo_nfe.h"

class Ui;

class FrmCadImportXmlDB : public FrmCadMod {
 public:
  FrmCadImportXmlDB(AppContext& ctx, Ui& ui) : FrmCadMod(ctx), ui_(ui) {}

  static constexpr const char* kTitulo = " Importar XML da NFC-e";
  static constexpr const char* kTituloDialogo = "Abrir XML";
  static constexpr const char* kFiltro = "xml nfe (*.xml)";

  std::string chavenfe;  // the access key of the loaded note
  int idnfe = 0;         // NFE_DADOS_ID of the row recorded, 0 while none was

  void FormCreate() override;
  void butnAbrirXMLClick();  // "Abrir arquivo"
  void carregarXML();

  fiscal::FyxoNFe FyxoNFe1;

 private:
  Ui& ui_;
};
