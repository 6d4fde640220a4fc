#pragma once
// The one reading of what an operator types into a number or date box: pt-BR numbers ("1.234,50",
// "1234,5", "0,3456": ',' the decimal mark, '.' only between groups of three digits) and dates
// "dd/mm/aaaa" that exist. A text that is not such a value, an empty text where the box needs one
// and a value the box's column cannot hold are refused with a message that names the box by the
// caption the operator sees: "Quant: valor inválido: 'abc'", "Entrada: data inválida: '31/02/2027'".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/conversion_error.h"
#include "platform/datetime.h"

namespace platform {

// A refused box: the message names it, and the window keeps the focus on the box with the caption.
class FieldError : public ConversionError {
 public:
  FieldError(std::string caption, const std::string& message)
      : ConversionError(message), caption_(std::move(caption)) {}
  const std::string& caption() const { return caption_; }

 private:
  std::string caption_;
};

// The values a box's column holds.
struct FieldRange {
  double min;
  double max;
};
// A quantity, a price or an amount: what the fixed-point money type holds (the windows' own limits,
// such as an item's, come after the reading, with their own messages).
inline constexpr FieldRange kAnyAmount{-922337203685477.0, 922337203685477.0};
inline constexpr FieldRange kPositiveAmount{0, 922337203685477.0};
inline constexpr FieldRange kPercent{0, 100};

// "<caption>: valor inválido: '<text>'" / "<caption>: data inválida: '<text>'".
std::string invalidValueMessage(std::string_view caption, std::string_view text);
std::string invalidDateMessage(std::string_view caption, std::string_view text);

// A number typed in the box `caption` (blanks around and a leading "R$" allowed, as the amount
// boxes show it); throws FieldError for anything else, for an empty text and outside `range`.
double readNumberField(std::string_view caption, std::string_view text, FieldRange range = kAnyAmount);
// The same, where the box may be left empty: nothing then.
std::optional<double> readOptionalNumberField(std::string_view caption, std::string_view text,
                                              FieldRange range = kAnyAmount);
// A whole number (digits, optional sign; no separators) within [min, max].
int64_t readIntegerField(std::string_view caption, std::string_view text, int64_t min, int64_t max);
// A date "dd/mm/aaaa" (day and month of one or two digits, a four-digit year from 1900) that exists.
Date readDateField(std::string_view caption, std::string_view text);
// The same, where the box may be left empty (a date box shows "  /  /    " when empty).
std::optional<Date> readOptionalDateField(std::string_view caption, std::string_view text);

}  // namespace platform
