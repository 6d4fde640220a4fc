#pragma once
// The items of the note being edited, before the note is saved: a list of item records with a
// current row, and a table model through which the grids show them. The window that loads a saved
// note empties it; the NF-e window empties it when it closes.

#include <QAbstractTableModel>

#include <string>
#include <vector>

struct ItemNota {
  std::string descricao;  // "Produto", 25 characters
  double quant_com = 0;   // "Quant"
  double valor_unit_com = 0;   // "Vr. Unit"
  double valor_total_com = 0;  // "Vr. Total"
  std::string cfop, ucom, cean;
  int nfe_produto_nota_id = 0, nfe_dados_id = 0, produto_id = 0;
  double quant_tribut = 0;
  int icms_cst = 0, icms_origem = 0, icms_modbc = 0;
  double icms_valor_bc = 0, icms_aliquota = 0, icms_valor = 0, icms_predbc = 0;
  std::string cprod, ncm, extipi, genero, utrib, ceantrib, infAdProd, icms_cst_1, icms_cson;
  // Rates kept as text fields and read and written as numbers.
  std::string pis_ppis, pis_cst;
  double pis_valor = 0, pis_valor_bc = 0;
  std::string cofins_pcofins, cofinsnt_cst;
  double cofins_valor = 0, cofins_valor_bc = 0;
  double quant_tribut_1 = 0, valor_und_tribut = 0, valor_frete = 0, valor_seguro = 0, valor_desconto = 0;
};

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
