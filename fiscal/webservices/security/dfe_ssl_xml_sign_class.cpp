/*
 * Answers for a facade without a signing back-end: signing, validating and checking throw errors
 * naming the class, after emptying MsgErro where there is one. GetSignDigestAlgorithm is static
 * and works without a back-end, reading from the signed text which digest a check must use.
 */
#include "fiscal/webservices/security/dfe_ssl_xml_sign_class.h"

#include "fiscal/vocabulary/fyxo_dfe_exception.h"

namespace fiscal::webservices {

std::string DFeSSLXmlSignClass::Assinar(const std::string&, const std::string&, const std::string&,
                                        const std::string&, const std::string&, const std::string&,
                                        const std::string&, const std::string&) {
  throw EFyxoDFeException(NomeClasse() + ".Assinar, não implementado");
}

bool DFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string& MsgErro) {
  MsgErro.clear();
  throw EFyxoDFeException("\"Validar\" não suportado em: " + NomeClasse());
}

bool DFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string& MsgErro, const std::string&,
                                             const std::string&, const std::string&, const std::string&,
                                             const std::string&) {
  MsgErro.clear();
  throw EFyxoDFeException("\"ValidarAssinatura\" não suportado em: " + NomeClasse());
}

TSSLDgst DFeSSLXmlSignClass::GetSignDigestAlgorithm(std::string_view ConteudoXML) {
  // Returns what stands between the prefix and the next double quote, or empty when either is
  // missing.
  auto algoritmoApos = [&](std::string_view prefixo) -> std::string {
    const size_t p = ConteudoXML.find(prefixo);
    if (p == std::string_view::npos) return {};
    const size_t inicio = p + prefixo.size();
    const size_t fim = ConteudoXML.find('"', inicio);
    if (fim == std::string_view::npos) return {};
    return std::string(ConteudoXML.substr(inicio, fim - inicio));
  };
  // The match is literal: Algorithm must follow the element name after one space, in double
  // quotes. SHA-1 and the SHA-2 methods have different namespaces, hence two searches.
  std::string nome = algoritmoApos("SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#");
  if (nome.empty()) nome = algoritmoApos("SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#");
  // Lowers ASCII letters only, independent of locale, so RSA-SHA256 is accepted as rsa-sha256.
  for (char& c : nome)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (nome.empty()) throw EFyxoDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  if (nome == "rsa-sha1") return dgstSHA1;
  if (nome == "rsa-sha256") return dgstSHA256;
  if (nome == "rsa-sha512") return dgstSHA512;
  throw EFyxoDFeException("Digest Algorithm, \"" + nome + "\" não suportado");
}

}  // namespace fiscal::webservices
