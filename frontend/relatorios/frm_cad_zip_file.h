#pragma once
// The ZIP window: collects the XML files of the authorised notes (NF-e and NFC-e) of a period into
// "NFC-e_" + the start date's "mm_yyyy" + ".zip" in the root folder's "ZIP". The archive is named
// after the start date's month even when the period spans several months.

#include <filesystem>
#include <string>

#include "app/frm_cad_mod.h"
#include "platform/datetime.h"

class DmNFE;
class Ui;

class FrmCadZipFile : public FrmCadMod {
 public:
  FrmCadZipFile(AppContext& ctx, DmNFE& dmNFE, Ui& ui) : FrmCadMod(ctx), dmNFE_(dmNFE), ui_(ui) {}

  platform::Date DateEdit1;    // "Data Inicio"
  platform::Date DateEdit2;    // "Data Fim"
  std::string DirectoryEdit1;  // shown, never read

  // The archive the last "Salvar" wrote, and how many entries it holds.
  std::filesystem::path arquivoZip;
  int entradas = 0;

  void FormCreate() override;
  void BtnGravarClick() override;
  void CriarARquivoZip();

 private:
  DmNFE& dmNFE_;
  Ui& ui_;
};
