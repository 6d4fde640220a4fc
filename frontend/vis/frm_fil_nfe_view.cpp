/*
 * Shows the controller's two dates in calendar edits and writes each change back to the controller
 * at once, so it holds what the edits show without a separate gathering step before saving.
 */
#include "frontend/vis/frm_fil_nfe_view.h"

#include <QFormLayout>

namespace {

// A null date is shown as today.
QDate paraQDate(const platform::Date& d) { return d.isNull() ? QDate::currentDate() : QDate(d.year, d.month, d.day); }
platform::Date deQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

QDateEdit* campoData(const char* nome, QWidget* pai) {
  auto* d = new QDateEdit(pai);
  d->setObjectName(nome);
  d->setCalendarPopup(true);
  d->setDisplayFormat("dd/MM/yyyy");
  return d;
}

}  // namespace

FrmFilNfeView::FrmFilNfeView(FrmFilNfe& controller, QtUi& ui, QWidget* dono)
    : FrmCadModView(controller, ui, dono), c_(controller) {
  auto* form = new QFormLayout(corpo);
  DateEdit1 = campoData("DateEdit1", corpo);
  DateEdit2 = campoData("DateEdit2", corpo);
  form->addRow("Data Inicio", DateEdit1);
  form->addRow("Data Fim", DateEdit2);
  connect(DateEdit1, &QDateEdit::dateChanged, this, [this](const QDate& d) { c_.DateEdit1 = deQDate(d); });
  connect(DateEdit2, &QDateEdit::dateChanged, this, [this](const QDate& d) { c_.DateEdit2 = deQDate(d); });
  // Filled after the signals are connected: a null date shown as today then reaches the controller
  // through dateChanged, instead of staying null behind a filled edit.
  atualizar();
}

void FrmFilNfeView::atualizar() {
  FrmCadModView::atualizar();
  DateEdit1->setDate(paraQDate(c_.DateEdit1));
  DateEdit2->setDate(paraQDate(c_.DateEdit2));
}
