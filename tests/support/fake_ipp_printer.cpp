/*
 * Runs a small HTTP server on one thread that polls a wake descriptor, the listening socket and
 * the open clients. Each client has its own buffer, from which handle() takes one complete request
 * at a time, unwraps the body, picks the operation and document out of the IPP message and replies
 * with a job id. A connection stays open for further requests until the client closes it. What was
 * received is shared with the test under mutex_.
 */
#include "tests/support/fake_ipp_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "platform/text.h"

using namespace std::string_literals;

namespace testsupport {

namespace {

// Goes on after a short write or an interrupting signal; any other error drops the rest without a
// report.
void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      return;
  }
}

// Joins two bytes in network order, so 0x01 0x2C gives 300. The uint8_t casts keep a negative char
// from spreading its sign over the high byte. The caller makes sure that at + 1 lies within the
// string.
uint16_t be16(const std::string& s, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}

std::string u16(int v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string u32(int v) { return u16(v >> 16) + u16(v & 0xFFFF); }

// Lays out an IPP attribute: the tag, then name and value, each behind a two-byte length.
std::string attribute(uint8_t tag, const std::string& name, const std::string& value) {
  return std::string(1, static_cast<char>(tag)) + u16(static_cast<int>(name.size())) + name +
         u16(static_cast<int>(value.size())) + value;
}

// Decodes a chunked body that is complete in `in` from `at`; nothing while it is still arriving.
std::optional<std::string> unchunk(const std::string& in, size_t& at) {
  std::string out;
  // Only p moves while the body is incomplete; `at` changes once all of it is there, so the caller
  // can decode again from the same place after the next read.
  size_t p = at;
  while (true) {
    const size_t eol = in.find("\r\n", p);
    if (eol == std::string::npos) return std::nullopt;
    // Sizes are hexadecimal, so "1a" means 26 bytes. stoul stops at the first other character,
    // which passes over a chunk extension.
    const size_t size = std::stoul(in.substr(p, eol - p), nullptr, 16);
    p = eol + 2;
    if (size == 0) {
      const size_t end = in.find("\r\n", p);
      if (end == std::string::npos) return std::nullopt;
      at = end + 2;
      return out;
    }
    if (in.size() < p + size + 2) return std::nullopt;
    out.append(in, p, size);
    p += size + 2;
  }
}

}  // namespace

FakeIppPrinter::FakeIppPrinter() { thread_ = std::thread([this] { serve(); }); }

FakeIppPrinter::~FakeIppPrinter() {
  // The poll has no time-out, so the join would not return without this wake.
  listener_.wake();
  thread_.join();
}

std::vector<FakeIppPrinter::Document> FakeIppPrinter::documents() const {
  std::lock_guard lock(mutex_);
  return documents_;
}

std::vector<int> FakeIppPrinter::operations() const {
  std::lock_guard lock(mutex_);
  return operations_;
}

