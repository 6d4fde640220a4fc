/*
 * Decides whether a signed note, event or voiding can be accepted, in two halves that return at
 * the first failure with a reason as text. VerificarNotaAutorizada checks the file's structure,
 * compares the digests written in it and then has DFeSSL verify the signature. The certificate
 * checks take the chain the signature carries, match its first holder's CNPJ and verify the chain
 * against a trust store at the document's own date. They do not verify the signature, so their
 * answer has meaning only next to that check. The state shared between calls is the cache of trust
 * stores in lojaDeConfianca, kept under a mutex.
 */
#include "fiscal/webservices/security/verificacao_nota.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/security/dfe_ssl_xml_sign_lib_xml2.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

constexpr const char* kXmlDSig = "http://www.w3.org/2000/09/xmldsig#";

struct LiberaDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// Compares the local name alone, so an element counts under whatever prefix or namespace it has.
// The "exactly one" checks below depend on this: a same-named element of a foreign namespace still
// raises the count.
bool nomeLocal(const xmlNode* no, const char* nome) {
  return no->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0;
}

// Matches the namespace by its address and not by its prefix, because a file may bind the prefix
// as it likes.
bool deAssinatura(const xmlNode* no, const char* nome) {
  return nomeLocal(no, nome) && no->ns && no->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(no->ns->href), kXmlDSig) == 0;
}

// Every element named `nome` under `no` (itself included), in document order; iterative, so a
// deeply nested file cannot exhaust the stack.
std::vector<xmlNode*> todos(xmlNode* no, const char* nome) {
  std::vector<xmlNode*> r;
  std::vector<xmlNode*> pilha{no};
  while (!pilha.empty()) {
    xmlNode* n = pilha.back();
    pilha.pop_back();
    if (nomeLocal(n, nome)) r.push_back(n);
    std::vector<xmlNode*> filhos;
    for (xmlNode* c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) filhos.push_back(c);
    // Pushed in reverse so that the first child is popped first: for children b and c the stack
    // receives c, then b, and b's whole subtree comes out before c. Callers rely on this document
    // order.
    pilha.insert(pilha.end(), filhos.rbegin(), filhos.rend());
  }
  return r;
}

// The only child element of `pai` named `nome` (in the signature's namespace when `dsig`); none
// when there is none or more than one.
xmlNode* unicoFilho(xmlNode* pai, const char* nome, bool dsig) {
  xmlNode* achado = nullptr;
  // A null `pai` gives null, so lookups can be chained and a missing level shows up as a missing
  // result at the end.
  for (xmlNode* c = pai ? pai->children : nullptr; c; c = c->next) {
    if (!(dsig ? deAssinatura(c, nome) : nomeLocal(c, nome))) continue;
    if (achado) return nullptr;
    achado = c;
  }
  return achado;
}

// The text of the node and all its descendants joined together; empty for a null node. libxml2
// returns an allocated copy, which has to be freed here.
std::string texto(const xmlNode* no) {
  if (!no) return {};
  xmlChar* t = xmlNodeGetContent(no);
  std::string r = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return r;
}

// A missing attribute and an empty one both come back as an empty string, so callers cannot tell
// them apart.
std::string atributo(xmlNode* no, const char* nome) {
  xmlChar* t = xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome));
  std::string r = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return r;
}

VerificacaoNota recusa(std::string motivo) { return VerificacaoNota{false, std::move(motivo), {}}; }

}  // namespace

VerificacaoNota VerificarNotaAutorizada(std::string_view xml, std::string_view digValProtocolo) {
  // The upper bound protects the cast below: xmlReadMemory takes the length as an int.
  if (xml.empty() || xml.size() > static_cast<size_t>(INT_MAX)) return recusa("arquivo vazio ou grande demais");
  // No entity expansion, no DTD, nothing from the network.
  std::unique_ptr<xmlDoc, LiberaDoc> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
  // A text that could not be parsed arrives here as a null tree, which the other overload refuses.
  return VerificarNotaAutorizada(doc.get(), digValProtocolo);
}

