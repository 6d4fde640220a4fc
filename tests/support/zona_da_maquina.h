#pragma once
// This process's time zone set for one test (the TZ variable, read again by the C library), and
// the one it had put back afterwards: the program's dates must not depend on the zone the machine
// running it keeps.

#include <ctime>

#include "tests/support/scoped_env.h"

namespace testsupport {

class ZonaDaMaquina {
 public:
  explicit ZonaDaMaquina(const char* tz) : tz_("TZ", tz) { ::tzset(); }
  ZonaDaMaquina(const ZonaDaMaquina&) = delete;
  ZonaDaMaquina& operator=(const ZonaDaMaquina&) = delete;

 private:
  // Members go in reverse order: the variable is put back first, then read again.
  struct Reler {
    ~Reler() { ::tzset(); }
  } reler_;
  ScopedEnv tz_;
};

}  // namespace testsupport
