/*
 * Binds the cheque dialog's boxes to the controller's strings. Typing writes to the controller at
 * once, atualizar() copies the strings back into the boxes, and "ok" runs gerarSerie().
 */
#include "app/labels/frm_cad_cheque_view.h"

#include <QFormLayout>
#include <QLineEdit>

namespace {

QLineEdit* caixa(QFormLayout* form, const char* nome, const QString& rotulo, std::string* campo) {
  auto* e = new QLineEdit(form->parentWidget());
  e->setObjectName(nome);
  form->addRow(rotulo, e);
  // textEdited fires for the user's edits and not for setText, so a refresh does not write back.
  // The captured pointer requires the controller to outlive the box.
  QObject::connect(e, &QLineEdit::textEdited, e, [campo](const QString& t) { *campo = t.toStdString(); });
  return e;
}

}  // namespace

FrmCadChequeView::FrmCadChequeView(FrmCadCheque& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  auto* form = new QFormLayout(corpo);
  nominal_ = caixa(form, "edtNominal", "Nominal : ", &controlador.edtNominal);
  valor_ = caixa(form, "edtValor", "valor", &controlador.edtValor);
  valor_->setAlignment(Qt::AlignRight);
  quantidade_ = caixa(form, "edtQuantidade", "Quant.", &controlador.edtQuantidade);
  local_ = caixa(form, "edtLocal", "Local: ", &controlador.edtLocal);
  data_ = caixa(form, "edtData", "Vencimento 1", &controlador.edtData);
  // The mask takes digits and keeps the slashes, so an emptied box reads "//" rather than an empty
  // string.
  data_->setInputMask("99/99/9999;_");
  auto* ok = botao("ok", corpo);
  ok->setObjectName("Button1");
  form->addRow(ok);
  connect(ok, &QPushButton::clicked, this, [this] { rodar([this] { c_.gerarSerie(); }); });
  resize(460, 260);
}

void FrmCadChequeView::atualizar() {
  FrmCadModView::atualizar();
  mostrarTexto(nominal_, c_.edtNominal);
  mostrarTexto(valor_, c_.edtValor);
  mostrarTexto(quantidade_, c_.edtQuantidade);
  mostrarTexto(local_, c_.edtLocal);
  mostrarTexto(data_, c_.edtData);
}
