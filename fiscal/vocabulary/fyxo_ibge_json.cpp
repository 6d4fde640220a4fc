#include "fiscal/vocabulary/fyxo_ibge_json.h"

#include <charconv>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "fiscal/vocabulary/fyxo_ibge_exception.h"
#include "fiscal/vocabulary/state_table.h"

namespace fiscal::ibge_json {

namespace {

// Members kept in the order the service wrote them: the statistics read the last period.
using json = nlohmann::ordered_json;

json ler(std::string_view texto) {
  try {
    return json::parse(texto);
  } catch (const json::parse_error& e) {
    throw EFyxoIBGEException(std::string("Resposta inválida do serviço do IBGE: ") + e.what());
  }
}

const json* membro(const json& objeto, const char* nome) {
  if (!objeto.is_object()) return nullptr;
  const auto it = objeto.find(nome);
  return it == objeto.end() || it->is_null() ? nullptr : &*it;
}

const json* caminho(const json& objeto, std::initializer_list<const char*> nomes) {
  const json* atual = &objeto;
  for (const char* nome : nomes) {
    atual = membro(*atual, nome);
    if (!atual) return nullptr;
  }
  return atual;
}

std::string texto(const json* v) {
  if (!v) return {};
  if (v->is_string()) return v->get<std::string>();
  return v->dump();
}

double numero(const json* v) {
  if (!v) return 0;
  if (v->is_number()) return v->get<double>();
  if (!v->is_string()) return 0;
  const std::string s = v->get<std::string>();
  double d = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  return ec == std::errc() && p == s.data() + s.size() ? d : 0;
}

int64_t inteiro(const json* v) { return static_cast<int64_t>(numero(v)); }

const json& lista(const json& raiz) {
  static const json vazia = json::array();
  return raiz.is_array() ? raiz : vazia;
}

}  // namespace

std::vector<FyxoIBGEUF> LerUFs(std::string_view texto_) {
  const auto raiz = ler(texto_);
  std::vector<FyxoIBGEUF> out;
  for (const auto& o : lista(raiz)) {
    FyxoIBGEUF uf;
    uf.CodUF = static_cast<int>(inteiro(membro(o, "id")));
    uf.UF = texto(membro(o, "sigla"));
    uf.Nome = texto(membro(o, "nome"));
    uf.CodRegiao = texto(caminho(o, {"regiao", "sigla"}));
    uf.Regiao = texto(caminho(o, {"regiao", "nome"}));
    out.push_back(std::move(uf));
  }
  return out;
}

std::vector<FyxoIBGECidade> LerCidades(std::string_view texto_) {
  const auto raiz = ler(texto_);
  std::vector<FyxoIBGECidade> out;
  for (const auto& o : lista(raiz)) {
    FyxoIBGECidade c;
    c.CodMunicipio = static_cast<int>(inteiro(membro(o, "id")));
    c.Municipio = texto(membro(o, "nome"));
    if (const auto* uf = caminho(o, {"microrregiao", "mesorregiao", "UF"})) {
      c.CodUF = static_cast<int>(inteiro(membro(*uf, "id")));
      c.UF = texto(membro(*uf, "sigla"));
    } else {
      c.CodUF = c.CodMunicipio / 100000;
      c.UF = CUFtoUF(c.CodUF);
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<Estatistica> LerEstatisticas(std::string_view texto_) {
  const auto raiz = ler(texto_);
  std::vector<Estatistica> out;
  for (const auto& indicador : lista(raiz)) {
    const int id = static_cast<int>(inteiro(membro(indicador, "id")));
    const json* resultados = membro(indicador, "res");
    if (!resultados || !resultados->is_array()) continue;
    for (const auto& r : *resultados) {
      Estatistica e;
      e.indicador = id;
      e.localidade = inteiro(membro(r, "localidade"));
      const json* periodos = membro(r, "res");
      if (periodos && periodos->is_object() && !periodos->empty()) e.valor = numero(&*std::prev(periodos->end()));
      out.push_back(e);
    }
  }
  return out;
}

}  // namespace fiscal::ibge_json
