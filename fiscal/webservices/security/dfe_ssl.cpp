/*
 * Keeps the certificate source, the password and the back-end choices in one object and passes the
 * cryptographic work on to replaceable back-ends. Clear installs base objects for the certificate
 * and signature back-ends, so the forwarding methods can dereference them without a check. Each
 * back-end is built with the facade itself, and the token one reads serial and PIN from it when it
 * loads; a changed source or password therefore drops a loaded certificate. Around the forwarding
 * sit argument checks, output encoding, HMAC, the CNPJ comparison and the upkeep of the XML
 * declaration.
 */
#include "fiscal/webservices/security/dfe_ssl.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "fiscal/vocabulary/str_crypt.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/webservices/security/hexa.h"
#include "fiscal/webservices/security/dfe_open_ssl.h"
#include "fiscal/webservices/security/dfe_pkcs11.h"
#include "fiscal/webservices/security/dfe_ssl_crypt_class.h"
#include "fiscal/webservices/security/dfe_ssl_xml_sign_class.h"
#include "fiscal/webservices/security/dfe_ssl_xml_sign_lib_xml2.h"
#include "fiscal/webservices/transport/dfe_ssl_http_class.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

const char* nomeCryptLib(TSSLCryptLib v) {
  switch (v) {
    case cryNone: return "cryNone";
    case cryOpenSSL: return "cryOpenSSL";
    case cryCapicom: return "cryCapicom";
    case cryWinCrypt: return "cryWinCrypt";
  }
  // Reached only by a value outside the enumerators, since every case above returns.
  return "?";
}

const char* nomeXmlSignLib(TSSLXmlSignLib v) {
  switch (v) {
    case xsNone: return "xsNone";
    case xsXmlSec: return "xsXmlSec";
    case xsMsXml: return "xsMsXml";
    case xsMsXmlCapicom: return "xsMsXmlCapicom";
    case xsLibXml2: return "xsLibXml2";
  }
  return "?";
}

// Strips punctuation so that formatted and plain numbers compare equal: "12.345.678/0001-95"
// becomes "12345678000195".
std::string somenteDigitos(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c >= '0' && c <= '9') r += c;
  return r;
}

// Block length of each digest, which HMAC pads the key to.
size_t tamanhoBloco(TSSLDgst d) {
  switch (d) {
    case dgstMD2: return 16;
    case dgstSHA512: return 128;
    default: return 64;
  }
}

// Every line gets its CR LF, the last one included: {"a", "b"} becomes "a\r\nb\r\n", 6 bytes. An
// empty list gives empty text, which the hashing methods reject, while a list holding one empty
// line gives 2 bytes.
std::string formaSalva(const std::vector<std::string>& linhas) {
  std::string r;
  for (const auto& l : linhas) {
    r += l;
    r += "\r\n";
  }
  return r;
}

// The text from the first "<?" to the next "?>" when the first 50 characters declare UTF-8.
std::string declaracaoUtf8(std::string_view xml) {
  // The lower-cased copy serves only the search; the result is cut from the original text, so its
  // case and quotes survive.
  const std::string inicio = platform::lower(xml.substr(0, 50));
  const size_t enc = inicio.find("encoding");
  if (enc == std::string::npos || inicio.find("utf-8", enc) == std::string::npos) return {};
  const size_t p = xml.find("<?");
  if (p == std::string_view::npos) return {};
  const size_t f = xml.find("?>", p);
  if (f == std::string_view::npos) return {};
  // For <?xml version="1.0" encoding="UTF-8"?> p is 0 and f is 36, so all 38 characters are
  // returned, closing mark included.
  return std::string(xml.substr(p, f + 2 - p));
}

}  // namespace

DFeSSL::DFeSSL(const platform::Clock& clock) : clock_(clock) { Clear(); }

// Unloads while the other back-ends still exist. The destructor of DFePkcs11 unloads again, but by
// then it holds no PIN, slot or module.
DFeSSL::~DFeSSL() {
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}

