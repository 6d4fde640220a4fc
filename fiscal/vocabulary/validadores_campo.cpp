/*
 * Checks single fields of a fiscal document by arithmetic on their digits, by table lookup, or by
 * asking FyxoValidador and treating an empty message as a yes. No state is kept between calls; the
 * two checks that depend on the current year take it from the clock they are given. The bar code
 * checks build on each other: validity, then zeros only, then restricted circulation, and
 * FalhaGTIN runs them in a fixed order to name the first fault. Text is either read as written or
 * first reduced to its digits, and that choice decides whether separators are tolerated.
 */
#include "fiscal/vocabulary/validadores_campo.h"

#include <algorithm>
#include <string>

#include "fiscal/vocabulary/fyxo_calc_digito.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/texto_documento.h"
#include "fiscal/vocabulary/validadores_campo_tables.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// T is deduced from both the array and the value, so the two types must match exactly; this is why
// callers wrap a std::string in a string_view before searching a table of views.
template <typename T, size_t N>
bool contem(const T (&lista)[N], const T& valor) {
  return std::find(std::begin(lista), std::end(lista), valor) != std::end(lista);
}

int digito(char c) { return c - '0'; }

// The number written in `texto` (digits only); -1 when it is not.
int numero(std::string_view texto) {
  // Nine digits are at most 999999999, which fits a 32-bit int, so the loop below cannot overflow.
  // Callers can tell failure from a number because -1 is never written with digits alone.
  if (!texto::somenteDigitos(texto) || texto.size() > 9) return -1;
  int n = 0;
  for (char c : texto) n = n * 10 + digito(c);
  return n;
}

// Two-digit year, to compare with the two digits a registration carries: 2024 gives 24.
int anoCorrente2(const platform::Clock& relogio) { return relogio.today().year % 100; }

}  // namespace

bool ValidarCodigoUF(int codigo) {
  return !CUFtoUF(codigo).empty() || contem(tabelas::CodigosUFAlemDosEstados, codigo);
}

bool ValidarUF(std::string_view UF) { return UF == UFExterior || UFtoCUF(UF) != -1; }

bool ValidarMunicipio(int Municipio) {
  if (Municipio == 9999999) return true;
  const std::string s = std::to_string(Municipio);

  // The listed exceptions are matched on their first six digits, before any arithmetic. Once those
  // match, only the exact listed code passes, so the same municipality with a computed check digit
  // in seventh place is refused.
  const std::string_view prefixo = std::string_view(s).substr(0, 6);
  for (std::string_view excecao : tabelas::MunicipiosSemDigito)
    if (excecao.substr(0, prefixo.size()) == prefixo)
      return contem(tabelas::MunicipiosSemDigito, std::string_view(s));

  if (s.size() != 7 || !texto::somenteDigitos(s)) return false;
  if (!ValidarCodigoUF(numero(s.substr(0, 2)))) return false;
  if (s.substr(2, 4) == "0000") return false;

  // Weights alternate 1 and 2, and a two-digit product counts as the sum of its digits. For
  // 3550308 the products are 3, 10, 5, 0, 3, 0, which add 3+1+5+0+3+0 = 12; the remainder 2 gives
  // check digit 8, the seventh digit.
  static constexpr int pesos[] = {1, 2, 1, 2, 1, 2};
  int soma = 0;
  for (size_t i = 0; i < 6; ++i) {
    const int produto = digito(s[i]) * pesos[i];
    soma += produto >= 10 ? produto / 10 + produto % 10 : produto;
  }
  const int resto = soma % 10;
  const int dv = resto == 0 ? 0 : 10 - resto;
  return dv == digito(s[6]);
}

