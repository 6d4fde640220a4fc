#pragma once
// The files the component writes to the station's folders (signed and processed notes, the
// requests and replies of the services, their SOAP envelopes, events, voidings) are copies: the
// shop keeps its documents in its database, so a copy that cannot be written (a full disk, a
// read-only folder, a file or a dangling link where the folder should be) never stops the work
// that made it. The component tells the failure to whoever listens (the front-end shows it and
// writes it to its log) and goes on.

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace fiscal {

// Hears of each copy the component writes. Both calls are made after the write, on the caller's
// thread; a listener that raises is ignored (a copy never stops the work).
class AvisoCopias {
 public:
  virtual ~AvisoCopias() = default;
  // The copy `arquivo` was written.
  virtual void CopiaGravada(const std::filesystem::path& arquivo) = 0;
  // The copy `arquivo` could not be written: `erro` is the system's error (ENOSPC for a full
  // disk), `motivo` the failure's own text naming the file.
  virtual void CopiaNaoGravada(const std::filesystem::path& arquivo, const std::error_code& erro,
                               const std::string& motivo) = 0;
};

// A copy resolved by the component's rules (folder, name, declaration) whose file is written
// apart, on another thread while the caller goes on, and told afterwards on the caller's thread.
struct CopiaAparte {
  std::filesystem::path destino;
  std::string texto;
  std::exception_ptr erro;  // the write's failure, if it failed
};

// Writes `bytes` to `arquivo` whole or not at all, making the folder and its missing parents;
// raises std::system_error (std::filesystem::filesystem_error included) when it cannot. A failed
// write leaves no part of the file behind and is never tried again.
using EscritaDeCopia = std::function<void(const std::filesystem::path& arquivo, const std::string& bytes)>;

// The station's writer: through a temporary file in the same folder, renamed over the target
// only when whole, and synced to disk by the process's sync worker a moment later
// (platform/background_sync.h).
void EscreverCopia(const std::filesystem::path& arquivo, const std::string& bytes);

// The error code a failure of a copy carries: the system's when it is a system_error, EIO for any
// other failure.
std::error_code ErroDaCopia(const std::exception& e);

}  // namespace fiscal