// Also does the constructor's work, hence the null check before unloading. The callbacks
// AntesDeAssinar and SeletorCertificado are not reset.
void DFeSSL::Clear() {
  FArquivoPFX.clear();
  FDadosPFX.clear();
  FURLPFX.clear();
  FNumeroSerie.clear();
  ProxyHost.clear();
  ProxyPort.clear();
  ProxyUser.clear();
  ProxyPass.clear();
  FSenha.clear();
  FK.clear();
  FSSLCryptLib = cryNone;
  FSSLHttpLib = httpNone;
  FSSLXmlSignLib = xsNone;
  TimeOut = 5000;
  TimeOutPorThread = false;
  NameSpaceURI.clear();
  SSLType = LT_TLSv1_2;
  SSLDgst = dgstSHA1;
  StoreLocation = slCurrentUser;
  StoreName = "My";
  UseCertificateHTTP = true;
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  // Built directly because SetSSLCryptLib returns early when the choice is already cryNone, as it
  // is during construction, which would leave the pointer null.
  FSSLCryptClass = std::make_unique<DFeSSLCryptClass>(*this);
  FSSLXmlSignClass = std::make_unique<DFeSSLXmlSignClass>(*this);
  ArquivoCAServidor.clear();
  VerificarServidor = true;
  FSSLHttpClass.reset();
  SetSSLHttpLib(httpNone);
}

void DFeSSL::SetSSLCryptLib(TSSLCryptLib value) {
  if (value == FSSLCryptLib) return;
  // The Windows store has no counterpart here: cryWinCrypt is served by the PKCS#11 token back-end.
  if (value == cryCapicom)
    throw EFyxoDFeException(std::string("Suporte a ") + nomeCryptLib(value) + " não disponível");
  // Comes after the refusal above, so an unsupported choice costs neither the back-end nor its
  // loaded certificate. The source settings stay, and the new back-end can load from them.
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  if (value == cryOpenSSL)
    FSSLCryptClass = std::make_unique<DFeOpenSSL>(*this);
  else if (value == cryWinCrypt)
    FSSLCryptClass = std::make_unique<DFePkcs11>(*this);
  else
    FSSLCryptClass = std::make_unique<DFeSSLCryptClass>(*this);
  // Recorded last: if building the back-end throws, the stored choice still names the one in
  // place.
  FSSLCryptLib = value;
}

// The loaded certificate belongs to the other back-end, so nothing is unloaded here.
void DFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib value) {
  if (value == FSSLXmlSignLib) return;
  if (value == xsXmlSec || value == xsMsXml || value == xsMsXmlCapicom)
    throw EFyxoDFeException(std::string("Suporte a ") + nomeXmlSignLib(value) + " não disponível");
  if (value == xsLibXml2)
    FSSLXmlSignClass = std::make_unique<DFeSSLXmlSignLibXml2>(*this);
  else
    FSSLXmlSignClass = std::make_unique<DFeSSLXmlSignClass>(*this);
  FSSLXmlSignLib = value;
}

void DFeSSL::DescarregarSeLido() {
  if (CertificadoLido()) DescarregarCertificado();
}

void DFeSSL::SetArquivoPFX(const std::string& value) {
  if (value == FArquivoPFX) return;
  FArquivoPFX = value;
  // An empty value just empties this source; the other sources and a loaded certificate stay as
  // they are.
  if (value.empty()) return;
  // FURLPFX is not cleared here, nor FArquivoPFX in SetURLPFX, so a path and an address can be set
  // together; bytes or a serial number clear both.
  FNumeroSerie.clear();
  FDadosPFX.clear();
  DescarregarSeLido();
}

void DFeSSL::SetDadosPFX(const std::string& value) {
  if (value == FDadosPFX) return;
  FDadosPFX = value;
  if (value.empty()) return;
  FArquivoPFX.clear();
  FURLPFX.clear();
  FNumeroSerie.clear();
  DescarregarSeLido();
}

void DFeSSL::SetURLPFX(const std::string& value) {
  if (value == FURLPFX) return;
  FURLPFX = value;
  if (value.empty()) return;
  FNumeroSerie.clear();
  FDadosPFX.clear();
  DescarregarSeLido();
}

void DFeSSL::SetNumeroSerie(const std::string& value) {
  // Compared as given, stored normalised: a value differing only in blanks or case still clears
  // the other sources.
  if (value == FNumeroSerie) return;
  std::string semBrancos;
  for (char c : value)
    if (c != ' ') semBrancos += c;
  // "0a 1b" is stored as "0A1B". DFePkcs11 compares this text for exact equality with the serial
  // it reads from each certificate.
  FNumeroSerie = platform::trim(platform::upper(semBrancos));
  // A value made only of blanks ends up empty and, like an empty one, leaves the other sources
  // alone.
  if (FNumeroSerie.empty()) return;
  FArquivoPFX.clear();
  FDadosPFX.clear();
  FURLPFX.clear();
  DescarregarSeLido();
}

