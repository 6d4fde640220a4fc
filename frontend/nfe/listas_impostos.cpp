/*
 * Translates tax codes between the stored value, the text shown and a position in a list of
 * choices. The lists come from the code tables, filtered to the entries marked oferecido. indice
 * goes from text to position and mostrar from stored value to text and position, both counting
 * within entradas, not the full table.
 */
#include "frontend/nfe/listas_impostos.h"

#include "platform/text.h"

namespace frontend::impostos {

namespace {

namespace cf = codigos_fiscais;

// The pointers refer into the table itself, so it must outlive the result.
template <std::size_t N>
std::vector<const cf::Codigo*> oferecidos(const std::array<cf::Codigo, N>& tabela) {
  std::vector<const cf::Codigo*> r;
  for (const cf::Codigo& c : tabela)
    if (c.oferecido) r.push_back(&c);
  return r;
}

const cf::Codigo* gravado(Lista l, std::string_view valor) {
  switch (l) {
    case Lista::CST: return cf::porGravado(cf::kCST, valor);
    case Lista::CSOSN: return cf::porGravado(cf::kCSOSN, valor);
    case Lista::Origem: return cf::porGravado(cf::kOrigem, valor);
    case Lista::PIS:
    case Lista::COFINS: return cf::porGravado(cf::kContribuicao, valor);
  }
  return nullptr;
}

}  // namespace

const char* nome(Lista l) {
  switch (l) {
    case Lista::CST: return "CST";
    case Lista::CSOSN: return "CSOSN";
    case Lista::Origem: return "Origem";
    case Lista::PIS: return "PIS";
    case Lista::COFINS: return "COFINS";
  }
  return "";
}

std::optional<Lista> porNome(std::string_view n) {
  for (Lista l : kListas)
    if (n == nome(l)) return l;
  return std::nullopt;
}

// Built once, on the first call; PIS and COFINS share one list.
const std::vector<const cf::Codigo*>& entradas(Lista l) {
  static const std::vector<const cf::Codigo*> cst = oferecidos(cf::kCST), csosn = oferecidos(cf::kCSOSN),
                                              origem = oferecidos(cf::kOrigem),
                                              contribuicao = oferecidos(cf::kContribuicao);
  switch (l) {
    case Lista::CST: return cst;
    case Lista::CSOSN: return csosn;
    case Lista::Origem: return origem;
    case Lista::PIS:
    case Lista::COFINS: return contribuicao;
  }
  return cst;
}

int indice(Lista l, std::string_view texto) {
  const auto& e = entradas(l);
  // Legends go first, so they win over an equal code of another entry.
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i]->legenda == texto) return static_cast<int>(i);
  // "Vazio" has no code: an empty text names nothing.
  for (size_t i = 0; i < e.size() && !texto.empty(); ++i)
    if (e[i]->codigo == texto) return static_cast<int>(i);
  return -1;
}

Mostrado mostrar(Lista l, const std::string& valor) {
  Mostrado m;
  const cf::Codigo* c = gravado(l, valor);
  // An unknown value is still shown, trimmed, with indice left at its default.
  if (!c) {
    m.texto = platform::trim(valor);
    return m;
  }
  m.texto = std::string(c->legenda);
  const auto& e = entradas(l);
  // Matches by address: a known code that is not oferecido keeps its legend but gets no position.
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i] == c) m.indice = static_cast<int>(i);
  return m;
}

}  // namespace frontend::impostos
