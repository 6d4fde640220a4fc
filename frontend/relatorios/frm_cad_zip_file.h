#pragma once
// The ZIP window: collects the XML files of the authorised notes (NF-e and NFC-e) of a period into
// "NFC-e_" + the start date's "mm_yyyy" + ".zip" in the root folder's "ZIP". The archive is named
// after the start date's month even when the period spans several months. The documents come from
// the shop's archive in the database, else this station's copies, each entry "<key>-nfe.xml".

#include <filesystem>
#include <string>
#include <vector>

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
  // The notes of the period whose document is neither in the archive nor here, one line each (the
  // operator is told of them).
  std::vector<std::string> deFora;

  void FormCreate() override;
  void BtnGravarClick() override;
  void CriarARquivoZip();

 private:
  DmNFE& dmNFE_;
  Ui& ui_;
};
