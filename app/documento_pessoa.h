#pragma once
// The CPF and CNPJ checks of FunctionsU::CheckCPF and CheckCGC as text, told to no one: the refusal
// they would show (a wrong length, wrong check digits), empty when the document is valid or blank.
// A character that is not a digit throws std::invalid_argument, as they do.

#include <string>
#include <string_view>

namespace FunctionsU {
std::string ErroCPF(std::string_view texto);
std::string ErroCGC(std::string_view texto);
}  // namespace FunctionsU
