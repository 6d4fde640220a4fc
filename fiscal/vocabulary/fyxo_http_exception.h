#pragma once
// A request of the family's HTTP client that failed: no connection, a time-out, or a reply whose
// HTTP status is not a success. The message says which; ResultCode is the HTTP status (0 when no
// reply came).

#include <stdexcept>
#include <string>

namespace fiscal {

class EFyxoHTTPException : public std::runtime_error {
 public:
  EFyxoHTTPException(const std::string& msg, long resultCode) : std::runtime_error(msg), resultCode_(resultCode) {}
  long ResultCode() const { return resultCode_; }

 private:
  long resultCode_;
};

}  // namespace fiscal
