#pragma once
// The base of every call to a tax-authority web service. One call is one run of Executar: a fixed
// sequence of overridable steps that finds the address, builds the request, wraps it in a SOAP 1.2
// envelope, saves it, sends it, reads the reply, logs and saves the reply and finally undoes what
// the call changed outside the service. Failures go through the owning component's one error path.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "fiscal/component/copias_locais.h"
#include "platform/clock.h"

namespace fiscal {
class FyxoDFe;
class Configuracoes;
class IntegradorDFe;
}  // namespace fiscal
namespace fiscal::nfe {
struct GeradorOpcoes;
}
namespace fiscal::xmlbase {
struct FyxoXmlWriterOptions;
}

namespace fiscal::webservices {

class DFeSSL;

class DFeWebService {
 public:
  explicit DFeWebService(FyxoDFe& AOwner);
  virtual ~DFeWebService() = default;
  DFeWebService(const DFeWebService&) = delete;
  DFeWebService& operator=(const DFeWebService&) = delete;

  // The name the service reports in its log line and in its configuration messages.
  virtual std::string NomeClasse() const { return "TDFeWebService"; }

  virtual void Clear();
  virtual bool Executar();

  // Shows a logged line to the operator when WebServices.Visualizar is set; the application
  // installs it (the fiscal code has no user interface of its own), here or on the services
  // container for all its services.
  std::function<void(const std::string& Mensagem)> OnExibirMensagem;

  std::string SoapVersion = "soap12";
  std::string SoapEnvelopeAtributtes;
  std::string HeaderElement = "nfeCabecMsg";
  std::string BodyElement = "nfeDadosMsg";
  std::string CabMsg;
  std::string DadosMsg;
  std::string EnvelopeSoap;
  std::string RetornoWS;
  std::string RetWS;
  std::string Msg;
  std::string URL;
  std::string VersaoServico;
  std::string ArqEnv;
  std::string ArqResp;
  std::string Servico;
  std::string SoapAction;
  std::string MimeType;
  std::string AuthorizationHeader;
  bool ValidateReturnCode = true;

  bool TemIntegrador() const;

  // Whether the last run's request may have reached the authority: not sent (the run stopped
  // before sending, the server could not be reached or refused the connection, or answered HTTP
  // 4xx), lost (the send began and no answer came: a time-out, a dropped connection, HTTP 5xx), or
  // answered (an answer came, readable or not).
  enum class Entrega { NaoEnviada, Perdida, Respondida };
  Entrega EntregaDoPedido() const { return entrega_; }
  // The text of the transport's failure in the last run, without its codes, address and body
  // ("TimeOut de Requisição", "Erro HTTP 500"); empty when none.
  const std::string& FalhaDaEntrega() const { return falhaEntrega_; }

  // The owner's writing settings copied into a writer's options before a service writes an XML
  // with it; the field writer's also sets the process-wide time zone from the settings.
  void AjustarOpcoes(nfe::GeradorOpcoes& Opcoes);
  void AjustarOpcoes(xmlbase::FyxoXmlWriterOptions& Options);

  // The clock of the file prefixes, the certificate's expiry and the reception-time check: the
  // facade's when none is given.
  void SetRelogio(const platform::Clock& relogio) { relogio_ = &relogio; }
  const platform::Clock& Relogio();

  // The first non-empty content among the elements named, in the order given: names compared
  // without regard to letter case, with or without a namespace prefix, the content trimmed.
  static std::string ExtrairConteudo(const std::string& Texto, std::initializer_list<const char*> Nomes);
  // A message as it goes into the envelope's body: without a leading XML declaration, which would
  // make the envelope malformed.
  static std::string SemDeclaracaoXml(const std::string& Xml);
  // The envelope as it goes out: a signed text unchanged, any other XML with the UTF-8 declaration.
  static std::string PrepararUTF8(const std::string& Envelope, const std::string& MimeType);

 protected:
  FyxoDFe& DFeOwner() { return FPDFeOwner; }
  Configuracoes& FPConfiguracoes();
  // The component's facade when it is the web-service side's own; null otherwise.
  DFeSSL* SSL();

  virtual void FazerLog(const std::string& AMsg, bool Exibir);
  // Shows AMsg through OnExibirMensagem; false when no one installed a way to show it.
  virtual bool ExibirMensagem(const std::string& AMsg);
  virtual void GerarException(const std::string& AMsg, const std::exception* E = nullptr);
  virtual void InicializarServico();
  virtual void DefinirServicoEAction();
  virtual void DefinirURL();
  virtual void DefinirDadosMsg();
  // The command data of the fiscal integrator linked to the component: cleared, then the
  // "versaoDados" and "cUF" parameters; services add their method name and their own data.
  virtual void DefinirDadosIntegrador();
  virtual void DefinirEnvelopeSoap();
  // The request's copies (the message, the envelope), as the settings ask for them; written while
  // the request travels and told once it is back.
  std::vector<CopiaAparte> CopiasDoEnvio();
  virtual void EnviarDados();
  virtual bool TratarResposta();
  virtual void SalvarResposta();
  virtual void FinalizarServico() {}
  virtual void VerificarSemResposta();
  virtual std::string GetUrlWsd();
  // DadosMsg := AXML signed through the facade. A failure is reported through GerarException as
  // MsgErro, a line break when MsgErro is not empty, and the failure's own message.
  virtual void AssinarXML(const std::string& AXML, const std::string& docElement, const std::string& infElement,
                          const std::string& MsgErro = {}, const std::string& SignatureNode = {},
                          const std::string& SelectionNamespaces = {}, const std::string& IdSignature = {});
  virtual std::string GerarMsgLog() { return {}; }
  virtual std::string GerarMsgErro(const std::exception&) { return {}; }
  virtual std::string GerarCabecalhoSoap();
  virtual std::string GerarVersaoDadosSoap();
  virtual std::string GerarUFSoap();
  virtual std::string GerarPrefixoArquivo();

 private:
  void verificarValidadeCertificado();
  int httpResultCode_ = 0;
  int internalErrorCode_ = 0;
  Entrega entrega_ = Entrega::NaoEnviada;
  std::string falhaEntrega_;
  void classificarFalhaDaEntrega(const std::exception& e);
  void transmitir();
  void transmitirPeloIntegrador(IntegradorDFe& integrador);

  FyxoDFe& FPDFeOwner;
  const platform::Clock* relogio_ = nullptr;
};

}  // namespace fiscal::webservices
