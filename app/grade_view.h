#pragma once
// The grids of the list and search windows: read-only, whole-row selection, titles and a row
// indicator, the selected row in bold white on navy, flag columns drawn as check boxes.

#include <QStyledItemDelegate>
#include <QTableView>

#include <map>
#include <string>
#include <vector>

#include "app/consulta_grade.h"

class QSqlQueryModel;

class GradeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Columns (of the model) drawn as check boxes, checked when the value is 'S'.
  std::vector<int> colunasCheckBox;
  // Columns (of the model) whose numbers are written by a pt-BR pattern.
  std::map<int, std::string> formatos;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The text the grid shows in a cell (formatted numbers and dates included).
  QString textoDaCelula(const QModelIndex& index) const;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Sets up `grade` on `modelo`; `coresAlternadas` gives rows alternating RGB 240, 250, 255 and white.
GradeDelegate* criarGrade(QTableView* grade, QSqlQueryModel* modelo, bool coresAlternadas);
// Sizes the shown columns to their titles and the texts their cells show, none wider than the
// grid's visible width unless its title alone needs more.
void ajustarColunas(QTableView* grade, const GradeDelegate* delegate);
// Shows the window's columns (all of the query's when `colunas` is empty) with their titles, in
// their order, after the query has been (re)opened; puts the current row at `linha`.
void mostrarGrade(QTableView* grade, GradeDelegate* delegate, QSqlQueryModel& modelo,
                  const std::vector<ColunaGrade>& colunas, int linha);
