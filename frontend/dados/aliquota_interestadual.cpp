/*
 * Interstate rates are delegated to the fiscal layer and need no database, while each state's own
 * rates are read from aliquota_uf on every call, with nothing cached. aliquotaCadastrada builds on
 * aliquotaDaUF, turning a row that cannot be used into an exception.
 */
#include "frontend/dados/aliquota_interestadual.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "app/dm_db.h"
#include "fiscal/component/rules/icms_interestadual.h"

namespace frontend {

namespace {

std::string maiusculas(std::string s) {
  // toupper is undefined for negative values, which a signed char gives for bytes above 127, hence
  // the cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

double aliquotaInterestadual(const std::string& ufOrigem, const std::string& ufDestino, int origem) {
  return fiscal::aliquotaInterestadual(ufOrigem, ufDestino, origem);
}

double aliquotaInterestadualDeEntrada(const std::string& ufEmitente, const std::string& ufDestinatario, int origem,
                                      bool devolucaoDeNaoContribuinte) {
  // With the shop in SP, the other party in BA and origin 0, a return keeps SP to BA, 7 %;
  // otherwise the pair is swapped to BA to SP, 12 %.
  if (devolucaoDeNaoContribuinte) return aliquotaInterestadual(ufEmitente, ufDestinatario, origem);
  return aliquotaInterestadual(ufDestinatario, ufEmitente, origem);
}

const std::vector<std::string>& ufsDoBrasil() {
  static const std::vector<std::string> ufs = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                               "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                               "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
  return ufs;
}

// The match is exact: "sp" or an empty string gives false.
bool ufValida(const std::string& uf) {
  const auto& ufs = ufsDoBrasil();
  return std::find(ufs.begin(), ufs.end(), uf) != ufs.end();
}

std::optional<AliquotaUF> aliquotaDaUF(DmDb& db, const std::string& uf) {
  QSqlQuery q = db.session().execBound("select UF, ALIQ_INTERNA, ALIQ_FCP from aliquota_uf where UF = ?",
                                       {QString::fromStdString(maiusculas(uf))});
  if (!q.next()) return std::nullopt;
  // A null rate converts to 0, which for the internal rate aliquotaCadastrada then refuses.
  return AliquotaUF{q.value(0).toString().toStdString(), q.value(1).toDouble(), q.value(2).toDouble()};
}

std::vector<AliquotaUF> aliquotasPorUF(DmDb& db) {
  QSqlQuery q = db.session().execBound("select UF, ALIQ_INTERNA, ALIQ_FCP from aliquota_uf order by UF", {});
  std::vector<AliquotaUF> linhas;
  while (q.next())
    linhas.push_back({q.value(0).toString().toStdString(), q.value(1).toDouble(), q.value(2).toDouble()});
  return linhas;
}

std::string msgAliquotaNaoCadastrada(const std::string& uf) {
  return "Alíquota interna de " + uf + " não cadastrada: Informações da NF-e → Alíquotas por UF";
}

AliquotaUF aliquotaCadastrada(DmDb& db, const std::string& uf) {
  auto linha = aliquotaDaUF(db, uf);
  // Only the internal rate is tested; an FCP of 0 passes.
  if (!linha || linha->interna <= 0) throw std::runtime_error(msgAliquotaNaoCadastrada(maiusculas(uf)));
  return *linha;
}

}  // namespace frontend
