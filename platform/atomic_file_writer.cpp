#include "platform/atomic_file_writer.h"

#include "platform/background_sync.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace platform {

namespace {

constexpr size_t kBufferSize = 1 << 16;

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), what + " \"" + path.string() + "\"");
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& target) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "Erro ao gravar o arquivo", target);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, unsigned mode)
    : target_(std::move(target)) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path folder = target_.parent_path();
  std::error_code ec;
  folderTime_ = std::filesystem::last_write_time(folder.empty() ? std::filesystem::path(".") : folder, ec);
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::string name = "." + target_.filename().string() + "." + std::to_string(::getpid()) + "-" +
                       std::to_string(counter++) + ".tmp";
    temporary_ = folder / name;
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 static_cast<mode_t>(mode));
    if (fd_ < 0 && (errno != EEXIST || attempt > 100))
      fail(errno, "Não foi possível criar o arquivo", target_);
  }
  // The process's umask may only narrow the mode; a narrower mode asked for is set exactly.
  if (mode != 0666 && ::fchmod(fd_, static_cast<mode_t>(mode)) != 0) {
    const int erro = errno;
    discard();
    fail(erro, "Não foi possível criar o arquivo", target_);
  }
  buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::write(std::string_view bytes) {
  if (fd_ < 0) fail(EBADF, "Arquivo já fechado", target_);
  if (buffer_.size() + bytes.size() > kBufferSize) flushBuffer();
  if (bytes.size() >= kBufferSize) {
    writeAll(fd_, bytes, target_);  // a whole report's bytes go out as they are, not through the buffer
  } else {
    buffer_.append(bytes);
  }
}

void AtomicFileWriter::flushBuffer() {
  writeAll(fd_, buffer_, target_);
  buffer_.clear();
}

void AtomicFileWriter::commit() {
  if (fd_ < 0) fail(EBADF, "Arquivo já fechado", target_);
  flushBuffer();
  if (::fsync(fd_) != 0) fail(errno, "Erro ao gravar o arquivo", target_);
  closeUnsynced();
  publish();
}

void AtomicFileWriter::commitSyncingLater() {
  closeUnsynced();
  const std::filesystem::path target = target_;
  // A file that replaces one of its name swaps places with it, and the old one goes. A rename over
  // an existing file makes the file system write the new file's data there and then (its guard
  // for files replaced without a sync), a wait the sync worker spares the caller: the swap is as
  // atomic for a reader and costs a fraction of it.
  struct stat antigo {};
  if (::lstat(target_.c_str(), &antigo) == 0 && S_ISREG(antigo.st_mode) &&
      ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
    temporary_.clear();
    paths::noteCreated(target_, folderTime_);
  } else {
    publish();  // no file of that name yet, a name taken by something else, or no swap here
  }
  syncLater(target);
}

void AtomicFileWriter::closeUnsynced() {
  if (fd_ < 0) fail(EBADF, "Arquivo já fechado", target_);
  flushBuffer();
  int fd = fd_;
  fd_ = -1;
  std::string().swap(buffer_);
  if (::close(fd) != 0) fail(errno, "Erro ao fechar o arquivo", target_);
}

void AtomicFileWriter::publish() {
  if (temporary_.empty()) fail(EBADF, "Arquivo já fechado", target_);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno, "Erro ao gravar o arquivo", target_);
  temporary_.clear();
  paths::noteCreated(target_, folderTime_);
}

void AtomicFileWriter::discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
    temporary_.clear();
  }
}

}  // namespace platform
