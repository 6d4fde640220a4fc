#include "app/grade_view.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QPainter>
#include <QSqlQueryModel>

#include "platform/text.h"

void GradeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const QVariant v = index.data();
  if (auto f = formatos.find(index.column()); f != formatos.end() && !v.isNull()) {
    option->text = QString::fromStdString(platform::formatFloat(f->second, v.toDouble()));
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
  } else if (v.typeId() == QMetaType::QDate && v.toDate().isValid()) {
    option->text = v.toDate().toString("dd/MM/yyyy");
  }
  if (option->state & QStyle::State_Selected) {
    option->font.setBold(true);
    option->palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    option->palette.setColor(QPalette::HighlightedText, Qt::white);
  }
}

QString GradeDelegate::textoDaCelula(const QModelIndex& index) const {
  QStyleOptionViewItem opcao;
  initStyleOption(&opcao, index);
  return opcao.text;
}

void GradeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (std::find(colunasCheckBox.begin(), colunasCheckBox.end(), index.column()) == colunasCheckBox.end()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem fundo = option;
  initStyleOption(&fundo, index);
  fundo.text.clear();
  const QWidget* w = option.widget;
  QStyle* estilo = w ? w->style() : QApplication::style();
  estilo->drawControl(QStyle::CE_ItemViewItem, &fundo, painter, w);
  QStyleOptionButton caixa;
  QRect r = option.rect.adjusted(2, 2, -2, -2);
  int lado = std::min(r.width(), r.height());
  caixa.rect = QRect(r.center().x() - lado / 2, r.center().y() - lado / 2, lado, lado);
  caixa.state = QStyle::State_Enabled |
                (index.data().toString() == "S" ? QStyle::State_On : QStyle::State_Off);
  estilo->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caixa, painter, w);
}

GradeDelegate* criarGrade(QTableView* grade, QSqlQueryModel* modelo, bool coresAlternadas) {
  grade->setModel(modelo);
  grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade->setSelectionMode(QAbstractItemView::SingleSelection);
  grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grade->horizontalHeader()->setHighlightSections(false);
  grade->verticalHeader()->setDefaultSectionSize(22);
  if (coresAlternadas) {
    grade->setAlternatingRowColors(true);
    QPalette pal = grade->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(240, 250, 255));
    grade->setPalette(pal);
  }
  auto* d = new GradeDelegate(grade);
  grade->setItemDelegate(d);
  // Each (re)opened query gets columns as wide as what they show; the operator may resize them.
  QObject::connect(modelo, &QAbstractItemModel::modelReset, grade, [grade] { grade->resizeColumnsToContents(); });
  return d;
}

void mostrarGrade(QTableView* grade, GradeDelegate* delegate, QSqlQueryModel& modelo,
                  const std::vector<ColunaGrade>& colunas, int linha) {
  const int total = modelo.columnCount();
  delegate->colunasCheckBox.clear();
  delegate->formatos.clear();
  if (!colunas.empty()) {
    std::vector<bool> mostrada(total, false);
    QHeaderView* cab = grade->horizontalHeader();
    int posicao = 0;
    for (const auto& c : colunas) {
      int i = consulta_grade::coluna(modelo, c.campo);
      if (i < 0) continue;
      mostrada[i] = true;
      modelo.setHeaderData(i, Qt::Horizontal, QString::fromStdString(c.titulo));
      cab->moveSection(cab->visualIndex(i), posicao++);
      if (c.checkBox) delegate->colunasCheckBox.push_back(i);
      if (!c.formato.empty()) delegate->formatos[i] = c.formato;
    }
    for (int i = 0; i < total; ++i) grade->setColumnHidden(i, !mostrada[i]);
  }
  if (linha >= 0 && linha < modelo.rowCount()) {
    if (grade->currentIndex().row() != linha) grade->selectRow(linha);
  } else {
    grade->clearSelection();
  }
}
