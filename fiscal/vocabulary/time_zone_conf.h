#pragma once
// The fiscal family's time-zone setting: which UTC offset goes into the zoned date-times of the
// documents (dhEmi, dhRecbto, event times). tzSistema uses this machine's zone, tzPCN the legal
// offset of the document's state, tzManual a fixed text such as "-03:00".
//
// One process-wide setting (TimeZoneConfGlobal) is read by GetUTC; the fiscal component copies its
// own settings into it before it writes documents, all on the user-interface thread.

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// A zoned date-time of a document as it was read: the wall-clock date-time and the UTC offset
// written after it ("-02:00", or "Z"). A note issued in Fernando de Noronha (-02:00) or in Amazonas
// (-04:00) is read, kept and written back with its own offset, whatever this machine's setting.
// Fuso is empty for a date-time the program set, which is written with the offset GetUTC gives.
// Assigning a plain DateTime clears the offset: a date-time the program changes never keeps the
// offset of the value it replaced.
struct DataHoraFuso : platform::DateTime {
  std::string Fuso;

  DataHoraFuso() = default;
  explicit DataHoraFuso(const platform::DateTime& dataHora) : platform::DateTime(dataHora) {}
  DataHoraFuso(const platform::DateTime& dataHora, std::string fuso)
      : platform::DateTime(dataHora), Fuso(std::move(fuso)) {}
  // Only a plain DateTime (a template, so that "= {}" still means an empty DataHoraFuso).
  template <class T>
    requires std::same_as<std::remove_cvref_t<T>, platform::DateTime>
  DataHoraFuso& operator=(T&& dataHora) {
    platform::DateTime::operator=(dataHora);
    Fuso.clear();
    return *this;
  }
};

// The offset written at the end of a date-time text ("2021-12-15T09:43:49-02:00" gives "-02:00",
// "…T09:43:49Z" gives "Z"); empty when the text carries none. Only an offset after a time counts,
// so the "-15" of a bare date is no offset.
std::string FusoDoTexto(std::string_view texto);

// The offset a document writes after a date-time: its own when it was read with one, else GetUTC.
std::string FusoParaEscrever(const DataHoraFuso& dataHora, std::string_view UF,
                             const ZonaSistema& zona = ZonaSistema::Local());

// "-03:00" <-> -180. TimeZoneToMinutos raises EFyxoException for a text that is not "±hh:mm".
int TimeZoneToMinutos(std::string_view texto);
std::string MinutosToTimeZone(int minutos);

}  // namespace fiscal
