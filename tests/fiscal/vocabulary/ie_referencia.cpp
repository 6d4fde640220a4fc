/*
 * Recomputes the check digits of state registration numbers and generates random numbers that
 * carry correct ones. recalcularIE picks a rule by state and length, keeps the body it is given
 * and replaces the check digits, so a number is valid under these rules when it comes back
 * unchanged. gerarIEs draws random bodies behind fixed prefixes and sends them through
 * recalcularIE, and posicoesDigitos tells where the check digits sit. The per-state helpers do not
 * test lengths themselves, so they depend on recalcularIE having done it.
 */
#include "ie_referencia.h"

#include <initializer_list>

namespace fiscal::testing {

namespace {

// The number of weights decides how many digits are read, so a caller may pass the whole
// registration and its check digits are ignored. There must be at least as many digits as weights.
// "12" with weights 9, 8 gives 9 + 16 = 25.
int soma(std::string_view digitos, std::initializer_list<int> pesos) {
  int s = 0;
  size_t i = 0;
  for (int p : pesos) s += (digitos[i++] - '0') * p;
  return s;
}

// Valid for 0 to 9 only, so callers reduce 10 and 11 before calling it.
char dig(int v) { return static_cast<char>('0' + v); }

// The common modulo-11 rule: remainder 0 or 1 gives 0, else 11 - remainder.
char mod11(int s) { return dig(s % 11 < 2 ? 0 : 11 - s % 11); }

// Advances the generator by n draws, so the order of calls decides which numbers a given seed
// produces.
std::string aleatorio(std::mt19937& rng, size_t n) {
  std::uniform_int_distribution<int> d(0, 9);
  std::string s;
  for (size_t i = 0; i < n; ++i) s += dig(d(rng));
  return s;
}

// Nine-digit layout "8 digits + DV", weights 9..2 (CE, ES, MA, PA, PB, PI, SC, SE, MS, TO).
std::string padrao9(std::string_view c) {
  // For the body 12345678 the sum is 156, the remainder by 11 is 2 and the digit is 9.
  return std::string(c.substr(0, 8)) + mod11(soma(c, {9, 8, 7, 6, 5, 4, 3, 2}));
}

// AC and DF, 13 digits: two modulo-11 digits.
std::string ac13(std::string_view c) {
  std::string b(c.substr(0, 11));
  // The first digit is appended before the second sum, which weighs it along with the body.
  b += mod11(soma(b, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  b += mod11(soma(b, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  return b;
}

// AL and RN: (sum x 10) mod 11, 10 written 0.
char mod11x10(int s) {
  // Multiplying by 10 is the same as negating modulo 11, so a remainder r turns into 11 - r. A sum
  // of 13 gives 130 % 11 = 9, and a sum of 12 gives 10, written 0.
  const int r = s * 10 % 11;
  return dig(r == 10 ? 0 : r);
}

std::string ap(std::string_view c) {
  const std::string corpo(c.substr(0, 8));
  int p = 0, d = 0;
  // Comparing as text is the same as comparing as numbers because both sides have eight digits.
  // The range sets p, which is added to the sum, and d, the digit used when the result is 11;
  // bodies outside both ranges keep 0 and 0.
  if (corpo >= "03000001" && corpo <= "03017000")
    p = 5, d = 0;
  else if (corpo >= "03017001" && corpo <= "03019022")
    p = 9, d = 1;
  // Always between 1 and 11, so just 10 and 11 need a replacement.
  const int dv = 11 - (p + soma(corpo, {9, 8, 7, 6, 5, 4, 3, 2})) % 11;
  return corpo + dig(dv == 10 ? 0 : dv == 11 ? d : dv);
}

std::string am(std::string_view c) {
  const int s = soma(c, {9, 8, 7, 6, 5, 4, 3, 2});
  // A sum under 11 is its own remainder, so 4 gives 11 - 4 = 7.
  const char dv = s < 11 ? dig(11 - s) : mod11(s);
  return std::string(c.substr(0, 8)) + dv;
}

// BA: the second check digit is computed first; modulus 10 or 11 by the digit that says the
// registration's series.
std::string ba(std::string_view c) {
  const bool nove = c.size() == 9;
  const std::string corpo(c.substr(0, nove ? 7 : 6));
  // The series digit is the second one in the nine-digit layout and the first in the eight-digit
  // one.
  const char serie = nove ? corpo[1] : corpo[0];
  const bool mod10 = std::string_view("0123458").find(serie) != std::string_view::npos;
  auto dv = [&](int s) {
    if (mod10) return dig(s % 10 == 0 ? 0 : 10 - s % 10);
    return mod11(s);
  };
  int s2 = 0, s1 = 0;
  // Weights run from the length plus 1 down to 2. For the body 123456 the sum is 77, which by
  // modulus 10 gives 3. With that 3 appended, the second sum is 104 and gives 6.
  for (size_t i = 0; i < corpo.size(); ++i)
    s2 += (corpo[i] - '0') * static_cast<int>(corpo.size() + 1 - i);
  const char d2 = dv(s2);
  const std::string comD2 = corpo + d2;
  for (size_t i = 0; i < comD2.size(); ++i)
    s1 += (comD2[i] - '0') * static_cast<int>(comD2.size() + 1 - i);
  // The digit computed last is written first, so the example ends as 12345663.
  return corpo + dv(s1) + d2;
}

std::string go(std::string_view c) {
  const std::string corpo(c.substr(0, 8));
  const int r = soma(corpo, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  int dv = 11 - r;
  if (r == 0) dv = 0;
  // A remainder of 1 would give 10, which is no digit; it becomes 1 for bodies inside this range
  // and 0 elsewhere.
  if (r == 1) dv = (corpo >= "10103105" && corpo <= "10119997") ? 1 : 0;
  return corpo + dig(dv);
}

std::string mt(std::string_view c) {
  return std::string(c.substr(0, 10)) + mod11(soma(c, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

// MG: a zero goes after the three-digit municipality code, the twelve digits are weighed 1, 2,
// 1, 2 ... and the digits of the products are added; the digit completes the next ten.
std::string mg(std::string_view c) {
  const std::string corpo(c.substr(0, 11));
  // The inserted zero shifts which digits are doubled. It serves this sum alone and is not part of
  // the result or of the second sum.
  const std::string comZero = corpo.substr(0, 3) + "0" + corpo.substr(3);
  int s = 0;
  for (size_t i = 0; i < 12; ++i) {
    const int p = (comZero[i] - '0') * (i % 2 == 0 ? 1 : 2);
    // Adds the two digits of the product: 9 x 2 = 18 counts as 9.
    s += p / 10 + p % 10;
  }
  // The outer % 10 turns a sum that is already a multiple of ten into 0 instead of 10: 32 gives 8
  // and 30 gives 0.
  const char d1 = dig((10 - s % 10) % 10);
  const std::string b = corpo + d1;
  return b + mod11(soma(b, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

std::string pr(std::string_view c) {
  std::string b(c.substr(0, 8));
  // The weights start again at 7 after reaching 2, not at 9 as in most other layouts here.
  b += mod11(soma(b, {3, 2, 7, 6, 5, 4, 3, 2}));
  b += mod11(soma(b, {4, 3, 2, 7, 6, 5, 4, 3, 2}));
  return b;
}

std::string pe(std::string_view c) {
  if (c.size() == 14) {
    const std::string corpo(c.substr(0, 13));
    int dv = 11 - soma(corpo, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    // 10 becomes 0 and 11 becomes 1, unlike mod11, which writes both as 0. The nine-digit layout
    // below does use mod11, twice.
    if (dv > 9) dv -= 10;
    return corpo + dig(dv);
  }
  std::string b(c.substr(0, 7));
  b += mod11(soma(b, {8, 7, 6, 5, 4, 3, 2}));
  b += mod11(soma(b, {9, 8, 7, 6, 5, 4, 3, 2}));
  return b;
}

std::string rj(std::string_view c) {
  return std::string(c.substr(0, 7)) + mod11(soma(c, {2, 7, 6, 5, 4, 3, 2}));
}

std::string rn(std::string_view c) {
  if (c.size() == 10)
    return std::string(c.substr(0, 9)) + mod11x10(soma(c, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
  return std::string(c.substr(0, 8)) + mod11x10(soma(c, {9, 8, 7, 6, 5, 4, 3, 2}));
}

std::string rs(std::string_view c) {
  return std::string(c.substr(0, 9)) + mod11(soma(c, {2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

// RO: 11 - remainder, and 10 or 11 lose their ten. The old nine-digit layout weighs only the five
// digits after the municipality code.
std::string ro(std::string_view c) {
  int dv;
  std::string corpo;
  if (c.size() == 9) {
    corpo = std::string(c.substr(0, 8));
    // Skips the first three digits in the sum, though they are kept in the result.
    dv = 11 - soma(corpo.substr(3), {6, 5, 4, 3, 2}) % 11;
  } else {
    corpo = std::string(c.substr(0, 13));
    dv = 11 - soma(corpo, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  }
  if (dv >= 10) dv -= 10;
  return corpo + dig(dv);
}

std::string rr(std::string_view c) {
  // The weights rise and the remainder by 9 is the digit itself, not its complement: 12345678 sums
  // to 204 and gives 6.
  return std::string(c.substr(0, 8)) + dig(soma(c, {1, 2, 3, 4, 5, 6, 7, 8}) % 9);
}

// SP: each digit is the units digit of the remainder of the weighted sum by 11.
std::string sp(std::string_view c) {
  // A remainder of 10 is written 0; the others stand as they are.
  auto dv = [](int s) { return dig(s % 11 % 10); };
  if (!c.empty() && c[0] == 'P') {
    std::string b(c.substr(0, 9));
    // The leading P is left out of the sum. The check digit goes at index 9, and the three
    // characters after it are copied unchanged.
    b += dv(soma(b.substr(1), {1, 3, 4, 5, 6, 7, 8, 10}));
    return b + std::string(c.substr(10, 3));
  }
  std::string b(c.substr(0, 8));
  b += dv(soma(b, {1, 3, 4, 5, 6, 7, 8, 10}));
  // The two digits between the check digits are kept and enter the second sum, together with the
  // first check digit.
  b += c.substr(9, 2);
  return b + dv(soma(b, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

std::string to(std::string_view c) {
  if (c.size() == 11) {
    const std::string corpo(c.substr(0, 10));
    // The third and fourth digits are left out of the sum: weights 9 and 8 go to the first two,
    // and 7 to 2 to the six from the fifth on.
    const int s = soma(corpo.substr(0, 2), {9, 8}) + soma(corpo.substr(4), {7, 6, 5, 4, 3, 2});
    return corpo + mod11(s);
  }
  return padrao9(c);
}

// The options must not be empty, since size() - 1 would wrap around.
char escolher(std::mt19937& rng, std::string_view opcoes) {
  return opcoes[std::uniform_int_distribution<size_t>(0, opcoes.size() - 1)(rng)];
}

}  // namespace

// An empty result means that the state is unknown or the length does not belong to it. The check
// digits passed in have no effect on the result. The state must be in capitals.
std::string recalcularIE(std::string_view uf, std::string_view ie) {
  const size_t n = ie.size();
  if (uf == "AC") return n == 13 ? ac13(ie) : n == 9 ? padrao9(ie) : "";
  if (uf == "DF") return n == 13 ? ac13(ie) : "";
  if (uf == "AL")
    return n == 9 ? std::string(ie.substr(0, 8)) + mod11x10(soma(ie, {9, 8, 7, 6, 5, 4, 3, 2}))
                  : "";
  if (uf == "AP") return n == 9 ? ap(ie) : "";
  if (uf == "AM") return n == 9 ? am(ie) : "";
  if (uf == "BA") return n == 8 || n == 9 ? ba(ie) : "";
  if (uf == "GO") return n == 9 ? go(ie) : "";
  if (uf == "MT") return n == 11 ? mt(ie) : "";
  if (uf == "MG") return n == 13 ? mg(ie) : "";
  if (uf == "PR") return n == 10 ? pr(ie) : "";
  if (uf == "PE") return n == 9 || n == 14 ? pe(ie) : "";
  if (uf == "RJ") return n == 8 ? rj(ie) : "";
  if (uf == "RN") return n == 9 || n == 10 ? rn(ie) : "";
  if (uf == "RS") return n == 10 ? rs(ie) : "";
  if (uf == "RO") return n == 9 || n == 14 ? ro(ie) : "";
  if (uf == "RR") return n == 9 ? rr(ie) : "";
  // Thirteen characters are accepted only with the leading P.
  if (uf == "SP") return n == 12 || (n == 13 && ie[0] == 'P') ? sp(ie) : "";
  if (uf == "TO") return n == 9 || n == 11 ? to(ie) : "";
  for (std::string_view outro : {"CE", "ES", "MA", "PA", "PB", "PI", "SC", "SE", "MS"})
    if (uf == outro) return n == 9 ? padrao9(ie) : "";
  return "";
}

// Indices count from 0. Expects a registration that recalcularIE accepts, as an empty one has no
// first character or last position.
std::vector<size_t> posicoesDigitos(std::string_view uf, std::string_view ie) {
  const size_t n = ie.size();
  // The two digits of the common layout are not adjacent, so SP cannot use the "last two" answer
  // below.
  if (uf == "SP") return ie[0] == 'P' ? std::vector<size_t>{9} : std::vector<size_t>{8, 11};
  if ((uf == "AC" && n == 13) || uf == "DF" || uf == "MG" || uf == "PR" || (uf == "PE" && n == 9) ||
      uf == "BA")
    return {n - 2, n - 1};
  return {n - 1};
}

std::vector<std::string> gerarIEs(std::string_view uf, std::mt19937& rng) {
  // `tamanho` is the full length with the prefix and the check digits: com("24", 9) draws seven
  // more digits, and the ninth is then replaced.
  auto com = [&](std::string prefixo, size_t tamanho) {
    // Body after the fixed prefix; the check-digit places are overwritten by the recomputation.
    return recalcularIE(uf, prefixo + aleatorio(rng, tamanho - prefixo.size()));
  };
  if (uf == "AC") return {com("01", 9), com("01", 13)};
  if (uf == "AL") return {com("24", 9)};
  // The fixed beginnings place the bodies in the ranges that `ap` tells apart: 03001000 to
  // 03001999, 03018000 to 03018099, and from 03020000 on, past both.
  if (uf == "AP") {
    // One registration in each of the three ranges.
    return {recalcularIE(uf, "03001" + aleatorio(rng, 3) + "0"),
            recalcularIE(uf, "030180" + aleatorio(rng, 2) + "0"),
            recalcularIE(uf, "0302" + aleatorio(rng, 4) + "0")};
  }
  if (uf == "AM") {
    std::string ie;
    // Draws again until the weighted sum reaches 11, so the number of draws taken from rng varies.
    do ie = com("", 9);
    while (soma(ie, {9, 8, 7, 6, 5, 4, 3, 2}) < 11);  // the common case
    return {ie};
  }
  // The series digit is chosen at the place where `ba` looks for it: first for eight digits,
  // second, after a random digit, for nine.
  if (uf == "BA") {
    // Modulus 10 and modulus 11 series, in both lengths.
    return {com(std::string(1, escolher(rng, "0123458")), 8),
            com(std::string(1, escolher(rng, "679")), 8),
            com(aleatorio(rng, 1) + escolher(rng, "0123458"), 9),
            com(aleatorio(rng, 1) + escolher(rng, "679"), 9)};
  }
  if (uf == "CE") return {com("0", 9)};
  if (uf == "DF") return {com(std::string("0") + escolher(rng, "78"), 13)};
  // The third number begins with 101, so its body can fall between 10103105 and 10119997, where a
  // remainder of 1 gives the digit 1.
  if (uf == "GO")
    return {com(std::string("1") + escolher(rng, "01"), 9),
            com(std::string("2") + escolher(rng, "0123456789"), 9),
            recalcularIE(uf, "101" + aleatorio(rng, 5) + "0")};
  if (uf == "MA") return {com("12", 9)};
  if (uf == "MT") return {com("", 11)};
  if (uf == "MS") return {com("28", 9)};
  if (uf == "MG") return {com("", 13)};
  if (uf == "PA") return {com("15", 9)};
  if (uf == "PB") return {com("16", 9)};
  if (uf == "PR") return {com("", 10)};
  if (uf == "PE") return {com("", 9), com(std::string("18") + escolher(rng, "123456789"), 14)};
  if (uf == "PI") return {com("19", 9)};
  if (uf == "RJ") return {com(std::string(1, escolher(rng, "1789")), 8)};
  if (uf == "RN") return {com("20", 9), com("20", 10)};
  if (uf == "RS") return {com("", 10)};
  if (uf == "RO") return {com(std::string(1, escolher(rng, "123456789")), 9), com("", 14)};
  if (uf == "RR") return {com("24", 9)};
  if (uf == "SC" || uf == "SE" || uf == "ES") return {com("", 9)};
  if (uf == "SP") return {com("", 12), com("P", 13)};
  if (uf == "TO") {
    static constexpr std::string_view tipos[] = {"01", "02", "03", "99"};
    const auto tipo = tipos[std::uniform_int_distribution<size_t>(0, 3)(rng)];
    return {com("29" + std::string(tipo), 11), com("", 9)};
  }
  // An unknown state yields an empty list, not an error.
  return {};
}

}  // namespace fiscal::testing
