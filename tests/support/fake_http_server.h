#pragma once
// A plain-HTTP server on 127.0.0.1 with an ephemeral port, run in-process for tests of the
// program's outside services. Each request is recorded and answered by the test's handler; one
// request per connection.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class FakeHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string header(const std::string& name) const;
  };
  struct Reply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Never answer: the connection stays open until the server stops (for time-out tests).
    bool hang = false;
  };
  using Handler = std::function<Reply(const Request&)>;

  explicit FakeHttpServer(Handler handler);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const;
  std::vector<Request> requests() const;
  // Waits (at most testsupport::kWaitMs) until `n` requests have been recorded; whether they were.
  // A client that gave up may return before the server has read what it sent.
  bool waitForRequests(size_t n) const;

 private:
  void serve();
  void answer(int fd);

  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  mutable std::condition_variable recorded_;
  std::vector<Request> requests_;
  std::thread thread_;
};

// gzip-compresses bytes (for replies with Content-Encoding: gzip).
std::string gzipCompress(const std::string& data);

}  // namespace testsupport
