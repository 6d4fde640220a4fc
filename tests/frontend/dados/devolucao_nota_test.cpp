// What a return may take of the note it references, and at which values: the arithmetic and the
// item checks, without a database (the readings of the notes are the window's tests').

#include <gtest/gtest.h>

#include "frontend/dados/devolucao_nota.h"

namespace {

using namespace frontend::devolucao;

TEST(DevolucaoNotaTest, SuccessiveReturnsOfANotesAmountAddUpToItInWholeCents) {
  // 10,00 over 3 units returned 1 + 1 + 1, and 0,05 over 2 units returned one at a time: the last
  // return takes what the earlier ones left, never a cent more.
  const struct {
    double total, Q;
    std::vector<double> devolucoes;
    std::vector<double> partes;
  } casos[] = {
      {10.00, 3, {1, 1, 1}, {3.33, 3.34, 3.33}},
      {0.05, 2, {1, 1}, {0.03, 0.02}},
      {6.57, 2, {1, 1}, {3.29, 3.28}},
      {4.90, 2, {2}, {4.90}},
      {1.00, 4, {1.5, 2.5}, {0.38, 0.62}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.total);
    double antes = 0, soma = 0;
    for (size_t k = 0; k < c.devolucoes.size(); ++k) {
      const double p = parte(c.total, c.Q, antes, c.devolucoes[k]);
      EXPECT_DOUBLE_EQ(p, c.partes[k]) << k;
      antes += c.devolucoes[k];
      soma += p;
    }
    EXPECT_NEAR(soma, c.total, 1e-9);
  }
  // Nothing beyond what the note holds.
  EXPECT_DOUBLE_EQ(parte(10.00, 3, 3, 1), 0);
  EXPECT_DOUBLE_EQ(parte(10.00, 0, 0, 1), 0);
}

NotaReferenciada notaDeDoisProdutos() {
  NotaReferenciada n;
  n.chave = "35260112345678000195550010000000421123456780";
  n.numero = 42;
  n.daEmpresa = true;
  ItemReferenciado arroz;
  arroz.produto = 7;
  arroz.descricao = "ARROZ";
  arroz.quantidade = 2;
  arroz.devolvida = 0.5;
  arroz.valorUnit = 24.50;
  arroz.valor = 49.00;
  arroz.desconto = 4.90;
  arroz.frete = 6.57;
  arroz.daEmpresa = true;
  arroz.linha.icms_cst = 0;
  arroz.linha.icms_aliquota = 12;
  arroz.linha.pis_cst = "01";
  arroz.linha.pis_ppis = 1.65;
  ItemReferenciado feijao = arroz;
  feijao.produto = 8;
  feijao.descricao = "FEIJAO";
  feijao.quantidade = 1;
  feijao.devolvida = 0;
  n.itens = {arroz, feijao};
  n.indice = {{7, 0}, {8, 1}};
  return n;
}

ItemNota item(int produto, const std::string& descricao, double q) {
  ItemNota i;
  i.produto_id = produto;
  i.descricao = descricao;
  i.quant_com = q;
  i.valor_unit_com = 25.90;  // the catalogue price "Inserir" proposed
  return i;
}

TEST(DevolucaoNotaTest, EachItemMustBeOnTheNoteWithAPositiveQuantityWithinWhatIsLeft) {
  const NotaReferenciada n = notaDeDoisProdutos();
  const struct {
    const char* nome;
    std::vector<ItemNota> itens;
    std::string recusa;
  } casos[] = {
      {"what is left", {item(7, "ARROZ", 1.5), item(8, "FEIJAO", 1)}, ""},
      {"what is left over two lines", {item(7, "ARROZ", 1), item(7, "ARROZ", 0.5)}, ""},
      {"more than is left", {item(7, "ARROZ", 2)}, "ARROZ: a nota 42 vendeu 2; já foram devolvidos 0,5; restam 1,5."},
      {"more than is left over two lines",
       {item(7, "ARROZ", 1), item(7, "ARROZ", 1)},
       "ARROZ: a nota 42 vendeu 2; já foram devolvidos 0,5; restam 1,5."},
      {"quantity 0", {item(8, "FEIJAO", 0)}, "FEIJAO: a quantidade devolvida deve ser maior que zero."},
      {"a negative quantity", {item(8, "FEIJAO", -1)}, "FEIJAO: a quantidade devolvida deve ser maior que zero."},
      {"a product not on the note", {item(9, "SAL", 1)}, "SAL: não está na nota 42."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(conferirItens(n, c.itens), c.recusa);
  }
}

TEST(DevolucaoNotaTest, ReturnedItemsTakeTheNotesPriceCodesAndProportionalDiscountAndShares) {
  const NotaReferenciada n = notaDeDoisProdutos();
  std::vector<ItemNota> itens = {item(7, "ARROZ", 1), item(9, "SAL", 1), item(7, "ARROZ", 0.5)};
  itens[1].icms_aliquota = 18;
  precificar(n, itens, false);
  EXPECT_DOUBLE_EQ(itens[0].valor_unit_com, 24.50);
  EXPECT_DOUBLE_EQ(itens[0].icms_aliquota, 12);
  EXPECT_EQ(itens[0].pis_cst, "01");
  // 0,5 of the 2 units went back before: this one takes units 0,5 to 1,5 of the discount 4,90.
  EXPECT_DOUBLE_EQ(itens[0].valor_desconto, 2.45);
  EXPECT_DOUBLE_EQ(itens[2].valor_desconto, 1.22);
  // A product not on the note is left as it was (the save refuses it).
  EXPECT_DOUBLE_EQ(itens[1].valor_unit_com, 25.90);
  EXPECT_DOUBLE_EQ(itens[1].icms_aliquota, 18);
  const Despesas d = despesas(n, itens);
  // Units 0,5 to 2 of the freight 6,57: 6,57 less the 1,64 of the first half unit.
  EXPECT_DOUBLE_EQ(d.frete, 4.93);
  EXPECT_DOUBLE_EQ(d.seguro, 0);
}

}  // namespace
