#pragma once
// Processed notes as an issuer's program files them after the authorisation: the note signed with a
// certificate of the test PKI (VONDREL_TEST_PKI) and the protocol's digVal set to that signature's
// digest, so they pass the check "Resgatar xml" makes of the file before recording; and the fake
// authority that rescue asks about the note's key, told of the notes it authorised.

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>

#include "fiscal/webservices/security/dfe_ssl.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "tests/support/temp_dir.h"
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
  std::string resultado = processada.substr(0, p) + assinada + processada.substr(f);
  // Spliced by position: a digest that starts with a digit would read as a group number in a
  // replacement's format ("$1" followed by "3..." is group 13).
  std::smatch digVal;
  if (std::regex_search(resultado, digVal, std::regex("<(\\w+:)?digVal>([^<]*)<")))
    resultado.replace(static_cast<size_t>(digVal.position(2)), static_cast<size_t>(digVal.length(2)), digest[1].str());
  return resultado;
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

// The DigestValue (Base64) of a signed note's text.
inline std::string digestDe(const std::string& xml) {
  std::smatch d;
  if (!std::regex_search(xml, d, std::regex("<(\\w+:)?DigestValue>([^<]*)</(\\w+:)?DigestValue>")))
    throw std::runtime_error("no DigestValue");
  return d[2].str();
}

// The protocol number a processed note's text carries.
inline std::string nProtDe(const std::string& xml) {
  std::smatch m;
  if (!std::regex_search(xml, m, std::regex("<(\\w+:)?nProt>([^<]*)</"))) throw std::runtime_error("no nProt");
  return m[2].str();
}

// The note authorised by the stateful authority of `sefaz` (as when the shop's till sent it): its
// protocol carries the number the authority gave.
inline std::string autorizadaPor(testsupport::FakeSefaz& sefaz, const NotaXml& n) {
  const std::string xml = xmlAutorizado(n);
  const std::string nProt = sefaz.authorise(n.chave(), digestDe(xml));
  return std::regex_replace(xml, std::regex("<(\\w+:)?nProt>[0-9]*</"), "<$1nProt>" + nProt + "</");
}

// The same, written as `pasta`/<key>-nfe.xml; the file's path.
inline std::string gravarAutorizada(const NotaXml& n, const std::filesystem::path& pasta,
                                    testsupport::FakeSefaz& sefaz) {
  return gravarArquivo(pasta, n.chave() + "-nfe.xml", autorizadaPor(sefaz, n));
}

// The fiscal settings of a shop in homologation in São Paulo (`ini`, the services table in the
// root folder `raiz`) whose NFC-e services, the protocol query among them, are `sefaz`'s stateful
// authority, trusted through the test CA: where the rescue asks about a note.
inline void consultarNaAutoridade(frontend::FabricaComponenteFiscal& componentes, const std::filesystem::path& raiz,
                                  testsupport::FakeSefaz& sefaz) {
  testsupport::writeFile(raiz / "FyxoNFeServicos.ini", sefazteste::servicosNFCe(sefaz));
  testsupport::FakeSefaz::Reply a;
  a.authority = true;
  sefaz.script("/ws/nfce", {a});
  testsupport::writeFile(componentes.arquivoIni(),
                         "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                             sefazteste::pki("empresa.pfx") +
                             "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nPathSchemas=\nIdToken=1\n"
                             "Token=123456789012345678901234567890123456\n[WebService]\nUF=SP\nAmbiente=1\n"
                             "Aguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=120000\n");
  componentes.setArquivoCA(sefazteste::pki("ca-rfb.pem"));
}

}  // namespace testnota
