#pragma once
// The test PKI's files and the in-process fake authority's server settings, as every frontend test
// that sends to the fake uses them.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/fake_sefaz.h"

namespace sefazteste {

// A file of the test PKI the build makes (its folder in VONDREL_TEST_PKI).
inline std::string pki(const std::string& nome) {
  const char* pasta = std::getenv("VONDREL_TEST_PKI");
  return (std::filesystem::path(pasta ? pasta : "") / nome).string();
}

// The fake's server certificate, and client certificates accepted from the test authority.
inline testsupport::FakeSefaz::Config configuracao() {
  testsupport::FakeSefaz::Config c;
  c.certFile = pki("servidor.crt");
  c.keyFile = pki("servidor.key");
  c.clientCaFile = pki("ca-rfb.pem");
  return c;
}

// The services file's NF-e addresses of São Paulo in homologation on the fake: the batch and its
// receipt on "/ws/nfe", the protocol query on "/ws/consulta".
inline std::string servicosNFe(const testsupport::FakeSefaz& sefaz) {
  return "[NFe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.url("/ws/nfe") + "\nNfeRetAutorizacao_4.00=" + sefaz.url("/ws/nfe") +
         "\nNfeConsultaProtocolo_4.00=" + sefaz.url("/ws/consulta") + "\n";
}

// The services file's NFC-e addresses of São Paulo in homologation on the fake: the batch, its
// receipt and the protocol query all on "/ws/nfce", with the consumer's QR code and query pages.
inline std::string servicosNFCe(const testsupport::FakeSefaz& sefaz) {
  return "[NFCe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.url("/ws/nfce") + "\nNfeRetAutorizacao_4.00=" +
         sefaz.url("/ws/nfce") + "\nNfeConsultaProtocolo_4.00=" + sefaz.url("/ws/nfce") +
         "\nURL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"
         "\nURL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n";
}

}  // namespace sefazteste
