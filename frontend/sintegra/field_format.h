#pragma once
// The field kinds of the Sintegra registers and the one formatter that writes them. Every register
// line is its fields, each formatted by its kind and width (see sintegra_layouts.cpp); the line is
// built in Windows-1252, one byte per character, ready for the file.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/datetime.h"

namespace sintegra {

enum class Fmt {
  C,     // constant text, written as given
  N,     // digits: blanks and ( ) , - . / removed, zero-filled on the left; longer written whole
  NCut,  // as N, then cut to the width (the header's telephone)
  Z,     // text zero-filled on the left; longer written whole
  R,     // the last `width` characters, zero-filled on the left (document numbers)
  X,     // text space-filled on the right; longer cut to its first characters
  P,     // as X, after removing what N removes
  T,     // as X, after trimming blanks
  L,     // text zero-filled on the left; longer cut to its first characters
  I,     // integer zero-filled on the left; longer cut to its first characters
  J,     // integer zero-filled on the left; longer written whole
  K,     // integer zero-filled, then its last `width` characters
  A,     // amount: to the nearest hundredth, digits only without sign, zero-filled; longer whole
  Q,     // quantity: as A to the nearest thousandth
  D,     // date as yyyymmdd; the zero date is the first day of the scale, 18991230
  Y,     // as D, but "00000000" for the zero date or one before the scale starts
  G,     // text unchanged (it must have exactly the width)
  S,     // spaces
  E,     // enumeration: its position plus one, one digit
  H,     // integer in decimal, unfilled and uncut
  V,     // text unchanged (a code computed from the record, such as the bar-code version)
};

// The value of one field, as read from a record.
using FieldValue = std::variant<std::monostate, std::string_view, double, int64_t, platform::DateTime>;

// A value no field can hold: an amount that is not a number or is infinite, a date that does not
// exist. what() says which, in the component's language ("valor não numérico").
class ValorInvalido : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends the field to the line (Windows-1252 bytes). Text values are UTF-8; a character the code
// page cannot hold becomes '?', and control characters become blanks so a value can never break the
// file's line structure. Raises ValorInvalido, leaving the line as it was, for a value no field can
// hold (an amount could otherwise be written as zero and a date as digits of no day).
void appendField(std::string& line, Fmt format, int width, const FieldValue& value);

// Whether the value can be written in the field as its layout means it: within the field's width
// (an amount whose digits do not fit, a text longer than a field that writes it whole) and of the
// field's kind (digits where the field holds a number). Answered without building the line, so a
// record can be checked as it is built; the answer agrees with what appendField writes. Raises
// ValorInvalido as appendField does.
enum class Encaixe { Cabe, Excede, Curto, NaoNumerico };
Encaixe confereField(Fmt format, int width, const FieldValue& value);

// The text with the characters the digits fields drop (blanks and ( ) , - . /) removed.
std::string semPontuacao(std::string_view text);

// A number rounded half away from zero on its decimal digits, written as those digits alone with
// `places` implied decimals: (12.5, 2) -> "1250", (-0.005, 2) -> "1", (0, 2) -> "".
std::string impliedDecimalDigits(double value, int places);

}  // namespace sintegra
