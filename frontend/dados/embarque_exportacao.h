#pragma once
// Where an export's goods leave the country (the NF-e's exporta group: UFSaidaPais, xLocExporta),
// as the NF-e window proposes it when the note's recipient is abroad: the issuer's state, and the
// place of shipment the shop's last export named, or the issuer's city when it never named one.
// The clerk changes either; the save refuses an export without them (operacao_da_nota.h).

#include <string>

class DmDb;

namespace frontend {

struct Embarque {
  std::string uf;     // "UF de embarque" (EXPORTA_UF_SAIDA)
  std::string local;  // "Local de embarque" (EXPORTA_LOCEXPORTA)
};

// The shipment proposed for a new export of issuer `emitente`.
Embarque embarqueProposto(DmDb& db, int emitente);

}  // namespace frontend
