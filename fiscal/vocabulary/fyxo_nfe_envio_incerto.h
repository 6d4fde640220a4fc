#pragma once
// Raised by the sending of a note batch when the authority's answer was lost or could not be read
// and the protocol query could not settle it: the notes may well have been authorised. The caller
// keeps each note's row with its key (never a new key, never 'E') and tells the clerk to query the
// note before issuing it again.

#include <string>
#include <utility>
#include <vector>

#include "fiscal/vocabulary/fyxo_nfe_exception.h"

namespace fiscal {

class EFyxoNFeEnvioIncerto : public EFyxoNFeException {
 public:
  // `motivo` says what went wrong (the time-out, the unreadable answer, the failed query);
  // `chaves` are the access keys of the batch's notes whose outcome is unknown.
  EFyxoNFeEnvioIncerto(const std::string& motivo, std::vector<std::string> chaves)
      : EFyxoNFeException(motivo), Motivo(motivo), Chaves(std::move(chaves)) {}

  std::string Motivo;
  std::vector<std::string> Chaves;
};

}  // namespace fiscal
