/*
 * Builds the integrator's commands and hands them to FComandoIntegrador for the folder exchange.
 * There are two routes. Method calls collect NomeComponente, NomeMetodo and Parametros, and Enviar
 * turns them into XML, sends it and splits the reply at its bars into FRespostas. Payment requests
 * bring their own XML and go through enviarComandoPagamento, each reply being loaded into a new
 * object the caller owns. Both draw a session number first, since that number is what pairs a
 * reply with its command.
 */
#include "fiscal/webservices/integrator/fyxo_integrador.h"

#include <fstream>
#include <random>

#include "fiscal/webservices/integrator/tempo_integrador.h"
#include "fiscal/webservices/services/espera.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace fiscal::webservices {

FyxoIntegrador::FyxoIntegrador() : FComandoIntegrador(*this) {
  // The integrator's own folders, under the program's root instead of the Windows drive.
  FComandoIntegrador.SetPastaInput((platform::paths::installSubfolder("Integrador") / "Input").string());
  FComandoIntegrador.SetPastaOutput((platform::paths::installSubfolder("Integrador") / "Output").string());
  Clear();
}

FyxoIntegrador::~FyxoIntegrador() = default;

// Without a clock set, the system's is used; Aguardar below does the same for waits.
// ComandoIntegrador takes both from here, so replacing them changes the whole exchange.
const platform::Clock& FyxoIntegrador::Relogio() const {
  return relogio_ ? *relogio_ : platform::SystemClock::instance();
}

Espera& FyxoIntegrador::Aguardar() const { return espera_ ? *espera_ : EsperaDoSistema::instancia(); }

void FyxoIntegrador::Clear() {
  FNumeroSessao = 0;
  NomeMetodo.clear();
  NomeComponente.clear();
  Parametros.clear();
}

// With Homologacao set, "Consultar" is stored as "HConsultar".
void FyxoIntegrador::SetNomeMetodo(const std::string& ANomeMetodo, bool Homologacao) {
  NomeMetodo = Homologacao ? "H" + ANomeMetodo : ANomeMetodo;
}

// Names are unique and compared exactly. A repeated name gets the new value at its old position,
// so the order of the parameters in the command does not change.
void FyxoIntegrador::DefinirParametro(const std::string& Nome, const std::string& Valor) {
  for (auto& [nome, valor] : Parametros)
    if (nome == Nome) {
      valor = Valor;
      return;
    }
  Parametros.emplace_back(Nome, Valor);
}

int32_t FyxoIntegrador::GerarNumeroSessao() {
  // One generator for each thread, seeded once, so concurrent draws need no lock.
  static thread_local std::mt19937 gerador{std::random_device{}()};
  int32_t aleatorio = std::uniform_int_distribution<int32_t>(0, 999998)(gerador);
  int32_t numero = aleatorio;
  if (OnGetNumeroSessao) OnGetNumeroSessao(numero);
  // The hook may replace the drawn number, but a zero or negative answer is discarded: if 4711 was
  // drawn and the hook sets -1, the session is 4711.
  if (numero <= 0) numero = aleatorio;
  FNumeroSessao = numero;
  return numero;
}

// The hook sees the line first and can set tratado to keep it out of the file. Without a hook and
// with ArqLOG empty the line is dropped.
void FyxoIntegrador::DoLog(const std::string& AString) {
  bool tratado = false;
  if (OnGravarLog) OnGravarLog(AString, tratado);
  if (tratado || ArqLOG.empty()) return;
  std::ofstream log(ArqLOG, std::ios::binary | std::ios::app);
  // The log is a help, never a reason for a command to fail.
  if (log)
    log << platform::utf8ToCp1252(tempo::Formatar(Relogio().now(), "dd/mm/yy hh:nn:ss:zzz") + " - " + AString)
        << "\r\n";
}

void FyxoIntegrador::falhar(const std::string& texto) {
  DoLog("EIntegradorException: " + texto);
  throw EIntegradorException(texto);
}

std::string FyxoIntegrador::gerarArquivo() {
  // FGerador is reused between commands, so the text and alerts of the last one must go first.
  FGerador.ArquivoFormatoXML.clear();
  FGerador.ListaDeAlertas.clear();
  FGerador.Opcoes.IdentarXML = false;
  Metodo metodo(FGerador);
  metodo.GerarMetodo(FNumeroSessao, NomeComponente, NomeMetodo);
  Parametro parametro(FGerador);
  for (const auto& [nome, valor] : Parametros)
    parametro.GerarParametro(nome, valor, tcStr, valor.find("<![CDATA[") == std::string::npos);
  metodo.FinalizarMetodo();
  return FGerador.ArquivoFormatoXML;
}

