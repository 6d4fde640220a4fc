/*
 * Keeps one certificate and its private key in OpenSSL objects and uses them to hash, sign and
 * verify. PFX bytes and password come from FpDFeSSL; LerPFXInfo turns them into FPrivKey and
 * FCert, and GetCertInfo then fills the shared data record. CalcHash and ValidarHash ask for the
 * certificate to be loaded when the key or certificate they need is absent. The object owns both
 * pointers and releases them before taking new ones. OpenSSL's error queue is cleared around
 * operations so that a message reports its own failure and not an earlier one.
 */
#include "fiscal/webservices/security/dfe_open_ssl.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/webservices/security/hexa.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

// Loading any provider explicitly ends the implicit loading of "default", so both are named. They
// stay for the whole run and are released before OpenSSL's own clean-up at exit.
struct Provedores {
  OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
  OSSL_PROVIDER* legado = OSSL_PROVIDER_load(nullptr, "legacy");
  // A provider that could not be loaded leaves an entry in the error queue, which would otherwise
  // surface in a later, unrelated message.
  Provedores() { ERR_clear_error(); }
  ~Provedores() {
    if (legado) OSSL_PROVIDER_unload(legado);
    if (padrao) OSSL_PROVIDER_unload(padrao);
  }
};

// The static local is built on the first call, once even with several threads, and destroyed at
// exit.
void carregarProvedores() { static const Provedores provedores; }

const char* nomeDigest(TSSLDgst d) {
  switch (d) {
    case dgstMD2: return "md2";
    case dgstMD4: return "md4";
    case dgstMD5: return "md5";
    case dgstRMD160: return "rmd160";
    case dgstSHA: return "sha";
    case dgstSHA1: return "sha1";
    case dgstSHA256: return "sha256";
    case dgstSHA512: return "sha512";
  }
  return "";
}

// Reads the newest queue entry and then empties the queue, so a second call in a row reports code
// 0.
std::string ultimoErroOpenSSL() {
  const unsigned long codigo = ERR_peek_last_error();
  char texto[256] = {};
  ERR_error_string_n(codigo, texto, sizeof texto);
  ERR_clear_error();
  return "Error: " + std::to_string(codigo) + " - " + texto;
}

struct LiberaMd {
  void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};
struct LiberaCtx {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct LiberaBio {
  void operator()(BIO* b) const { BIO_free_all(b); }
};

// Fetched once per digest: the look-up by name costs more than hashing a short text.
const EVP_MD* buscarDigest(TSSLDgst d) {
  // Comes before the static cache so that the providers exist before any fetch and, at exit, are
  // unloaded after the cached digests are freed.
  carregarProvedores();
  static std::mutex trava;
  static std::unique_ptr<EVP_MD, LiberaMd> cache[dgstSHA512 + 1];
  static bool tentado[dgstSHA512 + 1] = {};
  std::lock_guard<std::mutex> g(trava);
  const int i = static_cast<int>(d);
  // Checked before the arrays are indexed, as an enum value can be cast from any number.
  if (i < 0 || i > dgstSHA512) return nullptr;
  if (!tentado[i]) {
    cache[i].reset(EVP_MD_fetch(nullptr, nomeDigest(d), nullptr));
    // Set only on success, so a digest that failed to load is tried again on the next call.
    if (cache[i]) tentado[i] = true;
  }
  return cache[i].get();
}

// Turns a digest that cannot be fetched into an exception; the pointer returned belongs to the
// cache and must not be freed.
const EVP_MD* digestOuErro(TSSLDgst d) {
  const EVP_MD* md = buscarDigest(d);
  if (!md) throw EFyxoDFeException(std::string("Erro ao carregar Digest: ") + nomeDigest(d) + "\n" + ultimoErroOpenSSL());
  return md;
}

platform::DateTime dataLocal(const ASN1_TIME* t) {
  if (!t) return {};
  std::tm utc{};
  // RFC 5280: a two-digit year 50-99 is 19xx, 00-49 is 20xx.
  if (ASN1_TIME_to_tm(t, &utc) != 1) return {};
  // timegm reads the fields as UTC, which certificate times are; mktime would take them for local
  // time and shift the result.
  const time_t instante = timegm(&utc);
  std::tm local{};
  if (!localtime_r(&instante, &local)) return {};
  // struct tm counts years from 1900 and months from 0, so tm_year 100 with tm_mon 0 is January
  // 2000.
  return platform::DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec);
}