// Runs the cheap structural checks first and the cryptography last. The uniqueness checks matter
// for the verdict: with two candidates, the element that was verified might not be the one a
// reader takes.
VerificacaoNota VerificarNotaAutorizada(xmlDoc* lido, std::string_view digValProtocolo) {
  xmlNode* raiz = lido ? xmlDocGetRootElement(lido) : nullptr;
  if (!raiz) return recusa("XML ilegível");

  // Searched through the whole tree and not at a fixed path, so a second note nested at any depth
  // is counted too. The parent test then ties the one infNFe directly to the one NFe.
  const auto notas = todos(raiz, "NFe");
  const auto infs = todos(raiz, "infNFe");
  if (notas.size() != 1 || infs.size() != 1 || infs.front()->parent != notas.front())
    return recusa("o arquivo deve conter exatamente uma NF-e");
  xmlNode* inf = infs.front();
  const std::string id = atributo(inf, "Id");
  // Refused before the URI comparison, where an empty Id would otherwise match a reference of just
  // "#".
  if (id.empty()) return recusa("infNFe sem Id");

  // The note's one signature, its one reference, pointing at this infNFe.
  std::vector<xmlNode*> assinaturas;
  for (xmlNode* c = notas.front()->children; c; c = c->next)
    if (nomeLocal(c, "Signature")) assinaturas.push_back(c);
  // Counted by local name first and tested for the namespace afterwards, so a Signature of another
  // namespace beside the real one causes a refusal instead of being ignored.
  if (assinaturas.size() != 1 || !deAssinatura(assinaturas.front(), "Signature"))
    return recusa("a NF-e deve ter exatamente uma assinatura");
  xmlNode* signedInfo = unicoFilho(assinaturas.front(), "SignedInfo", true);
  xmlNode* referencia = unicoFilho(signedInfo, "Reference", true);
  if (!referencia) return recusa("assinatura sem uma única referência");
  // An Id of "NFe35" requires the URI to be exactly "#NFe35"; the empty URI, which means the whole
  // document, is refused as well.
  if (atributo(referencia, "URI") != "#" + id) return recusa("a assinatura não se refere a esta NF-e");
  const auto digestNota = DecodeBase64(texto(unicoFilho(referencia, "DigestValue", true)));
  if (!digestNota || digestNota->empty()) return recusa("DigestValue ausente ou inválido");

  // The protocol's digVal: the caller's, the file's, or both.
  const auto protocolos = todos(raiz, "protNFe");
  // Having none is accepted at this point, since the caller may have supplied the protocol's
  // digest.
  if (protocolos.size() > 1) return recusa("o arquivo tem mais de um protocolo");
  std::vector<std::string> digVals;
  if (!digValProtocolo.empty()) digVals.emplace_back(digValProtocolo);
  if (protocolos.size() == 1) {
    const auto valores = todos(protocolos.front(), "digVal");
    if (valores.size() != 1) return recusa("protocolo sem digVal");
    digVals.push_back(texto(valores.front()));
  }
  // Without this test an empty list would skip the loop below and the note would pass with no
  // protocol at all.
  if (digVals.empty()) return recusa("nota sem protocolo de autorização");
  for (const std::string& d : digVals) {
    // Both sides are compared as decoded bytes, not as Base64 text.
    const auto bytes = DecodeBase64(d);
    if (!bytes || *bytes != *digestNota) return recusa("o digVal do protocolo difere do DigestValue da nota");
  }

  // The digest of the canonical infNFe and the signature value, with the certificate in the file.
  try {
    // Up to here only values written in the file were compared with one another; this step ties
    // them to the note's actual content.
    DFeSSL ssl;
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    std::string erro;
    // On the tree already read: a note of hundreds of items is parsed once.
    auto* libXml2 = dynamic_cast<DFeSSLXmlSignLibXml2*>(&ssl.SSLXmlSignClass());
    // If the library in use is not the libxml2 one, the cast gives null and the note is refused
    // with the general text, because `erro` is still empty.
    if (!libXml2 || !libXml2->VerificarAssinaturaDoDocumento(lido, erro, "infNFe"))
      return recusa(erro.empty() ? "SignatureValue não confere com o certificado" : erro);
  } catch (const std::exception& e) {
    return recusa(e.what());
  }
  return VerificacaoNota{true, {}, *digestNota};
}

