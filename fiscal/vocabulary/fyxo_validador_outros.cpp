// The document validator's rules for cheque, PIS, CEP, payment card, SUFRAMA, GTIN and its GS1
// prefix, RENAVAM, e-mail, CNH, vehicle plate and national health card (CNS).

#include "fiscal/vocabulary/cep_faixas_tables.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "fiscal/vocabulary/gtin_prefixos_tables.h"
#include "fiscal/vocabulary/texto_documento.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// GS1 check digit of a GTIN body: padded to 13 digits, odd positions from the left weigh 3,
// even ones 1; the digit brings the sum up to the next multiple of ten.
int digitoGTIN(std::string_view corpo) {
  // Padding puts the last body digit at index 12, an even index, so it weighs 3 whatever the
  // code's length. The GTIN-8 body 1234567 becomes 0000001234567: 1, 3, 5 and 7 weigh 3 (48), 2, 4
  // and 6 weigh 1 (12), the sum is 60 and the digit 0.
  const std::string d = texto::preencherEsquerda(corpo, 13);
  int soma = 0;
  for (size_t i = 0; i < d.size(); ++i) soma += (d[i] - '0') * (i % 2 == 0 ? 3 : 1);
  // The outer remainder turns the 10 left by a sum that is already a multiple of ten into 0.
  return (10 - soma % 10) % 10;
}

// A digit from 0 to 9 gives one character, which the rules compare with the document's own check
// digit.
std::string digitoComoTexto(int digito) { return std::to_string(digito); }

}  // namespace

// The last character is the check digit and the rest is the number it is computed from. As in the
// other rules here, a refusal is reported by filling msgErro_.
void FyxoValidador::RegraNumCheque() {
  const std::string& doc = doctoValidado_;
  if (!texto::somenteDigitos(doc)) {
    msgErro_ = "Digite apenas os números do Cheque";
    return;
  }
  if (doc.size() > FyxoCalcDigito::TamanhoMaximo) {
    msgErro_ = "Número de Cheque inválido.";
    return;
  }
  // modulo_ is a member that other rules also set up, RegraPIS with another formula and RegraCNS
  // with other multipliers. CalculoPadrao therefore comes before a rule's own settings.
  modulo_.CalculoPadrao();
  modulo_.Documento = doc.substr(0, doc.size() - 1);
  modulo_.Calcular();
  digitoCalculado_ = digitoComoTexto(modulo_.DigitoFinal());
  if (digitoCalculado_ != doc.substr(doc.size() - 1))
    msgErro_ = comDigito("Número de Cheque inválido.", ".. Dígito correto: ");
}

void FyxoValidador::RegraPIS() {
  ajustarTamanho(11);
  const std::string& doc = doctoValidado_;
  if (doc.size() != 11 || !texto::somenteDigitos(doc)) {
    msgErro_ = "PIS deve ter 11 dígitos. (Apenas números)";
    return;
  }
  modulo_.CalculoPadrao();
  // The formula has to be set after CalculoPadrao and before Calcular, which works on the ten
  // digits without the check digit.
  modulo_.FormulaDigito = frModulo10PIS;
  modulo_.Documento = doc.substr(0, 10);
  modulo_.Calcular();
  digitoCalculado_ = digitoComoTexto(modulo_.DigitoFinal());
  if (digitoCalculado_[0] != doc[10])
    msgErro_ = comDigito("PIS inválido.", ".. Dígito calculado: ");
}

void FyxoValidador::RegraCEP() {
  // Blanks are trimmed first so that they don't count towards the eight characters: with the
  // option on, " 1310100" becomes "01310100". With it off, seven digits are refused below.
  if (ajustarTamanho_) doctoValidado_ = texto::preencherEsquerda(platform::trim(doctoValidado_), 8);
  const std::string& cep = doctoValidado_;
  if (cep.size() != 8 || !texto::somenteDigitos(cep)) {
    msgErro_ = "CEP deve ter 8 dígitos. (Apenas números)";
    return;
  }
  const std::string uf = platform::trim(complemento_);
  if (!uf.empty() && !ufValida(uf)) return;
  // Text of equal width compares in numeric order, so no conversion is needed. Without a state any
  // range will do; with one, a CEP that lies only in another state's range is refused.
  for (const auto& faixa : tabelas::FaixasCEP)
    if (cep >= faixa.inicio && cep <= faixa.fim && (uf.empty() || uf == faixa.uf)) return;
  msgErro_ = uf.empty() ? "CEP inválido !" : "CEP inválido para " + uf + " !";
}

