/*
 * Shows two lists: active products with their stock balance, and the stock movements of one
 * product. HistoricoProdutoClick links them by passing the current row's id and description to the
 * second window. That window sets its columns in FormCreate but builds its query in FormShow, so
 * produto_id and DESCRICAO must be filled before FormShow runs.
 */
#include "app/records/frm_vis_estoque.h"

#include "app/janelas.h"
#include "app/ui.h"

void FrmVisEstoque::FormCreate() {
  FrmVisMod::FormCreate();
  lblCaptionForm = "  Estoque ";
  locate = "produto_id";
  // The inner join lists only products that have an estoque row.
  comandoCampos =
      "select p.produto_id, p.DESCRICAO, p.xProd, p.cEAN, e.qtd_estoque, p.PRECO, p.xPed from estoque e join "
      "produto p on(e.PRODUTO_ID=p.produto_id)";
  comandowhere = "where p.ativo = 'S'";
  comandoorder = "order by p.descricao";
  limiteLinhas = 100;  // a page at a time: the table may hold many thousands of rows
  colunas = {{"Código", "produto_id"},        {"Nome Resumido", "DESCRICAO"}, {"Descrição", "xProd"},
             {"Codigo Barras", "cEAN"},        {"Estoque", "qtd_estoque"},     {"Preço", "PRECO", false, "#,##0.00"},
             {"Referência", "xPed"}};
}

void FrmVisEstoque::HistoricoProdutoClick() {
  if (!temRegistro()) return;
  ui.openWindow(janela::FrmVisHistoricoProduto, {{"produto_id", campo("produto_id").toString().toStdString()},
                                                  {"DESCRICAO", campo("DESCRICAO").toString().toStdString()}});
}

void FrmVisHistoricoProduto::FormCreate() {
  FrmVisMod::FormCreate();
  colunas = {{"Data", "DATA"}, {"Movimento", "ORIGEM"}, {"Quant", "QUANTIDADE"}, {"Numero", "ORIGEM_ID"}};
}

void FrmVisHistoricoProduto::FormShow() {
  // The id is the stock list's own integer, never typed text.
  comandoCampos =
      "select me.`DATA`, me.`ORIGEM`, me.`QUANTIDADE`, me.`ORIGEM_ID`from movimento_estoque me join produto p on "
      "(me.`PRODUTO_ID` = p.`produto_id`)  where p.produto_id = " +
      std::to_string(produto_id) + " order by me.`DATA` desc";
  // comandoCampos already holds the filter and the order, newest movement first, so both parts
  // stay empty.
  comandowhere.clear();
  comandoorder.clear();
  abrirLista();
  lblCaptionForm = DESCRICAO;
  changed();
}
