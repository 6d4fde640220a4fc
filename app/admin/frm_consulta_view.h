#pragma once
// The free query's window: the memo on top, the result's grid below. Enter in the memo runs it
// and stays a line break.

#include <QPlainTextEdit>
#include <QTableView>

#include "app/admin/frm_consulta.h"
#include "app/form_view.h"

class FrmConsultaView : public FormView {
 public:
  FrmConsultaView(FrmConsulta& c, QtUi& ui, QWidget* dono);

 protected:
  void atualizar() override;
  bool FormShortCut(QKeyEvent* e) override;

 private:
  FrmConsulta& c_;
  QPlainTextEdit* memo_;
  QTableView* grade_;
};
