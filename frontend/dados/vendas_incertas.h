#pragma once
// The uncertain-send marks of the point of sale: every sale is marked in the log (arquivolog,
// ACAO kAcaoVendaIncerta) with its key (CAMPOCHAR), operator (AGENTE_ID) and station (CAMPOSTRING,
// platform::station::id()) in the transaction that writes its number and key, so a till that dies
// during the send leaves the mark too; a sale settled ('S' or 'E') loses it. The next F9 of the
// same operator at the same station asks about the sales still marked and 'N': a sale another till
// of the same login has in flight is that till's own business.

#include <string>
#include <vector>

#include "platform/datetime.h"

class DmDb;

class VendasIncertas {
 public:
  explicit VendasIncertas(DmDb& dmDb) : dmDb_(dmDb) {}
  VendasIncertas(const VendasIncertas&) = delete;
  VendasIncertas& operator=(const VendasIncertas&) = delete;

  static constexpr const char* kAcaoVendaIncerta = "NFC-e envio incerto";
  void marcarVendaIncerta(long long idnfe, const std::string& chave, int usuarioId, const std::string& estacao,
                          const platform::DateTime& agora);
  void desmarcarVendaIncerta(long long idnfe);
  // This operator's marked sales at this station, of the issuer and series, still 'N' with a key,
  // oldest first. Only this station's marks are read: a mark without a station names no till that
  // could tell what became of its send (the NFC-e list settles such a sale).
  std::vector<long long> vendasIncertas(int usuarioId, const std::string& estacao, int emitente, int serie);

 private:
  DmDb& dmDb_;
};
