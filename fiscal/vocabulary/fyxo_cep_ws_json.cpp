// Providers whose services answer in JSON: ViaCEP, CEP Aberto, OpenCEP and BrasilAPI. A reply
// that is not JSON raises EFyxoCEPException with the parser's message; so does one nested far
// deeper than any reply (LerJson).

#include <functional>
#include <nlohmann/json.hpp>

#include "fiscal/vocabulary/entidades_html.h"
#include "fiscal/vocabulary/fyxo_cep.h"
#include "fiscal/vocabulary/fyxo_cep_exception.h"
#include "fiscal/vocabulary/fyxo_cep_ws.h"
#include "fiscal/vocabulary/leitor_json.h"
#include "fiscal/vocabulary/remover_acentos.h"
#include "platform/text.h"

namespace fiscal {

namespace {

using nlohmann::json;

json analisar(std::string_view texto) { return LerJson<json, EFyxoCEPException>(texto, ""); }

// The member at the end of `caminho` as text: strings as they are, numbers as written; anything
// else (absent, null, true/false, an array or an object) reads as "".
std::string texto(const json& objeto, std::initializer_list<const char*> caminho) {
  const json* atual = &objeto;
  for (const char* nome : caminho) {
    if (!atual->is_object()) return {};
    const auto it = atual->find(nome);
    if (it == atual->end()) return {};
    atual = &*it;
  }
  if (atual->is_string()) return atual->get<std::string>();
  if (atual->is_number()) return atual->dump();
  return {};
}

// The same with HTML character references decoded. They are decoded in the value read, never in
// the reply text: a decoded quote or backslash would break the JSON around it.
std::string textoHTML(const json& objeto, std::initializer_list<const char*> caminho) {
  return DecodificarEntidadesHTML(texto(objeto, caminho));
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
  // Each typed value is one path segment, encoded whole: a "/", "?", "#" or "%" in it stays part
  // of the value.
  const auto ajustar = [](const std::string& s) { return Par(platform::lower(TiraAcentos(platform::trim(s)))); };
  fOwner.HTTPGet(URL() + ajustar(AUF) + "/" + ajustar(AMunicipio) + "/" + ajustar(ALogradouro) + "/json");
  ProcessaResposta();
}

void FyxoWSViaCEP::ProcessaResposta() {
  lerEAvisar(
      [&] {
        std::string t = platform::trim(Resposta(true));
        if (t.rfind('[', 0) != 0) t = "[" + t + "]";  // one object or a list read alike
        for (const auto& o : analisar(t)) {
          if (!o.is_object() || ehErro(o)) continue;
          FyxoCEPEndereco e;
          e.CEP = textoHTML(o, {"cep"});
          e.Logradouro = textoHTML(o, {"logradouro"});
          e.Complemento = textoHTML(o, {"complemento"});
          e.Bairro = textoHTML(o, {"bairro"});
          e.Municipio = textoHTML(o, {"localidade"});
          e.UF = textoHTML(o, {"uf"});
          e.IBGE_Municipio = textoHTML(o, {"ibge"});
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
  const json o = analisar(Resposta());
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
  const json o = analisar(Resposta());
  FyxoCEPEndereco e;
  e.CEP = textoHTML(o, {"cep"});
  e.Logradouro = textoHTML(o, {"logradouro"});
  e.Complemento = textoHTML(o, {"complemento"});
  e.Bairro = textoHTML(o, {"bairro"});
  e.Municipio = textoHTML(o, {"localidade"});
  e.UF = textoHTML(o, {"uf"});
  e.IBGE_Municipio = textoHTML(o, {"ibge"});
  Adicionar(e);
  BuscaEfetuada();
}

// ---- BrasilAPI ----

FyxoWSBrasilAPI::FyxoWSBrasilAPI(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsBrasilAPI, "https://brasilapi.com.br", "/api/cep/v2/") {}

void FyxoWSBrasilAPI::BuscarPorCEP(const std::string& ACEP) {
  if (ACEP.empty()) faltaCEP();
  fOwner.HTTPGet(URL() + platform::onlyDigits(ACEP));
  const json o = analisar(Resposta());
  FyxoCEPEndereco e;
  e.CEP = textoHTML(o, {"cep"});
  e.Logradouro = textoHTML(o, {"street"});
  e.Complemento = textoHTML(o, {"complemento"});
  e.Bairro = textoHTML(o, {"neighborhood"});
  e.Municipio = textoHTML(o, {"city"});
  e.UF = textoHTML(o, {"state"});
  e.Longitude = textoHTML(o, {"location", "coordinates", "longitude"});
  e.Latitude = textoHTML(o, {"location", "coordinates", "latitude"});
  Adicionar(e);
  BuscaEfetuada();
}

}  // namespace fiscal
