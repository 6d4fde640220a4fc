/*
 * Imitates a receipt printer over TCP and over a pseudo-terminal, each with one thread that reads
 * what the program sends, records it and writes back scripted answers. Bytes are recorded before
 * their answer goes out, so a program that has its answer finds the request already in the record.
 * The records are guarded by mutex_, and changed_ wakes the tests that wait on them. Each
 * destructor wakes the thread's poll and joins it.
 */
#include "tests/support/fake_receipt_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/waits.h"

namespace testsupport {

namespace {

constexpr auto kWait = std::chrono::milliseconds(kWaitMs);

// Tries again at once on EINTR and EAGAIN, so it keeps going while the other side is slow to read;
// other errors drop the rest.
void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

}  // namespace

// --- ScriptedAnswers ---

void ScriptedAnswers::add(std::string request, std::string answer) {
  // The request must hold at least one byte: feed() would find an empty one at offset 0 again and
  // again.
  std::lock_guard lock(mutex_);
  entries_.emplace_back(std::move(request), std::move(answer));
}

// Drops the unmatched bytes too, so that a request begun earlier can't be completed under the next
// script.
void ScriptedAnswers::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  pending_.clear();
}

// Returns the answers that the new bytes complete, joined in order. Unmatched bytes stay in
// pending_, which lets a request split over two reads still match.
std::string ScriptedAnswers::feed(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  pending_ += bytes;
  std::string out;
  while (true) {
    size_t best = std::string::npos;
    const std::pair<std::string, std::string>* hit = nullptr;
    for (const auto& e : entries_) {
      const size_t at = pending_.find(e.first);
      // The earliest match wins, so answers follow the order of the requests: with "ab" and "cd"
      // scripted, "xcdab" answers "cd" first. At equal offsets the strict comparison keeps the
      // entry added first.
      if (at != std::string::npos && (best == std::string::npos || at < best)) {
        best = at;
        hit = &e;
      }
    }
    if (!hit) break;
    out += hit->second;
    // Bytes in front of the match go with it, such as the "x" above.
    pending_.erase(0, best + hit->first.size());
  }
  return out;
}

// --- FakeTcpPrinter ---

FakeTcpPrinter::FakeTcpPrinter() { thread_ = std::thread([this] { serve(); }); }

FakeTcpPrinter::~FakeTcpPrinter() {
  listener_.wake();
  thread_.join();
}

std::string FakeTcpPrinter::portName() const { return "TCP:127.0.0.1:" + std::to_string(listener_.port()); }

void FakeTcpPrinter::serve() {
  std::vector<std::pair<int, size_t>> clients;  // fd, index of its connection
  while (true) {
    std::vector<pollfd> fds{{listener_.wakeFd(), POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
    for (const auto& c : clients) fds.push_back({c.first, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        std::lock_guard lock(mutex_);
        connections_.emplace_back();
        // An index stays right when the vector grows and moves its strings. Entries outlive their
        // connection, so it is never reused.
        clients.emplace_back(fd, connections_.size() - 1);
        changed_.notify_all();
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      const auto [fd, index] = clients[i - 2];
      char buf[4096];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fd);
        // The slot is only marked, because the positions in clients must match fds until the loop
        // ends.
        clients[i - 2].first = -1;
        std::lock_guard lock(mutex_);
        ++closed_;
        changed_.notify_all();
        continue;
      }
      const std::string bytes(buf, static_cast<size_t>(n));
      {
        std::lock_guard lock(mutex_);
        connections_[index] += bytes;
        changed_.notify_all();
      }
      writeAll(fd, answers_.feed(bytes));
    }
    std::erase_if(clients, [](const auto& c) { return c.first < 0; });
  }
  for (const auto& c : clients) ::close(c.first);
}

std::vector<std::string> FakeTcpPrinter::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

// Joins the connections in the order they were accepted, which is not the order of arrival when
// two of them overlap.
std::string FakeTcpPrinter::allBytes() const {
  std::string out;
  for (const auto& c : connections()) out += c;
  return out;
}

// `done` runs with mutex_ held, so it must not call connections() or allBytes(), which take the
// same lock. Returns false if it still fails after kWait.
bool FakeTcpPrinter::waitFor(const std::function<bool(const std::vector<std::string>&, int)>& done) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kWait, [&] { return done(connections_, closed_); });
}

// --- FakeSerialPrinter ---

FakeSerialPrinter::FakeSerialPrinter() {
  char name[256] = {};
  // slave_ stays open for the printer's lifetime, so the terminal doesn't hang up when the program
  // closes its own handle on path_.
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("fake serial printer: openpty");
  path_ = name;
  // Raw mode stops the terminal layer from echoing, translating line ends or acting on control
  // bytes, which would alter binary printer commands.
  termios t{};
  ::tcgetattr(slave_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave_, TCSANOW, &t);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (::pipe2(wakeFd_, O_CLOEXEC) != 0) throw std::runtime_error("fake serial printer: pipe");
  thread_ = std::thread([this] { serve(); });
}

FakeSerialPrinter::~FakeSerialPrinter() {
  (void)!::write(wakeFd_[1], "x", 1);
  // The thread uses these descriptors until it ends, so they are closed after the join.
  thread_.join();
  ::close(master_);
  ::close(slave_);
  ::close(wakeFd_[0]);
  ::close(wakeFd_[1]);
}

void FakeSerialPrinter::serve() {
  while (true) {
    pollfd fds[] = {{wakeFd_[0], POLLIN, 0}, {master_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;
    if (!(fds[1].revents & POLLIN)) continue;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) continue;
    const std::string bytes(buf, static_cast<size_t>(n));
    {
      std::lock_guard lock(mutex_);
      received_ += bytes;
      changed_.notify_all();
    }
    writeAll(master_, answers_.feed(bytes));
  }
}

std::string FakeSerialPrinter::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool FakeSerialPrinter::waitForBytes(size_t n) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kWait, [&] { return received_.size() >= n; });
}

}  // namespace testsupport

namespace testsupport {

// Searches everything received so far, so a part split over two reads is found, and one that came
// before the call counts at once.
bool FakeSerialPrinter::waitForPart(const std::string& part) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kWait, [&] { return received_.find(part) != std::string::npos; });
}

}  // namespace testsupport
