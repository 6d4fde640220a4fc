#pragma once
// A self-signed certificate for loopback TLS servers of the tests (127.0.0.1 and localhost), made
// with OpenSSL when a test starts; its own trust anchor, so clients name it as their CA file.

#include <filesystem>
#include <string>

namespace testsupport {

struct LoopbackCertificate {
  std::string certPem;
  std::string keyPem;
};

// One certificate per process, made on first use.
const LoopbackCertificate& loopbackCertificate();
// Writes the certificate to `file` (PEM) and returns the path, for a client's CA file.
std::string writeLoopbackCaFile(const std::filesystem::path& file);

}  // namespace testsupport
