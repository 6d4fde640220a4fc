#include "frontend/dados/numeracao_nfe.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/dm_db.h"

int NumeracaoNfe::proximoNumero(const char* sql, int emitente) {
  QSqlQuery q = dmDb_.session().execBound(sql, {emitente});
  const int numero = q.next() ? q.value(0).toInt() : 0;
  return numero + 1;
}

NumeracaoNfe::Numeracao NumeracaoNfe::travarNumeracao(int emitente, int tipoImpressao) {
  auto& sessao = dmDb_.session();
  const auto travar = [&]() -> std::optional<Numeracao> {
    QSqlQuery q = sessao.execBound(
        "select NFE_INFO_ID, NUMERO from NFE_INFO where NFE_EMITENTE_ID = ? and TIPOIMPRESSAO = ? "
        "order by NFE_INFO_ID limit 1 for update",
        {emitente, tipoImpressao});
    if (!q.next()) return std::nullopt;
    return Numeracao{q.value(0).toLongLong(), q.value(1).toLongLong()};
  };
  if (auto n = travar()) return *n;
  // No row of the kind: the issuer's own row is locked first, so two stations never both create
  // one; the second finds the first one's row once it gets the lock.
  sessao.execBound("select NFE_EMITENTE_ID from emitente where NFE_EMITENTE_ID = ? for update", {emitente});
  if (auto n = travar()) return *n;
  const long long id = dmDb_.inserirRetornandoId(
      "nfe_info", {{"NFE_EMITENTE_ID", emitente}, {"TIPOIMPRESSAO", tipoImpressao}, {"NUMERO", 0}});
  if (auto n = travar()) return *n;
  return {id, 0};
}

bool NumeracaoNfe::numeroEmUso(int emitente, int modelo, int serie, long long numero, long long idNota) {
  // A row without a series goes out as series 1, so it holds series 1's numbers.
  const int s = serieDaNota(serie);
  const std::string series = s == 1 ? "(SERIE = 1 or SERIE = 0 or SERIE is null)" : "SERIE = ?";
  std::vector<QVariant> valores = {emitente, modelo};
  if (s != 1) valores.push_back(s);
  valores.insert(valores.end(), {numero, idNota});
  QSqlQuery q = dmDb_.session().execBound("select 1 from nfe_dados where NFE_EMITENTE_ID = ? and MODELO = ? and " +
                                              series + " and NUMERO = ? and NFE_DADOS_ID <> ? limit 1",
                                          valores);
  return q.next();
}

long long NumeracaoNfe::tomarNumero(int emitente, int tipoImpressao, int modelo, int serie, long long idNota) {
  const Numeracao n = travarNumeracao(emitente, tipoImpressao);
  long long numero = std::max<long long>(n.numero, 0) + 1;
  // Rows written by older versions may already hold the numbers after the last one recorded.
  while (numero <= kNumeroMaximo && numeroEmUso(emitente, modelo, serie, numero, idNota)) ++numero;
  if (numero > kNumeroMaximo) throw std::runtime_error(kMsgNumeracaoEsgotada + std::to_string(serieDaNota(serie)));
  dmDb_.session().execBound("update NFE_INFO set NUMERO = ? where NFE_INFO_ID = ?", {numero, n.infoId});
  return numero;
}

void NumeracaoNfe::elevarNumero(int emitente, int tipoImpressao, long long numero) {
  const Numeracao n = travarNumeracao(emitente, tipoImpressao);
  if (numero > n.numero)
    dmDb_.session().execBound("update NFE_INFO set NUMERO = ? where NFE_INFO_ID = ?", {numero, n.infoId});
}

int NumeracaoNfe::GetNumNota(int emitente) { return proximoNumero(kQryGetNumNota, emitente); }
int NumeracaoNfe::GetNumNotaCon(int emitente) { return proximoNumero(kQryGetNumNotaCon, emitente); }
