/*
 * Fits the generic SOAP call to the NF-e component. A derived Clear chooses FPStatus and FPLayout,
 * and these drive the rest: the status is shown on the component during the call, and the layout
 * picks the row of the address table. InicializarServico and FinalizarServico form a pair that
 * saves and restores the TLS type and the SOAP header. The integrator methods do nothing when no
 * integrator is linked.
 */
#include "fiscal/webservices/services/nfe_web_service.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "fiscal/webservices/services/web_services.h"
#include "platform/linkable.h"

namespace fiscal::webservices {

namespace {

std::string aparar(const std::string& s) {
  size_t i = s.find_first_not_of(" \t\r\n");
  // A blank text ends here, so the search for the last character below is sure to find one.
  if (i == std::string::npos) return {};
  return s.substr(i, s.find_last_not_of(" \t\r\n") - i + 1);
}

}  // namespace

NFeWebService::NFeWebService(FyxoNFe& AOwner) : DFeWebService(AOwner), FPNFeOwner(AOwner) {
  // Clear does not touch the layout, so it gets its starting value here.
  FPLayout = LayNfeStatusServico;
  NFeWebService::Clear();
}

ConfiguracoesNFe& NFeWebService::FPConfiguracoesNFe() { return FPNFeOwner.Configuracoes(); }

void NFeWebService::Clear() {
  DFeWebService::Clear();
  // A derived Clear calls this one first and sets its own status afterwards; in the other order
  // the service would report stIdle while it runs.
  FPStatus = stIdle;
  // Every NF-e call authenticates with the client certificate.
  if (auto* ssl = SSL()) ssl->UseCertificateHTTP = true;
}

bool NFeWebService::ExibirMensagem(const std::string& AMsg) {
  if (DFeWebService::ExibirMensagem(AMsg)) return true;
  // The owner hands out its container by a more general type, so the cast finds out whether it has
  // the message event. False tells the caller that nobody showed the line.
  auto* container = dynamic_cast<WebServices*>(FPNFeOwner.WebServices());
  if (!container || !container->OnExibirMensagem) return false;
  container->OnExibirMensagem(AMsg);
  return true;
}

void NFeWebService::InicializarServico() {
  DFeWebService::InicializarServico();
  auto* ssl = SSL();
  if (ssl) FOldSSLType = ssl->SSLType;
  // Saved before the next step may empty it, so that FinalizarServico can put it back.
  FOldHeaderElement = HeaderElement;
  // Layout 4.00 calls carry no SOAP header.
  if (FPConfiguracoesNFe().Geral().VersaoDF() >= ve400) HeaderElement.clear();
  FPNFeOwner.SetStatus(FPStatus);
}

void NFeWebService::DefinirURL() {
  // Emptied first so that nothing of an earlier call survives. Services on layout 4.00 rely on
  // this, since they complete just the names that are still blank.
  VersaoServico.clear();
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  double versao = 0;
  FPNFeOwner.LerServicoDeParams(FPLayout, versao, URL, Servico, SoapAction);
  // "0.00" with a point whatever the process locale says.
  long long centesimos = std::llround(versao * 100);
  char texto[32];
  // Whole and hundredths are printed as integers: 3.1 gives 310 and then "3.10", and 4 gives
  // "4.00".
  std::snprintf(texto, sizeof texto, "%lld.%02lld", centesimos / 100, centesimos % 100);
  VersaoServico = texto;
}

void NFeWebService::EnviarDados() {
  IntegradorDFe* integrador = FPNFeOwner.Integrador();
  if (!integrador || FPConfiguracoesNFe().Geral().ModeloDF() != moNFe) {
    DFeWebService::EnviarDados();
    return;
  }
  // Held by a link of its own meanwhile, so an integrator freed during the send is not put back.
  struct Religar {
    Religar(FyxoNFe& d, IntegradorDFe* i) : dono(d) { guardado.set(i); }
    ~Religar() { dono.SetIntegrador(guardado.get()); }
    FyxoNFe& dono;
    platform::Link<IntegradorDFe> guardado;
  } religar(FPNFeOwner, integrador);
  // Unlinked once religar already holds the integrator. Its destructor links it again on return
  // and also when the send throws.
  FPNFeOwner.SetIntegrador(nullptr);
  DFeWebService::EnviarDados();
}

void NFeWebService::DefinirDadosIntegrador() {
  DFeWebService::DefinirDadosIntegrador();
  auto* integrador = FPNFeOwner.Integrador();
  if (!integrador) return;
  std::string prefixo = ModeloDFToPrefixo(FPConfiguracoesNFe().Geral().ModeloDF());
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char can hold.
  for (char& c : prefixo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  integrador->SetNomeComponente(prefixo);
}

void NFeWebService::DefinirMetodoIntegrador(const std::string& Metodo, const std::string& versaoDados) {
  auto* integrador = FPNFeOwner.Integrador();
  if (!integrador) return;
  integrador->DefinirParametro("versaoDados", versaoDados);
  integrador->SetNomeMetodo(Metodo, FPConfiguracoesNFe().WebServices().Ambiente() == taHomologacao);
}

void NFeWebService::DefinirDadosNotaIntegrador(const nfe::NFe& Nota) {
  auto* integrador = FPNFeOwner.Integrador();
  if (!integrador) return;
  char texto[32];
  std::snprintf(texto, sizeof texto, "%.2f", Nota.infNFe.Versao);
  integrador->DefinirParametro("versaoDados", texto);
  // Keeps the digits alone, so the letters in front of the access key in the Id are dropped.
  std::string digitos;
  for (char c : Nota.infNFe.ID)
    if (c >= '0' && c <= '9') digitos += c;
  integrador->DefinirParametro("NumeroNFCe", digitos);
  const auto& e = Nota.Ide.dEmi;
  // Fourteen digits, year first and without separators.
  std::snprintf(texto, sizeof texto, "%04d%02d%02d%02d%02d%02d", e.date.year, e.date.month, e.date.day, e.time.hour,
                e.time.minute, e.time.second);
  integrador->DefinirParametro("DataHoraNFCeGerado", texto);
  integrador->DefinirParametro("ValorNFCe", Nota.Total.ICMSTot.vNF.toFixed(2, '.'));
}

void NFeWebService::FinalizarServico() {
  // The status returns to idle here too, so a service that makes several calls in one run has to
  // override this method to keep its status between them.
  if (auto* ssl = SSL()) ssl->SSLType = FOldSSLType;
  HeaderElement = FOldHeaderElement;
  FPNFeOwner.SetStatus(stIdle);
}

std::string NFeWebService::GerarVersaoDadosSoap() {
  // DefinirURL leaves a version here, so the lookup serves calls where that step did not run or an
  // adopted batch address brought none.
  if (VersaoServico.empty()) VersaoServico = FPNFeOwner.LerVersaoDeParams(FPLayout);
  return "<versaoDados>" + VersaoServico + "</versaoDados>";
}

TpcnModeloDF NFeWebService::ModeloDFe(const std::string& Chave) {
  std::string chave = aparar(Chave);
  if (!chave.empty()) {
    bool ok = false;
    TpcnModeloDF modelo = StrToModeloDF(ok, ExtrairModeloChaveAcesso(chave));
    if (ok) return modelo;
  }
  return FPConfiguracoesNFe().Geral().ModeloDF();
}

// Serves batch services in place of DefinirURL's table lookup. FPLayout changes along with the
// address, so later steps that go by the layout see the one in use. The strings are moved out, so
// the caller must not read them from e afterwards.
void NFeWebService::AdotarEnderecoLote(EnderecoLote&& e) {
  FPLayout = e.layout;
  URL = std::move(e.URL);
  Servico = std::move(e.Servico);
  SoapAction = std::move(e.SoapAction);
  VersaoServico = std::move(e.VersaoServico);
}

}  // namespace fiscal::webservices