void FyxoValidador::RegraCartaoCredito() {
  // Luhn: from the digit left of the check digit towards the left, weights 2, 1, 2, ...; the digits
  // of each product are added. Counting from the right keeps 15-digit cards right.
  const std::string& doc = doctoValidado_;
  if (!texto::somenteDigitos(doc)) {
    msgErro_ = "Cartão deve ter apenas Números";
    return;
  }
  int soma = 0;
  int peso = 2;
  // The condition decrements i before the body runs, so the first digit weighed is the one left of
  // the check digit and the last is index 0, without the unsigned index wrapping inside the loop.
  for (size_t i = doc.size() - 1; i-- > 0;) {
    const int produto = (doc[i] - '0') * peso;
    // A product is at most 18, so tens plus units is its digit sum: 8 * 2 = 16 adds 7.
    soma += produto / 10 + produto % 10;
    peso = peso == 2 ? 1 : 2;
  }
  // For 79927398713 the ten digits before the last add up to 67, and 10 - 7 gives the final 3.
  digitoCalculado_ = digitoComoTexto((10 - soma % 10) % 10);
  if (digitoCalculado_[0] != doc.back())
    msgErro_ = comDigito("Numero do Cartão Inválido.", ".. Dígito calculado: ");
}

// The ninth digit checks the first eight. Digits after the ninth take no part in the calculation.
void FyxoValidador::RegraSuframa() {
  const std::string& doc = doctoValidado_;
  if (doc.size() < 9 || !texto::somenteDigitos(doc)) {
    msgErro_ = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
    return;
  }
  modulo_.CalculoPadrao();
  modulo_.Documento = doc.substr(0, 8);
  modulo_.Calcular();
  digitoCalculado_ = digitoComoTexto(modulo_.DigitoFinal());
  if (digitoCalculado_[0] != doc[8])
    msgErro_ = comDigito("Número SUFRAMA inválido.", " Dígito calculado: ");
}

void FyxoValidador::RegraGTIN() {
  const std::string& doc = doctoValidado_;
  if (!texto::somenteDigitos(doc)) {
    msgErro_ = "Código GTIN inválido, o código GTIN deve conter somente números.";
    return;
  }
  // These lengths leave a body of 7, 11, 12 or 13 digits, which fits the 13 positions digitoGTIN
  // pads to.
  if (doc.size() != 8 && doc.size() != 12 && doc.size() != 13 && doc.size() != 14) {
    msgErro_ = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
    return;
  }
  digitoCalculado_ = digitoComoTexto(digitoGTIN(std::string_view(doc).substr(0, doc.size() - 1)));
  if (digitoCalculado_[0] != doc.back())
    msgErro_ = comDigito("Código GTIN inválido.", " Dígito calculado: ");
}

// RegraGTIN runs first and its verdict is read from msgErro_, so msgErro_ must be empty on entry
// or the prefix is not looked at.
void FyxoValidador::RegraPrefixoGTIN() {
  RegraGTIN();
  if (!msgErro_.empty()) return;
  // GTIN-13 and GTIN-14: the three digits after the indicator; GTIN-8: its first three.
  const std::string gtin = texto::preencherEsquerda(platform::trim(doctoValidado_), 14);
  // In the 14-character field a GTIN-8 starts with six zeros: 00000012345670 has its prefix, 123,
  // at index 6. Other codes are read from index 1, so a GTIN-12 gets a zero followed by its first
  // two digits.
  const bool gtin8 = gtin.compare(0, 6, "000000") == 0;
  const int prefixo =
      static_cast<int>(platform::parseInt(gtin.substr(gtin8 ? 6 : 1, 3)).value_or(0));
  for (const auto& faixa : tabelas::ARRAY_PREFIX_GTIN)
    if (faixa.fxPrefixIni <= prefixo && prefixo <= faixa.fxPrefixFim) return;
  // The prefix is printed as a number, without leading zeros: 061 appears as 61.
  msgErro_ = "Prefixo \"" + std::to_string(prefixo) + "\" do GTIN \"" + documento_ +
             "\" informado inválido";
}

void FyxoValidador::RegraRenavam() {
  ajustarTamanho(11);
  const std::string& doc = doctoValidado_;
  if (doc.size() != 11 || !texto::somenteDigitos(doc)) {
    msgErro_ = "RENAVAM deve ter 11 dígitos. (Apenas números)";
    return;
  }
  static constexpr std::string_view pesos = "3298765432";
  int soma = 0;
  for (size_t i = 0; i < 10; ++i) soma += (doc[i] - '0') * (pesos[i] - '0');
  // Multiplying by 10 modulo 11 equals 11 minus the remainder. For 0000000001 the sum is 2, 20 %
  // 11 is 9, and 00000000019 is accepted. A sum of 12 gives 10, which is written 0.
  int digito = soma * 10 % 11;
  if (digito == 10) digito = 0;
  digitoCalculado_ = digitoComoTexto(digito);
  if (digitoCalculado_[0] != doc[10])
    msgErro_ = comDigito("RENAVAM inválido.", ".. Dígito calculado: ");
}

