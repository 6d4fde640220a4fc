/*
 * Finds the machine's UTC offset by letting mktime resolve the local date-time and reading the
 * offset back from the resolved time.
 */
#include "fiscal/vocabulary/zona_sistema.h"

#include <ctime>

namespace fiscal {

namespace {

class ZonaSistemaLocal final : public ZonaSistema {
 public:
  int OffsetMinutos(const platform::DateTime& local) const override {
    std::tm tm{};
    tm.tm_year = local.date.year - 1900;
    tm.tm_mon = local.date.month - 1;
    tm.tm_mday = local.date.day;
    tm.tm_hour = local.time.hour;
    tm.tm_min = local.time.minute;
    tm.tm_sec = local.time.second;
    // -1 leaves it to mktime to decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    std::tm convertido{};
    if (t == static_cast<std::time_t>(-1) || !localtime_r(&t, &convertido)) return 0;
    // tm_gmtoff is in seconds: -10800 / 60 gives -180.
    return static_cast<int>(convertido.tm_gmtoff / 60);
  }
};

}  // namespace

const ZonaSistema& ZonaSistema::Local() {
  static const ZonaSistemaLocal zona;
  return zona;
}

}  // namespace fiscal
