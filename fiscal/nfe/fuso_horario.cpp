#include "fiscal/nfe/fuso_horario.h"

#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "platform/text.h"

namespace fiscal::nfe {

std::string FusoHorarioUF(std::string_view UF, const platform::DateTime& /*momento*/) {
  return TimeZoneDaUF(platform::upper(UF));
}

std::string FusoHorarioCUF(int cUF, const platform::DateTime& momento) {
  return FusoHorarioUF(CUFtoUF(cUF), momento);
}

std::string DataHoraComFuso(const platform::DateTime& momento, std::string_view UF) {
  return platform::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", momento) + FusoHorarioUF(UF, momento);
}

}  // namespace fiscal::nfe
