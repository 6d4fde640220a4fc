#pragma once
// The one mechanism behind every code converter of the fiscal layouts: a table of rows
// (layout code, enumeration value) read in both directions.
//
// - Code to value: every row whose code equals the text without regard to letter case matches and
//   the LAST match wins; the text is compared as given (no trimming), so the empty text matches
//   only an empty code. No match: `ok` is false and the first row's value is returned.
// - Value to code: the code of the LAST row holding the value; a value without a row gives "".
//
// Values are enumeration members, or 255 cast to the enumeration for the three tables that hold a
// field that is not informed (see ValorNaoInformado).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace fiscal {

// The value outside every enumeration that stands for a field that is not informed.
inline constexpr uint8_t ValorNaoInformado = 255;

template <typename E>
struct CodeRow {
  std::string_view code;
  E value;
};

template <typename E>
E StrToEnumerado(bool& ok, std::string_view s, std::span<const CodeRow<E>> rows) {
  const CodeRow<E>* match = nullptr;
  for (const auto& row : rows)
    if (platform::equalsIgnoreCase(s, row.code)) match = &row;
  ok = match != nullptr;
  if (match) return match->value;
  return rows.empty() ? E{} : rows.front().value;
}

template <typename E>
std::string EnumeradoToStr(E t, std::span<const CodeRow<E>> rows) {
  std::string_view result;
  for (const auto& row : rows)
    if (row.value == t) result = row.code;
  return std::string(result);
}

// The same lookups over a table written as a constant array.
template <typename E, size_t N>
E StrToEnumerado(bool& ok, std::string_view s, const CodeRow<E> (&rows)[N]) {
  return StrToEnumerado<E>(ok, s, std::span<const CodeRow<E>>(rows));
}

template <typename E, size_t N>
std::string EnumeradoToStr(E t, const CodeRow<E> (&rows)[N]) {
  return EnumeradoToStr<E>(t, std::span<const CodeRow<E>>(rows));
}

// Index table: one text per member, read at the member's ordinal; an ordinal past the end gives "".
template <typename E, size_t N>
std::string EnumeradoToStr2(E t, const std::string_view (&codes)[N]) {
  const auto ordinal = static_cast<size_t>(t);
  return ordinal < N ? std::string(codes[ordinal]) : std::string();
}

// A value-to-value table (layout to schema and the like): the target of the last row holding `t`,
// or `padrao` when none does.
template <typename K, typename V>
struct MapRow {
  K key;
  V value;
};

template <typename K, typename V, size_t N>
V LookupValue(K t, const MapRow<K, V> (&rows)[N], V padrao) {
  V result = padrao;
  for (const auto& row : rows)
    if (row.key == t) result = row.value;
  return result;
}

}  // namespace fiscal
