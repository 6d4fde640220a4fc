#pragma once
// The states' rates editor ("  Alíquotas por UF"): one state's row of `aliquota_uf`, its general
// internal ICMS rate ("Alíquota interna %") and its poverty fund ("FCP %"), each typed in pt-BR
// ("20,5"), percent from 0 to 100, kept with two decimals.

#include <string>

#include "app/frm_cad_mod.h"
#include "frontend/fiscal_context.h"

class Ui;

class FrmCadAliquotaUF : public FrmCadMod {
 public:
  FrmCadAliquotaUF(FiscalContext& contextoFiscal, Ui& operador)
      : FrmCadMod(contextoFiscal.app), fctx(contextoFiscal), ui(operador) {}

  FiscalContext& fctx;
  Ui& ui;

  static constexpr const char* kLegendaInterna = "Alíquota interna %";
  static constexpr const char* kLegendaFcp = "FCP %";

  std::string uf;          // the state whose row is changed (set by the opener)
  std::string edtInterna;  // the boxes' texts as typed
  std::string edtFcp;

  // "Alíquota inválida para <UF>: '<texto>'".
  static std::string msgAliquotaInvalida(const std::string& uf, const std::string& texto);

  void FormCreate() override;
  // Activation: the boxes show the row's rates ("20,50"); a state without a row shows empty boxes.
  void FormShow();
  // "Salvar": both boxes must hold a number from 0 to 100, else the first that does not is refused
  // (platform::FieldError naming its caption, with msgAliquotaInvalida) and nothing is written;
  // then the row is written and the window closes with OK.
  void BtnGravarClick() override;
};
