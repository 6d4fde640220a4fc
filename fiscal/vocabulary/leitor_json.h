#pragma once
// Parsing the JSON replies of outside services (postal-code providers, the city-list service).
// Their replies nest a handful of levels; a reply nested far deeper is refused as soon as the
// parser reaches the limit, before it has built a tree of that depth, so a hostile reply can
// neither exhaust the memory nor reach code that walks the tree recursively. Only the .cpp files
// of the readers include this header: the JSON library stays out of the public headers.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace fiscal {

// Deepest nesting of arrays and objects accepted in a reply.
inline constexpr int ProfundidadeMaximaJson = 64;

// Parses `texto` into `Json` (nlohmann::json or nlohmann::ordered_json). A text that is not JSON,
// holds a number beyond the range of a double or nests deeper than ProfundidadeMaximaJson raises
// `Erro` with `prefixo` followed by what is wrong.
template <typename Json, typename Erro>
Json LerJson(std::string_view texto, const std::string& prefixo) {
  struct FundoDemais {};
  const auto limitar = [](int profundidade, typename Json::parse_event_t evento, Json&) {
    const bool abre = evento == Json::parse_event_t::object_start || evento == Json::parse_event_t::array_start;
    // `profundidade` counts the arrays and objects around the one that opens.
    if (abre && profundidade >= ProfundidadeMaximaJson) throw FundoDemais{};
    return true;
  };
  try {
    return Json::parse(texto, limitar);
  } catch (const FundoDemais&) {
    throw Erro(prefixo + "JSON com mais de " + std::to_string(ProfundidadeMaximaJson) + " níveis de aninhamento");
  } catch (const typename Json::exception& e) {
    throw Erro(prefixo + e.what());
  }
}

}  // namespace fiscal
