#include "frontend/vis/estorno_nota.h"

#include <QDate>
#include <QSqlQuery>

#include <stdexcept>

#include "app/dm_db.h"
#include "app/origem_lancamento.h"

namespace frontend::vis {

namespace {

QVariant origem(OrigemLancamento o) { return QString(textoDaOrigem(o)); }

// Reverses one note's stock movements and receivables, unless an earlier cancellation or voiding
// already did. The note's row is locked first, so two stations reversing it wait for each other.
void estornar(DmDb& db, long long id, const QDate& hoje, long long usuarioId) {
  QSqlQuery n = db.session().execBound("select NUMERO from nfe_dados where NFE_DADOS_ID = ? for update", {id});
  if (!n.next()) return;
  const QString numero = n.value(0).toString();
  // The items' movements are named by the item's id, as the note's recording wrote them.
  db.executarSql(
      "insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORCUSTO, VALORVENDA) "
      "select me.PRODUTO_ID, ?, -me.QUANTIDADE, ?, me.ORIGEM_ID, me.VALORCUSTO, me.VALORVENDA "
      "from movimento_estoque me join nfe_produto_nota i on (me.ORIGEM_ID = concat(i.NFE_PRODUTO_NOTA_ID, '')) "
      "where me.ORIGEM = ? and i.NFE_DADOS_ID = ? and not exists (select 1 from movimento_estoque c "
      "join nfe_produto_nota j on (c.ORIGEM_ID = concat(j.NFE_PRODUTO_NOTA_ID, '')) where c.ORIGEM = ? "
      "and j.NFE_DADOS_ID = ?) order by me.MOVIMENTO_ESTOQUE_ID",
      {hoje, origem(OrigemLancamento::CancelamentoNfe), origem(OrigemLancamento::ItemNota), id,
       origem(OrigemLancamento::CancelamentoNfe), id});
  // An NFC-e's receivables were received on the sale's day: the refund is paid today, under the
  // same payment type, so the cash box of today gives the cash back.
  db.executarSql(
      "insert into financeiro (NOTA_ID, CIAEMPRESA_ID, USUARIO_ID, TIPO, DESCRICAO, DE_ID, DE, ORIGEM, ORIGEM_ID, "
      "DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, DATA_PAGAMENTO, VALOR, VALORDADO, VALORJUROS, "
      "VALORMULTA, VALORACRESCIMO, VALORDESCONTO, VALORTOTAL, VALORPAGO, DETALHES, JUROS_ID, TIPOPAG_ID, CONTA_ID, "
      "CADASTRO_ID) "
      "select f.NOTA_ID, f.CIAEMPRESA_ID, ?, -1, ?, f.DE_ID, f.DE, ?, ?, ?, ?, ?, ?, f.VALOR, f.VALOR, 0, 0, "
      "0, 0, f.VALOR, f.VALOR, f.DETALHES, f.JUROS_ID, f.TIPOPAG_ID, f.CONTA_ID, f.CADASTRO_ID from financeiro f "
      "where f.ORIGEM = ? and f.ORIGEM_ID = ? and not exists (select 1 from financeiro c where c.ORIGEM = ? "
      "and c.ORIGEM_ID = ?) order by f.FINANCEIRO_ID",
      {usuarioId, QString("Cancelamento NFC-e ") + numero, origem(OrigemLancamento::CancelamentoVenda), id, hoje, hoje,
       hoje, hoje, origem(OrigemLancamento::VendaNfce), id, origem(OrigemLancamento::CancelamentoVenda), id});
}

}  // namespace

std::vector<long long> notasDaChave(DmDb& db, const std::string& chave) {
  std::vector<long long> ids;
  if (chave.empty()) return ids;
  QSqlQuery r = db.session().execBound("select NFE_DADOS_ID from nfe_dados where CHAVENFE = ? order by NFE_DADOS_ID",
                                       {QString::fromStdString(chave)});
  while (r.next()) ids.push_back(r.value(0).toLongLong());
  return ids;
}

void marcarEEstornar(DmDb& db, const std::vector<long long>& ids, const std::function<void()>& marcar,
                     const platform::Date& hoje, long long usuarioId) {
  const QDate dia(hoje.year, hoje.month, hoje.day);
  try {
    auto t = db.transacao();
    marcar();
    for (long long id : ids) estornar(db, id, dia, usuarioId);
    t.commit();
  } catch (const std::exception& e) {
    throw std::runtime_error(
        "A nota foi confirmada pela SEFAZ, mas o banco de dados não foi atualizado (situação, estoque e financeiro "
        "ficaram como estavam):\r\n" + std::string(e.what()));
  }
}

}  // namespace frontend::vis
