#include "frontend/dados/gravacao_venda.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/dm_db.h"
#include "app/regras_item.h"
#include "frontend/dados/gravacao_item.h"
#include "platform/text.h"

namespace frontend {

namespace {

QDate qdata(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

// Movements per statement: seven values a row keep a 990-item sale far below the server's limit of
// bound values.
constexpr size_t kMovimentosPorComando = 500;

// The items' rows and, when asked, one movement per item of a product: the quantity leaves the
// stock at the unit price, the movement naming its item row. A sale of one item keeps its two
// statements; a longer one writes its items many rows a statement, reads their ids back in the
// order they were written and writes the movements as many rows a statement.
void gravarItensEMovimentos(DmDb& db, const LancamentosVenda& v) {
  const std::vector<ItemNota>& itens = *v.itens;
  if (itens.empty()) return;
  if (!v.movimentarEstoque) {
    gravarItens(db, v.idnfe, itens);
    return;
  }
  std::vector<long long> ids;
  if (itens.size() == 1) {
    ids.push_back(gravarItem(db, v.idnfe, itens.front()));
  } else {
    gravarItens(db, v.idnfe, itens);
    QSqlQuery r = db.session().execBound(
        "select NFE_PRODUTO_NOTA_ID from nfe_produto_nota where NFE_DADOS_ID = ? order by NFE_PRODUTO_NOTA_ID",
        {v.idnfe});
    while (r.next()) ids.push_back(r.value(0).toLongLong());
    if (ids.size() != itens.size())
      throw std::runtime_error("A venda " + std::to_string(v.idnfe) + " tem " + std::to_string(ids.size()) +
                               " itens gravados, e não " + std::to_string(itens.size()) + ".");
  }
  const QVariant data = qdata(v.dataEstoque);
  const QString origem = QString(regras_item::kOrigemEstoqueItemNota);
  std::vector<size_t> comProduto;
  for (size_t i = 0; i < itens.size(); ++i)
    // An item of no product of the shop (a document's code nobody holds) moves no stock.
    if (itens[i].produto_id > 0) comProduto.push_back(i);
  for (size_t inicio = 0; inicio < comProduto.size(); inicio += kMovimentosPorComando) {
    const size_t n = std::min(kMovimentosPorComando, comProduto.size() - inicio);
    std::string sql =
        "insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORCUSTO, VALORVENDA) "
        "values ";
    std::vector<QVariant> valores;
    valores.reserve(n * 7);
    for (size_t k = 0; k < n; ++k) {
      const size_t i = comProduto[inicio + k];
      const ItemNota& it = itens[i];
      sql += k == 0 ? "(?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?)";
      valores.insert(valores.end(), {it.produto_id, data, it.quant_com * -1, origem, QString::number(ids[i]),
                                     it.valor_unit_com, it.valor_unit_com});
    }
    db.executarSql(sql, valores);
  }
}

// The sale's payments: the split kept under the till's key moved to the sale, else the given ones.
std::vector<std::pair<int, double>> gravarPagamentos(DmDb& db, const LancamentosVenda& v) {
  db.executarSql("delete from nfe_pagamento where NFE_DADOS_ID = ?", {v.idnfe});
  if (v.chavePagamentos) {
    QSqlQuery pg = db.session().execBound("update nfe_pagamento set NFE_DADOS_ID = ? where NFE_DADOS_ID = ?",
                                          {v.idnfe, *v.chavePagamentos});
    if (pg.numRowsAffected() > 0) {
      QSqlQuery r = db.session().execBound(
          "select NFE_TIPOPAG_ID, VALOR from nfe_pagamento where NFE_DADOS_ID = ? order by NFE_PAGAMENTO_ID",
          {v.idnfe});
      std::vector<std::pair<int, double>> movidos;
      while (r.next()) movidos.emplace_back(r.value(0).toInt(), r.value(1).toDouble());
      return movidos;
    }
  }
  for (const auto& [tipo, valor] : v.pagamentos)
    db.inserirRegistro("nfe_pagamento", {{"NFE_DADOS_ID", v.idnfe}, {"NFE_TIPOPAG_ID", tipo}, {"VALOR", valor}},
                       "NFE_PAGAMENTO_ID");
  return v.pagamentos;
}

// One receivable per payment, each under its own type, received in full on the sale's date: the
// cash box counts the cash part and never the card's. The parts add up to the sale's total to the
// cent.
void gravarRecebiveis(DmDb& db, const LancamentosVenda& v, const std::vector<std::pair<int, double>>& pagamentos) {
  const QDate dataVenda = qdata(v.dataVenda);
  for (const auto& [tipo, valor] : partesDoTotal(pagamentos, v.total))
    db.inserirRegistro("financeiro",
                       {{"NOTA_ID", v.idnfe},
                        {"CIAEMPRESA_ID", 1},
                        {"USUARIO_ID", v.usuarioId},
                        {"TIPO", 1},
                        {"DESCRICAO", QString::fromStdString("NFC-e " + std::to_string(v.numero))},
                        {"DE_ID", v.cliente},
                        {"DE", QString("CADASTRO")},
                        {"ORIGEM", QString("NFSE")},
                        {"ORIGEM_ID", v.idnfe},
                        {"DATA_LANCAMENTO", dataVenda},
                        {"DATA_VENCIMENTO", dataVenda},
                        {"DATA_VENCIMENTO_ORI", dataVenda},
                        {"DATA_PAGAMENTO", dataVenda},
                        {"VALOR", valor.toDouble()},
                        {"VALORDADO", valor.toDouble()},
                        {"VALORTOTAL", valor.toDouble()},
                        {"VALORPAGO", valor.toDouble()},
                        {"VALORJUROS", 0},
                        {"VALORMULTA", 0},
                        {"VALORACRESCIMO", 0},
                        {"VALORDESCONTO", 0},
                        {"DETALHES", v.informacoes},
                        {"JUROS_ID", 1},
                        {"TIPOPAG_ID", tipo},
                        {"CONTA_ID", 1}},
                       "FINANCEIRO_ID");
}

}  // namespace

fiscal::TpcnFormaPagamento formaDoTipoPagamento(int tipo) {
  std::string codigo = std::to_string(tipo);
  if (codigo.size() < 2) codigo = "0" + codigo;
  bool ok = false;
  return fiscal::StrToFormaPagamento(ok, codigo);
}

int tipoPagamentoDaForma(fiscal::TpcnFormaPagamento forma) {
  const auto n = platform::parseInt(fiscal::FormaPagamentoToStr(forma));
  if (!n) throw std::runtime_error("Forma de pagamento sem código: " + std::to_string(static_cast<int>(forma)));
  return static_cast<int>(*n);
}

void gravarLancamentosDaVenda(DmDb& db, const LancamentosVenda& v) {
  if (!v.itens) throw std::invalid_argument("gravarLancamentosDaVenda: no items");
  if (!db.session().inTransaction()) throw std::logic_error("gravarLancamentosDaVenda: outside the sale's transaction");
  gravarItensEMovimentos(db, v);
  gravarRecebiveis(db, v, gravarPagamentos(db, v));
}

}  // namespace frontend
