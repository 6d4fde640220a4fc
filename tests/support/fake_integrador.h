#pragma once
// A fake fiscal integrator: it takes the ".xml" commands from its input folder, reads the frame,
// decodes the "dados" parameter and hands the envelope to an authority (a FakeSefaz's handle, so
// the request is still checked against the schemas and its signatures verified), then writes the
// reply file into its output folder: the session's Identificador/Valor, an IntegradorResposta
// (Codigo "AP", or "EE" when told) and the retorno fields with the authority's reply Base64-encoded
// in the seventh field. It can also stay silent, answer another session, or answer late.
//
// Processar does one pass, for tests that drive it from their waits; Iniciar runs passes on a
// thread of its own, as the real program runs beside the component.

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeIntegrador {
 public:
  // The authority's reply to an envelope.
  using Autoridade = std::function<std::string(const std::string& envelope)>;
  enum class Modo { Responde, Erro, Silencio, OutraSessao, SoErro, RespostaCurta };

  FakeIntegrador(std::filesystem::path input, std::filesystem::path output, Autoridade autoridade);
  ~FakeIntegrador();
  FakeIntegrador(const FakeIntegrador&) = delete;
  FakeIntegrador& operator=(const FakeIntegrador&) = delete;

  // Takes the commands present and writes the replies that are due; returns how many it took.
  int Processar();
  void Iniciar();
  void Parar();

  std::atomic<Modo> modo{Modo::Responde};
  // Passes between taking a command and answering it.
  std::atomic<int> atraso{0};
  // A Valor written with leading zeros ("000123"), as some integrators do.
  std::atomic<bool> zerosAEsquerda{false};

  // The frames taken, in order.
  std::vector<std::string> comandos() const;
  // The value of a frame's parameter; empty when absent.
  static std::string Parametro(const std::string& frame, const std::string& nome);

 private:
  struct Pendente {
    std::string sessao;
    std::string texto;
    int passes;
  };
  void responder(const std::string& frame);
  void escrever(const std::string& sessao, const std::string& texto);

  std::filesystem::path input_, output_;
  Autoridade autoridade_;
  mutable std::mutex mutex_;
  std::vector<std::string> comandos_;
  std::vector<Pendente> pendentes_;
  std::atomic<bool> parar_{false};
  std::thread thread_;
  int sequencia_ = 0;
};

}  // namespace testsupport
