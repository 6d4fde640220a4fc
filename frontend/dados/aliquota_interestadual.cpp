#include "frontend/dados/aliquota_interestadual.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "app/dm_db.h"

namespace frontend {

namespace {

std::string maiusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The two regions of the interstate rates. An exit from the first to the second pays 7 %; every
// other pair of states (within a region, or from the second to the first) pays 12 %.
constexpr std::array<const char*, 6> kSulSudesteSemES = {"MG", "PR", "RJ", "RS", "SC", "SP"};
constexpr std::array<const char*, 21> kNorteNordesteCentroOesteEES = {"AC", "AL", "AM", "AP", "BA", "CE", "DF",
                                                                      "ES", "GO", "MA", "MS", "MT", "PA", "PB",
                                                                      "PE", "PI", "RN", "RO", "RR", "SE", "TO"};

template <std::size_t N>
bool contem(const std::array<const char*, N>& lista, const std::string& uf) {
  return std::any_of(lista.begin(), lista.end(), [&](const char* s) { return uf == s; });
}

// Origins of an imported good or of one made here with more than 40 % imported content (Senate
// Resolution 13/2012): 1, 2 (imported), 3 and 8 (national with imported content above 40 %).
bool origemImportada(int origem) { return origem == 1 || origem == 2 || origem == 3 || origem == 8; }

}  // namespace

double aliquotaInterestadual(const std::string& ufOrigem, const std::string& ufDestino, int origem) {
  if (origemImportada(origem)) return 4.0;
  if (contem(kSulSudesteSemES, maiusculas(ufOrigem)) && contem(kNorteNordesteCentroOesteEES, maiusculas(ufDestino)))
    return 7.0;
  return 12.0;
}

double aliquotaInterestadualDeEntrada(const std::string& ufEmitente, const std::string& ufDestinatario, int origem,
                                      bool devolucaoDeNaoContribuinte) {
  if (devolucaoDeNaoContribuinte) return aliquotaInterestadual(ufEmitente, ufDestinatario, origem);
  return aliquotaInterestadual(ufDestinatario, ufEmitente, origem);
}

const std::vector<std::string>& ufsDoBrasil() {
  static const std::vector<std::string> ufs = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                               "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                               "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
  return ufs;
}

bool ufValida(const std::string& uf) {
  const auto& ufs = ufsDoBrasil();
  return std::find(ufs.begin(), ufs.end(), uf) != ufs.end();
}

std::optional<AliquotaUF> aliquotaDaUF(DmDb& db, const std::string& uf) {
  QSqlQuery q = db.session().execBound("select UF, ALIQ_INTERNA, ALIQ_FCP from aliquota_uf where UF = ?",
                                       {QString::fromStdString(maiusculas(uf))});
  if (!q.next()) return std::nullopt;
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
  if (!linha || linha->interna <= 0) throw std::runtime_error(msgAliquotaNaoCadastrada(maiusculas(uf)));
  return *linha;
}

}  // namespace frontend
