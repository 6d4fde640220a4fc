#pragma once
// Writes a file so that it appears under its name only when it is whole: the bytes go to a temporary
// file in the same folder, which replaces the target only at commit(). A writer destroyed without
// commit() removes the temporary file and leaves the target as it was. Failures raise
// std::system_error naming the file.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class AtomicFileWriter {
 public:
  // `mode` is the new file's permission bits (a settings file holding passwords passes 0600).
  explicit AtomicFileWriter(std::filesystem::path target, unsigned mode = 0666);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void write(std::string_view bytes);
  // Flushes, syncs and closes the temporary file, then renames it to the target.
  void commit();
  // Flushes and closes the temporary file, renames it to the target and hands the target to the
  // process's sync worker (platform/background_sync.h): for files that are copies of what is kept
  // elsewhere, whole under their name at once and durable a moment later.
  void commitSyncingLater();

  const std::filesystem::path& temporaryPath() const { return temporary_; }
  const std::filesystem::path& targetPath() const { return target_; }

 private:
  friend class AtomicFileBatch;

  void flushBuffer();
  // The two halves of commit() without its sync, for a batch that syncs all its files at once.
  void closeUnsynced();
  void publish();
  void discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  // The folder's time before the temporary file was made (see paths::noteCreated).
  std::filesystem::file_time_type folderTime_{};
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace platform