void FyxoValidador::RegraEmail() {
  // Blanks, accented letters and these signs are never part of an address.
  static constexpr std::string_view proibidos =
      " àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³";
  const std::string& email = doctoValidado_;
  // The minimum length and the forbidden signs are judged by character, not by byte, because an
  // accented letter takes more than one byte in UTF-8.
  const auto c = texto::caracteres(email);
  if (c.empty()) {
    msgErro_ = "e-mail não pode ser vazio!";
    return;
  }
  if (c.size() <= 7) {
    msgErro_ = "e-mail não pode conter menos do que 8 caracteres!";
    return;
  }
  const size_t arroba = email.find('@');
  bool valido = arroba != std::string::npos && email.find('@', arroba + 1) == std::string::npos &&
                email.find('.') != std::string::npos && email.find("..") == std::string::npos &&
                email.front() != '.' && email.front() != '@' && email.back() != '.' &&
                email.back() != '@';
  // With "@" known to be neither first nor last, the characters on both sides of it can be
  // indexed. The dot must also come after it: "nome.sobrenome@servidor" fails.
  if (valido) {
    valido = arroba > 0 && email[arroba - 1] != '.' && email[arroba + 1] != '.' &&
             email.find('.', arroba + 1) != std::string::npos;
  }
  for (auto caractere : c) valido = valido && !texto::contemCaractere(proibidos, caractere);
  if (!valido) msgErro_ = "e-mail inválido!";
}

void FyxoValidador::RegraCNH() {
  const std::string& doc = doctoValidado_;
  if (doc.size() != 11 || !texto::somenteDigitos(doc)) {
    msgErro_ = "C.N.H. deve ter 11 dígitos. (Apenas números)";
    return;
  }
  // Repeated digits need their own test because they satisfy the arithmetic: for 11111111111 both
  // sums are 45, both remainders are 1, and both check digits match.
  if (doc.find_first_not_of(doc[0]) == std::string::npos) {
    msgErro_ = "C.N.H. não deve conter números repetidos !";
    return;
  }
  int soma1 = 0, soma2 = 0;
  // The same nine digits are weighed 9 down to 1 for the first check digit and 1 up to 9 for the
  // second. 100000000 gives sums 9 and 1, so 10000000091 is valid.
  for (int i = 0; i < 9; ++i) {
    soma1 += (doc[i] - '0') * (9 - i);
    soma2 += (doc[i] - '0') * (i + 1);
  }
  const int r1 = soma1 % 11;
  // A first remainder of 10 is written 0 and takes 2 off the second one. If that was 1, it becomes
  // -1, wraps to 10 and is written 0 as well.
  const int correcao = r1 == 10 ? -2 : 0;
  const int dv1 = r1 > 9 ? 0 : r1;
  int dv2 = soma2 % 11 + correcao;
  if (dv2 < 0) dv2 += 11;
  if (dv2 > 9) dv2 = 0;
  if (doc[9] - '0' != dv1 || doc[10] - '0' != dv2) msgErro_ = "C.N.H. Inválida !!";
}

// Length and kind of character are tested, not their order, so ABC1234 and ABC1D23 both pass.
void FyxoValidador::RegraPlacaMercosul() {
  const std::string& placa = doctoValidado_;
  bool valida = placa.size() == 7;
  for (char c : placa) valida = valida && (texto::ehDigito(c) || texto::ehLetra(c));
  if (!valida) msgErro_ = "Placa deve ter 7 dígitos. (Somente letras e números)";
}

void FyxoValidador::RegraCNS() {
  ajustarTamanho(15);
  const std::string& cns = doctoValidado_;
  if (cns.size() != 15 || !texto::somenteDigitos(cns)) {
    msgErro_ = "O número do Cartão Nacional do SUS deve ter 15 dígitos";
    return;
  }
  // Stays false for a first digit of 0 or 3 to 6, which neither branch below accepts.
  bool valido = false;
  if (cns[0] == '1' || cns[0] == '2') {
    // A definitive card is rebuilt from its first eleven digits, weighed 15 down to 5: "000" and
    // the modulo-11 digit; when 11 - remainder would be 10, "001" and the digit of the sum plus
    // 2. Only that exact card is valid (the weighted sum of all fifteen digits is not enough).
    modulo_.CalculoPadrao();
    // Eleven digits use the weights 5 to 15, which leaves 4 to 1 for the four digits appended
    // below.
    modulo_.MultiplicadorInicial = 5;
    modulo_.MultiplicadorFinal = 15;
    modulo_.Documento = cns.substr(0, 11);
    modulo_.Calcular();
    std::string esperado = modulo_.Documento;
    // Remainder 1 would give 11 - 1 = 10. The 1 of "001" stands where the weight is 2, hence the 2
    // added to the sum: the remainder becomes 3 and the digit 8.
    if (modulo_.ModuloFinal() == 1)
      esperado += "001" + digitoComoTexto(static_cast<int>(11 - (modulo_.SomaDigitos() + 2) % 11));
    else
      esperado += "000" + digitoComoTexto(modulo_.DigitoFinal());
    valido = esperado == cns;
  } else if (cns[0] == '7' || cns[0] == '8' || cns[0] == '9') {
    // Provisional cards: the fifteen digits weighed 15 down to 1 sum to a multiple of 11.
    modulo_.CalculoPadrao();
    modulo_.MultiplicadorInicial = 1;
    modulo_.MultiplicadorFinal = 15;
    modulo_.Documento = cns;
    modulo_.Calcular();
    valido = modulo_.ModuloFinal() == 0;
  }
  if (!valido) msgErro_ = "O número do Cartão Nacional do SUS informado é inválido!";
}

}  // namespace fiscal
