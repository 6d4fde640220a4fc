/*
 * Builds one line edit per column from the controller's tables, plus two combo boxes, and links
 * them both ways: user input goes straight into the controller, and atualizar copies the
 * controller's values back into the widgets.
 */
#include "app/admin/frm_cad_emitente_view.h"

#include <QIntValidator>

#include "app/admin/admin_views.h"

FrmCadEmitenteView::FrmCadEmitenteView(FrmCadEmitente& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  auto* form = new QFormLayout(corpo);
  for (const auto& campo : FrmCadEmitente::campos()) {
    // The box keeps a pointer into `valores`. That is sound because a std::map does not move its
    // elements when others are added.
    QLineEdit* e =
        admin_views::caixa(form, campo.coluna, QString::fromUtf8(campo.rotulo), &controlador.valores[campo.coluna]);
    // Does not replace the check on closing: an unfinished "-" can still be typed and reaches the
    // controller.
    if (campo.numerico) e->setValidator(new QIntValidator(e));
    caixas_[campo.coluna] = e;
  }
  for (const auto& campo : FrmCadEmitente::aliquotasAproximadas())
    caixas_[campo.coluna] =
        admin_views::caixa(form, campo.coluna, QString::fromUtf8(campo.rotulo), &controlador.valores[campo.coluna]);
  crt_ = new QComboBox(corpo);
  crt_->setObjectName("CRT");
  for (const auto& item : FrmCadEmitente::listaCrt()) crt_->addItem(QString::fromUtf8(item.texto), item.valor);
  form->addRow("CRT", crt_);
  // activated fires only on a user's choice, so setCurrentIndex in atualizar does not write back.
  connect(crt_, &QComboBox::activated, this, [this](int i) { c_.CRT = crt_->itemData(i).toInt(); });
  cidade_ = new QComboBox(corpo);
  cidade_->setObjectName("CIDADE");
  for (const std::string& nome : controlador.nomesCidades()) cidade_->addItem(QString::fromStdString(nome));
  form->addRow("Cidade", cidade_);
  connect(cidade_, &QComboBox::activated, this, [this](int i) { c_.CIDADE = cidade_->itemText(i).toStdString(); });
  resize(520, 640);
}

void FrmCadEmitenteView::atualizar() {
  FrmCadModView::atualizar();
  for (auto& [coluna, e] : caixas_) mostrarTexto(e, c_.valores[coluna]);
  // A CRT of 0 is not in the list; findData then gives -1, which shows no selection.
  crt_->setCurrentIndex(crt_->findData(c_.CRT));
  QString cidade = QString::fromStdString(c_.CIDADE);
  // Once a missing name has been inserted, later refreshes find it here, so it is not added twice.
  int i = cidade_->findText(cidade);
  if (i < 0 && !cidade.isEmpty()) {
    // A stored name the list does not hold stays shown as it is.
    cidade_->insertItem(0, cidade);
    i = 0;
  }
  cidade_->setCurrentIndex(i);
  admin_views::focar(this, c_.foco);
}