std::string FyxoIntegrador::Enviar(bool AdicionarNumeroSessao) {
  FRespostas.clear();
  FComandoIntegrador.Clear();
  GerarNumeroSessao();
  // The session number goes in front of the parameters already set, and has to be there before
  // gerarArquivo writes them out.
  if (AdicionarNumeroSessao) Parametros.insert(Parametros.begin(), {"numeroSessao", std::to_string(FNumeroSessao)});
  std::string comando = gerarArquivo();
  if (NomeMetodo.empty()) falhar("NomeMetodo não definido");

  std::string nome = NomeMetodo + "-" + tempo::Formatar(Relogio().now(), "yyyymmddhhnnss");
  DoLog("Sessão: " + std::to_string(FNumeroSessao) + ", Dados: " + comando);
  std::string resposta = FComandoIntegrador.EnviaComando(FNumeroSessao, nome, comando, 0);
  DoLog("Sessão: " + std::to_string(FNumeroSessao) + ", Resposta: " + resposta);
  // An empty result here can mean that the reply held just an Erro element; its text then becomes
  // the exception's message.
  if (resposta.empty())
    falhar(FComandoIntegrador.Erro().empty() ? "Sem resposta do Integrador" : FComandoIntegrador.Erro());
  // Drops a leading backslash and quote, two characters, so that they do not end up in the first
  // field.
  if (resposta.rfind("\\\"", 0) == 0) resposta.erase(0, 2);

  // Empty fields are kept, so positions stay fixed: "a||b|" gives "a", "", "b" and "", one more
  // than the number of bars.
  size_t inicio = 0;
  while (true) {
    size_t barra = resposta.find('|', inicio);
    FRespostas.push_back(resposta.substr(inicio, barra == std::string::npos ? std::string::npos : barra - inicio));
    if (barra == std::string::npos) break;
    inicio = barra + 1;
  }
  return resposta;
}

// Two session numbers are in play: Enviar draws a new one for this exchange, while the one asked
// about travels as a parameter. Passing false stops Enviar from adding a second numeroSessao.
// Clear drops any method and parameters set before.
std::string FyxoIntegrador::ConsultarNumeroSessaoIntegrador(int32_t ANumeroSessao) {
  DoLog("ConsultarNumeroSessaoIntegrador( " + std::to_string(ANumeroSessao) + " )");
  Clear();
  NomeComponente = "ConsultaNumeroSessao";
  NomeMetodo = "numeroSessao";
  DefinirParametro("numeroSessao", std::to_string(ANumeroSessao));
  return Enviar(false);
}

// Identificador refers to the request's own field, and xml is a callback so that the text is built
// after the number is stored there. Built earlier, it would carry the previous number and the
// reply could not be matched.
std::string FyxoIntegrador::enviarComandoPagamento(const char* nome, int32_t& Identificador,
                                                   const std::function<std::string()>& xml) {
  Identificador = GerarNumeroSessao();
  std::string comando = xml();
  DoLog(std::string(nome) + "( " + comando + " )");
  // The returned extract is ignored: the response classes are loaded from the whole reply, which
  // Resposta() keeps.
  FComandoIntegrador.EnviaComando(FNumeroSessao, nome, comando, 0);
  return FComandoIntegrador.Resposta();
}

std::unique_ptr<RespostaPagamento> FyxoIntegrador::EnviarPagamento(fiscal::webservices::EnviarPagamento& Pagamento) {
  auto r = std::make_unique<RespostaPagamento>();
  r->SetAsXMLString(enviarComandoPagamento("EnviarPagamento", Pagamento.Identificador,
                                           [&] { return Pagamento.AsXMLString(); }));
  return r;
}

std::unique_ptr<RespostaStatusPagamento> FyxoIntegrador::EnviarStatusPagamento(StatusPagamento& Status) {
  auto r = std::make_unique<RespostaStatusPagamento>();
  r->SetAsXMLString(
      enviarComandoPagamento("EnviarStatusPagamento", Status.Identificador, [&] { return Status.AsXMLString(); }));
  return r;
}

std::unique_ptr<RespostaVerificarStatusValidador> FyxoIntegrador::VerificarStatusValidador(
    fiscal::webservices::VerificarStatusValidador& Verificar) {
  auto r = std::make_unique<RespostaVerificarStatusValidador>();
  r->SetAsXMLString(enviarComandoPagamento("VerificarStatusValidador", Verificar.Identificador,
                                           [&] { return Verificar.AsXMLString(); }));
  return r;
}

std::unique_ptr<RetornoRespostaFiscal> FyxoIntegrador::RespostaFiscal(fiscal::webservices::RespostaFiscal& Resposta) {
  auto r = std::make_unique<RetornoRespostaFiscal>();
  r->SetAsXMLString(
      enviarComandoPagamento("RespostaFiscal", Resposta.Identificador, [&] { return Resposta.AsXMLString(); }));
  return r;
}

}  // namespace fiscal::webservices
