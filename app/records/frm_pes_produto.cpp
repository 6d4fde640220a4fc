/*
 * Lists products through a query in two steps: an inner select picks product ids, and the outer
 * one reads the rows and balances for them. consulta builds it from estado and a condition,
 * leaving a marker that comLimite later replaces with the page limit.
 */
#include "app/records/frm_pes_produto.h"

#include <cstring>

void FrmPesProduto::FormCreate() {
  FrmPesMod::FormCreate();
  colunas = {{"Nome Resumido", "DESCRICAO"}, {"Nome Produto", "xProd"}, {"Referência", "xPed"},
             {"Cod. Produto", "cProd"},      {"Código de Barras", "cEAN"}, {"Preço", "PRECO", false, "#,##0.00"},
             {"Quant", "qtd_estoque"},      {"NCM", "NCM"},            {"tributado", "tributado", true}};
  quantPes = 4;
  limiteLinhas = kPagina;
  estado = kAtivos;
  textoConsulta = consulta("");
  valoresConsulta.clear();
}

namespace {
const char* const kMarcaPagina = "/*pagina*/";
}

std::string FrmPesProduto::consulta(const std::string& condicao) const {
  // The state filter sits in the join, so condicao can be empty or bring the only WHERE. The outer
  // ORDER BY is needed because a join need not keep the inner order.
  return std::string("SELECT P.*, E.qtd_estoque FROM (SELECT STRAIGHT_JOIN P.produto_id FROM produto P ") +
         "JOIN estoque E ON (E.PRODUTO_ID = P.PRODUTO_ID " +
         (estado == kDesativados ? " and p.ativo = 'N' " : " and p.ativo = 'S' ") + ") " + condicao +
         " ORDER BY P.produto_id " + kMarcaPagina + ") ids JOIN produto P ON (P.produto_id = ids.produto_id) " +
         "JOIN estoque E ON (E.PRODUTO_ID = P.produto_id) ORDER BY P.produto_id";
}

std::string FrmPesProduto::comLimite(const std::string& sql, int limite) const {
  // With limite 100 the marker becomes LIMIT 100 inside the inner select; with 0 it just
  // disappears.
  auto i = sql.rfind(kMarcaPagina);
  if (i == std::string::npos) return FrmPesMod::comLimite(sql, limite);
  return sql.substr(0, i) + (limite > 0 ? "LIMIT " + std::to_string(limite) : std::string()) +
         sql.substr(i + std::strlen(kMarcaPagina));
}

void FrmPesProduto::pesquisar() {
  abrir(consulta(" WHERE" + condicaoPesquisa(" Upper(")), {valorPesquisa()});
}

void FrmPesProduto::EdtTextoChange(const std::string& texto) {
  EdtTexto = texto;
  pesquisar();
}

void FrmPesProduto::btnEstadoClick() {
  painelEstadoVisivel = !painelEstadoVisivel;
  estado = kAtivos;
  changed();
}
