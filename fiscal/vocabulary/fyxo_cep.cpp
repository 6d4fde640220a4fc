/*
 * Runs postal-code and street searches through an exchangeable provider object. FyxoCEP owns the
 * provider and the address list; setWebService swaps the provider, and a search clears the list,
 * lets the provider fill it and returns its size. Providers hold a reference back to the
 * component, from which they read server overrides, credentials and the completion callback. A
 * service must be chosen before searching, since the initial provider raises on both searches.
 */
#include "fiscal/vocabulary/fyxo_cep.h"

#include "fiscal/vocabulary/fyxo_cep_exception.h"
#include "fiscal/vocabulary/fyxo_cep_ws.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// The provider keeps a reference to dono and must not outlive it. wsNenhum yields the plain base
// class, so provedor_ is not null even with no service chosen.
std::unique_ptr<FyxoCEPWSClass> criarProvedor(FyxoCEP& dono, TFyxoCEPWebService servico) {
  switch (servico) {
    case wsBuscarCep: return std::make_unique<FyxoWSBuscarCEP>(dono);
    case wsCepLivre: return std::make_unique<FyxoWSCEPLivre>(dono);
    case wsRepublicaVirtual: return std::make_unique<FyxoWSRepublicaVirtual>(dono);
    case wsBases4you: return std::make_unique<FyxoWSBases4you>(dono);
    case wsRNSolucoes: return std::make_unique<FyxoWSRNSolucoes>(dono);
    case wsKingHost: return std::make_unique<FyxoWSKingHost>(dono);
    case wsByJG: return std::make_unique<FyxoWSByJG>(dono);
    case wsCorreios:
    case wsCorreiosSIGEP: return std::make_unique<FyxoWSCorreiosSIGEP>(dono);
    case wsDevMedia: return std::make_unique<FyxoWSDevMedia>(dono);
    case wsViaCep: return std::make_unique<FyxoWSViaCEP>(dono);
    case wsCepAberto: return std::make_unique<FyxoWSCEPAberto>(dono);
    case wsWSCep: return std::make_unique<FyxoWSWSCEP>(dono);
    case wsOpenCep: return std::make_unique<FyxoWSOpenCEP>(dono);
    case wsBrasilAPI: return std::make_unique<FyxoWSBrasilAPI>(dono);
    case wsNenhum: break;
  }
  return std::make_unique<FyxoCEPWSClass>(dono);
}

// Both postal-service values lead to the same provider class, so their server override is stored
// under one key.
TFyxoCEPWebService chaveServidor(TFyxoCEPWebService servico) {
  return servico == wsCorreios ? wsCorreiosSIGEP : servico;
}

}  // namespace

// ---- addresses ----

bool FyxoCEPEndereco::Vazio() const {
  // A field of blanks counts as empty, so an address made of nothing but blanks is still Vazio.
  for (const std::string* campo : {&CEP, &Tipo_Logradouro, &Logradouro, &Complemento, &Bairro, &Municipio,
                                   &UF, &IBGE_Municipio, &Altitude, &Latitude, &Longitude})
    if (!platform::trim(*campo).empty()) return false;
  return true;
}

// Addresses live on the heap, so the returned reference survives later additions; Clear or
// replacing the item ends it.
FyxoCEPEndereco& FyxoCEPEnderecos::New() {
  itens_.push_back(std::make_unique<FyxoCEPEndereco>());
  return *itens_.back();
}

// The item must not be null, because the accessors dereference it unchecked.
size_t FyxoCEPEnderecos::Add(std::unique_ptr<FyxoCEPEndereco> item) {
  itens_.push_back(std::move(item));
  return itens_.size() - 1;
}

// ---- the provider base ----

FyxoCEPWSClass::FyxoCEPWSClass(FyxoCEP& AOwner, TFyxoCEPWebService servico, std::string_view servidorPadrao,
                               std::string_view caminho)
    : fOwner(AOwner), servico_(servico), servidorPadrao_(servidorPadrao), caminho_(caminho) {}