std::string nomeImpresso(const X509_NAME* nome) {
  std::unique_ptr<BIO, LiberaBio> bio(BIO_new(BIO_s_mem()));
  // UTF-8 out, so accented names stay text of this program.
  X509_NAME_print_ex(bio.get(), nome, 0, XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_UTF8_CONVERT);
  char* dados = nullptr;
  // The pointer refers to the BIO's own buffer, so the text is copied before the BIO is released.
  const long n = BIO_get_mem_data(bio.get(), &dados);
  return n > 0 ? std::string(dados, static_cast<size_t>(n)) : std::string();
}

// The ICP-Brasil other name that follows `padrao` (the end of its OID and the value's tag) in an
// extension's bytes: a length, then an OCTET STRING with the value.
std::string valorOutroNome(X509* cert, const unsigned char (&padrao)[4]) {
  const int n = X509_get_ext_count(cert);
  for (int i = 0; i < n; ++i) {
    const ASN1_OCTET_STRING* dados = X509_EXTENSION_get_data(X509_get_ext(cert, i));
    if (!dados) continue;
    const unsigned char* b = ASN1_STRING_get0_data(dados);
    const size_t tam = static_cast<size_t>(ASN1_STRING_length(dados));
    // Compares the raw bytes at each offset instead of decoding the extension; the bound keeps all
    // four pattern bytes inside the data.
    for (size_t p = 0; p + 4 <= tam; ++p) {
      if (b[p] != padrao[0] || b[p + 1] != padrao[1] || b[p + 2] != padrao[2] || b[p + 3] != padrao[3]) continue;
      size_t q = p + 4;
      if (q >= tam) return {};
      const size_t l = b[q++];
      // The wrapper must fit in the extension and hold at least a tag and a length, with 0x04
      // marking an OCTET STRING. A match that fails this ends the whole search with an empty
      // result.
      if (q + l > tam || l < 2 || b[q] != 0x04) return {};
      const size_t lv = b[q + 1];
      const size_t disponivel = l - 2;
      // The inner length is capped by the outer one: with l = 16 and lv = 14 all 14 bytes are
      // taken, while a larger lv still yields only 14.
      return platform::trim(std::string_view(reinterpret_cast<const char*>(b + q + 2), std::min(lv, disponivel)));
    }
  }
  return {};
}

}  // namespace

DFeOpenSSL::DFeOpenSSL(DFeSSL& ADFeSSL) : DFeSSLCryptClass(ADFeSSL) {
  carregarProvedores();
  Clear();
}

DFeOpenSSL::~DFeOpenSSL() {
  DestroyKey();
  DestroyCert();
}

// Forgets the cached version, which is worked out again when next asked for. The key and
// certificate stay loaded.
void DFeOpenSSL::Clear() {
  DFeSSLCryptClass::Clear();
  FVersion.clear();
  FOldVersion = false;
}

void DFeOpenSSL::DestroyKey() {
  EVP_PKEY_free(FPrivKey);
  // Reset to null so that a repeated call does nothing and other methods can test whether a key is
  // present.
  FPrivKey = nullptr;
}

void DFeOpenSSL::DestroyCert() {
  X509_free(FCert);
  FCert = nullptr;
}

void DFeOpenSSL::DescarregarCertificado() {
  DestroyKey();
  DestroyCert();
  DFeSSLCryptClass::DescarregarCertificado();
}

void DFeOpenSSL::CarregarCertificadoDeDadosPFX() {
  const std::string_view dados = FpDFeSSL.DadosPFX();
  ERR_clear_error();
  {
    // d2i_PKCS12 advances the pointer it is given, hence a separate variable. This first parse
    // only separates a file that is not a PFX from one that the password fails to open.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(dados.size()));
    // Not a PFX at all: no password would open it.
    if (!p12) throw EFyxoDFeException("O arquivo informado não é um certificado PFX (PKCS#12) válido");
    PKCS12_free(p12);
  }
  // A keyless PFX may come back as false, because its certificate is not placed in FCert;
  // FPFXSemChave is therefore tested before the result is taken to mean a bad password.
  const bool lido = LerPFXInfo(dados);
  // The password opened it, but a PFX exported without its key cannot sign: saying "wrong
  // password" would send the operator after the wrong fault.
  if (FPFXSemChave || (lido && !FPrivKey)) {
    DestroyCert();
    throw EFyxoDFeException("O arquivo PFX não contém a chave privada do certificado");
  }
  if (!lido)
    throw EFyxoDFeException("Erro ao ler informações do Certificado.\nProvavelmente a senha está errada\n" +
                            ultimoErroOpenSSL());
}

