#pragma once
// The folder exchange with the integrator program. A command is written as "<name>.tmp" in the
// input folder and renamed to ".xml", so the integrator never sees half a file; the reply is the
// ".xml" file of the output folder whose Identificador/Valor is the command's session number. A
// command the integrator leaves untaken is written again under a new name every 5 seconds until
// the reply comes or the time-out (never under 25 seconds) runs out. Every command and reply is
// copied into the back-up folder's dated sub-folder when one is set. Commands are written in
// Windows-1252 (the integrator is a Windows program); replies are read by their byte-order mark,
// else as Windows-1252.
//
// All waits and times go through the clock and the wait given, so tests run on a fixed clock.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "fiscal/webservices/integrator/integrador_mensagens.h"

namespace platform {
class Clock;
}

namespace fiscal::webservices {

class Espera;
class FyxoIntegrador;

class EComandoIntegradorException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ComandoIntegrador {
 public:
  explicit ComandoIntegrador(FyxoIntegrador& AOwner);

  // Writes Comando as a command file, waits for its reply and returns the reply's content (the
  // whole reply when its Codigo is "EE"). TimeOutComando below 1 means Timeout.
  std::string EnviaComando(int32_t numeroSessao, const std::string& Nome, const std::string& Comando,
                           int TimeOutComando = 0);
  void Clear();

  // Trimmed and ended by the platform's separator when not empty.
  const std::string& PastaInput() const { return FPastaInput; }
  void SetPastaInput(const std::string& Value);
  const std::string& PastaOutput() const { return FPastaOutput; }
  void SetPastaOutput(const std::string& Value);
  // Stored as given; the separator is added when the back-up path is built.
  std::string PastaBackup;
  int Timeout = 30;

  const std::string& Erro() const { return FErro; }
  bool ErroTimeout() const { return FErroTimeout; }
  const std::string& Resposta() const { return FResposta; }
  const fiscal::webservices::IntegradorResposta& IntegradorResposta() const { return FIntegradorResposta; }

  // The command file's name without extension, with its ".tmp" copy renamed to ".xml"; returns the
  // final name.
  std::string CriarXml(const std::string& NomeArquivo, const std::string& Comando);
  void BackupArquivo(const std::string& NomeArquivo, const std::string& Conteudo);
  // One look into the output folder for the session's reply; empty when there is none yet.
  std::string AguardaArqResposta(int32_t numeroSessao);
  // The reply's retorno, else its Resposta; an Erro element goes into Erro.
  std::string PegaResposta(const std::string& Resp);

  // The largest reply file read; bigger ones are skipped at once, with no retries.
  static constexpr std::uintmax_t kTamanhoMaximoResposta = 32u * 1024 * 1024;

 private:
  [[noreturn]] void falhar(const std::string& texto);
  enum class Leitura { Lido, Falhou, Grande };
  Leitura lerArquivo(const std::filesystem::path& arquivo, std::string& texto);

  FyxoIntegrador& FOwner;
  std::string FPastaInput;
  std::string FPastaOutput;
  std::string FErro;
  bool FErroTimeout = false;
  std::string FResposta;
  fiscal::webservices::IntegradorResposta FIntegradorResposta;
};

}  // namespace fiscal::webservices
