#pragma once
// The import of an issued NFC-e's XML file ("Resgatar xml" of the NFC-e browser): records in the
// database an NFC-e that was issued and authorised but is missing from `nfe_dados`. The window's
// own component only reads the file; nothing is signed, sent or printed. Before anything is
// recorded the file must pass the shop's one rule for documents
// (frontend/importacao/documento_autorizado.h): the tax authority is asked about its key with the
// station's fiscal settings, unless the shop's own records vouch for it.

#include <string>

#include "app/frm_cad_mod.h"
#include "fiscal/component/fyxo_nfe.h"
#include "frontend/fiscal_context.h"

class Ui;

class FrmCadImportXmlDB : public FrmCadMod {
 public:
  FrmCadImportXmlDB(FiscalContext& fctx, Ui& operador) : FrmCadMod(fctx.app), fctx_(fctx), ui_(operador) {}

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
  FiscalContext& fctx_;
  Ui& ui_;
};
