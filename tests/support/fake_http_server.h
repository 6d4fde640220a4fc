#pragma once
// A loopback HTTP server for tests: listens on 127.0.0.1 at an ephemeral port and answers every
// request with one scripted status, or holds the connection open without answering (to exercise a
// client's time limit). It runs on its own thread until the object goes.

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class FakeHttpServer {
 public:
  // `status` 0: read the request and never answer.
  explicit FakeHttpServer(int status, std::string body = {});
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const;
  int requests() const { return requests_; }

 private:
  void run();

  int status_;
  std::string body_;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace testsupport
