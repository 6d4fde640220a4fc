#include "fiscal/component/copias_locais.h"

#include <cerrno>

#include "platform/atomic_file_writer.h"

namespace fiscal {

void EscreverCopia(const std::filesystem::path& arquivo, const std::string& bytes) {
  if (arquivo.has_parent_path()) std::filesystem::create_directories(arquivo.parent_path());
  platform::AtomicFileWriter out(arquivo);
  out.write(bytes);
  // A copy: whole under its name at once, made durable by the sync worker, so the work that wrote
  // it (a sale waiting for its receipt) does not wait for the disk.
  out.commitSyncingLater();
}

std::error_code ErroDaCopia(const std::exception& e) {
  if (const auto* s = dynamic_cast<const std::system_error*>(&e)) return s->code();
  return std::error_code(EIO, std::generic_category());
}

}  // namespace fiscal
