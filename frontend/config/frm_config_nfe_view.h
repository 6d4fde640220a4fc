#pragma once
// The fiscal settings window: its pages come from frm_config_nfe.ui; the view binds every control
// to the controller's record of the controls and runs the buttons' handlers.

#include <memory>

#include "app/form_view.h"
#include "frontend/config/frm_config_nfe.h"

// The generated form lives apart from the program's Ui port.
namespace frontend::Ui {
class FrmConfigNfeForm;
}

class FrmConfigNfeView : public FormView {
 public:
  FrmConfigNfeView(FrmConfigNfe& c, QtUi& ui, QWidget* dono);
  ~FrmConfigNfeView() override;

  // The Designer form (the pages and their controls, by the names the window gives them).
  frontend::Ui::FrmConfigNfeForm& form() { return *form_; }

 protected:
  void atualizar() override;
  void aoMostrar() override;

 private:
  void ligar();

  FrmConfigNfe& c_;
  std::unique_ptr<frontend::Ui::FrmConfigNfeForm> form_;
  bool mostrando_ = false;  // atualizar() is filling the controls: their signals are not typing
};
