#include "platform/atomic_file_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace platform {

namespace {

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), what + " \"" + path.string() + "\"");
}

// A folder held open for syncing, and the filesystem it lives on.
class OpenFolder {
 public:
  explicit OpenFolder(std::filesystem::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.empty() ? "." : path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) fail(errno, "Não foi possível abrir a pasta", path_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      const int erro = errno;
      ::close(fd_);
      fail(erro, "Não foi possível abrir a pasta", path_);
    }
    device_ = st.st_dev;
  }
  ~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFolder(OpenFolder&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), device_(other.device_) {}
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  OpenFolder& operator=(OpenFolder&&) = delete;

  const std::filesystem::path& path() const { return path_; }
  dev_t device() const { return device_; }

  // Measured on a busy shared disk, one syncfs() of the filesystem beat an fdatasync() of each file
  // issued after all the writes by a factor of two to four, and a sync per file by more.
  void syncFilesystem() const {
    if (::syncfs(fd_) != 0) fail(errno, "Erro ao gravar na pasta", path_);
  }
  void syncEntries() const {
    if (::fsync(fd_) != 0) fail(errno, "Erro ao gravar na pasta", path_);
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  dev_t device_ = 0;
};

}  // namespace

AtomicFileBatch::AtomicFileBatch() = default;
AtomicFileBatch::~AtomicFileBatch() = default;

void AtomicFileBatch::add(std::filesystem::path target, std::string_view bytes, unsigned mode) {
  auto file = std::make_unique<AtomicFileWriter>(std::move(target), mode);
  file->write(bytes);
  // Closed now so that a large batch does not hold a descriptor per file; the sync at commit()
  // reaches the data through the filesystem.
  file->closeUnsynced();
  files_.push_back(std::move(file));
}

void AtomicFileBatch::commit() {
  // Whatever happens below, the batch ends empty; writers not yet published remove their temporaries.
  auto files = std::move(files_);
  files_.clear();

  std::vector<OpenFolder> folders;
  std::set<std::filesystem::path> seen;
  for (const auto& file : files)
    if (seen.insert(file->targetPath().parent_path()).second) folders.emplace_back(file->targetPath().parent_path());

  std::set<dev_t> synced;
  for (const auto& folder : folders)
    if (synced.insert(folder.device()).second) folder.syncFilesystem();
  for (const auto& file : files) file->publish();
  for (const auto& folder : folders) folder.syncEntries();
}

}  // namespace platform
