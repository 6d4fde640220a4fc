#pragma once
// A MariaDB client option file with the connection settings, password included, for the client
// tools the program runs (the dump tool): the server, the account, and for a connection over TLS
// the CA and the check of the server's certificate. It lives in a private temporary folder (mode 700), the
// file itself mode 600, and both go when the object goes. The tools read it through
// --defaults-extra-file, so the password never shows on a command line or in the process list.

#include <filesystem>
#include <string>

#include "platform/db/connection_settings.h"

namespace platform::db {

class ClientOptionFile {
 public:
  // Throws std::runtime_error when the folder or the file cannot be written.
  explicit ClientOptionFile(const ConnectionSettings& conexao);
  ~ClientOptionFile();
  ClientOptionFile(const ClientOptionFile&) = delete;
  ClientOptionFile& operator=(const ClientOptionFile&) = delete;

  const std::filesystem::path& path() const { return file_; }
  // The option that must come first on the tool's command line.
  std::string argument() const { return "--defaults-extra-file=" + file_.string(); }

  // A value as the option-file reader takes it back unchanged: in double quotes, with
  // backslash, quote and line breaks escaped.
  static std::string quoted(const std::string& value);

 private:
  std::filesystem::path folder_, file_;
};

}  // namespace platform::db
