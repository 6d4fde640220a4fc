#include "app/admin/frm_cad_forma_pagamento_view.h"

#include <QKeyEvent>

#include "app/admin/admin_views.h"
#include "app/consulta_grade.h"

FrmCadFormaPagamentoView::FrmCadFormaPagamentoView(FrmCadFormaPagamento& c, QtUi& ui, QWidget* dono)
    : FrmCadModView(c, ui, dono), c_(c) {
  BtnGravar->setText("OK");
  BtnCancelar->setText("Calcel");
  auto* form = new QFormLayout(corpo);
  valor_ = admin_views::caixa(form, "edtValor", "Valor", &c.edtValor);
  tipopag_ = new QComboBox(corpo);
  tipopag_->setObjectName("edtTipopag");
  tipopag_->setModel(&c.qryLookFormaPag());
  tipopag_->setModelColumn(std::max(0, consulta_grade::coluna(c.qryLookFormaPag(), "descricao")));
  form->addRow("Forma de Pagamento", tipopag_);
  avisaResto_ = new QLabel(corpo);
  avisaResto_->setObjectName("lblAvisaResto");
  form->addRow(avisaResto_);
  connect(tipopag_, &QComboBox::activated, this, [this](int linha) {
    c_.edtTipopag = consulta_grade::valor(c_.qryLookFormaPag(), linha, "tipopag_id").toString().toStdString();
  });
  resize(400, 180);
}

void FrmCadFormaPagamentoView::atualizar() {
  FrmCadModView::atualizar();
  mostrarTexto(valor_, c_.edtValor);
  avisaResto_->setText(QString::fromStdString(c_.lblAvisaResto));
  int linha = c_.edtTipopag.empty() ? -1
                                    : consulta_grade::localizar(c_.qryLookFormaPag(), "tipopag_id",
                                                                QString::fromStdString(c_.edtTipopag));
  if (tipopag_->currentIndex() != linha) tipopag_->setCurrentIndex(linha);
  admin_views::focar(this, c_.foco);
}

bool FrmCadFormaPagamentoView::FormShortCut(QKeyEvent* e) {
  // Enter presses the dialog's default button, OK, wherever the focus is (the amount or the type
  // list); on "Calcel" it presses that button.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (focusWidget() == BtnCancelar) BtnCancelar->click();
    else rodar([this] { c_.edtValorEnter(); });
    return true;
  }
  return FrmCadModView::FormShortCut(e);
}
