#pragma once
// Writes many files so that each appears under its name only when it is whole, paying for one sync
// of each filesystem instead of one per file: every file goes to a temporary beside its target,
// commit() syncs them all, renames each into place and syncs each folder touched. A batch
// destroyed without commit() removes its temporary files and leaves the targets as they were.
// Failures raise std::system_error naming the file or folder.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/atomic_file_writer.h"

namespace platform {

class AtomicFileBatch {
 public:
  AtomicFileBatch();
  ~AtomicFileBatch();
  AtomicFileBatch(const AtomicFileBatch&) = delete;
  AtomicFileBatch& operator=(const AtomicFileBatch&) = delete;

  // Writes the file's bytes to its temporary. A failure leaves no temporary of this file behind and
  // the files added before still in the batch.
  void add(std::filesystem::path target, std::string_view bytes, unsigned mode = 0666);

  // Makes every added file durable, then replaces each target. A failed sync publishes none of them;
  // a failed rename stops there, the files renamed before it stay in place, the rest are removed.
  // The batch is empty afterwards either way.
  void commit();

  bool empty() const { return files_.empty(); }

 private:
  std::vector<std::unique_ptr<AtomicFileWriter>> files_;
};

}  // namespace platform
