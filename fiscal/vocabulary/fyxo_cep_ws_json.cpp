// Providers whose services answer in JSON: ViaCEP, CEP Aberto, OpenCEP and BrasilAPI. A reply
// that is not JSON raises the parser's error.

#include <functional>
#include <nlohmann/json.hpp>

#include "fiscal/vocabulary/fyxo_cep.h"
#include "fiscal/vocabulary/fyxo_cep_exception.h"
#include "fiscal/vocabulary/fyxo_cep_ws.h"
#include "fiscal/vocabulary/remover_acentos.h"
#include "platform/text.h"

namespace fiscal {

namespace {

using nlohmann::json;

// The member at the end of `caminho` as text: "" when absent or null, numbers as written.
std::string texto(const json& objeto, std::initializer_list<const char*> caminho) {
  const json* atual = &objeto;
  for (const char* nome : caminho) {
    if (!atual->is_object()) return {};
    const auto it = atual->find(nome);
    if (it == atual->end()) return {};
    atual = &*it;
  }
  if (atual->is_null()) return {};
  if (atual->is_string()) return atual->get<std::string>();
  return atual->dump();
}

// ViaCEP answers an unknown CEP with {"erro": true} (older replies: "true").
bool ehErro(const json& o) {
  const auto it = o.find("erro");
  if (it == o.end()) return false;
  return (it->is_boolean() && it->get<bool>()) || (it->is_string() && it->get<std::string>() == "true");
}

[[noreturn]] void faltaCEP() { throw EFyxoCEPException("CEP é obrigatório e deve ser informado!"); }

// Fires the event after the reading, also when the reading fails.
template <typename F>
void lerEAvisar(F&& ler, const std::function<void()>& avisar) {
  try {
    ler();
  } catch (...) {
    avisar();
    throw;
  }
  avisar();
}

}  // namespace

// ---- ViaCEP ----

FyxoWSViaCEP::FyxoWSViaCEP(FyxoCEP& AOwner) : FyxoCEPWSServico(AOwner, wsViaCep, "http://viacep.com.br", "/ws/") {}

void FyxoWSViaCEP::BuscarPorCEP(const std::string& ACEP) {
  FCepBusca = ACEP;
  if (ACEP.empty()) faltaCEP();
  fOwner.HTTPGet(URL() + platform::onlyDigits(ACEP) + "/json");
  ProcessaResposta();
}

void FyxoWSViaCEP::BuscarPorLogradouro(const std::string& AMunicipio, const std::string&,
                                       const std::string& ALogradouro, const std::string& AUF, const std::string&) {
  if (platform::trim(AMunicipio).empty()) throw EFyxoCEPException("Município é obrigatório e deve ser informado!");
  if (platform::trim(ALogradouro).empty()) throw EFyxoCEPException("Logradouro é obrigatório e deve ser informado!");
  if (platform::trim(AUF).empty()) throw EFyxoCEPException("UF é obrigatório e deve ser informado!");
  const auto ajustar = [](const std::string& s) { return platform::lower(TiraAcentos(platform::trim(s))); };
  fOwner.HTTPGet(
      FyxoHTTP::CodificarURL(URL() + ajustar(AUF) + "/" + ajustar(AMunicipio) + "/" + ajustar(ALogradouro) + "/json"));
  ProcessaResposta();
}

void FyxoWSViaCEP::ProcessaResposta() {
  lerEAvisar(
      [&] {
        std::string t = platform::trim(Resposta(true, true));
        if (t.rfind('[', 0) != 0) t = "[" + t + "]";  // one object or a list read alike
        for (const auto& o : json::parse(t)) {
          if (!o.is_object() || ehErro(o)) continue;
          FyxoCEPEndereco e;
          e.CEP = texto(o, {"cep"});
          e.Logradouro = texto(o, {"logradouro"});
          e.Complemento = texto(o, {"complemento"});
          e.Bairro = texto(o, {"bairro"});
          e.Municipio = texto(o, {"localidade"});
          e.UF = texto(o, {"uf"});
          e.IBGE_Municipio = texto(o, {"ibge"});
          Adicionar(e);
        }
      },
      [&] { BuscaEfetuada(); });
}

// ---- CEP Aberto ----

FyxoWSCEPAberto::FyxoWSCEPAberto(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsCepAberto, "http://www.cepaberto.com", "/api/v3/") {}

void FyxoWSCEPAberto::Autorizar() {
  fOwner.LimparRequisicao();
  fOwner.AdicionarCabecalho("Authorization", "Token token=\"" + fOwner.ChaveAcesso + "\"");
}

void FyxoWSCEPAberto::BuscarPorCEP(const std::string& ACEP) {
  const std::string digitos = platform::onlyDigits(ACEP);
  if (digitos.empty()) faltaCEP();
  TestarChave();
  Autorizar();
  fOwner.HTTPGet(URL() + "cep?cep=" + digitos);
  ProcessaResposta();
}

void FyxoWSCEPAberto::BuscarPorLogradouro(const std::string& AMunicipio, const std::string&,
                                          const std::string& ALogradouro, const std::string& AUF,
                                          const std::string& ABairro) {
  TestarChave();
  if (platform::trim(AUF).empty()) throw EFyxoCEPException("UF é obrigatório e deve ser informado!");
  if (platform::trim(AMunicipio).empty()) throw EFyxoCEPException("Município é obrigatório e deve ser informado!");
  Autorizar();
  std::string url = URL() + "address?estado=" + Par(AUF) + "&cidade=" + Par(AMunicipio);
  if (!platform::trim(ABairro).empty()) url += "&bairro=" + Par(ABairro);
  if (!platform::trim(ALogradouro).empty()) url += "&logradouro=" + Par(ALogradouro);
  fOwner.HTTPGet(url);
  ProcessaResposta();
}

void FyxoWSCEPAberto::ProcessaResposta() {
  const json o = json::parse(Resposta());
  if (!texto(o, {"cep"}).empty()) {
    FyxoCEPEndereco e;
    e.CEP = texto(o, {"cep"});
    e.Bairro = texto(o, {"bairro"});
    e.Logradouro = texto(o, {"logradouro"});
    e.Municipio = texto(o, {"cidade", "nome"});
    e.IBGE_Municipio = texto(o, {"cidade", "ibge"});
    e.UF = texto(o, {"estado", "sigla"});
    e.Latitude = texto(o, {"latitude"});
    e.Longitude = texto(o, {"longitude"});
    e.Altitude = texto(o, {"altitude"});
    Adicionar(e);
  }
  BuscaEfetuada();
}

// ---- OpenCEP ----

FyxoWSOpenCEP::FyxoWSOpenCEP(FyxoCEP& AOwner) : FyxoCEPWSServico(AOwner, wsOpenCep, "https://opencep.com", "/v1/") {}

void FyxoWSOpenCEP::BuscarPorCEP(const std::string& ACEP) {
  if (ACEP.empty()) faltaCEP();
  fOwner.HTTPGet(URL() + platform::onlyDigits(ACEP));
  const json o = json::parse(Resposta(false, true));
  FyxoCEPEndereco e;
  e.CEP = texto(o, {"cep"});
  e.Logradouro = texto(o, {"logradouro"});
  e.Complemento = texto(o, {"complemento"});
  e.Bairro = texto(o, {"bairro"});
  e.Municipio = texto(o, {"localidade"});
  e.UF = texto(o, {"uf"});
  e.IBGE_Municipio = texto(o, {"ibge"});
  Adicionar(e);
  BuscaEfetuada();
}

// ---- BrasilAPI ----

FyxoWSBrasilAPI::FyxoWSBrasilAPI(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsBrasilAPI, "https://brasilapi.com.br", "/api/cep/v2/") {}

void FyxoWSBrasilAPI::BuscarPorCEP(const std::string& ACEP) {
  if (ACEP.empty()) faltaCEP();
  fOwner.HTTPGet(URL() + platform::onlyDigits(ACEP));
  const json o = json::parse(Resposta(false, true));
  FyxoCEPEndereco e;
  e.CEP = texto(o, {"cep"});
  e.Logradouro = texto(o, {"street"});
  e.Complemento = texto(o, {"complemento"});
  e.Bairro = texto(o, {"neighborhood"});
  e.Municipio = texto(o, {"city"});
  e.UF = texto(o, {"state"});
  e.Longitude = texto(o, {"location", "coordinates", "longitude"});
  e.Latitude = texto(o, {"location", "coordinates", "latitude"});
  Adicionar(e);
  BuscaEfetuada();
}

}  // namespace fiscal