namespace {

// ICP-Brasil's other names: the holder's CNPJ (legal person) and the holder's data (natural person).
constexpr const char* kOidCnpj = "2.16.76.1.3.3";
constexpr const char* kOidPessoaFisica = "2.16.76.1.3.1";

struct LiberaX509 {
  void operator()(X509* c) const { X509_free(c); }
};
using X509Ptr = std::unique_ptr<X509, LiberaX509>;

// d2i_X509 moves the pointer it is given, hence the local `p`. The result is null when the bytes
// do not parse, and OpenSSL's error queue is then emptied so that a later call on this thread does
// not find a stale error.
X509Ptr lerDer(std::string_view der) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr c(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!c) ERR_clear_error();
  return c;
}

// Gives back the digits, or an empty string, which the callers read as "no CNPJ".
std::string cnpjValido(const std::string& digitos) {
  return digitos.size() == 14 && ValidarCNPJ(digitos) ? digitos : std::string();
}

// Looks in the alternative names first and falls back to the common name only when they hold no
// valid CNPJ and do not mark the holder as a natural person.
std::string cnpjDoCertificado(X509* cert) {
  bool pessoaFisica = false;
  if (auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr))) {
    std::string cnpj;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
      const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
      if (g->type != GEN_OTHERNAME || !g->d.otherName || !g->d.otherName->type_id) continue;
      char oid[80] = {};
      // The final 1 asks for the dotted numeric form, so the comparison does not depend on names
      // registered in OpenSSL's object table.
      OBJ_obj2txt(oid, sizeof oid, g->d.otherName->type_id, 1);
      if (std::strcmp(oid, kOidPessoaFisica) == 0) pessoaFisica = true;
      // The first valid CNPJ wins. An invalid one leaves `cnpj` empty, so a later entry with the
      // same identifier still gets its turn.
      if (std::strcmp(oid, kOidCnpj) != 0 || !cnpj.empty()) continue;
      const ASN1_TYPE* v = g->d.otherName->value;
      // `value` is a union: `asn1_string` may be read only for string types such as these, so an
      // entry of another type is skipped.
      if (!v || (v->type != V_ASN1_OCTET_STRING && v->type != V_ASN1_UTF8STRING &&
                 v->type != V_ASN1_PRINTABLESTRING && v->type != V_ASN1_IA5STRING))
        continue;
      const ASN1_STRING* valor = v->value.asn1_string;
      const std::string digitos = platform::onlyDigits(std::string_view(
          reinterpret_cast<const char*>(ASN1_STRING_get0_data(valor)), static_cast<size_t>(ASN1_STRING_length(valor))));
      cnpj = cnpjValido(digitos.substr(0, 14));
    }
    GENERAL_NAMES_free(nomes);
    // Tested before `pessoaFisica`, so a certificate carrying both identifiers gives its CNPJ in
    // whichever order they appear.
    if (!cnpj.empty()) return cnpj;
  }
  // A person's certificate names no company, whatever its common name holds.
  if (pessoaFisica) return {};
  const X509_NAME* sujeito = X509_get_subject_name(cert);
  const int i = sujeito ? X509_NAME_get_index_by_NID(sujeito, NID_commonName, -1) : -1;
  if (i < 0) return {};
  unsigned char* utf8 = nullptr;
  // On success OpenSSL allocates the buffer, which is freed once copied; a negative result means
  // there is no text to use.
  const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(sujeito, i)));
  if (n < 0) return {};
  const std::string cn(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n));
  OPENSSL_free(utf8);
  // The last colon counts, so a company name may contain one: "LOJA: SUL:11222333000181" leaves
  // "11222333000181" to be validated.
  const size_t doisPontos = cn.rfind(':');
  if (doisPontos == std::string::npos) return {};
  const std::string depois = platform::trim(std::string_view(cn).substr(doisPontos + 1));
  // Here other characters cause a rejection instead of being dropped, since the common name is
  // free text and stray digits in it must not add up to a CNPJ.
  if (platform::onlyDigits(depois) != depois) return {};
  return cnpjValido(depois);
}

