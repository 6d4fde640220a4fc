#pragma once
// Exact decimal text of a number with a fixed count of places, rounded half away from zero on the
// number's decimal digits (1.005 with two places is 1.01), appended to a string without building
// temporaries. Doubles are read through their shortest round-trip digits; fixed-point amounts
// through their integer count of ten-thousandths.

#include <cstdint>
#include <string>

namespace fiscal::nfe {

// False (and nothing appended) for a NaN or an infinity.
bool AppendDecimal(std::string& out, double valor, int casas, char separador = '.');
void AppendDecimalEscalado(std::string& out, int64_t inteiro, int escala, int casas, char separador = '.');

}  // namespace fiscal::nfe
