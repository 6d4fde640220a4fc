#pragma once
// Receipt printers that tests talk to without hardware: a TCP printer on 127.0.0.1 (an ephemeral
// port) and a serial printer played by a pseudo-terminal pair. Both record every byte received and
// answer requests from a script: whenever the bytes received since the last answer contain a
// scripted request, its answer is written back. A request without a script entry gets no answer.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace testsupport {

class ScriptedAnswers {
 public:
  // Every time `request` arrives, `answer` goes back (in the order the entries were given).
  void add(std::string request, std::string answer);
  void clear();
  // Appends received bytes; returns what to write back.
  std::string feed(const std::string& bytes);

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> entries_;
  std::string pending_;
};

class FakeTcpPrinter {
 public:
  FakeTcpPrinter();
  ~FakeTcpPrinter();
  FakeTcpPrinter(const FakeTcpPrinter&) = delete;
  FakeTcpPrinter& operator=(const FakeTcpPrinter&) = delete;

  int port() const { return listener_.port(); }
  // "TCP:127.0.0.1:<port>"
  std::string portName() const;
  ScriptedAnswers& answers() { return answers_; }
  // The bytes of each connection so far, in the order the connections were accepted.
  std::vector<std::string> connections() const;
  std::string allBytes() const;
  // Waits (at most testsupport::kWaitMs) until the predicate holds over the connections seen so far.
  bool waitFor(const std::function<bool(const std::vector<std::string>&, int closed)>& done) const;

 private:
  void serve();

  LoopbackListener listener_{"fake TCP printer"};
  ScriptedAnswers answers_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> connections_;
  int closed_ = 0;
  std::thread thread_;
};

class FakeSerialPrinter {
 public:
  FakeSerialPrinter();
  ~FakeSerialPrinter();
  FakeSerialPrinter(const FakeSerialPrinter&) = delete;
  FakeSerialPrinter& operator=(const FakeSerialPrinter&) = delete;

  // The terminal the program opens (/dev/pts/N).
  const std::string& path() const { return path_; }
  ScriptedAnswers& answers() { return answers_; }
  std::string received() const;
  // Waits (at most testsupport::kWaitMs) until at least `n` bytes were received.
  bool waitForBytes(size_t n) const;
  // Waits (at most testsupport::kWaitMs) until the bytes received hold `part`.
  bool waitForPart(const std::string& part) const;

 private:
  void serve();

  int master_ = -1;
  int slave_ = -1;  // kept open so the terminal stays while the program opens and closes it
  int wakeFd_[2] = {-1, -1};
  std::string path_;
  ScriptedAnswers answers_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string received_;
  std::thread thread_;
};

}  // namespace testsupport
