#pragma once
// The payment type editor: description and the most instalments, on the type the list is adding
// or changing (DmFinanceiro::qryEditTipopag).

#include <string>

#include "app/frm_cad_mod.h"

class Ui;

class FrmCadTipopag : public FrmCadMod {
 public:
  FrmCadTipopag(AppContext& contexto, Ui& operador) : FrmCadMod(contexto), ui(operador) {}
  Ui& ui;

  std::string DESCRICAO;  // "Descrição"
  std::string PARCELAS;   // "Parcelas Max"
  std::string foco;

  void FormCreate() override;
  // Closing to save with "Parcelas Max" not a whole number is refused with a message.
  bool FormCloseQuery() override;
  void FormClose(ModalResult& result) override;

  static constexpr const char* kRotuloParcelas = "Parcelas Max";
};
