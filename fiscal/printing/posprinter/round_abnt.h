#pragma once
// Rounding by the ABNT NBR 5891 rule, on the value's decimal digits: below half a unit the digits
// are dropped, above it the last kept digit goes up, and exactly half (within a tolerance of
// 0.00001 of a unit) rounds to the even digit: 1.125 -> 1.12, 1.135 -> 1.14, 1.1251 -> 1.13.
// Could move to platform/text beside roundHalfAway when another area needs it.

#include "platform/text.h"

namespace fiscal::printing {

platform::DecimalDigits RoundABNTDigits(double value, int places);
double RoundABNT(double value, int places);

}  // namespace fiscal::printing
