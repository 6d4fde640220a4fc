#pragma once
// Times of the integrator's exchange: milliseconds for its waits and the date-time patterns of its
// file names and log (yyyy or yy year, mm month, dd day, hh hours, nn minutes, ss seconds, zzz
// milliseconds; upper-case letters mean the same).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace fiscal::webservices::tempo {

int64_t Milissegundos(const platform::DateTime& dt);
std::string Formatar(const platform::DateTime& dt, std::string_view padrao);

}  // namespace fiscal::webservices::tempo
