#pragma once
// The fiscal settings window: its pages come from frm_config_nfe.ui; the view binds every control
// to the controller's record of the controls and runs the buttons' handlers.

#include <memory>

#include <QRect>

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
  // Sizes the window to its largest page within the work area `area` (the screen's when it shows);
  // a page taller than the area scrolls.
  void encaixarNaTela(const QRect& area);

 protected:
  void atualizar() override;
  void aoMostrar() override;

 private:
  void ligar();

  FrmConfigNfe& c_;
  QWidget* pagina_ = nullptr;  // the pages and "Gravar", inside the scroll area
  std::unique_ptr<frontend::Ui::FrmConfigNfeForm> form_;
  bool mostrando_ = false;  // atualizar() is filling the controls: their signals are not typing
};
