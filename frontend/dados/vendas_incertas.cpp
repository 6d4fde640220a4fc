#include "frontend/dados/vendas_incertas.h"

#include <QSqlQuery>
#include <QString>

#include <string>

#include "app/dm_db.h"
#include "frontend/dados/situacao_nota.h"

void VendasIncertas::marcarVendaIncerta(long long idnfe, const std::string& chave, int usuarioId,
                                        const std::string& estacao, const platform::DateTime& agora) {
  dmDb_.InsArquivoLog(kAcaoVendaIncerta, estacao, chave, usuarioId, static_cast<int>(idnfe), 0, 0, agora, agora);
}

void VendasIncertas::desmarcarVendaIncerta(long long idnfe) {
  // The log is insert-only for the tills: the server's routine takes away this sale's marks alone.
  // The id is a number written in: one round trip, where a bound call is prepared, run and closed.
  dmDb_.executarSql("call vondrel_apagar_marca_incerta(" + std::to_string(idnfe) + ")");
}

std::vector<long long> VendasIncertas::vendasIncertas(int usuarioId, const std::string& estacao, int emitente,
                                                      int serie) {
  // Only this operator's marked sales at this station count (a sale another till is sending at
  // this moment is 'N' too, also under the same login): each keyed and still 'N', whether its send
  // ended unsure or its till died during it.
  // Asked before every sale: the statement is kept for the session.
  std::vector<long long> ids;
  dmDb_.session().lerPreparado(
      "select distinct n.NFE_DADOS_ID from arquivolog a join nfe_dados n on n.NFE_DADOS_ID = a.CAMPOID where "
      "a.ACAO = ? and a.AGENTE_ID = ? and a.CAMPOSTRING = ? and n.EMITIDA = " + sqlDaSituacao(SituacaoNota::Enviando) + " and "
      "coalesce(n.CHAVENFE, '') <> '' and n.NFE_EMITENTE_ID = ? and n.TIPOIMPRESSAO = 4 and n.SERIE = ? "
      "order by n.NFE_DADOS_ID",
      {QString(kAcaoVendaIncerta), usuarioId, QString::fromStdString(estacao), emitente, serie}, [&](QSqlQuery& r) {
        while (r.next()) ids.push_back(r.value(0).toLongLong());
      });
  return ids;
}
