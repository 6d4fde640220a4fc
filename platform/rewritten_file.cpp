/*
 * Both public calls first get a descriptor from openAt, then write through writeAt at explicit
 * offsets. A failed write or resize closes the descriptor, so the next call opens the name afresh.
 */
#include "platform/rewritten_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

RewrittenFile::~RewrittenFile() { close(); }

void RewrittenFile::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RewrittenFile::openAt(const std::filesystem::path& path) {
  struct stat st {};
  // Device and inode together identify a file, so a replacement under the same name fails this
  // match and is opened instead.
  if (fd_ >= 0 && path == path_ && ::stat(path.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
    return true;
  close();
  // Opened without O_TRUNC because append needs the old text; rewrite cuts the tail itself.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return true;
}

bool RewrittenFile::writeAt(std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // After a short write, say 300 of 500 bytes, the loop goes on with the other 200 at offset +
    // 300.
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
  return true;
}

bool RewrittenFile::rewrite(const std::filesystem::path& path, std::string_view bytes) {
  if (!openAt(path)) return false;
  // Written over the text before, whose longer tail the resize then cuts.
  if (writeAt(bytes, 0) && ::ftruncate(fd_, static_cast<off_t>(bytes.size())) == 0) return true;
  close();
  return false;
}

bool RewrittenFile::append(const std::filesystem::path& path, std::string_view bytes) {
  if (!openAt(path)) return false;
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && writeAt(bytes, st.st_size)) return true;
  close();
  return false;
}

}  // namespace platform
