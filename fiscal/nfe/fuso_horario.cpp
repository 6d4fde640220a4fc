#include "fiscal/nfe/fuso_horario.h"

#include "fiscal/vocabulary/state_table.h"
#include "platform/text.h"

namespace fiscal::nfe {

std::string FusoHorarioUF(std::string_view UF, const platform::DateTime& /*momento*/) {
  const std::string uf = platform::upper(UF);
  if (uf == "AC") return "-05:00";
  if (uf == "AM" || uf == "MT" || uf == "MS" || uf == "RO" || uf == "RR") return "-04:00";
  return "-03:00";
}

std::string FusoHorarioCUF(int cUF, const platform::DateTime& momento) {
  return FusoHorarioUF(CUFtoUF(cUF), momento);
}

std::string DataHoraComFuso(const platform::DateTime& momento, std::string_view UF) {
  return platform::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", momento) + FusoHorarioUF(UF, momento);
}

}  // namespace fiscal::nfe
