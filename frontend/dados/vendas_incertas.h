#pragma once
// The uncertain-send marks of the point of sale: every sale is marked in the log (arquivolog,
// ACAO kAcaoVendaIncerta) with its key and operator in the transaction that writes its number and
// key, so a till that dies during the send leaves the mark too; a sale settled ('S' or 'E') loses
// it. The operator's next F9 asks about the sales still marked and 'N'.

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
  void marcarVendaIncerta(long long idnfe, const std::string& chave, int usuarioId, const platform::DateTime& agora);
  void desmarcarVendaIncerta(long long idnfe);
  // This operator's marked sales of the issuer and series still 'N' with a key, oldest first.
  std::vector<long long> vendasIncertas(int usuarioId, int emitente, int serie);

 private:
  DmDb& dmDb_;
};