void FakeIppPrinter::serve() {
  struct Client {
    int fd;
    std::string buffer;
    bool continued = false;
  };
  std::vector<Client> clients;
  while (true) {
    // Rebuilt on each round so that fds[i] belongs to clients[i - 2], after the wake and listener
    // slots.
    std::vector<pollfd> fds{{listener_.wakeFd(), POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
    for (const auto& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients.push_back({fd, {}, false});
    }
    // A client accepted just above has no slot in fds yet and is first read on the next round.
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      Client& c = clients[i - 2];
      char buf[8192];
      const ssize_t n = ::read(c.fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(c.fd);
        // Marked here and erased after the loop, since erasing now would shift later clients away
        // from their slots.
        c.fd = -1;
        continue;
      }
      c.buffer.append(buf, static_cast<size_t>(n));
      // One read can bring several requests, so this repeats until no complete one is left.
      while (handle(c.fd, c.buffer, c.continued)) {
      }
    }
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
  }
  for (const auto& c : clients) ::close(c.fd);
}

// Answers one complete request at the front of the buffer; false while it is still arriving.
bool FakeIppPrinter::handle(int fd, std::string& buffer, bool& continued) {
  const size_t headEnd = buffer.find("\r\n\r\n");
  if (headEnd == std::string::npos) return false;
  const std::string head = buffer.substr(0, headEnd);
  const std::string target = head.substr(head.find(' ') + 1, head.find(' ', head.find(' ') + 1) - head.find(' ') - 1);
  // The lowered copy serves to find headers; the target is cut from `head`, so the queue name
  // keeps its case.
  const std::string lower = platform::lower(head);
  size_t at = headEnd + 4;
  // Expect: 100-continue is answered once, before the body arrives.
  if (lower.find("expect: 100-continue") != std::string::npos && !continued) {
    writeAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    continued = true;
  }
  std::string body;
  if (lower.find("transfer-encoding: chunked") != std::string::npos) {
    auto decoded = unchunk(buffer, at);
    if (!decoded) return false;
    body = std::move(*decoded);
  } else {
    size_t length = 0;
    // 15 is the length of "content-length:", and stoul skips the blank behind it. If this is the
    // last header, the cut runs to the end of the head.
    if (const auto cl = lower.find("content-length:"); cl != std::string::npos)
      length = std::stoul(lower.substr(cl + 15, lower.find("\r\n", cl) - cl - 15));
    if (buffer.size() < at + length) return false;
    body = buffer.substr(at, length);
    at += length;
  }
  // Nothing is removed until the whole request is there; the earlier returns leave the buffer as
  // it was, to be parsed again from its start.
  buffer.erase(0, at);
  continued = false;

  // The IPP request: version, operation, request id, attribute groups, then the document.
  int operation = 0;
  std::string requestId = u32(1);
  std::string format;
  std::string data;
  // The fixed part is 8 bytes: version (2), operation (2) and request id (4). A shorter body is
  // still answered, as operation 0 with request id 1.
  if (body.size() >= 8) {
    operation = be16(body, 2);
    requestId = body.substr(4, 4);
    size_t p = 8;
    while (p < body.size()) {
      const auto tag = static_cast<uint8_t>(body[p]);
      if (tag == 0x03) {
        ++p;
        break;
      }
      // The other tags below 0x10 open an attribute group and have no name or value, so a single
      // byte is passed.
      if (tag < 0x10) {
        ++p;
        continue;
      }
      if (p + 3 > body.size()) break;
      const size_t nameLen = be16(body, p + 1);
      const std::string name = body.substr(p + 3, nameLen);
      const size_t v = p + 3 + nameLen;
      if (v + 2 > body.size()) break;
      const size_t valueLen = be16(body, v);
      if (name == "document-format") format = body.substr(v + 2, valueLen);
      p = v + 2 + valueLen;
    }
    // A value length that points past the end leaves p beyond the body, where substr would throw;
    // the limit gives an empty document instead.
    data = body.substr(std::min(p, body.size()));
  }
  int job;
  {
    std::lock_guard lock(mutex_);
    operations_.push_back(operation);
    // Only Create-Job moves the counter, so the Send-Document after it reports the same job: the
    // first pair is answered with 2 both times. Print-Job repeats the current number.
    if (operation == 0x0005) ++nextJob_;
    job = nextJob_;
    if (operation == 0x0002 || operation == 0x0006) documents_.push_back({target, format, data});
  }

  // The s suffix keeps the zero bytes that would end a plain literal. They complete version 2.0
  // and the success status, and the client's own request id follows.
  std::string reply = "\x02\x00\x00\x00"s + requestId;
  reply += "\x01";
  reply += attribute(0x47, "attributes-charset", "utf-8");
  reply += attribute(0x48, "attributes-natural-language", "en");
  reply += "\x02";
  reply += attribute(0x21, "job-id", u32(job));
  reply += attribute(0x23, "job-state", u32(3));
  reply += "\x03";
  writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(reply.size()) +
                   "\r\n\r\n" + reply);
  return true;
}

}  // namespace testsupport
