#pragma once
// A look-up box: an editable combo box whose list the database answers at every key typed. The
// answers show under the box in a list that never takes the keyboard, so each key typed, by hand
// or by a bar-code scanner, stays in the box. Enter belongs to the box: it hands the window the
// row the operator chose in the open list with the arrow keys (none when the list was only shown)
// and the box's whole text, and closes the list.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QModelIndex;
class QCompleter;
class QStringListModel;

class CaixaDeBusca : public QObject {
 public:
  using Buscar = std::function<QStringList(const QString& texto)>;
  // `buscar` gives the texts of the rows that match what the box holds.
  CaixaDeBusca(QComboBox* caixa, Buscar buscar);

  // A row of the list clicked: its index in the last answer of `buscar`.
  std::function<void(int linha)> aoEscolher;
  // Enter in the box: the row chosen in the open list (-1: none) and the box's text.
  std::function<void(int linha, const QString& texto)> aoEnter;

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override;

 private:
  int linhaDe(const QModelIndex& indice) const;

  QComboBox* caixa_;
  Buscar buscar_;
  QStringListModel* modelo_;
  QCompleter* completer_;
};
