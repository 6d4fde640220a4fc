#pragma once
// The base of the fiscal-document components: it owns the settings root, the security facade,
// the list of schema files and the web-service address table, links an e-mail component and a
// fiscal integrator without owning them, and gives the family its common services: writing a
// document to a file, e-mailing it, finding a schema file, looking an address up and the one
// error path of every service.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/component/copias_locais.h"
#include "fiscal/component/fabrica_servicos_dfe.h"
#include "fiscal/component/mail/fyxo_mail.h"
#include "fiscal/component/settings/configuracoes.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/data_hora_dfe.h"
#include "platform/ini_text.h"
#include "platform/linkable.h"

namespace platform {
class AtomicFileBatch;
}

namespace fiscal {

// What the services hand to a fiscal integrator linked to the component: the next command's
// component, method and parameters, the send, and the fields of its reply. The folder exchange
// itself lives on the web-service side (fiscal/webservices/integrator).
class IntegradorDFe : public platform::Linkable {
 public:
  ~IntegradorDFe() override = default;
  // Forgets the command: session, method, component and parameters.
  virtual void Clear() = 0;
  // The method name, with the "H" of homologation before it when Homologacao.
  virtual void SetNomeMetodo(const std::string& NomeMetodo, bool Homologacao) = 0;
  virtual void SetNomeComponente(const std::string& NomeComponente) = 0;
  // A parameter of the command: a name set again keeps its place and takes the new value.
  virtual void DefinirParametro(const std::string& Nome, const std::string& Valor) = 0;
  // Sends the command and returns the reply text, split at "|" into Respostas.
  virtual std::string Enviar(bool AdicionarNumeroSessao) = 0;
  virtual const std::vector<std::string>& Respostas() const = 0;
};

using TFyxoDFeOnTransmit = std::function<void(const std::string& Dados, const std::string& URL,
                                              const std::string& SoapAction, const std::string& MimeType,
                                              std::string& Resposta, int& HTTPResultCode,
                                              int& InternalErrorCode)>;
using TFyxoDFeOnTransmitError =
    std::function<void(int HttpError, int InternalError, const std::string& URL,
                       const std::string& DadosEnviados, const std::string& SoapAction, bool& Retentar,
                       bool& Tratado)>;
using TFyxoGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

class FyxoDFe : public platform::Linkable, public ConfiguracoesOwner, public ConfTimeZoneDFe {
 public:
  // Without a factory, the one registered by the web-service side (or the value-keeping one).
  explicit FyxoDFe(FabricaServicosDFe* fabrica = nullptr);
  ~FyxoDFe() override;

  fiscal::Configuracoes& Configuracoes() { return *configuracoes_; }
  const fiscal::Configuracoes& Configuracoes() const { return *configuracoes_; }
  DFeSSLFacade& SSL() override { return *ssl_; }
  // The factory this component was made with.
  FabricaServicosDFe& Fabrica() const { return fabrica_; }

  fiscal::mail::FyxoMail* MAIL() const { return mail_.get(); }
  void SetMAIL(fiscal::mail::FyxoMail* Value) { mail_.set(Value); }
  IntegradorDFe* Integrador() const { return integrador_.get(); }
  void SetIntegrador(IntegradorDFe* Value) { integrador_.set(Value); }

  TFyxoDFeOnTransmit OnTransmit;
  TFyxoDFeOnTransmitError OnTransmitError;
  std::function<void(FyxoDFe&)> OnStatusChange;
  TFyxoGravarLog OnGerarLog;
  // Kept on the facade, which runs it before each signature.
  DFeSSLFacade::AntesDeAssinarFn OnAntesDeAssinar() const { return ssl_->AntesDeAssinar(); }
  void SetOnAntesDeAssinar(DFeSSLFacade::AntesDeAssinarFn Value) { ssl_->setAntesDeAssinar(std::move(Value)); }

  // Model prefix of the address table's sections and of folder names; empty in the base.
  std::string GetNomeModeloDFe() const override;
  virtual std::string GetNameSpaceURI() const;
  // Schema name of an address-table service name; empty (no schema) in the base.
  virtual std::string NomeServicoToNomeSchema(const std::string& NomeServico) const;

  // ConfTimeZoneDFe
  const TimeZoneConf& WebServicesTimeZoneConf() const override;
  std::string WebServicesUF() const override;

  // Every file below is a copy (the documents live in the shop's database): a write that fails
  // returns false, logs "ERRO: Erro ao salvar." with its cause, tells AvisoCopias and raises
  // nothing, so no sale, send or event stops on a full disk. Only a call without a file name
  // (a fault of the caller, not of the disk) goes through GerarException.
  //
  // Writes a document to a file, whole or not at all; see the source for the folder and byte rules.
  bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = {},
              bool ConteudoEhUTF8 = true);
  // Writes the bytes as they are (no declaration, no conversion) by the same folder rules and
  // error path: for the TXT forms of the notes.
  bool GravarTexto(const std::string& NomeArquivo, const std::string& Bytes, const std::string& aPath = {});
  // As Gravar, but the file joins `lote` and appears, by the same rules, only when ConcluirLote files
  // the batch: a download of many documents pays for one sync of the disk instead of one per file.
  bool GravarNoLote(platform::AtomicFileBatch& lote, const std::string& NomeArquivo, const std::string& ConteudoXML,
                    const std::string& aPath = {}, bool ConteudoEhUTF8 = true);
  // Files every document of `lote`, on the same path as Gravar.
  bool ConcluirLote(platform::AtomicFileBatch& lote);
  // A copy of `bytes` as they are at `arquivo` (a full path): for the copies the front-end writes
  // itself, so they are told as the component's are.
  bool GravarCopia(const std::filesystem::path& arquivo, const std::string& bytes);

