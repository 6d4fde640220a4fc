#pragma once
// An operation the operator has already been told about ends with this exception: it unwinds like
// any other, but the user interface shows nothing for it.

#include <exception>

namespace platform {

class SilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace platform
