/*
 * Holds the note's items and a current row, and shows them to the attached views as a four-column
 * table. Changes to the list run between the model's begin and end calls, so the views follow
 * them. Texts are cut once, in append; data formats amounts on reading, leaving the stored values
 * whole.
 */
#include "frontend/dados/mem_produtos.h"

#include <stdexcept>

#include "platform/text.h"

namespace {

// Cuts a UTF-8 text to `n` characters, never inside a character.
void cortar(std::string& s, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    // Only lead bytes reach this count: "ação" with n = 2 stops at the "ã", byte 3, and keeps
    // "aç".
    if (chars++ == n) {
      s.resize(i);
      return;
    }
  }
}

}  // namespace

ItemNota& MemProdutos::corrente() {
  if (atual_ < 0 || atual_ >= static_cast<int>(linhas_.size())) throw std::out_of_range("MemProdutos: sem registro");
  // The reference points into the vector, so append, remover or Clear may invalidate it.
  return linhas_[static_cast<size_t>(atual_)];
}

void MemProdutos::setAtual(int linha) {
  // A row outside the list leaves no current item (-1).
  atual_ = linha >= 0 && linha < static_cast<int>(linhas_.size()) ? linha : -1;
}

void MemProdutos::append(ItemNota item) {
  cortar(item.descricao, 25);
  cortar(item.cfop, 4);
  cortar(item.ucom, 2);
  cortar(item.cean, 30);
  cortar(item.cprod, 5);
  cortar(item.ncm, 8);
  cortar(item.utrib, 2);
  cortar(item.ceantrib, 30);
  cortar(item.infAdProd, 111);
  cortar(item.icms_cson, 10);
  // The rates are numbers the windows write (12,3456 has seven characters): never cut.
  cortar(item.pis_cst, 2);
  cortar(item.cofinsnt_cst, 2);
  const int linha = static_cast<int>(linhas_.size());
  beginInsertRows({}, linha, linha);
  linhas_.push_back(std::move(item));
  endInsertRows();
  // Set after endInsertRows, so slots run directly by that signal still see the previous current
  // row.
  atual_ = linha;
}

void MemProdutos::remover() {
  if (atual_ < 0) return;
  beginRemoveRows({}, atual_, atual_);
  linhas_.erase(linhas_.begin() + atual_);
  endRemoveRows();
  // Removing the last of three rows moves 2 to 1; removing the only row gives -1.
  if (atual_ >= static_cast<int>(linhas_.size())) atual_ = static_cast<int>(linhas_.size()) - 1;
}

void MemProdutos::Clear() {
  beginResetModel();
  linhas_.clear();
  atual_ = -1;
  endResetModel();
}

QVariant MemProdutos::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ItemNota& i = linhas_[static_cast<size_t>(index.row())];
  if (role == Qt::TextAlignmentRole && index.column() > 0)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0: return QString::fromStdString(i.descricao);
    case 1: return QString::fromStdString(platform::formatFloat("#,##0.00", i.quant_com));
    case 2: return QString::fromStdString(platform::formatFloat("#,##0.00", i.valor_unit_com));
    case 3: return QString::fromStdString(platform::formatFloat("#,##0.00", i.valor_total_com));
    default: return {};
  }
}

QVariant MemProdutos::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitulos[] = {"Produto", "Quant", "Vr. Unit", "Vr. Total"};
  return section >= 0 && section < 4 ? QString::fromUtf8(kTitulos[section]) : QVariant();
}
