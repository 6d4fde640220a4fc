/*
 * Takes one clock reading and, unless the component keeps the machine's time, shifts it to the
 * offset of the issuer's state.
 */
#include "fiscal/vocabulary/data_hora_dfe.h"

namespace fiscal {

platform::DateTime DataHoraTimeZoneModoDeteccao(const ConfTimeZoneDFe& AComponente,
                                                const platform::Clock& relogio, const ZonaSistema& zona) {
  const platform::DateTime agora = relogio.now();
  const TimeZoneConf& conf = AComponente.WebServicesTimeZoneConf();
  if (conf.ModoDeteccao() == tzSistema) return agora;

  TimeZoneConfGlobal().Assign(conf);
  const int minutosUF = TimeZoneToMinutos(GetUTC(AComponente.WebServicesUF(), agora, zona));
  // Machine at -180 minutes, state at -240: 12:00 local becomes 15:00 UTC, then 11:00.
  const platform::DateTime utc = agora.addSeconds(-60LL * zona.OffsetMinutos(agora));
  return utc.addSeconds(60LL * minutosUF);
}

}  // namespace fiscal
