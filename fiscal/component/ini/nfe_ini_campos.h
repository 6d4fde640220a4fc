#pragma once
// The key tables of the NF-e INI text. Each section is one table with, per tree field, the key the
// writer writes, the reader's keys in precedence order (the first that exists wins), the field and
// its kind, and the reader's default. The writer and the reader walk the same tables, so what one
// writes the other reads; the special rules of a section (presence, lists, fallbacks) stay small
// code beside its table.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "fiscal/vocabulary/time_zone_conf.h"
#include "platform/currency.h"
#include "platform/datetime.h"

namespace fiscal::ini {

using platform::Currency;
using fiscal::DataHoraFuso;
using platform::DateTime;

// A field written and read as a layout code through its converter pair.
template <class G>
struct Codigo {
  std::string (*escrever)(const G&);
  void (*ler)(G&, std::string_view);
};

// How a date-time field is written: a date-time (no time at midnight), a date, or always with the
// time. A zoned date-time that keeps the offset it was read with is written with its time and that
// offset ("15/12/2021 09:43:49-02:00"); the reader takes the offset back.
enum class FormaData { DataHora, Data, Completa };

template <class G>
struct Campo {
  using Alvo = std::variant<std::string G::*, int32_t G::*, Currency G::*, double G::*, DateTime G::*,
                            DataHoraFuso G::*, Codigo<G>>;

  std::string_view chave;                   // written key; empty: the writer leaves it out
  std::array<std::string_view, 3> leitura;  // reader's keys; none: the reader leaves it out
  Alvo alvo;
  std::string_view padrao = {};  // the reader's default, as a value text
  bool mantido = false;          // kept: set only from a non-empty value, else left as it is
  FormaData forma = FormaData::DataHora;
};

// A code field of group G: member, value-to-code and code-to-value converters. The reader ignores
// the converter's success flag.
#define INI_COD(G, membro, ParaTexto, DeTexto)                                          \
  ::fiscal::ini::Codigo<G> {                                                           \
    [](const G& g) -> std::string { return ParaTexto(g.membro); },                     \
        [](G& g, std::string_view s) {                                                 \
          bool ok = false;                                                             \
          g.membro = DeTexto(ok, s);                                                   \
        }                                                                              \
  }

}  // namespace fiscal::ini
