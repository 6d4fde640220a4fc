#pragma once
// The per-issuer fiscal defaults editor ("  Informações da NF-e"): changes one NFE_INFO row (the
// last number used and the defaults of a new note). The ICMS situation list follows the chosen
// issuer's tax regime: CST for the normal regime (CRT 3), CSOSN otherwise.

#include <map>
#include <string>
#include <vector>

#include "app/frm_cad_mod.h"
#include "frontend/fiscal_context.h"

class Ui;

class FrmCadNfeInfo : public FrmCadMod {
 public:
  FrmCadNfeInfo(FiscalContext& contextoFiscal, Ui& operador)
      : FrmCadMod(contextoFiscal.app), fctx(contextoFiscal), ui(operador) {}

  FiscalContext& fctx;
  Ui& ui;

  int idnfeinfo = 0;  // the NFE_INFO_ID to change

  // One item of a list box: the text shown and the value the column stores.
  struct Opcao {
    std::string texto;
    int valor;
  };
  // The editor's controls by the column they edit, holding the column's value as text (empty:
  // NULL). List boxes hold the stored value of the chosen item.
  static const std::vector<std::string>& colunas();
  // The items of a list box column; empty for a plain edit or the issuer lookup.
  static const std::vector<Opcao>& opcoes(const std::string& coluna);
  // The text a list box shows for the stored `valor`: its item's, or for a tax situation the lists
  // no longer offer (CST 45, 80, 81) its code; the stored text itself when it is no code at all.
  static std::string textoDoValor(const std::string& coluna, const std::string& valor);
  std::map<std::string, std::string> valores;

  // The ICMS situation boxes and their label.
  bool edtCSTVisivel = false;
  bool edtCSONVisivel = true;
  std::string Label11 = "CSOSN";

  void FormCreate() override;
  // Activation: loads the row and applies the issuer rule.
  void FormShow();
  // Sets a control's value (the issuer box runs the issuer rule).
  void setValor(const std::string& coluna, const std::string& valor);
  // RxDBLookupCombo1 "Emitente", an issuer chosen (also when the row is loaded): the ICMS situation
  // box and its label follow the issuer's tax regime.
  void aoMudarEmitente();
  void BtnGravarClick() override;
  void FormClose(ModalResult& result) override;
};
