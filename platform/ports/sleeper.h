#pragma once
// Waits of the device code (pauses between bytes, the pause after a cut or a drawer pulse, status
// polls) go through a Sleeper, so tests run them without sleeping.

namespace platform::ports {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleepMs(int ms) = 0;
};

class SystemSleeper final : public Sleeper {
 public:
  void sleepMs(int ms) override;
  static SystemSleeper& instance();
};

}  // namespace platform::ports
