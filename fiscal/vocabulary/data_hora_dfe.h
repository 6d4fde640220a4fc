#pragma once
// The current date-time of a fiscal-document component's documents: this machine's time, or the
// wall-clock time of the issuer's state when the component's time-zone setting says so.

#include <string>

#include "fiscal/vocabulary/time_zone_conf.h"
#include "fiscal/vocabulary/zona_sistema.h"
#include "platform/clock.h"

namespace fiscal {

// What the document clock reads of a fiscal-document component: its web-service settings'
// TimeZoneConf and UF (the issuer's state). The component implements it; reading has no effect.
class ConfTimeZoneDFe {
 public:
  virtual ~ConfTimeZoneDFe() = default;
  virtual const TimeZoneConf& WebServicesTimeZoneConf() const = 0;
  virtual std::string WebServicesUF() const = 0;
};

// tzSistema: the machine's local time. Otherwise the component's setting becomes the process-wide
// one and the result is the time of the state's offset (GetUTC): local time taken back to UTC with
// the machine's own offset, then moved by the state's.
platform::DateTime DataHoraTimeZoneModoDeteccao(const ConfTimeZoneDFe& AComponente,
                                                const platform::Clock& relogio = platform::SystemClock::instance(),
                                                const ZonaSistema& zona = ZonaSistema::Local());

}  // namespace fiscal
