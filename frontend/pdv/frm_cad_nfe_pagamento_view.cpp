/*
 * Builds the payment window and ties it to its controller. Clicks and keys run a controller
 * handler through rodar(), and atualizar() fills the controls from the controller's state. The
 * grid's current row is the one value that travels the other way, written to linhaAtual as the
 * operator moves. A focus request in foco is used once and then cleared.
 */
#include "frontend/pdv/frm_cad_nfe_pagamento_view.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include "app/botao_em_foco.h"

namespace {

QLineEdit* somenteLeitura(QWidget* pai, const char* nome) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(nome);
  e->setReadOnly(true);
  e->setAlignment(Qt::AlignRight);
  return e;
}

}  // namespace

FrmCadNfePagamentoView::FrmCadNfePagamentoView(FrmCadNfePagamento& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  BtnGravar->setText("Continuar");
  BtnCancelar->setText("Cancelar");
  auto* coluna = new QVBoxLayout(corpo);
  auto* cabecalho = new QFormLayout();
  numNota_ = somenteLeitura(corpo, "edtNumNota");
  total_ = somenteLeitura(corpo, "EdtTotal");
  cabecalho->addRow("Nota", numNota_);
  cabecalho->addRow("Total", total_);
  coluna->addLayout(cabecalho);

  grade_ = new QTableWidget(0, 2, corpo);
  grade_->setObjectName("RxDBGrid1");
  grade_->setHorizontalHeaderLabels({"DESCRICAO", "VALOR"});
  grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->setAlternatingRowColors(true);
  grade_->horizontalHeader()->setStretchLastSection(true);
  grade_->verticalHeader()->hide();
  // With this policy Qt builds the popup from the grid's own actions, so adding the action below
  // is all the menu needs.
  grade_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* excluir = new QAction("Excluir este Pagamento", grade_);
  grade_->addAction(excluir);
  connect(excluir, &QAction::triggered, this, [this] { rodar([this] { c_.excluirPagamento(); }); });
  connect(grade_, &QTableWidget::currentCellChanged, this, [this](int linha, int, int, int) {
    // Qt reports row -1 when the grid loses its current cell; that is not passed on, and the
    // controller's own row stands.
    if (linha >= 0) c_.linhaAtual = linha;
  });
  coluna->addWidget(grade_);

  auto* rodape = new QHBoxLayout();
  adicionar_ = new QPushButton("Adicionar valores", corpo);
  // The controller names this button in foco, and atualizar() looks it up by that text: the two
  // must stay the same.
  adicionar_->setObjectName("btnAdicionar");
  // Otherwise a Qt dialog could treat it as the default button and press it on an Enter typed in
  // another control.
  adicionar_->setAutoDefault(false);
  connect(adicionar_, &QPushButton::clicked, this, [this] { rodar([this] { c_.adicionarPagamento(); }); });
  rodape->addWidget(adicionar_);
  rodape->addStretch();
  rodape->addWidget(new QLabel("Resto: ", corpo));
  resto_ = somenteLeitura(corpo, "EdtResto");
  rodape->addWidget(resto_);
  coluna->addLayout(rodape);
  for (QPushButton* b : {BtnCancelar, btnCloseForm})
    connect(b, &QPushButton::clicked, this, [this] { ficarComTeclado(); });
  botao_em_foco::moldurarFoco(this);
  resize(460, 360);
}

// Does nothing once the window has closed, so callers may run it whatever the answer to the
// question was.
void FrmCadNfePagamentoView::ficarComTeclado() {
  if (isVisible() && !isActiveWindow()) activateWindow();
}

void FrmCadNfePagamentoView::reject() {
  // The question and the removal run here, outside any handler: no error may leave the event.
  protegido(ui(), [this] { FrmCadModView::reject(); });
  ficarComTeclado();
}

void FrmCadNfePagamentoView::aoMostrar() {
  // The payments are loaded before the focus is set, so the first display is already filled when
  // the button gets the keyboard.
  rodar([this] { c_.FormActivate(); });
  adicionar_->setFocus();
}

bool FrmCadNfePagamentoView::FormShortCut(QKeyEvent* e) {
  if (botao_em_foco::pressionar(e, focusWidget())) return true;
  // Delete counts only with the focus in the grid; elsewhere it goes on to the base class.
  if (e->key() == Qt::Key_Delete && focusWidget() == grade_) {
    rodar([this] { c_.excluirPagamento(); });
    return true;
  }
  if (e->key() == Qt::Key_Escape) {
    rodar([this] { c_.BtnCancelarClick(); });
    ficarComTeclado();
    return true;
  }
  return FrmCadModView::FormShortCut(e);
}

void FrmCadNfePagamentoView::atualizar() {
  FrmCadModView::atualizar();
  // The sale takes its number only at F9: until then the box stays empty.
  mostrarTexto(numNota_, c_.edtNumNota);
  mostrarTexto(total_, FrmCadNfePagamento::formatar(c_.EdtTotal));
  mostrarTexto(resto_, FrmCadNfePagamento::formatar(c_.EdtResto));
  // Resizing the grid and setting its cell emit currentCellChanged, which would overwrite
  // linhaAtual before it is shown below. The blocker lasts to the end of the method.
  const QSignalBlocker calado(grade_);
  grade_->setRowCount(static_cast<int>(c_.pagamentos.size()));
  for (int i = 0; i < grade_->rowCount(); ++i) {
    const auto& p = c_.pagamentos[static_cast<size_t>(i)];
    // The table owns its items: setItem() deletes the one it replaces and a smaller row count
    // deletes the rest, so repeated refreshes leave none behind.
    grade_->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(p.DESCRICAO)));
    auto* valor = new QTableWidgetItem(QString::fromStdString(FrmCadNfePagamento::formatar(p.VALOR)));
    valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grade_->setItem(i, 1, valor);
  }
  if (c_.linhaAtual >= 0 && c_.linhaAtual < grade_->rowCount()) grade_->setCurrentCell(c_.linhaAtual, 0);
  if (!c_.foco.empty()) {
    if (auto* w = findChild<QWidget*>(QString::fromStdString(c_.foco))) w->setFocus();
    // Cleared even when no control has that name, so a later refresh does not pull the focus away
    // from where the operator has moved it.
    c_.foco.clear();
  }
}
