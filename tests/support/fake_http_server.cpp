/*
 * Serves HTTP on a loopback port from one background thread, which takes a connection, reads one
 * request, records it, runs the test's handler and writes the reply before it accepts the next.
 * Clients are thus served one after another, and a hanging reply holds up those behind it until
 * the server is destroyed. The handler runs on that thread, not on the test's. The list of
 * requests is shared under mutex_, and recorded_ signals each addition.
 */
#include "tests/support/fake_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <stdexcept>

#include "platform/text.h"
#include "tests/support/waits.h"

namespace testsupport {

// Compares names without regard to case and returns the first match. An absent header and an empty
// one both give an empty string.
std::string FakeHttpServer::Request::header(const std::string& name) const {
  for (auto& [k, v] : headers)
    if (platform::equalsIgnoreCase(k, name)) return v;
  return {};
}

FakeHttpServer::FakeHttpServer(Handler handler) : handler_(std::move(handler)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname reads it back so that port_ is set
  // before the thread starts.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
    throw std::runtime_error("fake http server: cannot listen");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

FakeHttpServer::~FakeHttpServer() {
  stopping_ = true;
  stopped_.notify_all();
  ::shutdown(listenFd_, SHUT_RDWR);
  ::close(listenFd_);
  if (thread_.joinable()) thread_.join();
}

std::string FakeHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<FakeHttpServer::Request> FakeHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool FakeHttpServer::waitForRequests(size_t n) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return recorded_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return requests_.size() >= n; });
}

void FakeHttpServer::serve() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 100 ms limit brings the loop back to stopping_ even when no client connects.
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    answer(fd);
    ::close(fd);
  }
}

void FakeHttpServer::answer(int fd) {
  std::string data;
  char buf[8192];
  size_t headerEnd = std::string::npos;
  // A read can end anywhere in the head, so bytes gather until the blank line shows up. A client
  // that closes earlier is neither recorded nor answered.
  while (headerEnd == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    data.append(buf, static_cast<size_t>(n));
    headerEnd = data.find("\r\n\r\n");
  }
  Request req;
  std::string head = data.substr(0, headerEnd);
  size_t eol = head.find("\r\n");
  std::string first = head.substr(0, eol);
  // The first and last spaces frame the target: in "GET /a?b=1 HTTP/1.1" they are at 3 and 10,
  // which leaves the 6 characters from 4.
  size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
  req.method = first.substr(0, sp1);
  req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t pos = eol == std::string::npos ? head.size() : eol + 2;
  while (pos < head.size()) {
    size_t e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    std::string line = head.substr(pos, e - pos);
    if (auto c = line.find(':'); c != std::string::npos)
      req.headers.emplace_back(platform::trim(line.substr(0, c)), platform::trim(line.substr(c + 1)));
    pos = e + 2;
  }
  size_t length = 0;
  if (auto cl = platform::parseInt(req.header("Content-Length"))) length = static_cast<size_t>(*cl);
  // Bytes that arrived behind the blank line already belong to the body; the loop reads only what
  // is still lacking.
  req.body = data.substr(headerEnd + 4);
  while (req.body.size() < length) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    req.body.append(buf, static_cast<size_t>(n));
  }
  {
    // Recorded before the handler runs, so a test can wait for a request whose reply hangs. The
    // lock ends with this block, which leaves the handler free to call requests().
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(req);
  }
  recorded_.notify_all();
  Reply reply = handler_(req);
  if (reply.hang) {
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_.wait(lock, [this] { return stopping_.load(); });
    return;
  }
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\n";
  for (auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
  out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  out += reply.body;
  size_t sent = 0;
  while (sent < out.size()) {
    // MSG_NOSIGNAL makes a client that has gone show up as an error here instead of a SIGPIPE that
    // would end the test process.
    ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
}

std::string gzipCompress(const std::string& data) {
  z_stream zs{};
  // Adding 16 to the window size of 15 makes zlib write a gzip header and trailer.
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  // Room for the worst case lets a single Z_FINISH call take all the input; total_out then gives
  // the real length.
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace testsupport
