#pragma once
// The UTC offset of a Brazilian state, as the zoned date-times of the fiscal layouts write it
// ("-03:00"). Brazil keeps no daylight-saving time since 2019 (Decree 9.772/2019), so each state has
// one offset: -05:00 in Acre, -04:00 in Amazonas, Mato Grosso, Mato Grosso do Sul, Rondônia and
// Roraima, -03:00 everywhere else (Brasília time, also the answer for an unknown state).

#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace fiscal::nfe {

std::string FusoHorarioUF(std::string_view UF, const platform::DateTime& momento);
std::string FusoHorarioCUF(int cUF, const platform::DateTime& momento);
// "yyyy-mm-ddThh:nn:ss" followed by the state's offset (25 characters).
std::string DataHoraComFuso(const platform::DateTime& momento, std::string_view UF);

}  // namespace fiscal::nfe
