/*
 * Moves date-times between wall clocks by the difference of their UTC offsets in minutes. The
 * state routines look up the state's offset and pass it to DataHoraNoFuso, which starts from this
 * machine's clock, or to HoraNoFuso, which starts from the offset the value carries. An offset
 * that cannot be read leaves the time as it was instead of raising.
 */
#include "fiscal/nfe/fuso_horario.h"

#include <optional>

#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "platform/text.h"

namespace fiscal::nfe {

std::string FusoHorarioUF(std::string_view UF, const platform::DateTime& /*momento*/) {
  // The moment is not used, as each state has a single offset all year.
  return TimeZoneDaUF(platform::upper(UF));
}

std::string FusoHorarioCUF(int cUF, const platform::DateTime& momento) {
  return FusoHorarioUF(CUFtoUF(cUF), momento);
}

std::string DataHoraComFuso(const platform::DateTime& momento, std::string_view UF) {
  // The offset is only appended; `momento` is not shifted and must already be the state's
  // wall-clock time.
  return platform::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", momento) + FusoHorarioUF(UF, momento);
}

namespace {

// Minutes east of UTC of an offset text ("-03:00", "Z"); nothing for one that is not an offset.
std::optional<int> minutosDoFuso(std::string_view fuso) {
  if (fuso == "Z" || fuso == "z") return 0;
  try {
    return TimeZoneToMinutos(fuso);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

DataHoraFuso DataHoraNoFuso(const platform::DateTime& local, std::string_view fuso, const ZonaSistema& zona) {
  const auto destino = minutosDoFuso(fuso);
  if (!destino) return DataHoraFuso(local);
  // With the machine at -03:00 and a target of -04:00, -240 - (-180) gives -60, so 12:00 becomes
  // 11:00.
  const int minutos = *destino - zona.OffsetMinutos(local);
  return DataHoraFuso(local.addSeconds(static_cast<int64_t>(minutos) * 60), std::string(fuso));
}

DataHoraFuso DataHoraNaUF(const platform::DateTime& local, std::string_view UF, const ZonaSistema& zona) {
  return DataHoraNoFuso(local, FusoHorarioUF(UF, local), zona);
}

platform::DateTime HoraNoFuso(const DataHoraFuso& dataHora, std::string_view fuso) {
  const platform::DateTime dh(dataHora.date, dataHora.time);
  if (dataHora.date.isNull() || dataHora.Fuso.empty()) return dh;
  const auto origem = minutosDoFuso(dataHora.Fuso);
  const auto destino = minutosDoFuso(fuso);
  if (!origem || !destino) return dh;
  // From -03:00 to -05:00 the difference is -300 - (-180) = -120 minutes, or -7200 seconds: 12:00
  // becomes 10:00.
  return dh.addSeconds(static_cast<int64_t>(*destino - *origem) * 60);
}

platform::DateTime HoraNaUF(const DataHoraFuso& dataHora, std::string_view UF) {
  return HoraNoFuso(dataHora, FusoHorarioUF(UF, dataHora));
}

std::string UFDoEmitente(const NFe& nota) {
  const std::string uf = platform::upper(platform::trim(nota.Emit.EnderEmit.UF));
  return uf.empty() ? CUFtoUF(nota.Ide.cUF) : uf;
}

platform::DateTime HoraDoEmitente(const NFe& nota, const DataHoraFuso& dataHora) {
  return HoraNaUF(dataHora, UFDoEmitente(nota));
}

}  // namespace fiscal::nfe
