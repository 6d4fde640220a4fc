#pragma once
// Reference computation of state-registration check digits, written state by state from each
// revenue office's published rule (not from the validator's table), so the tests can build valid
// registrations and check well-known examples independently.

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace fiscal::testing {

// The registration with its check digits recomputed from its other characters; a registration is
// valid by its state's rule when this gives it back unchanged. "" when the layout is not one the
// state issues.
std::string recalcularIE(std::string_view uf, std::string_view ie);

// A random valid registration of each layout the state issues.
std::vector<std::string> gerarIEs(std::string_view uf, std::mt19937& rng);

// Positions (0-based) of the check digits of a registration of that state and length.
std::vector<size_t> posicoesDigitos(std::string_view uf, std::string_view ie);

}  // namespace fiscal::testing
