#pragma once
// Processed notes as an issuer's program files them after the authorisation: the note signed with a
// certificate of the test PKI (VONDREL_TEST_PKI) and the protocol's digVal set to that signature's
// digest, so they pass the check "Resgatar xml" makes before recording.

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>

#include "fiscal/webservices/security/dfe_ssl.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/frontend/sefaz_teste.h"

namespace testnota {

// `processada` (an nfeProc whose NFe, prefixed or not, carries no signature) with its NFe signed by
// the PKI's `pfx` and its protocol's digVal set to the new digest.
inline std::string autorizar(const std::string& processada, const std::string& pfx = "empresa.pfx") {
  std::smatch inicio, fim;
  if (!std::regex_search(processada, inicio, std::regex("<(\\w+:)?NFe[ >]")) ||
      !std::regex_search(processada, fim, std::regex("</(\\w+:)?NFe>")))
    throw std::runtime_error("no NFe to sign");
  const size_t p = static_cast<size_t>(inicio.position(0));
  const size_t f = static_cast<size_t>(fim.position(0) + fim.length(0));
  fiscal::webservices::DFeSSL ssl;
  ssl.SetSSLCryptLib(fiscal::cryOpenSSL);
  ssl.SetSSLXmlSignLib(fiscal::xsLibXml2);
  ssl.SetArquivoPFX(sefazteste::pki(pfx));
  ssl.SetSenha("senha123");
  // The signer finds the signed element's Id by its name as written, prefix included.
  const std::string prefixo = inicio[1].str();
  const std::string assinada = ssl.Assinar(processada.substr(p, f - p), prefixo + "NFe", prefixo + "infNFe");
  std::smatch digest;
  std::regex_search(assinada, digest, std::regex("<DigestValue>([^<]*)</DigestValue>"));
  const std::string resultado = processada.substr(0, p) + assinada + processada.substr(f);
  return std::regex_replace(resultado, std::regex("(<(\\w+:)?digVal>)[^<]*<"), "$1" + digest[1].str() + "<");
}

// The note `n` (with its protocol) signed and authorised.
inline std::string xmlAutorizado(const NotaXml& n) { return autorizar(n.xml()); }

// Writes `conteudo` as `pasta`/`nome`; the file's path.
inline std::string gravarArquivo(const std::filesystem::path& pasta, const std::string& nome,
                                 const std::string& conteudo) {
  const auto arquivo = pasta / nome;
  std::ofstream(arquivo, std::ios::binary) << conteudo;
  return arquivo.string();
}

// Writes the signed and authorised note as `pasta`/<key>-nfe.xml; the file's path.
inline std::string gravarAutorizada(const NotaXml& n, const std::filesystem::path& pasta) {
  return gravarArquivo(pasta, n.chave() + "-nfe.xml", xmlAutorizado(n));
}

}  // namespace testnota
