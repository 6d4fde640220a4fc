#pragma once
// The program's source of the current time. Everything time-dependent takes a Clock, so rules that
// depend on the date are tested with a fixed one.

#include "platform/datetime.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local wall-clock time of this machine.
  virtual DateTime now() const = 0;
  Date today() const { return now().date; }
};

class SystemClock final : public Clock {
 public:
  DateTime now() const override;
  static const SystemClock& instance();
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime at) : at_(at) {}
  DateTime now() const override { return at_; }
  void set(DateTime at) { at_ = at; }
  void advanceSeconds(int64_t s) { at_ = at_.addSeconds(s); }

 private:
  DateTime at_;
};

}  // namespace platform
