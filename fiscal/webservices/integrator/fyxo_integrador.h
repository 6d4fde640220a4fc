#pragma once
// The fiscal integrator: the component that hands commands to a local integrator program through
// two folders (ComandoIntegrador) and reads its replies. Linked to a fiscal component, it carries
// the NFC-e requests of the SOAP services (their "dados" the Base64 of the envelope); on its own it
// sends the payment validator's commands and asks for a session's state.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fiscal/component/fyxo_dfe.h"
#include "fiscal/nfe/gerador.h"
#include "fiscal/webservices/integrator/comando_integrador.h"
#include "fiscal/webservices/integrator/pagamento_validador.h"

namespace platform {
class Clock;
}

namespace fiscal::webservices {

class Espera;

class EIntegradorException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FyxoIntegrador : public IntegradorDFe {
 public:
  FyxoIntegrador();
  ~FyxoIntegrador() override;

  // IntegradorDFe
  void Clear() override;
  void SetNomeMetodo(const std::string& ANomeMetodo, bool Homologacao) override;
  void SetNomeComponente(const std::string& Value) override { NomeComponente = Value; }
  void DefinirParametro(const std::string& Nome, const std::string& Valor) override;
  std::string Enviar(bool AdicionarNumeroSessao) override;
  const std::vector<std::string>& Respostas() const override { return FRespostas; }

  int32_t GerarNumeroSessao();
  std::string ConsultarNumeroSessaoIntegrador(int32_t ANumeroSessao);

  std::unique_ptr<RespostaPagamento> EnviarPagamento(EnviarPagamento& Pagamento);
  std::unique_ptr<RespostaStatusPagamento> EnviarStatusPagamento(StatusPagamento& Status);
  std::unique_ptr<RespostaVerificarStatusValidador> VerificarStatusValidador(
      fiscal::webservices::VerificarStatusValidador& Verificar);
  std::unique_ptr<RetornoRespostaFiscal> RespostaFiscal(fiscal::webservices::RespostaFiscal& Resposta);

  void DoLog(const std::string& AString);

  std::string NomeComponente;
  std::string NomeMetodo;
  // The command's parameters as name=value, in order.
  std::vector<std::pair<std::string, std::string>> Parametros;
  int32_t NumeroSessao() const { return FNumeroSessao; }

  std::string ArqLOG;
  std::function<void(const std::string& ALogLine, bool& Tratado)> OnGravarLog;
  // Receives the new session number and may change it; 0 or less keeps the random one.
  std::function<void(int32_t& NumeroSessao)> OnGetNumeroSessao;

  ComandoIntegrador& Comando() { return FComandoIntegrador; }
  const std::string& PastaInput() const { return FComandoIntegrador.PastaInput(); }
  void SetPastaInput(const std::string& v) { FComandoIntegrador.SetPastaInput(v); }
  const std::string& PastaOutput() const { return FComandoIntegrador.PastaOutput(); }
  void SetPastaOutput(const std::string& v) { FComandoIntegrador.SetPastaOutput(v); }
  const std::string& PastaBackup() const { return FComandoIntegrador.PastaBackup; }
  void SetPastaBackup(const std::string& v) { FComandoIntegrador.PastaBackup = v; }
  int Timeout() const { return FComandoIntegrador.Timeout; }
  void SetTimeout(int v) { FComandoIntegrador.Timeout = v; }
  bool ErroTimeout() const { return FComandoIntegrador.ErroTimeout(); }
  const std::string& ErroResposta() const { return FComandoIntegrador.Erro(); }
  const std::string& UltimaResposta() const { return FComandoIntegrador.Resposta(); }

  // The clock of file names, time-outs and the log, and the wait between looks; the system's when
  // none is given.
  void SetRelogio(const platform::Clock& relogio) { relogio_ = &relogio; }
  const platform::Clock& Relogio() const;
  void SetEspera(Espera& espera) { espera_ = &espera; }
  Espera& Aguardar() const;

 private:
  [[noreturn]] void falhar(const std::string& texto);
  std::string gerarArquivo();
  std::string enviarComandoPagamento(const char* nome, int32_t& Identificador,
                                     const std::function<std::string()>& xml);

  nfe::Gerador FGerador;
  ComandoIntegrador FComandoIntegrador;
  int32_t FNumeroSessao = 0;
  std::vector<std::string> FRespostas;
  const platform::Clock* relogio_ = nullptr;
  Espera* espera_ = nullptr;
};

}  // namespace fiscal::webservices