int ValidarCodigoPais(int iPais) {
  // Brings the number to exactly four characters: 132 becomes "0000132" and then "0132". A small
  // negative such as -5 becomes "00-5", which the digits test below turns into -1.
  const std::string texto = "0000" + std::to_string(iPais);
  const std::string forma = texto.substr(texto.size() - 4);
  if (contem(tabelas::CodigosPais, std::string_view(forma))) return 1;
  if (!texto::somenteDigitos(forma)) return -1;
  const int soma = digito(forma[0]) * 4 + digito(forma[1]) * 3 + digito(forma[2]) * 2;
  const int resto = soma % 11;
  const int quarto = digito(forma[3]);
  // Remainders 0 and 1 would give 11 and 10, which no single digit can equal, so a fourth digit of
  // 0 stands for both. Other remainders use the line below: for 1058 the sum is 4+0+10 = 14, the
  // remainder 3, and 11-3 = 8 fits.
  if ((resto == 0 || resto == 1) && quarto == 0) return 0;
  if (std::to_string(11 - resto) == forma.substr(3, 1)) return 0;
  return -1;
}

bool ValidarNumeros(std::string_view texto) { return texto::somenteDigitos(texto); }

bool ValidarAAMM(std::string_view AAMM) {
  if (AAMM.size() != 4 || !ValidarNumeros(AAMM)) return false;
  const int mes = numero(AAMM.substr(2, 2));
  return mes >= 1 && mes <= 12;
}

bool ValidarMod(int modelo, double versao) {
  if (versao >= 4) return modelo == 1 || modelo == 2;
  return modelo == 1;
}

bool ValidarCListServ(int cListServ) { return contem(tabelas::ItensListaServico, cListServ); }

bool ValidaRE(std::string_view RE, const platform::Clock& relogio) {
  if (RE.empty() || RE == "000000000000") return true;
  // The length is settled before the fixed positions are cut below. The seven digits between the
  // year and the sequence have to be digits but are not judged further.
  if (RE.size() != 12 || !ValidarNumeros(RE)) return false;
  const int ano = anoCorrente2(relogio);
  const int b = numero(RE.substr(0, 2));
  const int c = numero(RE.substr(9, 3));
  return b >= ano - 1 && b <= ano + 1 && c >= 1 && c <= 999;
}

bool ValidaDrawback(std::string_view ato, const platform::Clock& relogio) {
  std::string d = platform::onlyDigits(ato);
  // The eleven-digit form has two more digits in front; without them the year leads, as in the
  // nine-digit form: 20240012345 becomes 240012345, year 24.
  if (d.size() == 11) d = d.substr(2, 9);
  if (d.size() != 9) return false;
  const int ano = anoCorrente2(relogio);
  const int b = numero(d.substr(0, 2));
  if (b < ano - 2 || b > ano + 2) return false;
  return Modulo11(std::string_view(d).substr(0, 8), 2, 9) == d.substr(8, 1);
}

bool ValidaRECOPI(std::string_view recopi) {
  const std::string d = platform::onlyDigits(recopi);
  if (d.size() != 20) return false;
  const std::string_view v(d);
  // The two digits are chained: the nineteenth is computed from the first eighteen, and the
  // twentieth from the first nineteen, the earlier check digit included.
  return Modulo11(v.substr(0, 18), 1, 18) == v.substr(18, 1) &&
         Modulo11(v.substr(0, 19), 1, 19) == v.substr(19, 1);
}

bool ValidaNVE(std::string_view nve) {
  return nve.size() == 6 && texto::ehLetra(nve[0]) && texto::ehLetra(nve[1]) &&
         texto::somenteDigitos(nve.substr(2));
}

bool ValidarISUF(std::string_view ISUF) {
  // Nine digits imply at least nine characters, so the cut and the indexing below stay in range.
  // What follows the ninth character does not affect the result.
  if (platform::onlyDigits(ISUF).size() < 9) return false;
  // The characters are read as written: punctuation among the first nine is not a digit.
  if (!texto::somenteDigitos(ISUF.substr(0, 9))) return false;
  int soma = 0;
  for (size_t i = 0; i < 8; ++i) soma += digito(ISUF[i]) * static_cast<int>(9 - i);
  // Remainders 0 and 1 give 11 and 10, and both become 0. For 100000002 the sum is 1*9 = 9, and
  // 11-9 = 2 matches the ninth digit.
  int dv = 11 - soma % 11;
  if (dv > 9) dv = 0;
  return dv == digito(ISUF[8]);
}

