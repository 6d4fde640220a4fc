/*
 * Shows the unused number ranges in a list widget and keeps its current row and the controller's
 * itemIndex in step, in both directions.
 */
#include "frontend/vis/frm_numeracao_livre_view.h"

#include <QPushButton>
#include <QVBoxLayout>

FrmNumeracaoLivreView::FrmNumeracaoLivreView(FrmNumeracaoLivre& controller, QtUi& ui, QWidget* dono)
    : FrmCadModView(controller, ui, dono), c_(controller) {
  auto* layout = new QVBoxLayout(corpo);
  lstFaixas = new QListWidget(corpo);
  lstFaixas->setObjectName("lstFaixas");
  lstFaixas->setMinimumWidth(520);
  layout->addWidget(lstFaixas);
  BtnGravar->setText("Inutilizar");
  BtnCancelar->setText("Fechar");
  connect(lstFaixas, &QListWidget::currentRowChanged, this, [this](int linha) { c_.itemIndex = linha; });
  atualizar();
}

void FrmNumeracaoLivreView::atualizar() {
  FrmCadModView::atualizar();
  // The rows are rebuilt only when their count differs, so an ordinary refresh keeps the
  // selection; clearing a list with a current row reports -1 to itemIndex.
  if (lstFaixas->count() != static_cast<int>(c_.lstFaixas.size())) {
    lstFaixas->clear();
    for (const std::string& l : c_.lstFaixas) lstFaixas->addItem(QString::fromStdString(l));
  }
  if (lstFaixas->currentRow() != c_.itemIndex) lstFaixas->setCurrentRow(c_.itemIndex);
}
