/*
 * Ties the two rate boxes to the controller's strings: typing writes into them, atualizar copies
 * them back out, and reading the numbers and saving stay with the controller.
 */
#include "frontend/info/frm_cad_aliquota_uf_view.h"

#include <QFormLayout>

FrmCadAliquotaUFView::FrmCadAliquotaUFView(FrmCadAliquotaUF& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  auto* form = new QFormLayout(corpo);
  lblUF = new QLabel(corpo);
  lblUF->setObjectName("lblUF");
  form->addRow("UF", lblUF);
  // The slot keeps a reference to the controller's own string, so the controller must outlive the
  // box. textEdited fires only for the user's typing, so text set by the program isn't written
  // back.
  auto caixa = [&](const char* nome, std::string& texto) {
    auto* e = new QLineEdit(corpo);
    e->setObjectName(nome);
    e->setAlignment(Qt::AlignRight);
    connect(e, &QLineEdit::textEdited, this, [&texto](const QString& t) { texto = t.toStdString(); });
    return e;
  };
  edtInterna = caixa("edtInterna", c_.edtInterna);
  edtFcp = caixa("edtFcp", c_.edtFcp);
  form->addRow(QString::fromUtf8(FrmCadAliquotaUF::kLegendaInterna), edtInterna);
  form->addRow(QString::fromUtf8(FrmCadAliquotaUF::kLegendaFcp), edtFcp);
  resize(360, 180);
}

void FrmCadAliquotaUFView::aoMostrar() {
  rodar([this] { c_.FormShow(); });
  edtInterna->setFocus();
  edtInterna->selectAll();
}

void FrmCadAliquotaUFView::atualizar() {
  FrmCadModView::atualizar();
  lblUF->setText(QString::fromStdString(c_.uf));
  mostrarTexto(edtInterna, c_.edtInterna);
  mostrarTexto(edtFcp, c_.edtFcp);
}