  // A copy by Gravar's rules to be written apart (a request's copies while it travels).
  // Nothing (told as Gravar tells it) for a name without a file.
  std::optional<CopiaAparte> PrepararCopia(const std::string& NomeArquivo, const std::string& ConteudoXML,
                                           bool ConteudoEhUTF8 = true);
  // Writes the file only, keeping its failure in the copy: safe on any thread, one copy at a time.
  void EscreverAparte(CopiaAparte& copia) const noexcept;
  // Tells the copy written or failed, as Gravar does; true when written. On the caller's thread.
  bool ConcluirAparte(const CopiaAparte& copia);

  // Who hears of the copies written and failed (not owned; none: nobody).
  AvisoCopias* Aviso() const { return aviso_; }
  void SetAviso(AvisoCopias* aviso) { aviso_ = aviso; }
  // How a copy is written; empty: EscreverCopia. Tests put in one that fails as a full disk does.
  void SetEscritaDeCopia(EscritaDeCopia escrita) { escrita_ = std::move(escrita); }

  virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem = nullptr,
                           const std::vector<std::string>* sCC = nullptr,
                           const std::vector<std::string>* Anexos = nullptr, std::istream* StreamNFe = nullptr,
                           const std::string& NomeArq = {}, const std::vector<std::string>* sReplyTo = nullptr,
                           const std::vector<std::string>* sBCC = nullptr);

  // Schema files: name + "_v" + version "9.99" + ".xsd".
  virtual std::string ExtrairVersaoNomeArquivoSchema(const std::string& ArqSchema) const;
  virtual std::string VersaoSchemaDoubleToString(double AVersao) const;
  virtual double VersaoSchemaStringToDouble(const std::string& AVersaoStr) const;
  // The schema file of a schema name at a version, or the best lower version; AVersao becomes the
  // version found (0 when none) and ArqSchema its full path (empty when none).
  virtual void AchaArquivoSchema(const std::string& NomeSchema, double& AVersao, std::string& ArqSchema);

  // The error path: FazerLog hands a line to OnGerarLog; GerarException logs "ERRO: " + message and
  // raises EFyxoDFeException unless the handler marked it handled.
  void FazerLog(const std::string& Msg, bool& Tratado);
  void GerarException(const std::string& Msg, const std::exception* E = nullptr);

  // The address table.
  void LerParamsIni(bool ApenasSeNaoLido);
  void LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico, std::string& URL,
                               double& Versao);
  void LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, std::string& Servico,
                   double& Versao);
  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TpcnTipoAmbiente TipoAmbiente,
                          const std::string& NomeServico, double& Versao, std::string& URL, std::string& Servico,
                          std::string& SoapAction);
  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TpcnTipoAmbiente TipoAmbiente,
                          const std::string& NomeServico, double& Versao, std::string& URL);
  virtual double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase);
  virtual std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase);
  const platform::IniText& IniParams() const { return iniParams_; }

 protected:
  using CriarConfiguracoesFn = std::unique_ptr<fiscal::Configuracoes> (*)(FyxoDFe& dono);
  // For the components of a document kind, which make their own settings root.
  FyxoDFe(CriarConfiguracoesFn CreateConfiguracoes, FabricaServicosDFe* fabrica);

 private:
  static std::unique_ptr<fiscal::Configuracoes> CreateConfiguracoes(FyxoDFe& dono);
  bool gravarBytes(const std::string& NomeArquivo, const std::string& aPath,
                   const std::function<std::string()>& bytes, platform::AtomicFileBatch* lote = nullptr);
  // Writes a copy's file, through the writer tests put in when there is one.
  void escrever(const std::filesystem::path& destino, const std::string& texto) const;
  // The file a copy named `NomeArquivo` goes to; nothing (told) for a name without a file.
  std::optional<std::filesystem::path> destinoDaCopia(const std::string& NomeArquivo, const std::string& aPath);
  // The failure of a copy: logged and told, never raised.
  void copiaNaoGravada(const std::filesystem::path& arquivo, const std::exception& e);
  void copiaGravada(const std::filesystem::path& arquivo);
  static std::string textoXML(const std::string& ConteudoXML, bool ConteudoEhUTF8);
  void lerDeParamsChave(const std::string& NomeSessao, const std::string& NomeServico, std::string& Valor,
                        double& Versao);

  FabricaServicosDFe& fabrica_;
  std::unique_ptr<fiscal::Configuracoes> configuracoes_;
  platform::Link<fiscal::mail::FyxoMail> mail_;
  platform::Link<IntegradorDFe> integrador_;
  std::unique_ptr<DFeSSLFacade> ssl_;
  std::vector<std::string> listaDeSchemas_;
  std::string pathSchemas_;
  platform::IniText iniParams_;
  bool iniParamsCarregado_ = false;
  const std::string separadorVersaoSchema_ = "_v";
  AvisoCopias* aviso_ = nullptr;
  EscritaDeCopia escrita_;
};

}  // namespace fiscal