bool ValidarCNPJ(std::string_view numero) { return FyxoValidador::ValidarCNPJ(numero).empty(); }
bool ValidarCPF(std::string_view numero) { return FyxoValidador::ValidarCPF(numero).empty(); }
bool ValidarCNPJouCPF(std::string_view numero) {
  return FyxoValidador::ValidarCNPJouCPF(numero).empty();
}
bool ValidarIE(std::string_view IE, std::string_view UF) {
  return FyxoValidador::ValidarIE(IE, UF).empty();
}
bool ValidarGTIN(std::string_view GTIN) { return FyxoValidador::ValidarGTIN(GTIN).empty(); }
bool ValidarPrefixoGTIN(std::string_view GTIN) {
  return FyxoValidador::ValidarPrefixoGTIN(GTIN).empty();
}
bool GTINSoZeros(std::string_view GTIN) {
  const std::string d = platform::onlyDigits(GTIN);
  // The emptiness test is needed because a search in an empty string also finds no digit other
  // than 0, and a text without digits would pass as zeros.
  return !d.empty() && d.find_first_not_of('0') == std::string::npos;
}

bool GTINCirculacaoRestrita(std::string_view GTIN) {
  if (!ValidarGTIN(GTIN) || GTINSoZeros(GTIN)) return false;
  // Every size read as the GTIN-13 inside its 14 positions: a GTIN-12 gains a leading zero, a
  // GTIN-8 five of them (as the prefix check reads it), a GTIN-14 loses its indicator.
  const std::string d = platform::onlyDigits(GTIN);
  // Padding to 14 and dropping the first position lines up every size: the GTIN-8 20000004 becomes
  // 00000020000004 and then 0000020000004.
  const std::string gtin13 = texto::preencherEsquerda(d, 14).substr(1);
  // Five leading zeros mark a GTIN-8, whose own first digit then stands at index 5. The size is
  // not consulted, so a longer code with that many zeros takes this branch too.
  if (gtin13.compare(0, 5, "00000") == 0) {
    const char gtin8 = gtin13[5];
    return gtin8 == '0' || gtin8 == '2';
  }
  return gtin13[0] == '2' || gtin13.compare(0, 2, "02") == 0 || gtin13.compare(0, 2, "04") == 0;
}

bool GTINValidoNoDocumento(std::string_view GTIN) { return ValidarGTIN(GTIN) && !GTINSoZeros(GTIN); }
bool PrefixoGTINValidoNoDocumento(std::string_view GTIN) {
  return ValidarPrefixoGTIN(GTIN) && !GTINCirculacaoRestrita(GTIN);
}

std::string FalhaGTIN(std::string_view GTIN) {
  const bool soDigitos = !GTIN.empty() && platform::onlyDigits(GTIN) == GTIN;
  // Zeros come first because the next test also refuses them and would report a wrong check digit
  // instead.
  if (soDigitos && GTINSoZeros(GTIN)) return "só zeros";
  if (!soDigitos || !GTINValidoNoDocumento(GTIN)) return "dígito verificador";
  if (GTINCirculacaoRestrita(GTIN)) return "prefixo de uso interno: use SEM GTIN";
  // Restricted codes have already returned, so a failure here can only come from
  // ValidarPrefixoGTIN.
  if (!PrefixoGTINValidoNoDocumento(GTIN)) return "prefixo";
  return {};
}

bool NCMInexistente(std::string_view NCM) {
  // The size is tested before the cut, and numero gives -1 for a chapter that is not digits, so
  // both cases end in the refusal below. 00000000 gives chapter 0 and is refused by the range
  // test.
  const int capitulo = NCM.size() == 8 ? numero(NCM.substr(0, 2)) : -1;
  if (capitulo < 0 || !texto::somenteDigitos(NCM)) return true;
  return capitulo < 1 || capitulo > 97 || capitulo == 77;
}

}  // namespace fiscal
