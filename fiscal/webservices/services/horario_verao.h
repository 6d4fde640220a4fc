#pragma once
// Whether Brazil's daylight-saving time was in force in a state at a local date-time. The periods
// are those of Decree 6.558/2008 and the decrees that changed it (start on the third Sunday of
// October, from 2018 the first Sunday of November; end on the third Sunday of February, a week
// later when that Sunday is Carnival's), from 2008 to February 2019; there has been none since.

#include <string_view>

#include "platform/datetime.h"

namespace fiscal::webservices {

bool EstaNoHorarioDeVerao(const platform::DateTime& DataHora, std::string_view UF);

}  // namespace fiscal::webservices
