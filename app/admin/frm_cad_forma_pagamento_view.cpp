#include "app/admin/frm_cad_forma_pagamento_view.h"

#include <QKeyEvent>

#include "app/admin/admin_views.h"
#include "app/consulta_grade.h"
#include "app/botao_em_foco.h"
#include "app/lista_abaixo.h"

FrmCadFormaPagamentoView::FrmCadFormaPagamentoView(FrmCadFormaPagamento& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  BtnGravar->setText("OK");
  BtnCancelar->setText("Cancelar");
  auto* form = new QFormLayout(corpo);
  valor_ = admin_views::caixa(form, "edtValor", "Valor", &controlador.edtValor);
  tipopag_ = new QComboBox(corpo);
  tipopag_->setObjectName("edtTipopag");
  tipopag_->setModel(&controlador.qryLookFormaPag());
  tipopag_->setModelColumn(std::max(0, consulta_grade::coluna(controlador.qryLookFormaPag(), "descricao")));
  tipopag_->setFocusPolicy(Qt::StrongFocus);
  lista_abaixo::abrirAbaixo(tipopag_);
  form->addRow("Forma de Pagamento", tipopag_);
  avisaResto_ = new QLabel(corpo);
  avisaResto_->setObjectName("lblAvisaResto");
  form->addRow(avisaResto_);
  // A type chosen with the mouse, the arrows or the first letters of its description.
  connect(tipopag_, &QComboBox::currentIndexChanged, this, [this](int linha) {
    if (mostrando_ || linha < 0) return;
    c_.edtTipopag = consulta_grade::valor(c_.qryLookFormaPag(), linha, "tipopag_id").toString().toStdString();
  });
  setTabOrder(valor_, tipopag_);
  setTabOrder(tipopag_, BtnGravar);
  setTabOrder(BtnGravar, BtnCancelar);
  botao_em_foco::moldurarFoco(this);
  resize(400, 180);
}

void FrmCadFormaPagamentoView::focarValor() {
  valor_->setFocus();
  valor_->selectAll();
}

void FrmCadFormaPagamentoView::aoMostrar() { focarValor(); }

void FrmCadFormaPagamentoView::atualizar() {
  FrmCadModView::atualizar();
  mostrarTexto(valor_, c_.edtValor);
  avisaResto_->setText(QString::fromStdString(c_.lblAvisaResto));
  int linha = c_.edtTipopag.empty() ? -1
                                    : consulta_grade::localizar(c_.qryLookFormaPag(), "tipopag_id",
                                                                QString::fromStdString(c_.edtTipopag));
  mostrando_ = true;
  if (tipopag_->currentIndex() != linha) tipopag_->setCurrentIndex(linha);
  mostrando_ = false;
  // A refused amount: back in "Valor" with its text selected, so the next typing replaces it.
  if (c_.foco == "edtValor") {
    c_.foco.clear();
    focarValor();
  }
  admin_views::focar(this, c_.foco);
}

bool FrmCadFormaPagamentoView::FormShortCut(QKeyEvent* e) {
  // Enter presses the dialog's default button, OK, wherever the focus is (the amount or the type
  // list); on "Cancelar" it presses that button. Space presses the focused button.
  if (botao_em_foco::pressionar(e, focusWidget())) return true;
  if (e->key() == Qt::Key_Space) return false;
  if (botao_em_foco::ehEnter(e)) {
    rodar([this] { c_.edtValorEnter(); });
    return true;
  }
  if (e->key() == Qt::Key_Escape) {
    rodar([this] { c_.BtnCancelarClick(); });
    return true;
  }
  return FrmCadModView::FormShortCut(e);
}
