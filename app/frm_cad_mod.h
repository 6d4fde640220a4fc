#pragma once
// The record editor every editing window extends: "Salvar" and "Cancelar" at the bottom, "X" on
// the title panel. The modal result is the contract with the opener: OK only when the editor is
// closing to save.

#include <string>

#include "app/app_context.h"
#include "app/form_controller.h"

class FrmCadMod : public FormController {
 public:
  explicit FrmCadMod(AppContext& contexto) : ctx(contexto) {}

  AppContext& ctx;

  bool bSaveOnClose = false;  // whether the editor is closing to save
  std::string caption;        // window caption
  std::string lblCaptionForm;  // title on the title panel

  // Handlers; a derived editor's handler calls the base one (at its start unless it says otherwise).
  virtual void FormCreate();
  virtual void BtnGravarClick();     // "Salvar"
  virtual void BtnCancelarClick();   // "Cancelar"
  virtual void btnCloseFormClick();  // "X"
  // Whatever closed the window, the result is OK only when the editor is closing to save.
  void FormClose(ModalResult& result) override;
};
