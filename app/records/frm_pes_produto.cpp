#include "app/records/frm_pes_produto.h"

void FrmPesProduto::FormCreate() {
  FrmPesMod::FormCreate();
  colunas = {{"Nome Resumido", "DESCRICAO"}, {"Nome Produto", "xProd"}, {"Referência", "xPed"},
             {"Cod. Produto", "cProd"},      {"Código de Barras", "cEAN"}, {"Preço", "PRECO"},
             {"Quant", "qtd_estoque"},      {"NCM", "NCM"},            {"tributado", "tributado", true}};
  quantPes = 4;
  limiteLinhas = kPagina;
  estado = kAtivos;
  textoConsulta = consulta() + " ORDER BY P.produto_id";
  valoresConsulta.clear();
}

std::string FrmPesProduto::consulta() const {
  return std::string("SELECT STRAIGHT_JOIN P.*, E.qtd_estoque FROM produto P ") +
         "JOIN estoque E ON (E.PRODUTO_ID = P.PRODUTO_ID " +
         (estado == kDesativados ? " and p.ativo = 'N' " : " and p.ativo = 'S' ") + ") ";
}

void FrmPesProduto::SpeedButton1Click() {
  abrir(consulta() + " WHERE" + condicaoPesquisa(" Upper(") + " ORDER BY P.produto_id", {valorPesquisa()});
}

void FrmPesProduto::EdtTextoChange(const std::string& texto) {
  EdtTexto = texto;
  SpeedButton1Click();
}

void FrmPesProduto::btnEstadoClick() {
  painelEstadoVisivel = !painelEstadoVisivel;
  estado = kAtivos;
  changed();
}
