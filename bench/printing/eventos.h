#pragma once
// The evento and inutilizacao modes of bench_printing.

#include "fiscal/nfe/nfe.h"

#include <functional>
#include <string>

namespace bench {

struct OpcoesEvento {
  bool inutilizacao = false;
  std::string out, arquivo, nota;
  int repeat = 1;
};

// Writes the PDF of the file's event (or voiding) into `out`; 1 when the file cannot be read or
// the PDF cannot be written.
int benchEvento(const OpcoesEvento& o, const std::function<fiscal::nfe::NFe(const std::string&)>& lerNota);

}  // namespace bench