// "2024-05-10T10:20:35-03:00" (or with Z, or without a zone: UTC) as a moment; the old layout's
// date alone ("2024-05-10") counts as its noon in Brasília.
std::optional<time_t> momento(const std::string& texto) {
  // Noon in Brasília is 15:00 UTC, so a date without a time keeps these defaults and a zero
  // offset.
  int a, m, d, h = 15, mi = 0, se = 0;
  size_t lido = 0;
  // `lido` receives the number of characters consumed and forces two-digit fields: "2024-5-1" also
  // yields three numbers, but after 8 characters, and is refused.
  if (std::sscanf(texto.c_str(), "%4d-%2d-%2d%zn", &a, &m, &d, &lido) != 3 || lido != 10) return std::nullopt;
  long deslocamento = 0;
  if (texto.size() > 10) {
    if (texto[10] != 'T' || std::sscanf(texto.c_str() + 11, "%2d:%2d:%2d", &h, &mi, &se) != 3) return std::nullopt;
    std::string zona = texto.size() > 19 ? texto.substr(19) : std::string();
    // Drops fractions of a second: ".123-03:00" becomes "-03:00". If only digits follow the point,
    // nothing is left and the time counts as UTC.
    if (!zona.empty() && zona[0] == '.') zona.erase(0, zona.find_first_not_of("0123456789", 1));
    if (!zona.empty() && zona != "Z") {
      int zh, zm;
      if (zona.size() != 6 || (zona[0] != '+' && zona[0] != '-') ||
          std::sscanf(zona.c_str() + 1, "%2d:%2d", &zh, &zm) != 2)
        return std::nullopt;
      // "-03:00" gives -10800 seconds. Subtracting that at the end moves the time forward:
      // 10:20:35-03:00 becomes 13:20:35 UTC.
      deslocamento = (zona[0] == '-' ? -1 : 1) * (zh * 3600L + zm * 60L);
    }
  }
  if (m < 1 || m > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
  std::tm t{};
  t.tm_year = a - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = se;
  // timegm reads the fields as UTC, whatever the machine's time zone. A second of 60, allowed
  // above for leap seconds, rolls over into the next minute.
  return timegm(&t) - deslocamento;
}

// Depth 0 is the signer's own certificate and higher depths are its issuers, which decides the
// wording for validity dates. The texts have no capital or full stop because
// MensagemAutoridadeNaoConfiavel puts them inside a sentence. Errors without a case keep OpenSSL's
// own text.
std::string motivoDaCadeia(int erro, int profundidade) {
  const bool proprio = profundidade <= 0;
  switch (erro) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      return "a autoridade que o emitiu não está entre as confiáveis";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
      return "o certificado é autoassinado";
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return "a cadeia termina numa autoridade que não está entre as confiáveis";
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return proprio ? "o certificado estava vencido na data de emissão da nota"
                     : "um certificado da cadeia estava vencido na data de emissão da nota";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return proprio ? "o certificado ainda não era válido na data de emissão da nota"
                     : "um certificado da cadeia ainda não era válido na data de emissão da nota";
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      return "a assinatura do certificado não confere";
    case X509_V_ERR_CERT_REVOKED:
      return "o certificado foi revogado";
    case X509_V_ERR_INVALID_CA:
      return "um certificado da cadeia não é de uma autoridade certificadora";
    default:
      return X509_verify_cert_error_string(erro);
  }
}

