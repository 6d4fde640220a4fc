#pragma once
// The test PKI (make_test_pki.sh) and the outside tools the tests compare with.

#include <filesystem>
#include <memory>
#include <string>

#include "fiscal/webservices/security/dfe_ssl.h"
#include "tests/support/fake_sefaz.h"

namespace pkitest {

inline constexpr const char* kSenha = "senha123";

// The folder the fixture filled (VONDREL_TEST_PKI).
std::filesystem::path Pasta();
std::string Arquivo(const std::string& nome);
// A fact file of the PKI (serial, fingerprint), without its line break.
std::string Fato(const std::string& nome);

struct Saida {
  int status = -1;
  std::string texto;
};
// Runs a shell command; standard output is the text (standard error goes to the test log).
Saida Executar(const std::string& comando);

// A facade on OpenSSL and libxml2 holding the PFX file `nome` with the test password.
std::unique_ptr<fiscal::webservices::DFeSSL> Facade(const std::string& nome = "empresa.pfx");

// The fake tax authority on the test PKI: the certificate and key `servidor`.crt and .key, and
// client certificates that chain to the test CA.
testsupport::FakeSefaz::Config ConfigSefaz(const std::string& servidor = "servidor");

}  // namespace pkitest
