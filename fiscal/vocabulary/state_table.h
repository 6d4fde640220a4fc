#pragma once
// The 27 Brazilian states: abbreviation and two-digit IBGE state code, as two parallel tables in
// the order the fiscal settings and windows list them (entry 25 is SP, the settings' default).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fiscal {

inline constexpr std::array<std::string_view, 27> DFeUF = {
    "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
    "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

inline constexpr std::array<int32_t, 27> DFeUFCodigo = {
    12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15,
    25, 41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17};

// Stands for abroad where a state abbreviation is asked for; it has no state code.
inline constexpr std::string_view UFExterior = "EX";

// The IBGE code of an abbreviation, compared exactly (letter case matters); -1 when unknown.
int32_t UFtoCUF(std::string_view UF);
// The abbreviation of an IBGE state code; empty when unknown.
std::string CUFtoUF(int32_t CUF);

}  // namespace fiscal