VerificacaoCertificado falha(VerificacaoCertificado::Falha tipo, std::string mensagem) {
  VerificacaoCertificado v;
  v.falha = tipo;
  v.mensagem = std::move(mensagem);
  return v;
}

using LojaPtr = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;

// The trust store of `c`, loaded once per process and CA file version: the system's store alone is
// thousands of certificates, and an import checks every note of a station's folder against it. A
// CA file that changed (another size or time) is read again. An X509_STORE serves concurrent
// verifications; each caller holds its own reference.
LojaPtr lojaDeConfianca(const ConfiancaCertificado& c, std::string& erro) {
  // The key starts with "S|" or "N|" for with or without the system's store, so a file "ca.pem" of
  // 1834 bytes gives "S|ca.pem|1834|" plus its time. A changed file therefore gets a new key and a
  // fresh load.
  std::string chave = (c.lojaDoSistema ? "S|" : "N|") + c.arquivoCA;
  if (!c.arquivoCA.empty()) {
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(c.arquivoCA, ec);
    const auto quando = std::filesystem::last_write_time(c.arquivoCA, ec);
    if (!ec)
      chave += "|" + std::to_string(tamanho) + "|" + std::to_string(quando.time_since_epoch().count());
  }
  static std::mutex trava;
  static std::map<std::string, LojaPtr> lojas;
  // Held during the loading too: threads that ask for the same store at once wait, and then find
  // it in the map instead of reading it again.
  std::lock_guard<std::mutex> g(trava);
  if (auto i = lojas.find(chave); i != lojas.end()) {
    // The extra reference belongs to the pointer returned below, whose release then leaves the
    // cache's own reference intact.
    X509_STORE_up_ref(i->second.get());
    return LojaPtr(i->second.get(), X509_STORE_free);
  }
  LojaPtr loja(X509_STORE_new(), X509_STORE_free);
  if (!loja) {
    erro = "sem memória para conferir a cadeia";
    return LojaPtr(nullptr, X509_STORE_free);
  }
  if (c.lojaDoSistema) X509_STORE_set_default_paths(loja.get());
  // This failure returns before the store enters the map, so it is not remembered and the next
  // call tries the file again.
  if (!c.arquivoCA.empty() && X509_STORE_load_file(loja.get(), c.arquivoCA.c_str()) != 1) {
    ERR_clear_error();
    erro = "não foi possível ler o arquivo de autoridades " + c.arquivoCA;
    return LojaPtr(nullptr, X509_STORE_free);
  }
  ERR_clear_error();
  // One reference goes to the caller and the other moves into the map; without this increment both
  // owners would release the same one.
  X509_STORE_up_ref(loja.get());
  LojaPtr minha(loja.get(), X509_STORE_free);
  lojas.emplace(std::move(chave), std::move(loja));
  return minha;
}

}  // namespace

void PrepararConfianca(const ConfiancaCertificado& confianca) noexcept {
  try {
    std::string erro;
    // The returned reference is dropped at once, but the cache keeps its own, so the store stays
    // loaded.
    lojaDeConfianca(confianca, erro);
  } catch (...) {
    // The check that needs the store loads it again and tells what went wrong.
  }
}

