#pragma once
// A small file rewritten whole at every call (the SQL trace): it stays open between calls, so a
// rewrite is one write and one resize, not a create, truncate and close, each of which costs the
// file system far more than the few hundred bytes written. The name is looked at again at every
// call: a file removed, replaced or moved away meanwhile is made again under the name, as a fresh
// open would.

#include <filesystem>
#include <string_view>

#include <sys/types.h>

namespace platform {

class RewrittenFile {
 public:
  RewrittenFile() = default;
  ~RewrittenFile();
  RewrittenFile(const RewrittenFile&) = delete;
  RewrittenFile& operator=(const RewrittenFile&) = delete;

  // The file `path` holds `bytes` and nothing more. False when it could not be written (a folder
  // that is missing or read-only, a name taken by a folder, a full disk); the next call tries again.
  bool rewrite(const std::filesystem::path& path, std::string_view bytes);
  // Adds `bytes` at the end of the file `path` (made when missing). False when it could not.
  bool append(const std::filesystem::path& path, std::string_view bytes);

 private:
  // The file open under `path`, opened again when the name now leads to another file or none.
  bool openAt(const std::filesystem::path& path);
  bool writeAt(std::string_view bytes, off_t offset);
  void close() noexcept;

  std::filesystem::path path_;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

}  // namespace platform
