/*
 * Builds the dialog from the rows already in the list, runs it and writes the chosen row back. The
 * grid holds copies of the texts and only a row number returns, so the grid has to keep the order
 * of linhas.
 */
#include "frontend/config/fr_selecionar_certificado_view.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/form_view.h"
#include "frontend/config/fr_selecionar_certificado.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

bool mostrarListaCertificados(QWidget* dono, FrSelecionarCertificado& lista) {
  QDialog janela(dono);
  if (!lista.caption.empty()) janela.setWindowTitle(q(lista.caption));
  auto* layout = new QVBoxLayout(&janela);
  if (!lista.prompt.empty()) layout->addWidget(new QLabel(q(lista.prompt), &janela));
  auto* StringGrid1 = new QTableWidget(static_cast<int>(lista.linhas.size()), 5, &janela);
  StringGrid1->setObjectName("StringGrid1");
  QStringList titulos;
  for (const auto& t : FrSelecionarCertificado::titulos()) titulos << q(t);
  StringGrid1->setHorizontalHeaderLabels(titulos);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int c = 0; c < 5; ++c) StringGrid1->setColumnWidth(c, FrSelecionarCertificado::larguras()[static_cast<size_t>(c)]);
  for (size_t r = 0; r < lista.linhas.size(); ++r)
    for (size_t c = 0; c < 5; ++c)
      StringGrid1->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(q(lista.linhas[r][c])));
  // The first row starts selected, so OK without a click takes the first certificate.
  StringGrid1->selectRow(0);
  layout->addWidget(StringGrid1, 1);
  auto* botoes = new QHBoxLayout;
  auto* cancelar = botao("Cancelar", &janela);
  auto* ok = botao("OK", &janela);
  botoes->addStretch();
  botoes->addWidget(cancelar);
  botoes->addWidget(ok);
  layout->addLayout(botoes);
  QObject::connect(ok, &QPushButton::clicked, &janela, &QDialog::accept);
  QObject::connect(cancelar, &QPushButton::clicked, &janela, &QDialog::reject);
  // The column widths add up to 820, so 860 leaves 40 for what surrounds them.
  janela.resize(860, 300);
  const bool aceito = janela.exec() == QDialog::Accepted;
  // Read while janela still owns the grid, as both go when the function returns. With no current
  // row (-1) it falls back to row 0. The value is written on cancel too, so callers have to go by
  // the result.
  lista.linhaSelecionada = StringGrid1->currentRow() < 0 ? 0 : StringGrid1->currentRow();
  return aceito;
}
