/*
 * Replaces character references in a text with their UTF-8 characters in one left-to-right pass.
 * The scan in decodificar copies plain runs to the output and hands what stands between "&" and
 * ";" to codigoDe, which answers with a code point, or 0 for "leave as written". The public
 * functions differ in the foraDoXML flag, which holds back references an XML reader must still
 * see. Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
 */
#include "fiscal/vocabulary/entidades_html.h"

#include <charconv>
#include <cstdint>

#include "platform/text.h"

namespace fiscal {

namespace {

struct Entidade {
  std::string_view nome;
  uint32_t codigo;
};

constexpr Entidade Entidades[] = {
    {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
    {"nbsp", 0xA0},     {"ordf", 0xAA},     {"ordm", 0xBA},     {"deg", 0xB0},      {"Agrave", 0xC0},
    {"Aacute", 0xC1},   {"Acirc", 0xC2},    {"Atilde", 0xC3},   {"Auml", 0xC4},     {"Ccedil", 0xC7},
    {"Egrave", 0xC8},   {"Eacute", 0xC9},   {"Ecirc", 0xCA},    {"Euml", 0xCB},     {"Igrave", 0xCC},
    {"Iacute", 0xCD},   {"Icirc", 0xCE},    {"Iuml", 0xCF},     {"Ntilde", 0xD1},   {"Ograve", 0xD2},
    {"Oacute", 0xD3},   {"Ocirc", 0xD4},    {"Otilde", 0xD5},   {"Ouml", 0xD6},     {"Ugrave", 0xD9},
    {"Uacute", 0xDA},   {"Ucirc", 0xDB},    {"Uuml", 0xDC},     {"agrave", 0xE0},   {"aacute", 0xE1},
    {"acirc", 0xE2},    {"atilde", 0xE3},   {"auml", 0xE4},     {"ccedil", 0xE7},   {"egrave", 0xE8},
    {"eacute", 0xE9},   {"ecirc", 0xEA},    {"euml", 0xEB},     {"igrave", 0xEC},   {"iacute", 0xED},
    {"icirc", 0xEE},    {"iuml", 0xEF},     {"ntilde", 0xF1},   {"ograve", 0xF2},   {"oacute", 0xF3},
    {"ocirc", 0xF4},    {"otilde", 0xF5},   {"ouml", 0xF6},     {"ugrave", 0xF9},   {"uacute", 0xFA},
    {"ucirc", 0xFB},    {"uuml", 0xFC},
};

// The code point a reference body ("eacute", "#233", "#xE9") names; 0 when none.
uint32_t codigoDe(std::string_view corpo, bool foraDoXML) {
  // In XML text the numeric references and the five XML names stay: decoding "&lt;" here would put
  // a bare "<" into a value and break the markup.
  if (foraDoXML) {
    if (corpo.empty() || corpo[0] == '#') return 0;
    for (std::string_view xml : {"amp", "lt", "gt", "quot", "apos"})
      if (corpo == xml) return 0;
  }
  if (corpo.size() > 1 && corpo[0] == '#') {
    const bool hexa = corpo[1] == 'x' || corpo[1] == 'X';
    const std::string_view num = corpo.substr(hexa ? 2 : 1);
    uint32_t cp = 0;
    const auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), cp, hexa ? 16 : 10);
    // from_chars stops at the first character that is no digit of the base, so "12a" leaves p
    // short of the end; an overflow or an empty number sets ec.
    if (ec != std::errc() || p != num.data() + num.size() || num.empty()) return 0;
    // Surrogates and values above the last Unicode code point have no valid UTF-8 form.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return cp;
  }
  for (const auto& e : Entidades)
    if (e.nome == corpo) return e.codigo;
  return 0;
}

std::string decodificar(std::string_view texto, bool foraDoXML) {
  std::string out;
  out.reserve(texto.size());
  size_t i = 0;
  while (i < texto.size()) {
    const size_t amp = texto.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(texto, i, amp - i);
    i = amp + 1;
    // The ";" is looked for only as far as the longest reference reaches: a search to the end
    // of the text for every "&" would make a text of many of them quadratic.
    const size_t fim = texto.substr(0, amp + 11).find(';', amp + 1);
    if (fim != std::string_view::npos) {
      // A 0 means "no reference", so "&#0;" also stays as written.
      if (const uint32_t cp = codigoDe(texto.substr(amp + 1, fim - amp - 1), foraDoXML)) {
        platform::appendUtf8(out, cp);
        i = fim + 1;
        continue;
      }
    }
    // Just the "&" is copied and i already stands after it, so a reference that follows at once is
    // still found: "&&gt;" gives "&>".
    out.push_back('&');
  }
  out.append(texto, i);
  return out;
}

}  // namespace

std::string DecodificarEntidadesHTML(std::string_view texto) { return decodificar(texto, false); }
std::string DecodificarEntidadesHTMLForaDoXML(std::string_view texto) { return decodificar(texto, true); }

std::string DecodificarResultadoXML(std::string_view texto) {
  const size_t inicio = texto.find_first_not_of(" \t\r\n");
  const bool marcacao = inicio != std::string_view::npos && texto[inicio] == '<';
  return decodificar(texto, marcacao);
}

}  // namespace fiscal