namespace {

// Why `cadeia` (the signer's first) does not chain to the store at `quando`; empty when it does.
std::string motivoSemConfianca(const std::vector<X509Ptr>& cadeia, time_t quando, const ConfiancaCertificado& c) {
  std::string semLoja;
  const LojaPtr loja = lojaDeConfianca(c, semLoja);
  if (!loja) return semLoja;
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  // Frees the stack but not the certificates in it, which still belong to `cadeia`; freeing them
  // here too would release them twice.
  struct LiberaPilha {
    void operator()(STACK_OF(X509) * p) const { sk_X509_free(p); }
  };
  std::unique_ptr<STACK_OF(X509), LiberaPilha> intermediarios(sk_X509_new_null());
  if (!ctx || !intermediarios) return "sem memória para conferir a cadeia";
  // Starts at 1 because the signer's certificate is the one being verified. The others are passed
  // as untrusted: they may complete a path but cannot end it as an anchor.
  for (size_t i = 1; i < cadeia.size(); ++i) sk_X509_push(intermediarios.get(), cadeia[i].get());
  if (X509_STORE_CTX_init(ctx.get(), loja.get(), cadeia.front().get(), intermediarios.get()) != 1) {
    ERR_clear_error();
    return "não foi possível conferir a cadeia";
  }
  // Has to come before the verification. Validity is judged at the document's date, so a note
  // signed with a certificate that has expired since then can still pass.
  X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx.get()), quando);
  const int ok = X509_verify_cert(ctx.get());
  const int erro = X509_STORE_CTX_get_error(ctx.get());
  const int profundidade = X509_STORE_CTX_get_error_depth(ctx.get());
  ERR_clear_error();
  if (ok == 1) return {};
  // If verification fails without leaving an error code, a generic error is used, so that the
  // reason does not read as success.
  return motivoDaCadeia(erro == X509_V_OK ? X509_V_ERR_UNSPECIFIED : erro, profundidade);
}

}  // namespace

std::string MensagemCertificadoDeOutroEmitente(const std::string& cnpj) {
  return "O XML foi assinado por um certificado que não é do emitente " + cnpj + ".";
}

std::string MensagemAutoridadeNaoConfiavel(const std::string& motivo) {
  return "O certificado que assinou o XML não é de uma autoridade confiável: " + motivo + ".";
}

std::string CNPJDoCertificado(std::string_view der) {
  const X509Ptr c = lerDer(der);
  return c ? cnpjDoCertificado(c.get()) : std::string();
}

namespace {

// The certificates of the first signature among `pai`'s children, the signer's first; empty when it
// has none or the signer's cannot be read.
std::vector<X509Ptr> cadeiaDaAssinatura(xmlNode* pai) {
  std::vector<X509Ptr> cadeia;
  for (xmlNode* c = pai->children; c; c = c->next) {
    if (!deAssinatura(c, "Signature")) continue;
    // Document order makes the first X509Certificate the signer's, which the callers take from the
    // front.
    for (xmlNode* x : todos(c, "X509Certificate")) {
      const auto der = DecodeBase64(platform::trim(texto(x)));
      X509Ptr cert = der ? lerDer(*der) : X509Ptr();
      if (!cert) {
        // Skipping an unreadable first certificate would move the second to the front and have it
        // taken for the signer's. Later ones are only helpers and can be left out.
        if (cadeia.empty()) return {};
        continue;
      }
      cadeia.push_back(std::move(cert));
    }
    break;
  }
  return cadeia;
}

}  // namespace

VerificacaoCertificado VerificarCertificadoDoDocumento(std::string_view xml, const char* assinado,
                                                       std::string_view cnpjEmitente, std::string_view quando,
                                                       const ConfiancaCertificado& confianca) {
  using Falha = VerificacaoCertificado::Falha;
  // Punctuation is dropped, so "11.222.333/0001-81" compares as "11222333000181".
  const std::string cnpjLoja = platform::onlyDigits(cnpjEmitente);
  const auto deOutro = [&] { return falha(Falha::Emitente, MensagemCertificadoDeOutroEmitente(cnpjLoja)); };
  // Unreadable input, like a missing or repeated element, is reported as Falha::Emitente: no
  // signer could be matched to the issuer.
  if (xml.empty() || xml.size() > static_cast<size_t>(INT_MAX)) return deOutro();
  std::unique_ptr<xmlDoc, LiberaDoc> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
  xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  const auto elementos = raiz ? todos(raiz, assinado) : std::vector<xmlNode*>{};
  if (elementos.size() != 1) return deOutro();
  const std::vector<X509Ptr> cadeia = cadeiaDaAssinatura(elementos.front());
  if (cadeia.empty() || cnpjDoCertificado(cadeia.front().get()) != cnpjLoja) return deOutro();
  // The date is read only after the holder has matched, so a wrong issuer is reported ahead of any
  // problem with the date or the chain.
  const auto momentoDoDocumento = momento(platform::trim(quando));
  if (!momentoDoDocumento)
    return falha(Falha::Autoridade, MensagemAutoridadeNaoConfiavel("a data do documento é ilegível"));
  if (const std::string motivo = motivoSemConfianca(cadeia, *momentoDoDocumento, confianca); !motivo.empty())
    return falha(Falha::Autoridade, MensagemAutoridadeNaoConfiavel(motivo));
  return {};
}

