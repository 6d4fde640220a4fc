/*
 * Keeps the four boxes of the voiding dialog and the controller's strings in step, in both
 * directions. Typing copies a box into its controller field at once, so the fields are current
 * whenever the controller checks them. A refresh copies the fields back into the boxes that
 * differ, then moves the focus to the box a refusal named.
 */
#include "frontend/vis/frm_vis_nfce_inutilizar_view.h"

#include <QFormLayout>
#include <QIntValidator>

namespace {

// The validator stops letters and oversized numbers as they are typed, but an empty box and 0
// still get through, so the controller must check the range itself. The object name must match
// what campoRecusado may hold.
QLineEdit* caixaNumero(const char* nome, int maximo, QWidget* pai) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(nome);
  e->setValidator(new QIntValidator(0, maximo, e));
  return e;
}

}  // namespace

FrmInutilizarNFCeView::FrmInutilizarNFCeView(FrmInutilizarNFCe& controller, QtUi& ui, QWidget* dono)
    : FrmCadModView(controller, ui, dono), c_(controller) {
  auto* form = new QFormLayout(corpo);
  edtSerie = caixaNumero("edtSerie", 999, corpo);
  edtNumeroInicial = caixaNumero("edtNumeroInicial", 999999999, corpo);
  edtNumeroFinal = caixaNumero("edtNumeroFinal", 999999999, corpo);
  edtJustificativa = new QPlainTextEdit(corpo);
  edtJustificativa->setObjectName("edtJustificativa");
  edtJustificativa->setTabChangesFocus(true);
  form->addRow("Série", edtSerie);
  form->addRow("Número inicial", edtNumeroInicial);
  form->addRow("Número final", edtNumeroFinal);
  form->addRow("Justificativa", edtJustificativa);
  // textEdited fires for the user's typing only, so the setText calls of atualizar() do not echo
  // back here.
  connect(edtSerie, &QLineEdit::textEdited, this, [this](const QString& t) { c_.edtSerie = t.toStdString(); });
  connect(edtNumeroInicial, &QLineEdit::textEdited, this,
          [this](const QString& t) { c_.edtNumeroInicial = t.toStdString(); });
  connect(edtNumeroFinal, &QLineEdit::textEdited, this,
          [this](const QString& t) { c_.edtNumeroFinal = t.toStdString(); });
  connect(edtJustificativa, &QPlainTextEdit::textChanged, this,
          [this] { c_.edtJustificativa = edtJustificativa->toPlainText().toStdString(); });
  atualizar();
}

void FrmInutilizarNFCeView::atualizar() {
  FrmCadModView::atualizar();
  const auto texto = [](QLineEdit* e, const std::string& v) {
    // Writing only on a difference keeps the cursor where the user is typing; setText would move
    // it to the end.
    if (e->text().toStdString() != v) e->setText(QString::fromStdString(v));
  };
  texto(edtSerie, c_.edtSerie);
  texto(edtNumeroInicial, c_.edtNumeroInicial);
  texto(edtNumeroFinal, c_.edtNumeroFinal);
  if (edtJustificativa->toPlainText().toStdString() != c_.edtJustificativa)
    edtJustificativa->setPlainText(QString::fromStdString(c_.edtJustificativa));
  // After a refusal the cursor waits in the box to correct.
  if (!c_.campoRecusado.empty()) {
    if (auto* caixa = findChild<QWidget*>(QString::fromStdString(c_.campoRecusado))) caixa->setFocus();
    // Cleared once used, or every later refresh would pull the focus back to this box.
    c_.campoRecusado.clear();
  }
}
