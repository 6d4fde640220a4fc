#include "frontend/vis/estorno_nota.h"

#include <QDate>
#include <QSqlQuery>

#include <stdexcept>

#include "app/dm_db.h"
#include "app/gravacao_financeiro.h"
#include "app/origem_lancamento.h"
#include "frontend/dados/gravacao_estoque.h"
#include "frontend/dados/situacao_nota.h"

namespace frontend::vis {

namespace {

// Reverses one note's stock movements and receivables, unless an earlier cancellation or voiding
// already did. The note's row is locked first, so two stations reversing it wait for each other.
void estornar(DmDb& db, long long id, const platform::Date& dia, long long usuarioId) {
  const QDate hoje(dia.year, dia.month, dia.day);
  QSqlQuery n = db.session().execBound("select NUMERO from nfe_dados where NFE_DADOS_ID = ? for update", {id});
  if (!n.next()) return;
  const QString numero = n.value(0).toString();
  // The items' movements are named by the item's id, as the note's recording wrote them.
  estornarMovimentosDaNota(db, id, dia);
  // An NFC-e's receivables were received on the sale's day: the refund is paid today, under the
  // same payment type, so the cash box of today gives the cash back.
  estornarRecebiveisDaVenda(db, id, QString("Cancelamento NFC-e ") + numero, usuarioId, hoje);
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
  try {
    auto t = db.transacao();
    marcar();
    for (long long id : ids) estornar(db, id, hoje, usuarioId);
    t.commit();
  } catch (const std::exception& e) {
    throw std::runtime_error(
        "A nota foi confirmada pela SEFAZ, mas o banco de dados não foi atualizado (situação, estoque e financeiro "
        "ficaram como estavam):\r\n" + std::string(e.what()));
  }
}

void registrarCancelamento(DmDb& db, const std::string& chave, bool homologado, bool mudarSituacao,
                           const std::optional<arquivo::Documento>& evento, const platform::Date& hoje,
                           long long usuarioId) {
  marcarEEstornar(
      db, homologado ? notasDaChave(db, chave) : std::vector<long long>{},
      [&] {
        if (mudarSituacao)
          marcarCancelada(db, chave);
        else
          db.executarSql("update nfe_dados set cancelada = 'S' where CHAVENFE = ?", {QString::fromStdString(chave)});
        if (evento) arquivo::guardar(db, *evento);
      },
      hoje, usuarioId);
}

}  // namespace frontend::vis
