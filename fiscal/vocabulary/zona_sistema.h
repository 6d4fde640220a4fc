#pragma once
// The UTC offset of this machine's own time zone at a local date-time. The document clock asks it
// to turn the machine's wall-clock time into UTC; tests give a fixed one.

#include "platform/datetime.h"

namespace fiscal {

class ZonaSistema {
 public:
  virtual ~ZonaSistema() = default;
  // Minutes east of UTC (-180 for Brasília) in force at the local date-time `local`.
  virtual int OffsetMinutos(const platform::DateTime& local) const = 0;
  // The machine's zone, as the C library's local time sees it.
  static const ZonaSistema& Local();
};

class ZonaSistemaFixa final : public ZonaSistema {
 public:
  explicit ZonaSistemaFixa(int minutos) : minutos_(minutos) {}
  int OffsetMinutos(const platform::DateTime&) const override { return minutos_; }

 private:
  int minutos_;
};

}  // namespace fiscal
