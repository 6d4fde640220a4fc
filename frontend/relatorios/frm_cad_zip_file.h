#pragma once
// The ZIP window: collects the XML files of the authorised and cancelled notes (NF-e and NFC-e) of a
// period, the cancellations' events and the period's voidings into
// "NFC-e_" + the start date's "mm_yyyy" + ".zip" in the root folder's "ZIP". The archive is named
// after the start date's month even when the period spans several months. The documents come from
// the shop's archive in the database, else this station's copies (see arquivos_xml.h); at the end
// the window says where it wrote the file and what it holds.

#include <filesystem>
#include <string>
#include <vector>

#include "app/frm_cad_mod.h"
#include "platform/datetime.h"

class DmNFE;
class Ui;

class FrmCadZipFile : public FrmCadMod {
 public:
  FrmCadZipFile(AppContext& contexto, DmNFE& dmNFE, Ui& operador) : FrmCadMod(contexto), dmNFE_(dmNFE), ui_(operador) {}

  platform::Date DateEdit1;    // "Data Inicio"
  platform::Date DateEdit2;    // "Data Fim"
  std::string DirectoryEdit1;  // "Pasta do arquivo": the folder the archive goes to, shown only

  // The archive the last "Salvar" wrote, and how many entries it holds.
  std::filesystem::path arquivoZip;
  int entradas = 0;
  // The notes of the period whose document is neither in the archive nor here, one line each (the
  // operator is told of them).
  std::vector<std::string> deFora;
  // What the last "Salvar" said at its end ("Arquivo gravado: …").
  std::string mensagem;

  void FormCreate() override;
  void BtnGravarClick() override;
  void CriarARquivoZip();

 private:
  DmNFE& dmNFE_;
  Ui& ui_;
};
