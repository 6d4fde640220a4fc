/*
 * Shows the controller's notas in a read-only table with one selected row and relabels the
 * inherited buttons. The current row and the controller's itemIndex follow each other: moving in
 * the table writes the index, and atualizar moves the current cell to it, after refilling the rows
 * if the list has changed.
 */
#include "frontend/importacao/frm_notas_a_recuperar_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

FrmNotasARecuperarView::FrmNotasARecuperarView(FrmNotasARecuperar& controller, QtUi& ui, QWidget* dono)
    : FrmCadModView(controller, ui, dono), c_(controller) {
  auto* layout = new QVBoxLayout(corpo);
  grdNotas = new QTableWidget(corpo);
  grdNotas->setObjectName("grdNotas");
  grdNotas->setColumnCount(static_cast<int>(FrmNotasARecuperar::colunas().size()));
  QStringList titulos;
  for (const std::string& t : FrmNotasARecuperar::colunas()) titulos << QString::fromStdString(t);
  grdNotas->setHorizontalHeaderLabels(titulos);
  grdNotas->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdNotas->setSelectionMode(QAbstractItemView::SingleSelection);
  grdNotas->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdNotas->verticalHeader()->hide();
  grdNotas->horizontalHeader()->setStretchLastSection(true);
  grdNotas->setMinimumWidth(900);
  layout->addWidget(grdNotas);
  BtnGravar->setText("Recuperar");
  BtnCancelar->setText("Fechar");
  // "Abrir arquivo" beside "Recuperar", in the bottom panel.
  butnAbrirXML = botao("Abrir arquivo", BtnGravar->parentWidget());
  butnAbrirXML->setObjectName("butnAbrirXML");
  // indexOf gives -1 for a widget outside the layout, so the button would then go first; with
  // "Recuperar" at index 0 it goes to 1.
  if (auto* botoes = qobject_cast<QHBoxLayout*>(BtnGravar->parentWidget()->layout()))
    botoes->insertWidget(botoes->indexOf(BtnGravar) + 1, butnAbrirXML);
  connect(butnAbrirXML, &QPushButton::clicked, this, [this] { rodar([this] { c_.abrirArquivoClick(); }); });
  // Qt reports row -1 when no cell is current; skipping it keeps the controller's choice.
  connect(grdNotas, &QTableWidget::currentCellChanged, this, [this](int linha, int, int, int) {
    if (linha >= 0) c_.itemIndex = linha;
  });
  // Must come after the table and the button are built, as atualizar dereferences both.
  atualizar();
}

void FrmNotasARecuperarView::atualizar() {
  FrmCadModView::atualizar();
  const int linhas = static_cast<int>(c_.notas.size());
  bool mudou = grdNotas->rowCount() != linhas;
  for (int i = 0; !mudou && i < linhas; ++i) {
    const QTableWidgetItem* chave = grdNotas->item(i, 3);
    const QTableWidgetItem* numero = grdNotas->item(i, 0);
    const auto l = c_.linha(static_cast<size_t>(i));
    // The key alone cannot tell lines apart: two notes without one both show "?", so the number
    // column is compared as well.
    mudou = !chave || !numero || chave->text().toStdString() != l[3] || numero->text().toStdString() != l[0];
  }
  if (mudou) {
    grdNotas->setRowCount(linhas);
    for (int i = 0; i < linhas; ++i) {
      const auto l = c_.linha(static_cast<size_t>(i));
      for (size_t col = 0; col < l.size(); ++col)
        grdNotas->setItem(i, static_cast<int>(col), new QTableWidgetItem(QString::fromStdString(l[col])));
    }
    grdNotas->resizeColumnsToContents();
  }
  // setCurrentCell fires the handler connected in the constructor, which writes the same index
  // back, so the two do not loop.
  if (c_.itemIndex >= 0 && grdNotas->currentRow() != c_.itemIndex) grdNotas->setCurrentCell(c_.itemIndex, 0);
  BtnGravar->setEnabled(linhas > 0);
  butnAbrirXML->setEnabled(linhas > 0);
}
