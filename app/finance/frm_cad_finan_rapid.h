#pragma once
// The quick cash entry: a description and an amount written as one cash row of today, money put
// into the cash (`tipo` 1) or taken out of it (-1). The amount is read as pt-BR text; a negative
// one is kept as typed. Closes with OK once the row is written.

#include <string>

#include "app/app_context.h"
#include "app/form_controller.h"

class Ui;
class WindowArgs;

class FrmCadFinanRapid : public FormController {
 public:
  FrmCadFinanRapid(AppContext& contexto, Ui& operador, DmFinanceiro& modulo)
      : ctx(contexto), ui(operador), dm(modulo) {}

  AppContext& ctx;
  Ui& ui;
  DmFinanceiro& dm;

  // Set by the opener.
  int tipo = 1;
  std::string origem;
  void preencher(const WindowArgs& args);

  std::string edtDescricao;  // "Descrição "
  std::string edtValor;      // "Valor"
  // The box the window puts the focus in: "edtDescricao" or "edtValor"; empty leaves it.
  std::string foco = "edtDescricao";

  // Enter in the description moves to the value.
  void edtDescricaoEnter();
  // Enter in the value, or the save button: checks, writes the row and closes with OK.
  void BtnGravarClick();
  void BtnCancelarClick() { modalResult = ModalResult::Cancel; }

  // The row written (0 until then).
  long long financeiroId = 0;

  static constexpr const char* kMsgDescricao = "Informe uma Descrição";
  static constexpr const char* kMsgValor = "Informe o Valor";
};
