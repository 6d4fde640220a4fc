#pragma once
// The lottery draw's window: eight boxes and the three bet buttons.

#include <QLineEdit>

#include <array>

#include "app/admin/frm_mega_sena.h"
#include "app/form_view.h"

class FrmMegaSenaView : public FormView {
 public:
  FrmMegaSenaView(FrmMegaSena& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;

 private:
  FrmMegaSena& c_;
  std::array<QLineEdit*, 8> edits_{};
};
