#pragma once
// The fiscal family's time-zone setting: which UTC offset goes into the zoned date-times of the
// documents (dhEmi, dhRecbto, event times). tzSistema uses this machine's zone, tzPCN the legal
// offset of the document's state, tzManual a fixed text such as "-03:00".
//
// One process-wide setting (TimeZoneConfGlobal) is read by GetUTC; the fiscal component copies its
// own settings into it before it writes documents, all on the user-interface thread.

#include <string>
#include <string_view>

#include "fiscal/vocabulary/zona_sistema.h"
#include "platform/datetime.h"

namespace fiscal {

enum TTimeZoneModoDeteccao : int { tzSistema, tzPCN, tzManual };

class TimeZoneConf {
 public:
  TTimeZoneModoDeteccao ModoDeteccao() const { return modo_; }
  // Another mode than tzManual clears TimeZoneStr; tzManual without a text takes this machine's
  // current offset.
  void setModoDeteccao(TTimeZoneModoDeteccao modo);
  // The manual offset "+hh:mm" or "-hh:mm"; kept only in manual mode. A malformed text raises
  // EFyxoException and changes nothing.
  const std::string& TimeZoneStr() const { return timeZoneStr_; }
  void setTimeZoneStr(std::string_view texto);
  void Assign(const TimeZoneConf& origem);

 private:
  TTimeZoneModoDeteccao modo_ = tzSistema;
  std::string timeZoneStr_;
};

// The process-wide setting.
TimeZoneConf& TimeZoneConfGlobal();

// The legal offset of a state ("AC" -05:00; "AM", "RO", "RR", "MT", "MS" -04:00; the others
// -03:00; Brazil keeps no daylight saving). An unknown abbreviation gets Brasília's -03:00.
std::string TimeZoneDaUF(std::string_view UF);

// The offset text for a state at a local date-time, as the process-wide setting says.
std::string GetUTC(std::string_view UF, const platform::DateTime& dataHora,
                   const ZonaSistema& zona = ZonaSistema::Local());

// "-03:00" <-> -180. TimeZoneToMinutos raises EFyxoException for a text that is not "±hh:mm".
int TimeZoneToMinutos(std::string_view texto);
std::string MinutosToTimeZone(int minutos);

}  // namespace fiscal
