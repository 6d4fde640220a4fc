#include "frontend/dados/gravacao_venda.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/dm_db.h"
#include "app/gravacao_financeiro.h"
#include "app/origem_lancamento.h"
#include "frontend/dados/gravacao_estoque.h"
#include "frontend/dados/gravacao_item.h"
#include "platform/text.h"

namespace frontend {

namespace {

QDate qdata(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

// The items' rows in document order, many rows a statement, and, when asked, their stock
// movements through the movements' one writer (frontend/dados/gravacao_estoque.h): the sale takes
// the goods out of the stock at their unit price, each movement naming its item row.
void gravarItensEMovimentos(DmDb& db, const LancamentosVenda& v) {
  const std::vector<ItemNota>& itens = *v.itens;
  if (itens.empty()) return;
  gravarItens(db, v.idnfe, itens);
  if (!v.movimentarEstoque) return;
  gravarMovimentosDaNota(db, v.idnfe, SentidoEstoque::Saida, v.dataEstoque);
}

// The sale's payments: the split kept under the till's key moved to the sale, else the given ones.
std::vector<std::pair<int, double>> gravarPagamentos(DmDb& db, const LancamentosVenda& v) {
  db.executarSql("delete from nfe_pagamento where NFE_DADOS_ID = ?", {v.idnfe});
  if (v.chavePagamentos) {
    QSqlQuery pg = db.session().execBound("update nfe_pagamento set NFE_DADOS_ID = ? where NFE_DADOS_ID = ?",
                                          {v.idnfe, *v.chavePagamentos});
    if (pg.numRowsAffected() > 0) {
      std::vector<std::pair<int, double>> movidos;
      db.session().lerPreparado(
          "select NFE_TIPOPAG_ID, VALOR from nfe_pagamento where NFE_DADOS_ID = ? order by NFE_PAGAMENTO_ID",
          {v.idnfe}, [&](QSqlQuery& r) {
            while (r.next()) movidos.emplace_back(r.value(0).toInt(), r.value(1).toDouble());
          });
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
  for (const auto& [tipo, valor] : partesDoTotal(pagamentos, v.total)) {
    LancamentoFinanceiro l;
    l.notaId = v.idnfe;
    l.empresa = v.empresa;
    l.usuarioId = v.usuarioId;
    l.tipo = 1;
    l.descricao = QString::fromStdString("NFC-e " + std::to_string(v.numero));
    l.deId = v.cliente;
    l.de = "CADASTRO";
    l.origem = LancamentoFinanceiro::textoOrigem(OrigemLancamento::VendaNfce);
    l.origemId = v.idnfe;
    l.lancamento = dataVenda;
    l.vencimento = dataVenda;
    l.quitadoEm = QVariant(dataVenda);
    l.valor = valor.toDouble();
    l.detalhes = v.informacoes;
    l.jurosId = 1;
    l.tipoPagId = tipo;
    l.contaId = 1;
    gravarLancamento(db, l);
  }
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

std::vector<std::pair<int, double>> gravarLancamentosDaVenda(DmDb& db, const LancamentosVenda& v) {
  if (!v.itens) throw std::invalid_argument("gravarLancamentosDaVenda: no items");
  if (!db.session().inTransaction()) throw std::logic_error("gravarLancamentosDaVenda: outside the sale's transaction");
  gravarItensEMovimentos(db, v);
  std::vector<std::pair<int, double>> pagamentos = gravarPagamentos(db, v);
  gravarRecebiveis(db, v, pagamentos);
  return pagamentos;
}

}  // namespace frontend
