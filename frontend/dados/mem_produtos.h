#pragma once
// The items of the note being edited, before the note is saved: a list of item records with a
// current row, and a table model through which the grids show them. The window that loads a saved
// note empties it; the NF-e window empties it when it closes.

#include <QAbstractTableModel>

#include "frontend/dados/item_nota.h"

#include <string>
#include <vector>

class MemProdutos : public QAbstractTableModel {
 public:
  MemProdutos() = default;

  const std::vector<ItemNota>& linhas() const { return linhas_; }
  bool vazio() const { return linhas_.empty(); }
  int atual() const { return atual_; }
  // The current item; throws std::out_of_range when there is none.
  ItemNota& corrente();
  void setAtual(int linha);

  // Appends an item (text cut to its field's length) and makes it current.
  void append(ItemNota item);
  // Removes the current item; the next one (or the last) becomes current.
  void remover();
  // Empties the list (closing or loading another note).
  void Clear();

  // The grid: "Produto", "Quant", "Vr. Unit", "Vr. Total"; amounts as "#,##0.00".
  int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(linhas_.size()); }
  int columnCount(const QModelIndex& = {}) const override { return 4; }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<ItemNota> linhas_;
  int atual_ = -1;
};
