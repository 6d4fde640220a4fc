#pragma once
// The security facade: the one object through which the fiscal component reaches everything
// cryptographic. It holds the certificate source (a PFX file, PFX bytes, the address of a PFX
// file or the serial number of a store certificate) with its password, the choice of the
// back-ends, the TLS version, the proxy, the time-out and the digest, and forwards every operation
// to the back-ends it owns: loading the certificate and reading its data, hashing and signing
// bytes, signing and checking XML documents, validating XML against a schema and checking that a
// document's CNPJ belongs to the certificate.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/vocabulary/ssl_dgst.h"
#include "fiscal/vocabulary/ssl_tipos.h"
#include "fiscal/webservices/security/dados_certificado.h"
#include "fiscal/webservices/transport/configuracao_http.h"
#include "platform/clock.h"

namespace fiscal::webservices {

class DFeSSLCryptClass;
class DFeSSLHttpClass;
class DFeSSLXmlSignClass;

// Called before each signature with a copy of the document; a copy that comes back changed is the
// signed result and the signature back-end is not called.
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                       const std::string& SignatureNode, const std::string& SelectionNamespaces,
                       const std::string& IdSignature)>;

// The certificate picker the application installs: it shows the store's records under a title and
// a prompt and answers the index of the chosen one, or none when the user cancels.
using TDFeSSLSeletorCertificado = std::function<std::optional<size_t>(
    const std::string& Titulo, const std::string& Prompt, ListaCertificados& Certificados)>;

class DFeSSL {
 public:
  // The clock gives the time that keys the scrambled password.
  explicit DFeSSL(const platform::Clock& clock = platform::SystemClock::instance());
  virtual ~DFeSSL();
  DFeSSL(const DFeSSL&) = delete;
  DFeSSL& operator=(const DFeSSL&) = delete;

  const platform::Clock& Relogio() const { return clock_; }

  // Back to the defaults, with the base back-ends (every operation raises its not-supported text).
  void Clear();

  // Back-end choices. Unsupported members raise EFyxoDFeException and keep the previous back-end.
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib value);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  // Every choice but httpNone makes the libcurl transport.
  void SetSSLHttpLib(TSSLHttpLib value);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib value);

  TSSLType SSLType = LT_TLSv1_2;
  TSSLDgst SSLDgst = dgstSHA1;
  TSSLStoreLocation StoreLocation = slCurrentUser;
  std::string StoreName = "My";
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  int TimeOut = 5000;
  bool TimeOutPorThread = false;
  std::string NameSpaceURI;
  bool UseCertificateHTTP = true;
  TDFeSSLAntesDeAssinar AntesDeAssinar;
  TDFeSSLSeletorCertificado SeletorCertificado;
  // The tax authority's server is checked against the system's store plus this CA file (PEM),
  // when one is named.
  std::string ArquivoCAServidor;
  // Off: any server certificate is accepted (for an authority whose chain this machine lacks).
  bool VerificarServidor = true;

  // Certificate sources; a non-empty value clears the sources it excludes and unloads a loaded
  // certificate.
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string& value);
  const std::string& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(const std::string& value);
  const std::string& URLPFX() const { return FURLPFX; }
  void SetURLPFX(const std::string& value);
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  void SetNumeroSerie(const std::string& value);
  // Held only scrambled; a different password unloads the certificate.
  std::string Senha() const;
  void SetSenha(const std::string& value);

  // Certificate.
  bool CertificadoLido() const;
  void* CertContextWinApi();
  std::string CertNumeroSerie();
  platform::DateTime CertDataVenc();
  std::string CertCertificadora();
  std::string CertIssuerName();
  std::string CertSubjectName();
  std::string CertRazaoSocial();
  std::string CertCNPJ();
  TSSLTipoCertificado CertTipo();
  ::fiscal::webservices::DadosCertificado& DadosCertificado();
  ::fiscal::webservices::ListaCertificados& ListaCertificados();
  DFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
  DFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }
  DFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }

  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  void DescarregarCertificado();
  void LerCertificadosStore();
  std::string SelecionarCertificado();
  // Loads a certificate without private key (to check signatures); false for empty data.
  virtual bool CarregarCertificadoPublico(std::string_view DadosX509Base64);
  // Raises when the document's CNPJ does not belong to the certificate's company.
  void ValidarCNPJCertificado(std::string_view CNPJDocumento);

  // Hashing and signing of bytes.
  std::string CalcHash(std::string_view BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                       bool Assina = false);
  // A list of lines taken in its saved form (each line followed by CR LF).
  std::string CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                       TSSLHashOutput ModoSaida = outHexa, bool Assina = false);
  std::string CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                              bool Assina = false);
  bool ValidarHash(std::string_view SourceString, TSSLDgst Digest, std::string_view Hash, bool Assinado = false);
  bool ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest, std::string_view Hash,
                   bool Assinado = false);
  // The binary HMAC (RFC 2104) with the digest's own block length.
  std::string CalcHMAC(std::string_view BinaryString, std::string_view AKey, TSSLDgst Digest);

  // XML.
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                      const std::string& SignatureNode = {}, const std::string& SelectionNamespaces = {},
                      const std::string& IdSignature = {}, const std::string& IdAttr = {},
                      const std::string& IdSignatureValue = {});
  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement = {},
                           const std::string& SignatureNode = {}, const std::string& SelectionNamespaces = {},
                           const std::string& IdSignature = {}, const std::string& IdAttr = {});

  // Transport.
  // One exchange (a GET when ConteudoXML is empty), under the facade's lock or, with
  // TimeOutPorThread, on a worker with a deadline of TimeOut ms. An empty AMimeType becomes
  // "application/soap+xml; charset=utf-8"; the certificate is loaded first when UseCertificateHTTP.
  std::string Enviar(const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                     const std::string& AMimeType = {}, const std::string& AAuthorizationHeader = {},
                     bool AValidateReturnCode = true);
  // Without the lock and without checking the result code.
  void HTTPMethod(const std::string& AMethod, const std::string& AURL);
  std::string HTTPGet(const std::string& AURL);
  std::string HTTPPost(const std::string& ADataToSend, const std::string& AURL);
  int HTTPResultCode() const;
  int InternalErrorCode() const;
  // The settings an exchange reads now.
  ConfiguracaoHTTP ConfiguracaoAtualHTTP() const;

 private:
  void DescarregarSeLido();
  std::unique_ptr<DFeSSLHttpClass> NovoHttp(TSSLHttpLib lib, std::function<ConfiguracaoHTTP()> fonte) const;
  std::string EnviarPorThread(const std::string& ConteudoXML, const std::string& AURL,
                              const std::string& ASoapAction, const std::string& AMimeType,
                              const std::string& AAuthorizationHeader, bool AValidateReturnCode);

  const platform::Clock& clock_;
  std::string FURLPFX;
  std::string FArquivoPFX;
  std::string FDadosPFX;
  std::string FNumeroSerie;
  std::string FSenha;
  std::string FK;
  std::unique_ptr<DFeSSLCryptClass> FSSLCryptClass;
  TSSLCryptLib FSSLCryptLib = cryNone;
  TSSLHttpLib FSSLHttpLib = httpNone;
  std::unique_ptr<DFeSSLXmlSignClass> FSSLXmlSignClass;
  TSSLXmlSignLib FSSLXmlSignLib = xsNone;
  std::unique_ptr<DFeSSLHttpClass> FSSLHttpClass;
  // Shared with send workers, which may outlive the facade after a time-out.
  std::shared_ptr<std::mutex> FHttpSendCriticalSection = std::make_shared<std::mutex>();
};

}  // namespace fiscal::webservices