bool DFeOpenSSL::LerPFXInfo(std::string_view PFXData) {
  DestroyKey();
  ERR_clear_error();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(PFXData.data());
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(PFXData.size()));
  if (!p12) return false;
  // The parser overwrites both pointers, so the previous key and certificate must be freed by now
  // or they would leak.
  DestroyCert();
  STACK_OF(X509)* ca = nullptr;
  const std::string senha = FpDFeSSL.Senha();
  const bool aberto = PKCS12_parse(p12, senha.c_str(), &FPrivKey, &FCert, &ca) == 1;
  // Without a key the parser hands the certificate over among the others, not as the key's own.
  FPFXSemChave = aberto && !FPrivKey;
  const bool ok = aberto && FCert != nullptr;
  PKCS12_free(p12);
  // The additional certificates are not kept; the stack and its elements are released together.
  sk_X509_pop_free(ca, X509_free);
  if (ok) GetCertInfo(FCert);
  return ok;
}

void DFeOpenSSL::GetCertInfo(X509* cert) {
  LerDadosCertificado(cert, FpDadosCertificado);
  // Must follow the reading, which clears the record and resets Tipo.
  FpDadosCertificado.Tipo = tpcA1;
}

void DFeOpenSSL::LerDadosCertificado(X509* cert, ::fiscal::webservices::DadosCertificado& dados) {
  // Also empties the stored subject and issuer; otherwise the setters would skip equal names and
  // the derived fields would not be rebuilt.
  dados.Clear();
  const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
  dados.NumeroSerie =
      ParaHexa(std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serial)),
                                static_cast<size_t>(ASN1_STRING_length(serial))));
  unsigned char sha1[EVP_MAX_MD_SIZE];
  unsigned int tamSha1 = 0;
  if (X509_digest(cert, EVP_sha1(), sha1, &tamSha1) == 1)
    dados.ThumbPrint = ParaHexa(std::string_view(reinterpret_cast<const char*>(sha1), tamSha1));
  dados.SetSubjectName(nomeImpresso(X509_get_subject_name(cert)));
  // The certificate's extensions are consulted only when the subject name gave no valid number.
  if (dados.CNPJ.empty()) {
    static const unsigned char kCnpj[4] = {0x01, 0x03, 0x03, 0xA0};
    static const unsigned char kPessoaFisica[4] = {0x01, 0x03, 0x01, 0xA0};
    std::string id = valorOutroNome(cert, kCnpj).substr(0, 14);
    if (id.empty()) {
      const std::string pf = valorOutroNome(cert, kPessoaFisica);
      // Skips the first 8 characters and takes up to the next 11, the length of a CPF; a value of
      // 8 or fewer leaves the field empty.
      if (pf.size() > 8) id = pf.substr(8, 11);
    }
    dados.CNPJ = id;
  }
  dados.DataVenc = dataLocal(X509_get0_notAfter(cert));
  dados.DataInicioValidade = dataLocal(X509_get0_notBefore(cert));
  dados.SetIssuerName(nomeImpresso(X509_get_issuer_name(cert)));
  unsigned char* der = nullptr;
  // With a null output pointer i2d_X509 allocates the buffer itself, which is why OPENSSL_free
  // releases it.
  const int tamDer = i2d_X509(cert, &der);
  if (tamDer > 0) {
    dados.DERBase64 =
        EncodeBase64(std::string_view(reinterpret_cast<const char*>(der), static_cast<size_t>(tamDer)));
    OPENSSL_free(der);
  }
}

// The caller must not free either pointer afterwards, nor pass in the ones already held, since
// those are freed first.
void DFeOpenSSL::Adotar(X509* cert, EVP_PKEY* chave) {
  DestroyKey();
  DestroyCert();
  FCert = cert;
  FPrivKey = chave;
  GetCertInfo(FCert);
}

bool DFeOpenSSL::CarregarCertificadoPublico(std::string_view DadosX509Base64) {
  // Unloading comes first, so after a failure no certificate is loaded. On success there is still
  // no private key, and CertificadoX509 returns null.
  DescarregarCertificado();
  const auto der = DecodeBase64(DadosX509Base64);
  if (!der || der->empty()) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der->data());
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der->size()));
  if (!cert) {
    ERR_clear_error();
    return false;
  }
  FCert = cert;
  GetCertInfo(FCert);
  return true;
}

