#include "fiscal/webservices/services/horario_verao.h"

#include <array>

namespace fiscal::webservices {

namespace {

// The states that kept daylight-saving time in its last decade.
constexpr std::array<std::string_view, 11> kUFsComHorarioDeVerao{"MT", "MS", "GO", "MG", "ES", "RJ",
                                                                  "SP", "PR", "SC", "RS", "DF"};

struct Periodo {
  platform::Date inicio;  // first day in daylight-saving time, from midnight
  platform::Date fim;     // first day back in standard time, from midnight
};

// Ends moved by a week when the third Sunday of February was Carnival's: 2012 and 2015.
constexpr std::array<Periodo, 12> kPeriodos{{
    {{2007, 10, 14}, {2008, 2, 17}},
    {{2008, 10, 19}, {2009, 2, 15}},
    {{2009, 10, 18}, {2010, 2, 21}},
    {{2010, 10, 17}, {2011, 2, 20}},
    {{2011, 10, 16}, {2012, 2, 26}},
    {{2012, 10, 21}, {2013, 2, 17}},
    {{2013, 10, 20}, {2014, 2, 16}},
    {{2014, 10, 19}, {2015, 2, 22}},
    {{2015, 10, 18}, {2016, 2, 21}},
    {{2016, 10, 16}, {2017, 2, 19}},
    {{2017, 10, 15}, {2018, 2, 18}},
    {{2018, 11, 4}, {2019, 2, 17}},
}};

}  // namespace

bool EstaNoHorarioDeVerao(const platform::DateTime& DataHora, std::string_view UF) {
  bool ufComHorario = false;
  for (auto uf : kUFsComHorarioDeVerao) ufComHorario = ufComHorario || uf == UF;
  if (!ufComHorario) return false;
  for (const auto& p : kPeriodos)
    if (DataHora.date >= p.inicio && DataHora.date < p.fim) return true;
  return false;
}

}  // namespace fiscal::webservices
