/*
 * Blocks the calling thread for the milliseconds asked; zero or a negative count returns at once.
 */
#include "platform/ports/sleeper.h"

#include <chrono>
#include <thread>

namespace platform::ports {

void SystemSleeper::sleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SystemSleeper& SystemSleeper::instance() {
  static SystemSleeper s;
  return s;
}

}  // namespace platform::ports
