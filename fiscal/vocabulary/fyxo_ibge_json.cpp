#include "fiscal/vocabulary/fyxo_ibge_json.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "fiscal/vocabulary/fyxo_ibge_exception.h"
#include "fiscal/vocabulary/leitor_json.h"
#include "fiscal/vocabulary/state_table.h"

namespace fiscal::ibge_json {

namespace {

// Members kept in the order the service wrote them: the statistics read the last period.
using json = nlohmann::ordered_json;

const std::string Invalida = "Resposta inválida do serviço do IBGE: ";

json ler(std::string_view texto) { return LerJson<json, EFyxoIBGEException>(texto, Invalida); }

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

// Strings as they are, numbers as written; anything else reads as "".
std::string texto(const json* v) {
  if (!v) return {};
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number()) return v->dump();
  return {};
}

[[noreturn]] void foraDoIntervalo(const char* nome) {
  throw EFyxoIBGEException(Invalida + "número fora do intervalo em \"" + nome + "\"");
}

// A number, or a string holding one; 0 when there is neither. Its truncation must fit T (int64_t
// for the values, whose populations are kept as integers): anything beyond, infinities and NaN
// included, is no count, code or area of a real place.
template <typename T>
double numero(const json* v, const char* nome) {
  if (!v) return 0;
  double d = 0;
  if (v->is_number()) {
    d = v->get<double>();
  } else if (v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec == std::errc::result_out_of_range) foraDoIntervalo(nome);
    if (ec != std::errc() || p != s.data() + s.size()) return 0;
  } else {
    return 0;
  }
  // T's range is [-2^n, 2^n): both bounds are exact as doubles, and the negated test also
  // refuses NaN.
  constexpr double limite = -static_cast<double>(std::numeric_limits<T>::min());
  if (!(d >= -limite && d < limite)) foraDoIntervalo(nome);
  return d;
}

template <typename T>
T inteiro(const json* v, const char* nome) {
  return static_cast<T>(numero<T>(v, nome));
}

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
    uf.CodUF = inteiro<int>(membro(o, "id"), "id");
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
    c.CodMunicipio = inteiro<int>(membro(o, "id"), "id");
    c.Municipio = texto(membro(o, "nome"));
    if (const auto* uf = caminho(o, {"microrregiao", "mesorregiao", "UF"})) {
      c.CodUF = inteiro<int>(membro(*uf, "id"), "id");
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
    const int id = inteiro<int>(membro(indicador, "id"), "id");
    const json* resultados = membro(indicador, "res");
    if (!resultados || !resultados->is_array()) continue;
    for (const auto& r : *resultados) {
      Estatistica e;
      e.indicador = id;
      e.localidade = inteiro<int>(membro(r, "localidade"), "localidade");
      const json* periodos = membro(r, "res");
      if (periodos && periodos->is_object() && !periodos->empty())
        e.valor = numero<int64_t>(&*std::prev(periodos->end()), "res");
      out.push_back(e);
    }
  }
  return out;
}

}  // namespace fiscal::ibge_json