// Applying StrCrypt again with the same key restores the text, so FSenha and FK must change
// together.
std::string DFeSSL::Senha() const { return StrCrypt(FSenha, FK); }

void DFeSSL::SetSenha(const std::string& value) {
  // The new value is scrambled with the current key to compare it without restoring the old one.
  // An empty FK means no password was set since Clear, so even an empty value is then stored.
  if (!FK.empty() && StrCrypt(value, FK) == FSenha) return;
  FK = platform::formatDateTime("hhnnsszzz", clock_.now());
  FSenha = StrCrypt(value, FK);
  DescarregarSeLido();
}

bool DFeSSL::CertificadoLido() const { return FSSLCryptClass && FSSLCryptClass->CertificadoLido(); }

void* DFeSSL::CertContextWinApi() {
  FSSLCryptClass->CarregarCertificadoSeNecessario();
  return FSSLCryptClass->GetCertContextWinApi();
}

std::string DFeSSL::CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
platform::DateTime DFeSSL::CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
std::string DFeSSL::CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
std::string DFeSSL::CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
std::string DFeSSL::CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
std::string DFeSSL::CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
std::string DFeSSL::CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
TSSLTipoCertificado DFeSSL::CertTipo() { return FSSLCryptClass->CertTipo(); }
DadosCertificado& DFeSSL::DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
ListaCertificados& DFeSSL::ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }

void DFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
void DFeSSL::CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNecessario(); }
void DFeSSL::DescarregarCertificado() {
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}
void DFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

// An empty answer means nothing was chosen and no load follows. DFePkcs11 unloads before showing
// the picker, so after a cancel the earlier certificate is no longer loaded, though its serial
// number stays set.
std::string DFeSSL::SelecionarCertificado() {
  std::string r = FSSLCryptClass->SelecionarCertificado();
  if (!r.empty()) CarregarCertificado();
  return r;
}

bool DFeSSL::CarregarCertificadoPublico(std::string_view DadosX509Base64) {
  // Runs before the check for empty data, so a false answer for empty data also leaves no
  // certificate loaded.
  DescarregarCertificado();
  if (DadosX509Base64.empty()) return false;
  return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void DFeSSL::ValidarCNPJCertificado(std::string_view CNPJDocumento) {
  const std::string documento = somenteDigitos(CNPJDocumento);
  // Numbers of another length, such as an 11-digit CPF, are not compared, and the certificate is
  // not even asked.
  if (documento.size() != 14) return;
  const std::string certificado = somenteDigitos(CertCNPJ());
  if (certificado.size() != 14) return;
  const std::string erro = FyxoValidador::ValidarCNPJ(documento);
  if (!erro.empty()) throw EFyxoDFeException("Erro CNPJ Documento: " + erro);
  // The first 8 digits identify the company and the next 4 the branch, so a document of
  // 12345678000276 is accepted with a certificate of 12345678000195.
  if (documento.compare(0, 8, certificado, 0, 8) != 0)
    throw EFyxoDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

// The back-end delivers raw bytes, digest or signature, and ModoSaida only chooses their text
// form: the 20 bytes of a SHA-1 digest become 40 hexadecimal or 28 Base64 characters.
std::string DFeSSL::CalcHash(std::string_view BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
  if (BinaryString.empty()) throw EFyxoDFeException("Stream vazio");
  const std::string binario = FSSLCryptClass->CalcHash(BinaryString, Digest, Assina);
  switch (ModoSaida) {
    case outHexa: return ParaHexa(binario);
    case outBase64: return EncodeBase64(binario);
    case outBinary: break;
  }
  return binario;
}

std::string DFeSSL::CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                             bool Assina) {
  return CalcHash(formaSalva(AStringList), Digest, ModoSaida, Assina);
}

std::string DFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                    bool Assina) {
  std::ifstream arquivo(NomeArquivo, std::ios::binary);
  if (!arquivo) throw EFyxoDFeException("Arquivo: " + NomeArquivo + " não encontrado");
  std::ostringstream conteudo;
  // The whole file is held in memory. An empty file leaves the buffer empty, and CalcHash then
  // raises "Stream vazio".
  conteudo << arquivo.rdbuf();
  return CalcHash(conteudo.str(), Digest, ModoSaida, Assina);
}

