/*
 * Chooses the UTC offset text for a date-time and converts such texts to and from minutes.
 * FusoParaEscrever prefers the offset the value was read with; otherwise GetUTC follows the mode
 * of the process-wide setting. TimeZoneToMinutos and FusoDoTexto share one format check, but the
 * first throws on a bad text and the second returns an empty one.
 */
#include "fiscal/vocabulary/time_zone_conf.h"

#include <cstdlib>

#include "fiscal/vocabulary/fyxo_exception.h"
#include "fiscal/vocabulary/texto_documento.h"
#include "platform/clock.h"

namespace fiscal {

namespace {

struct FusoUF {
  std::string_view uf;
  std::string_view fuso;
};

// Legal time of each state that is not on Brasília time (Lei 11.662/2008, Lei 12.876/2013);
// no daylight saving since 2019.
constexpr FusoUF FusosForaDeBrasilia[] = {
    {"AC", "-05:00"}, {"AM", "-04:00"}, {"RO", "-04:00"},
    {"RR", "-04:00"}, {"MT", "-04:00"}, {"MS", "-04:00"},
};
constexpr std::string_view FusoBrasilia = "-03:00";

// The length test comes first so that the fixed positions can be indexed. "-03:00" passes; "-3:00"
// and "+15:00" do not.
bool fusoValido(std::string_view t) {
  if (t.size() != 6 || (t[0] != '+' && t[0] != '-') || t[3] != ':') return false;
  if (!texto::somenteDigitos(t.substr(1, 2)) || !texto::somenteDigitos(t.substr(4, 2))) return false;
  const int horas = (t[1] - '0') * 10 + (t[2] - '0');
  const int minutos = (t[4] - '0') * 10 + (t[5] - '0');
  return horas <= 14 && minutos <= 59;
}

}  // namespace

int TimeZoneToMinutos(std::string_view texto) {
  if (!fusoValido(texto)) throw EFyxoException("Fuso horário inválido: " + std::string(texto));
  const int horas = (texto[1] - '0') * 10 + (texto[2] - '0');
  const int minutos = (texto[4] - '0') * 10 + (texto[5] - '0');
  // The sign is applied to the whole sum, so "-03:30" gives -(180 + 30) = -210.
  const int total = horas * 60 + minutos;
  return texto[0] == '-' ? -total : total;
}

std::string MinutosToTimeZone(int minutos) {
  // Splitting the magnitude keeps the sign out of both parts: -210 becomes 3 and 30, then
  // "-03:30". Zero gives "+00:00".
  const int absoluto = std::abs(minutos);
  std::string s(1, minutos < 0 ? '-' : '+');
  s += texto::preencherEsquerda(std::to_string(absoluto / 60), 2);
  s += ':';
  s += texto::preencherEsquerda(std::to_string(absoluto % 60), 2);
  return s;
}

void TimeZoneConf::setModoDeteccao(TTimeZoneModoDeteccao modo) {
  modo_ = modo;
  if (modo != tzManual) {
    timeZoneStr_.clear();
  } else if (timeZoneStr_.empty()) {
    // The offset is taken once, at this moment, and then stays fixed as manual text. A text
    // already present is kept.
    const auto agora = platform::SystemClock::instance().now();
    timeZoneStr_ = MinutosToTimeZone(ZonaSistema::Local().OffsetMinutos(agora));
  }
}

void TimeZoneConf::setTimeZoneStr(std::string_view texto) {
  // The mode must be set to tzManual before the text; in another mode even a malformed text is
  // ignored without an error.
  if (modo_ != tzManual) return;
  TimeZoneToMinutos(texto);  // refuses a malformed text before anything changes
  timeZoneStr_ = std::string(texto);
}

// Copies both fields directly, since going through the setters could drop the text or read the
// clock.
void TimeZoneConf::Assign(const TimeZoneConf& origem) {
  modo_ = origem.modo_;
  timeZoneStr_ = origem.timeZoneStr_;
}

TimeZoneConf& TimeZoneConfGlobal() {
  static TimeZoneConf conf;
  return conf;
}

std::string TimeZoneDaUF(std::string_view UF) {
  for (const auto& f : FusosForaDeBrasilia)
    if (f.uf == UF) return std::string(f.fuso);
  return std::string(FusoBrasilia);
}

std::string GetUTC(std::string_view UF, const platform::DateTime& dataHora, const ZonaSistema& zona) {
  const TimeZoneConf& conf = TimeZoneConfGlobal();
  switch (conf.ModoDeteccao()) {
    case tzPCN: return TimeZoneDaUF(UF);
    case tzManual: return conf.TimeZoneStr();
    // Leaves the switch to use the zone's offset at the given date-time, not at the present
    // moment.
    case tzSistema: break;
  }
  return MinutosToTimeZone(zona.OffsetMinutos(dataHora));
}

std::string FusoDoTexto(std::string_view texto) {
  while (!texto.empty() && (texto.back() == ' ' || texto.back() == '\t' || texto.back() == '\r' || texto.back() == '\n'))
    texto.remove_suffix(1);
  if (texto.size() > 1 && (texto.back() == 'Z' || texto.back() == 'z')) {
    const char antes = texto[texto.size() - 2];
    // A final "Z" counts only after a digit in a text with a colon, and its letter case is kept.
    const bool depoisDeHora = antes >= '0' && antes <= '9' && texto.find(':') != std::string_view::npos;
    return depoisDeHora ? std::string(1, texto.back()) : std::string();
  }
  // Six characters of offset need at least three of time before them, as in "9:4-03:00".
  if (texto.size() < 9) return {};
  const std::string_view fuso = texto.substr(texto.size() - 6);
  // The offset follows a time ("hh:nn:ss-02:00"), never a date's day ("2021-12-15").
  const std::string_view antes = texto.substr(0, texto.size() - 6);
  // "2021-12-15-03:00" ends in a valid offset but gives an empty result, because no colon comes
  // before it.
  if (!fusoValido(fuso) || antes.find(':') == std::string_view::npos || antes.back() < '0' || antes.back() > '9')
    return {};
  return std::string(fuso);
}

std::string FusoParaEscrever(const DataHoraFuso& dataHora, std::string_view UF, const ZonaSistema& zona) {
  if (!dataHora.Fuso.empty()) return dataHora.Fuso;
  return GetUTC(UF, dataHora, zona);
}

}  // namespace fiscal