VerificacaoCertificado VerificarCertificadoDaNota(std::string_view xml, std::string_view cnpjEmitente,
                                                  const ConfiancaCertificado& confianca) {
  using Falha = VerificacaoCertificado::Falha;
  const std::string cnpjLoja = platform::onlyDigits(cnpjEmitente);
  // Names the given CNPJ in the message, or the shop's when the note's own could not be read.
  const auto deOutro = [&](const std::string& cnpj) {
    return falha(Falha::Emitente, MensagemCertificadoDeOutroEmitente(cnpj.empty() ? cnpjLoja : cnpj));
  };
  if (xml.empty() || xml.size() > static_cast<size_t>(INT_MAX)) return deOutro({});
  std::unique_ptr<xmlDoc, LiberaDoc> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
  xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  const auto notas = raiz ? todos(raiz, "NFe") : std::vector<xmlNode*>{};
  const auto infs = raiz ? todos(raiz, "infNFe") : std::vector<xmlNode*>{};
  if (notas.size() != 1 || infs.size() != 1) return deOutro({});
  xmlNode* emit = unicoFilho(infs.front(), "emit", false);
  // A missing or repeated emit or CNPJ gives an empty string here, which the comparison below
  // turns into a refusal.
  const std::string cnpjNota = platform::onlyDigits(texto(unicoFilho(emit, "CNPJ", false)));

  // The signer's certificate is the first the signature carries, as the signature's check takes it;
  // any others may complete the chain.
  const std::vector<X509Ptr> cadeia = cadeiaDaAssinatura(notas.front());
  if (cadeia.empty()) return deOutro(cnpjNota);

  const std::string cnpjCertificado = cnpjDoCertificado(cadeia.front().get());
  // The empty case needs its own test: a note without a CNPJ and a certificate without one would
  // otherwise compare as equal.
  if (cnpjCertificado.empty() || cnpjCertificado != cnpjNota) return deOutro(cnpjNota);
  // At this point certificate and note agree but belong to another company, so the message names
  // the shop's CNPJ.
  if (cnpjCertificado != cnpjLoja) return deOutro(cnpjLoja);

  xmlNode* ide = unicoFilho(infs.front(), "ide", false);
  std::string emissao = platform::trim(texto(unicoFilho(ide, "dhEmi", false)));
  // Notes of the older layout carry only the date in dEmi, which `momento` places at noon in
  // Brasília.
  if (emissao.empty()) emissao = platform::trim(texto(unicoFilho(ide, "dEmi", false)));
  const auto quando = momento(emissao);
  if (!quando) return falha(Falha::Autoridade, MensagemAutoridadeNaoConfiavel("a data de emissão da nota é ilegível"));
  // The reason is empty when the chain verifies; otherwise it becomes the end of the operator's
  // message.
  if (const std::string motivo = motivoSemConfianca(cadeia, *quando, confianca); !motivo.empty())
    return falha(Falha::Autoridade, MensagemAutoridadeNaoConfiavel(motivo));
  return {};
}

}  // namespace fiscal::webservices