std::string FyxoCEPWSClass::URL() const {
  if (servico_ == wsNenhum) return {};
  const std::string servidor = fOwner.Servidor(servico_);
  // The override replaces scheme and host alone; the service's path is appended in both cases.
  return (servidor.empty() ? servidorPadrao_ : servidor) + caminho_;
}

// The base version raises, so a provider overrides just the searches its service offers: a street
// search on FyxoWSOpenCEP ends in the error below.
void FyxoCEPWSClass::BuscarPorCEP(const std::string&) { ErrorAbstract("BuscarPorCEP"); }

void FyxoCEPWSClass::BuscarPorLogradouro(const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&) {
  ErrorAbstract("BuscarPorLogradouro");
}

void FyxoCEPWSClass::ErrorAbstract(std::string_view metodo) const {
  throw EFyxoCEPException("WebService " + ClassName() + " não implementa o método: " + std::string(metodo));
}

void FyxoCEPWSClass::TestarChave() const {
  if (fOwner.ChaveAcesso.empty())
    throw EFyxoCEPException("Chave de Autenticação é obrigatório e deve ser informado!");
}

void FyxoCEPWSClass::TestarUsuario() const {
  // The user is tested first, so with both missing the message names Usuario.
  if (fOwner.Usuario.empty()) throw EFyxoCEPException("Usuario é obrigatório e deve ser informado!");
  if (fOwner.Senha.empty()) throw EFyxoCEPException("Senha é obrigatório e deve ser informado!");
}

void FyxoCEPWSClass::BuscaEfetuada() {
  // The callback is optional, and calling an empty std::function would throw.
  if (fOwner.OnBuscaEfetuada) fOwner.OnBuscaEfetuada(*this);
}

// ---- the component ----

FyxoCEP::FyxoCEP() : provedor_(std::make_unique<FyxoCEPWSClass>(*this)) {}

FyxoCEP::~FyxoCEP() = default;

void FyxoCEP::setWebService(TFyxoCEPWebService valor) {
  if (valor == webService_) return;
  // The new provider is built before anything changes, so a failed construction leaves the old
  // provider and webService_ in step. Success destroys the old one, along with references obtained
  // from Provedor().
  provedor_ = criarProvedor(*this, valor);
  webService_ = valor;
}

void FyxoCEP::setServidor(TFyxoCEPWebService servico, std::string servidor) {
  // An empty string is stored like any other; URL then falls back to the service's own server.
  servidores_[chaveServidor(servico)] = std::move(servidor);
}

std::string FyxoCEP::Servidor(TFyxoCEPWebService servico) const {
  // Uses find because operator[] would insert an entry and cannot be called on a const map.
  const auto it = servidores_.find(chaveServidor(servico));
  return it == servidores_.end() ? std::string() : it->second;
}

// Runs a search and returns the number of addresses. A provider may fail after adding some of
// them, so the list is emptied before the exception goes on to the caller.
template <typename F>
int FyxoCEP::buscar(F&& busca) {
  try {
    busca();
  } catch (...) {
    enderecos_.Clear();
    throw;
  }
  return static_cast<int>(enderecos_.size());
}

int FyxoCEP::BuscarPorCEP(std::string_view ACEP) {
  // Clearing comes before the input check, so a refused CEP does not leave the previous search's
  // addresses behind.
  enderecos_.Clear();
  const std::string cep = platform::trim(platform::onlyDigits(ACEP));
  if (cep.empty()) throw EFyxoCEPException("CEP é obrigatório e deve ser informado!");
  return buscar([&] { provedor_->BuscarPorCEP(cep); });
}

int FyxoCEP::BuscarPorLogradouro(std::string_view ACidade, std::string_view ATipo_Logradouro,
                                 std::string_view ALogradouro, std::string_view AUF, std::string_view ABairro) {
  enderecos_.Clear();
  // The arguments are passed on unchecked; which of them are required is left to the provider. The
  // lambda may capture by reference because buscar runs it before returning.
  return buscar([&] {
    provedor_->BuscarPorLogradouro(std::string(ACidade), std::string(ATipo_Logradouro), std::string(ALogradouro),
                                   std::string(AUF), std::string(ABairro));
  });
}

}  // namespace fiscal
