#include "frontend/dados/numeracao_nfe.h"

#include <QSqlQuery>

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
  // No row of the kind: the database makes it (NUMERO 0) under the issuer's row lock, so two
  // stations never both create one; the second finds the first one's row once it gets the lock.
  sessao.exec("CALL vondrel_criar_numeracao(" + std::to_string(emitente) + ", " + std::to_string(tipoImpressao) + ")");
  if (auto n = travar()) return *n;
  throw std::runtime_error("A numeração do emitente " + std::to_string(emitente) + " não pôde ser criada.");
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
  // One statement: the database locks the kind's row (making it when missing), skips the numbers
  // other rows already hold (rows written by older versions may hold those after the last one
  // recorded), writes the number and gives it back; past 999999999 it refuses with
  // kMsgNumeracaoEsgotada and the series. The lock is held to the caller's commit.
  const QVariant numero = dmDb_.session().scalar(
      "CALL vondrel_tomar_numero(" + std::to_string(emitente) + ", " + std::to_string(tipoImpressao) + ", " +
      std::to_string(modelo) + ", " + std::to_string(serie) + ", " + std::to_string(idNota) + ", @vondrel_numero)");
  if (!numero.isValid() || numero.isNull()) throw std::runtime_error("A numeração não devolveu o número tomado.");
  return numero.toLongLong();
}

void NumeracaoNfe::elevarNumero(int emitente, int tipoImpressao, long long numero) {
  // Below level 1 the database raises only to a number a note of the issuer and kind holds.
  dmDb_.session().exec("CALL vondrel_elevar_numero(" + std::to_string(emitente) + ", " +
                       std::to_string(tipoImpressao) + ", " + std::to_string(numero) + ")");
}

int NumeracaoNfe::GetNumNota(int emitente) { return proximoNumero(kQryGetNumNota, emitente); }
int NumeracaoNfe::GetNumNotaCon(int emitente) { return proximoNumero(kQryGetNumNotaCon, emitente); }
