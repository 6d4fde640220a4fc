#pragma once
// A print server on 127.0.0.1 (an ephemeral port) that answers the IPP job operations libcups sends
// (print a job, or create one and send its document) and records each document with its queue and format. Point
// libcups at it with CUPS_SERVER=127.0.0.1:<port>.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace testsupport {

class FakeIppPrinter {
 public:
  struct Document {
    std::string resource;  // "/printers/<queue>"
    std::string format;    // the request's document-format
    std::string data;
  };

  FakeIppPrinter();
  ~FakeIppPrinter();
  FakeIppPrinter(const FakeIppPrinter&) = delete;
  FakeIppPrinter& operator=(const FakeIppPrinter&) = delete;

  std::string server() const { return "127.0.0.1:" + std::to_string(listener_.port()); }
  std::vector<Document> documents() const;
  // The IPP operation codes received, in order (2 = Print-Job, 5 = Create-Job, 6 = Send-Document).
  std::vector<int> operations() const;

 private:
  void serve();
  bool handle(int fd, std::string& buffer, bool& continued);

  LoopbackListener listener_{"fake IPP printer"};
  int nextJob_ = 1;
  mutable std::mutex mutex_;
  std::vector<Document> documents_;
  std::vector<int> operations_;
  std::thread thread_;
};

}  // namespace testsupport
