#pragma once
// The item dialog of a note: quantity, line discount and unit price of one item, titled with the
// product's description. Its opener fills the boxes and reads them back after OK.

#include <string>

#include "app/frm_cad_mod.h"
#include "app/window_args.h"

class FrmCadVendaTemp : public FrmCadMod {
 public:
  using FrmCadMod::FrmCadMod;

  std::string edtQtd;        // "Quantidade"
  std::string edtDesconto;   // "Desconto", for the whole line
  std::string edtValorUnit;  // "Valor unitário"

  void preencher(const WindowArgs& args) {
    if (args.has("lblCaptionForm")) lblCaptionForm = args.text("lblCaptionForm");
    edtQtd = args.text("edtQtd");
    edtDesconto = args.text("edtDesconto");
    edtValorUnit = args.text("edtValorUnit");
  }
  WindowArgs resultado() const {
    return {{"edtQtd", edtQtd}, {"edtDesconto", edtDesconto}, {"edtValorUnit", edtValorUnit}};
  }
};
