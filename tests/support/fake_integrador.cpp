/*
 * Plays the integrator through two folders: a pass reads and deletes the waiting commands, queues
 * a reply for each, then writes the queued replies that are due. Passes come from direct calls to
 * Processar or from the thread that Iniciar starts and Parar ends. The frames taken and the queue
 * are guarded by mutex_, while the mode, delay and zero-padding switches are atomics, so a test
 * can change them while the thread runs.
 */
#include "tests/support/fake_integrador.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Every started group of 3 bytes takes 4 characters, and one more byte holds the NUL that
// EVP_EncodeBlock appends. For 4 bytes that is 4 * 2 + 1 = 9, cut to the returned 8.
std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string desbase64(const std::string& texto) {
  std::string out(3 * (texto.size() / 4) + 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(texto.data()), static_cast<int>(texto.size()));
  if (n < 0) return {};
  size_t tamanho = static_cast<size_t>(n);
  // EVP_DecodeBlock counts the padding as data.
  if (!texto.empty() && texto.back() == '=') --tamanho;
  // "TQ==" decodes to a count of 3, and the two decrements leave its 1 real byte.
  if (texto.size() > 1 && texto[texto.size() - 2] == '=') --tamanho;
  out.resize(tamanho);
  return out;
}

std::string ler(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Returns the text between the first `a` and the next `b` after it. A missing marker gives an
// empty string, just as an empty element does.
std::string entre(const std::string& s, const std::string& a, const std::string& b) {
  size_t i = s.find(a);
  if (i == std::string::npos) return {};
  i += a.size();
  size_t f = s.find(b, i);
  return f == std::string::npos ? std::string() : s.substr(i, f - i);
}

}  // namespace

FakeIntegrador::FakeIntegrador(fs::path input, fs::path output, Autoridade autoridade)
    : input_(std::move(input)), output_(std::move(output)), autoridade_(std::move(autoridade)) {
  fs::create_directories(input_);
  fs::create_directories(output_);
}

FakeIntegrador::~FakeIntegrador() { Parar(); }

std::string FakeIntegrador::Parametro(const std::string& frame, const std::string& nome) {
  return entre(frame, "<Nome>" + nome + "</Nome><Valor>", "</Valor>");
}

std::vector<std::string> FakeIntegrador::comandos() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return comandos_;
}

int FakeIntegrador::Processar() {
  std::vector<fs::path> arquivos;
  std::error_code ec;
  for (fs::directory_iterator it(input_, ec), fim; !ec && it != fim; it.increment(ec))
    if (it->path().extension() == ".xml") arquivos.push_back(it->path());
  // Directory order is unspecified; sorting makes the commands run in order of file name.
  std::sort(arquivos.begin(), arquivos.end());
  int tomados = 0;
  // In Silencio the commands stay in the folder, yet replies queued earlier still go out below.
  if (modo != Modo::Silencio) {
    for (const auto& arquivo : arquivos) {
      std::string frame = ler(arquivo);
      fs::remove(arquivo, ec);
      ++tomados;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        comandos_.push_back(frame);
      }
      responder(frame);
    }
  }
  std::vector<Pendente> devidos;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = pendentes_.begin(); it != pendentes_.end();) {
      // The count is tested before it drops. With 0 the reply leaves in the pass that took the
      // command; with 2 the passes see 2, 1 and 0, so it leaves two passes later.
      if (it->passes-- <= 0) {
        devidos.push_back(*it);
        it = pendentes_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& p : devidos) escrever(p.sessao, p.texto);
  return tomados;
}

void FakeIntegrador::responder(const std::string& frame) {
  std::string sessao = entre(frame, "<Identificador><Valor>", "</Valor>");
  // Needs a numeric session, since stol throws on other text: "41" is answered as "42", or as
  // "00042" with the leading zeros.
  if (modo == Modo::OutraSessao) sessao = std::to_string(std::stol(sessao) + 1);
  if (zerosAEsquerda) sessao = "000" + sessao;
  std::string codigo = modo == Modo::Erro ? "EE" : "AP";
  std::string corpo;
  if (modo == Modo::SoErro) {
    corpo = "<Erro>Falha no validador</Erro>";
  } else if (modo == Modo::RespostaCurta) {
    corpo = "<Resposta><retorno>" + sessao + "|1999|Rejeicao do integrador</retorno></Resposta>";
  } else {
    std::string dados = Parametro(frame, "dados");
    std::string resposta = dados.empty() ? std::string("<ok/>") : autoridade_(desbase64(dados));
    // The empty field between the two bars counts as the fifth, which puts the sequence number
    // sixth and the Base64 text seventh. Base64 has no '|', so it can't split the field.
    corpo = "<Resposta><retorno>" + sessao + "|06000|0000|Processado||" + std::to_string(++sequencia_) + "|" +
            base64(resposta) + "</retorno></Resposta>";
  }
  std::string texto = "<Integrador><Identificador><Valor>" + sessao +
                      "</Valor></Identificador><IntegradorResposta><Codigo>" + codigo +
                      "</Codigo><Valor>Resposta do integrador</Valor></IntegradorResposta>" + corpo + "</Integrador>";
  std::lock_guard<std::mutex> lock(mutex_);
  pendentes_.push_back({sessao, texto, atraso.load()});
}

void FakeIntegrador::escrever(const std::string& sessao, const std::string& texto) {
  // Written under another extension and renamed after the stream has closed, so a reader looking
  // for the ".xml" name doesn't find half a reply.
  fs::path temporario = output_ / ("resposta-" + sessao + ".tmp");
  {
    std::ofstream out(temporario, std::ios::binary);
    out << texto;
  }
  fs::rename(temporario, output_ / ("resposta-" + sessao + ".xml"));
}

void FakeIntegrador::Iniciar() {
  // Cleared so that Iniciar can follow a Parar. A second call without one would assign over a
  // joinable thread, which terminates the process.
  parar_ = false;
  thread_ = std::thread([this] {
    while (!parar_) {
      Processar();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

// Lets the current pass finish before it returns. Without a running thread it does nothing, so the
// destructor can repeat an explicit call.
void FakeIntegrador::Parar() {
  parar_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace testsupport
