/*
 * Gives tests access to a folder of prepared certificates and keys, named by an environment
 * variable, and to shell commands. Paths are built from that folder, so the signing facade and the
 * fake server's settings draw on the same files.
 */
#include "pki.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "tests/support/temp_dir.h"
#include "tests/support/run_command.h"

namespace pkitest {

std::filesystem::path Pasta() {
  // The null check matters because a path cannot be built from a null pointer. With the variable
  // unset, Arquivo gives the bare file name, relative to the working directory.
  const char* p = std::getenv("VONDREL_TEST_PKI");
  return p ? std::filesystem::path(p) : std::filesystem::path();
}

std::string Arquivo(const std::string& nome) { return (Pasta() / nome).string(); }

std::string Fato(const std::string& nome) {
  // A fact stored as "AB12\r\n" comes back as "AB12", ready for exact comparison.
  std::string s = testsupport::readFile(Pasta() / nome);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

Saida Executar(const std::string& comando) {
  const testsupport::CommandResult r = testsupport::runCommand(comando);
  return {r.status, r.output};
}

std::unique_ptr<fiscal::webservices::DFeSSL> Facade(const std::string& nome) {
  auto ssl = std::make_unique<fiscal::webservices::DFeSSL>();
  ssl->SetSSLCryptLib(fiscal::cryOpenSSL);
  ssl->SetSSLXmlSignLib(fiscal::xsLibXml2);
  ssl->SetArquivoPFX(Arquivo(nome));
  ssl->SetSenha(kSenha);
  return ssl;
}

testsupport::FakeSefaz::Config ConfigSefaz(const std::string& servidor) {
  testsupport::FakeSefaz::Config c;
  c.certFile = Arquivo(servidor + ".crt");
  c.keyFile = Arquivo(servidor + ".key");
  c.clientCaFile = Arquivo("ca-rfb.pem");
  return c;
}

}  // namespace pkitest
