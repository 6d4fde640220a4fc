/*
 * Breaks the system clock's reading into local calendar fields and milliseconds.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace platform {

DateTime SystemClock::now() const {
  auto tp = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(tp);
  // time_t holds whole seconds, so the milliseconds come from the same reading; a second one could
  // already belong to the next second.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
}

const SystemClock& SystemClock::instance() {
  static const SystemClock clock;
  return clock;
}

}  // namespace platform
