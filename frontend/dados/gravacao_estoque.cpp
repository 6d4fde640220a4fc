/*
 * Turns note items into signed rows of movimento_estoque, either by having the server copy the
 * stored item rows or by binding a list held in memory. An item movement is identified later by
 * its origin plus the item row's id written as text; the reversal and the deletion both search by
 * that pair. The item rows must therefore exist when gravarMovimentosDaNota runs and still exist
 * when estornarMovimentosDaNota joins through them. No function here opens a transaction itself,
 * so a caller that needs several calls to stand or fall together must hold one.
 */
#include "frontend/dados/gravacao_estoque.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <array>
#include <string>

#include "app/dm_db.h"
#include "app/origem_lancamento.h"

namespace frontend {

namespace {

QVariant origem() { return QString(textoDaOrigem(OrigemLancamento::ItemNota)); }

// The rule, in both forms of the writer: an item of quantity 0 or of no product moves nothing.
bool movimenta(const MovimentoItem& m) { return m.quantidade != 0 && m.produto > 0; }
// Must change together with movimenta. A NULL quantity or product also moves nothing, because the
// comparison then yields NULL.
constexpr const char* kMovimentaSql = "QUANT_COM <> 0 and NFE_PRODUTO_ID > 0";

// An exit of 3 is stored as -3; a negative quantity flips, so -2 on an exit puts 2 back.
double sinal(SentidoEstoque s) { return s == SentidoEstoque::Entrada ? 1 : -1; }
QVariant qdata(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

// Rows per statement: 7 values a row stay far below the server's limit of bound values.
constexpr size_t kPorComando = 1000;

// Rows of movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORCUSTO,
// VALORVENDA), inserted kPorComando at a time.
using LinhaMovimento = std::array<QVariant, 7>;
void inserirLinhas(DmDb& db, const std::vector<LinhaMovimento>& linhas) {
  std::vector<std::vector<QVariant>> valores;
  valores.reserve(linhas.size());
  for (const LinhaMovimento& l : linhas) valores.emplace_back(l.begin(), l.end());
  db.inserirLinhas("movimento_estoque",
                   {"PRODUTO_ID", "DATA", "QUANTIDADE", "ORIGEM", "ORIGEM_ID", "VALORCUSTO", "VALORVENDA"}, valores,
                   kPorComando);
}

}  // namespace

SentidoEstoque sentidoDaNota(int tiponf) { return tiponf == 0 ? SentidoEstoque::Entrada : SentidoEstoque::Saida; }

void gravarMovimentosDaNota(DmDb& db, long long idnfe, SentidoEstoque sentido, const platform::Date& dia) {
  db.executarSql(std::string("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, "
                             "VALORCUSTO, VALORVENDA) "
                             "select NFE_PRODUTO_ID, ?, QUANT_COM * ?, ?, NFE_PRODUTO_NOTA_ID, VALOR_UNIT_COM, "
                             "VALOR_UNIT_COM from nfe_produto_nota where NFE_DADOS_ID = ? and ") +
                     kMovimentaSql + " order by NFE_PRODUTO_NOTA_ID",
                 {qdata(dia), sinal(sentido), origem(), idnfe});
}

void gravarMovimentos(DmDb& db, const std::vector<MovimentoItem>& movimentos, SentidoEstoque sentido,
                      const platform::Date& dia) {
  const QVariant data = qdata(dia);
  std::vector<LinhaMovimento> linhas;
  for (const MovimentoItem& m : movimentos)
    if (movimenta(m))
      linhas.push_back({m.produto, data, sinal(sentido) * m.quantidade, origem(), QString::number(m.itemId),
                        m.valorUnit, m.valorUnit});
  inserirLinhas(db, linhas);
}

// Unlike the item movements, quantities are written as given, with no sign applied and no row
// filtered out. Every row carries the note's key in ORIGEM_ID under the import origin, so the
// reversal and the deletion below, which look for ItemNota, do not reach them.
void gravarEntradasDaNota(DmDb& db, const std::string& chave, const std::vector<EntradaDeNota>& entradas,
                          const platform::Date& dia) {
  const QVariant data = qdata(dia);
  const QVariant importacao = QString(textoDaOrigem(OrigemLancamento::ImportacaoNfe));
  const QVariant nota = QString::fromStdString(chave);
  std::vector<LinhaMovimento> linhas;
  linhas.reserve(entradas.size());
  for (const EntradaDeNota& e : entradas)
    linhas.push_back({QVariant(static_cast<qlonglong>(e.produto)), data, e.quantidade, importacao, nota, e.custo,
                      e.venda});
  inserirLinhas(db, linhas);
}

// Each item movement is negated separately: -3 and a later -2 for one item become +3 and +2. The
// "not exists" test looks at the whole note, so one cancellation row for any of its items makes a
// second call insert nothing.
void estornarMovimentosDaNota(DmDb& db, long long idnfe, const platform::Date& dia) {
  const QVariant cancelamento = QString(textoDaOrigem(OrigemLancamento::CancelamentoNfe));
  db.executarSql(
      "insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORCUSTO, VALORVENDA) "
      "select me.PRODUTO_ID, ?, -me.QUANTIDADE, ?, me.ORIGEM_ID, me.VALORCUSTO, me.VALORVENDA "
      "from movimento_estoque me join nfe_produto_nota i on (me.ORIGEM_ID = concat(i.NFE_PRODUTO_NOTA_ID, '')) "
      "where me.ORIGEM = ? and i.NFE_DADOS_ID = ? and not exists (select 1 from movimento_estoque c "
      "join nfe_produto_nota j on (c.ORIGEM_ID = concat(j.NFE_PRODUTO_NOTA_ID, '')) where c.ORIGEM = ? "
      "and j.NFE_DADOS_ID = ?) order by me.MOVIMENTO_ESTOQUE_ID",
      {qdata(dia), cancelamento, origem(), idnfe, cancelamento, idnfe});
}

// Works in batches: 2500 ids make statements of 1000, 1000 and 500, and an empty list runs none.
// The origin filter spares cancellation rows, which carry the same ORIGEM_ID.
void apagarMovimentos(DmDb& db, const std::vector<long long>& itemIds) {
  for (size_t i = 0; i < itemIds.size(); i += kPorComando) {
    const size_t n = std::min(kPorComando, itemIds.size() - i);
    std::string sql = "delete from movimento_estoque where ORIGEM = ? and ORIGEM_ID in (";
    std::vector<QVariant> valores{origem()};
    for (size_t k = 0; k < n; ++k) {
      sql += k == 0 ? "?" : ", ?";
      valores.push_back(QString::number(itemIds[i + k]));
    }
    db.executarSql(sql + ")", valores);
  }
}

}  // namespace frontend
