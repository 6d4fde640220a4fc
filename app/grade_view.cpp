#include "app/grade_view.h"

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>
#include <QSqlQueryModel>
#include <QStyle>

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

namespace {

// Measures the columns again the first time the grid shows, when it has its width and its texts.
class AjusteAoMostrar : public QObject {
 public:
  AjusteAoMostrar(QTableView* grade, const GradeDelegate* delegate) : QObject(grade), grade_(grade), delegate_(delegate) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show && !feito_) {
      feito_ = true;
      ajustarColunas(grade_, delegate_);
    }
    return false;
  }

 private:
  QTableView* grade_;
  const GradeDelegate* delegate_;
  bool feito_ = false;
};

}  // namespace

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
  // A grid not yet on screen measures its cells again when it first shows, with its own width.
  QObject::connect(modelo, &QAbstractItemModel::modelReset, grade, [grade, d] { ajustarColunas(grade, d); });
  grade->installEventFilter(new AjusteAoMostrar(grade, d));
  return d;
}

void ajustarColunas(QTableView* grade, const GradeDelegate* delegate) {
  QAbstractItemModel* modelo = grade->model();
  if (!modelo) return;
  // The selected row is drawn in bold: its texts are the widest a cell shows.
  QFont negrito = grade->font();
  negrito.setBold(true);
  const QFontMetrics medida(negrito);
  const int margem = 2 * grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 12;
  // Within the grid's width: one long text may not push every other column out of sight.
  const int maximo = std::max(60, grade->viewport()->width() - 4);
  // Enough rows to see what the column holds without reading a whole table's worth of texts.
  const int linhas = std::min(modelo->rowCount(), 500);
  QHeaderView* cab = grade->horizontalHeader();
  for (int col = 0; col < modelo->columnCount(); ++col) {
    if (grade->isColumnHidden(col)) continue;
    const int titulo = cab->sectionSizeHint(col);
    int largura = titulo;
    const bool caixa = std::find(delegate->colunasCheckBox.begin(), delegate->colunasCheckBox.end(), col) !=
                       delegate->colunasCheckBox.end();
    for (int linha = 0; linha < linhas && !caixa; ++linha)
      largura = std::max(largura, medida.horizontalAdvance(delegate->textoDaCelula(modelo->index(linha, col))) + margem);
    // A long cell is cut to the grid's width, its caption never: a caption cut on both sides
    // overlaps its neighbours' and no longer says what the column holds.
    grade->setColumnWidth(col, std::max(titulo, std::min(largura, maximo)));
  }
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
  // The first time, measured with the titles and formats just set; a query opened again is
  // measured as it resets the model, and the operator's own widths stay in between.
  if (!grade->property("colunasAjustadas").toBool()) {
    grade->setProperty("colunasAjustadas", true);
    ajustarColunas(grade, delegate);
  }
  if (linha >= 0 && linha < modelo.rowCount()) {
    if (grade->currentIndex().row() != linha) grade->selectRow(linha);
  } else {
    grade->clearSelection();
  }
}