std::string DFeOpenSSL::CalcHash(std::string_view dados, TSSLDgst Digest, bool Assina) {
  // Only signing needs the key; a plain digest works with no certificate loaded.
  if (Assina && !FPrivKey) CarregarCertificado();
  const EVP_MD* md = digestOuErro(Digest);
  std::unique_ptr<EVP_MD_CTX, LiberaCtx> ctx(EVP_MD_CTX_new());
  if (!ctx) throw EFyxoDFeException("Erro ao criar contexto do Digest\n" + ultimoErroOpenSSL());
  if (Assina) {
    // The first EVP_DigestSign, with no output buffer, only asks for the largest possible
    // signature size.
    size_t tam = 0;
    if (EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, FPrivKey) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &tam, reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) !=
            1)
      throw EFyxoDFeException("Erro ao assinar\n" + ultimoErroOpenSSL());
    std::string assinatura(tam, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tam,
                       reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) != 1)
      throw EFyxoDFeException("Erro ao assinar\n" + ultimoErroOpenSSL());
    // The second call stores the real length in tam, which for some key types is below the
    // maximum, so the excess is cut off.
    assinatura.resize(tam);
    return assinatura;
  }
  unsigned char resumo[EVP_MAX_MD_SIZE];
  unsigned int tam = 0;
  if (EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 || EVP_DigestUpdate(ctx.get(), dados.data(), dados.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), resumo, &tam) != 1)
    throw EFyxoDFeException(std::string("Erro ao carregar Digest: ") + nomeDigest(Digest) + "\n" +
                            ultimoErroOpenSSL());
  return std::string(reinterpret_cast<const char*>(resumo), tam);
}

bool DFeOpenSSL::ValidarHash(std::string_view dados, TSSLDgst Digest, std::string_view Hash, bool Assinado) {
  if (Assinado && !FCert) CarregarCertificado();
  if (!Assinado) return Hash.find(CalcHash(dados, Digest, false)) != std::string_view::npos;
  const EVP_MD* md = digestOuErro(Digest);
  std::unique_ptr<EVP_MD_CTX, LiberaCtx> ctx(EVP_MD_CTX_new());
  // A missing context, an unusable key and a signature that does not match all give false; only a
  // digest that cannot be loaded, or a failed certificate load, raises an exception.
  const bool ok =
      ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, X509_get0_pubkey(FCert)) == 1 &&
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(Hash.data()), Hash.size(),
                       reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) == 1;
  ERR_clear_error();
  return ok;
}

std::string DFeOpenSSL::Versao() { return OpenSSLVersion(); }

std::string DFeOpenSSL::OpenSSLVersion() {
  // Called for its side effect of filling FVersion and FOldVersion; the answer is not used here.
  OpenSSLOldVersion();
  return OpenSSL_version(OPENSSL_VERSION);
}

bool DFeOpenSSL::OpenSSLOldVersion() {
  // An empty FVersion means not yet computed, so the work is done once until Clear.
  if (FVersion.empty()) {
    const unsigned long n = OpenSSL_version_num();
    if (n > 0) {
      FVersion = VersaoPontuada(n);
    } else {
      const std::string texto = OpenSSL_version(OPENSSL_VERSION);
      const size_t a = texto.find(' ');
      const size_t b = a == std::string::npos ? a : texto.find(' ', a + 1);
      // In "OpenSSL 3.0.x dd" the spaces are at 7 and 13, which leaves "3.0.x"; without a second
      // space the rest of the text is taken.
      FVersion = a == std::string::npos ? std::string() : platform::trim(texto.substr(a + 1, b - a - 1));
    }
    FOldVersion = VersaoAntiga(FVersion);
  }
  return FOldVersion;
}

std::string DFeOpenSSL::VersaoPontuada(unsigned long numero) {
  char hexa[32];
  // Nine digits keep the leading zero that the fixed offsets rely on: 0x10100000 prints as
  // 010100000 and becomes 01.01.00.000.
  std::snprintf(hexa, sizeof hexa, "%09lX", numero);
  const std::string h(hexa);
  return h.substr(0, 2) + "." + h.substr(2, 2) + "." + h.substr(4, 2) + "." + h.substr(6);
}

bool DFeOpenSSL::VersaoAntiga(std::string_view pontuada) {
  // Each component read as a number; the numeric form's components are hexadecimal digits.
  auto componentes = [](std::string_view s) {
    std::vector<unsigned long> r;
    size_t i = 0;
    // The <= lets an empty text yield one component, 0, so an unknown version counts as old.
    while (i <= s.size()) {
      const size_t f = std::min(s.find('.', i), s.size());
      r.push_back(std::strtoul(std::string(s.substr(i, f - i)).c_str(), nullptr, 16));
      i = f + 1;
    }
    return r;
  };
  const auto v = componentes(pontuada);
  const std::vector<unsigned long> limite{1, 1, 0};
  for (size_t i = 0; i < limite.size(); ++i) {
    // Missing components count as 0, so "1.1" equals the limit and is not old. The first
    // difference decides: "1.0.9" is old because 0 is below 1 in the second place.
    const unsigned long c = i < v.size() ? v[i] : 0;
    if (c != limite[i]) return c < limite[i];
  }
  return false;
}

}  // namespace fiscal::webservices