bool DFeSSL::ValidarHash(std::string_view SourceString, TSSLDgst Digest, std::string_view Hash, bool Assinado) {
  if (SourceString.empty()) throw EFyxoDFeException("Stream vazio");
  if (Hash.empty()) throw EFyxoDFeException("Hash vazio");
  return FSSLCryptClass->ValidarHash(SourceString, Digest, Hash, Assinado);
}

bool DFeSSL::ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest, std::string_view Hash,
                         bool Assinado) {
  return ValidarHash(formaSalva(AStringList), Digest, Hash, Assinado);
}

std::string DFeSSL::CalcHMAC(std::string_view BinaryString, std::string_view AKey, TSSLDgst Digest) {
  const size_t bloco = tamanhoBloco(Digest);
  std::string chave(AKey);
  // A key longer than the block is replaced by its raw digest: with SHA-1 a 100-byte key shrinks
  // to 20 bytes. Hexadecimal output here would give a different key and so a different HMAC.
  if (chave.size() > bloco) chave = CalcHash(chave, Digest, outBinary, false);
  std::string ipad(bloco, '\x36');
  std::string opad(bloco, '\x5C');
  // Bytes past the key's end keep 0x36 and 0x5C, the same as XOR with the zero padding HMAC
  // prescribes. The step above guarantees that the key fits the block.
  for (size_t i = 0; i < chave.size(); ++i) {
    ipad[i] = static_cast<char>(ipad[i] ^ chave[i]);
    opad[i] = static_cast<char>(opad[i] ^ chave[i]);
  }
  // The pad makes the input non-empty, so an empty message still has an HMAC.
  const std::string interno = FSSLCryptClass->CalcHash(ipad + std::string(BinaryString), Digest, false);
  return FSSLCryptClass->CalcHash(opad + interno, Digest, false);
}

std::string DFeSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                            const std::string& infElement, const std::string& SignatureNode,
                            const std::string& SelectionNamespaces, const std::string& IdSignature,
                            const std::string& IdAttr, const std::string& IdSignatureValue) {
  // Taken from the input before signing, since the signed text may come back with another
  // declaration or none.
  const std::string declaracao = declaracaoUtf8(ConteudoXML);
  std::string resultado;
  bool assinado = false;
  if (AntesDeAssinar) {
    std::string copia = ConteudoXML;
    AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
    // Only a changed text counts as signed; a callback that merely inspects the document leaves
    // the work to the back-end. IdAttr and IdSignatureValue are not passed to the callback.
    if (copia != ConteudoXML) {
      resultado = std::move(copia);
      assinado = true;
    }
  }
  if (!assinado)
    resultado = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                          IdSignature, IdAttr, IdSignatureValue);
  if (!declaracao.empty()) {
    const size_t p = resultado.find("<?");
    const size_t f = p == std::string::npos ? std::string::npos : resultado.find("?>", p);
    // Without a leading "<?" the declaration is inserted, so an instruction further inside stays
    // intact. A leading one that differs is replaced: for <?xml version="1.0"?> f is 19 and 21
    // characters go. Canonical XML omits the declaration, so a digest over the canonical form is
    // unaffected.
    if (p != 0 || f == std::string::npos)
      resultado.insert(0, declaracao);
    else if (resultado.compare(0, f + 2, declaracao) != 0)
      resultado.replace(0, f + 2, declaracao);
  }
  return resultado;
}

bool DFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
  if (ArqSchema.empty()) throw EFyxoDFeException("Arquivo de Schema não especificado");
  std::error_code ec;
  // With the error code passed in, a path that cannot be examined is reported as not found instead
  // of raising a filesystem exception.
  if (!std::filesystem::exists(ArqSchema, ec))
    throw EFyxoDFeException("Arquivo \n" + ArqSchema + "\nNão encontrado");
  // Cleared only after the checks, so when one of them raises, the caller's MsgErro keeps its
  // earlier text.
  MsgErro.clear();
  return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool DFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                                 const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                 const std::string& IdSignature, const std::string& IdAttr) {
  // Removes text left from an earlier call, so that it cannot be taken for this result.
  MsgErro.clear();
  return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode, SelectionNamespaces,
                                               IdSignature, IdAttr);
}

}  // namespace fiscal::webservices
