/*
 * Gives the event batch, the correction-letter holder and the services container a default body
 * for each operation, and each of these bodies raises. The calls all end in one helper, which
 * joins the operation's name and the class name into the exception text. A derived class makes an
 * operation work by overriding it; those it leaves alone keep raising.
 */
#include "fiscal/component/servicos_nfe.h"

#include "fiscal/vocabulary/fyxo_nfe_exception.h"

namespace fiscal {

namespace {

// Being noreturn, it lets the bodies below that promise a value end without a return statement.
// The batch's GerarXML, for example, gives "GerarXML não implementado em: TEventoNFe".
[[noreturn]] void naoImplementado(const std::string& operacao, const std::string& classe) {
  throw EFyxoNFeException(operacao + " não implementado em: " + classe);
}

}  // namespace

// ---- event batch ----

int EventoNFeLote::Count() const { naoImplementado("Count", NomeClasse()); }
// NomeClasse is virtual, so a derived class that overrides it is named in the message for whatever
// it has not overridden.
void EventoNFeLote::Clear() { naoImplementado("Clear", NomeClasse()); }
DadosEventoNFe EventoNFeLote::Evento(int) const { naoImplementado("Evento", NomeClasse()); }
void EventoNFeLote::SetEvento(int, const DadosEventoNFe&) { naoImplementado("SetEvento", NomeClasse()); }
void EventoNFeLote::Adicionar(const DadosEventoNFe&) { naoImplementado("Adicionar", NomeClasse()); }
std::string EventoNFeLote::GerarXML() { naoImplementado("GerarXML", NomeClasse()); }

// The name is written out because this class has no NomeClasse of its own.
EventoNFeLote& CartaCorrecaoNFe::CCe() { naoImplementado("CCe", "TCartaCorrecao"); }

// ---- services container ----

void WebServicesNFe::EnviarClear() { naoImplementado("Enviar.Clear", NomeClasse()); }
// The container's operations are named with their service in front, so the message tells this
// Clear from the batch's.
void WebServicesNFe::RetornoClear() { naoImplementado("Retorno.Clear", NomeClasse()); }
bool WebServicesNFe::Envia(const std::string&, bool, bool) { naoImplementado("Envia", NomeClasse()); }
void WebServicesNFe::Inutiliza(const std::string&, const std::string&, int, int, int, int, int) {
  naoImplementado("Inutiliza", NomeClasse());
}

// The setters raise too, so a caller that sets the inputs first fails here, before the service is
// run.
void WebServicesNFe::SetConsultaNFeChave(const std::string&) { naoImplementado("Consulta.NFeChave", NomeClasse()); }
void WebServicesNFe::SetConsultaExtrairEventos(bool) { naoImplementado("Consulta.ExtrairEventos", NomeClasse()); }
// Raising instead of returning false keeps an absent service apart from an answer the service did
// not expect.
bool WebServicesNFe::ConsultaExecutar() { naoImplementado("Consulta.Executar", NomeClasse()); }
std::string WebServicesNFe::ConsultaProtocolo() const { naoImplementado("Consulta.Protocolo", NomeClasse()); }
std::string WebServicesNFe::ConsultaMsg() const { naoImplementado("Consulta.Msg", NomeClasse()); }

void WebServicesNFe::SetEnvEventoIdLote(int64_t) { naoImplementado("EnvEvento.idLote", NomeClasse()); }
bool WebServicesNFe::EnvEventoExecutar() { naoImplementado("EnvEvento.Executar", NomeClasse()); }
std::string WebServicesNFe::EnvEventoMsg() const { naoImplementado("EnvEvento.Msg", NomeClasse()); }
// An override returns empty when no reply was read; this default raises instead.
std::string WebServicesNFe::EnvEventoRetornoXMotivo() const {
  naoImplementado("EnvEvento.EventoRetorno.xMotivo", NomeClasse());
}

// All the inputs arrive in one call, so the message names the service alone.
void WebServicesNFe::SetAdministrarCSCNFCe(const std::string&, TpcnIndOperacao, int, const std::string&) {
  naoImplementado("AdministrarCSCNFCe", NomeClasse());
}
bool WebServicesNFe::AdministrarCSCNFCeExecutar() { naoImplementado("AdministrarCSCNFCe.Executar", NomeClasse()); }
std::string WebServicesNFe::AdministrarCSCNFCeMsg() const {
  naoImplementado("AdministrarCSCNFCe.Msg", NomeClasse());
}

void WebServicesNFe::SetDistribuicaoDFe(int, const std::string&, const std::string&, const std::string&,
                                        const std::string&) {
  naoImplementado("DistribuicaoDFe", NomeClasse());
}
bool WebServicesNFe::DistribuicaoDFeExecutar() { naoImplementado("DistribuicaoDFe.Executar", NomeClasse()); }
std::string WebServicesNFe::DistribuicaoDFeMsg() const { naoImplementado("DistribuicaoDFe.Msg", NomeClasse()); }

}  // namespace fiscal
