#pragma once
// For the converter sources only: defines a converter pair over one code table of
// fiscal::tabelas, so each pair is one line beside its neighbours.

#include <string>
#include <string_view>

#include "fiscal/vocabulary/code_table.h"

// The value-to-code and the code-to-value function of one enumeration.
#define FYXO_CONVERSOR(Tipo, tabela, ParaTexto, DeTexto)                      \
  std::string ParaTexto(Tipo t) { return EnumeradoToStr(t, tabelas::tabela); } \
  Tipo DeTexto(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, tabelas::tabela); }

// A code-to-value function without a value-to-code partner.
#define FYXO_LEITOR(Tipo, tabela, DeTexto) \
  Tipo DeTexto(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, tabelas::tabela); }
