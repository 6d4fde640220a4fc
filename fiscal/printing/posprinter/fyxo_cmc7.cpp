/*
 * Checks, splits and builds the 34-character CMC-7 band of a cheque. Both MontaCMC7 overloads put
 * a band together and hand it to SetCMC7, so built and read bands pass the same checks. SetCMC7
 * clears the object, compares the band with the model character by character, has ValidaCMC7
 * verify the check digits and lets preencher cut out the fields. C1, C2 and C3 are computed from
 * those fields, not read from the band.
 */
#include "fiscal/printing/posprinter/fyxo_cmc7.h"

#include <algorithm>
#include <stdexcept>

#include "fiscal/vocabulary/fyxo_calc_digito.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

constexpr std::string_view kModelo = "<99999999<9999999999>999999999999:";
// Must stay as long as kModelo: SetCMC7 tests the band's length against kModelo alone, then reads
// both with the same index.
constexpr std::string_view kModeloAlternativo = "=99999999=9999999999^999999999999/";

bool soDigitos(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Trimmed, zeros on the left up to the width, or cut to its first characters.
std::string ajustar(std::string_view campo, size_t largura) {
  // With width 4, "123" becomes "0123" and "12345" becomes "1234": the excess is lost on the
  // right.
  std::string s = platform::trim(campo);
  if (s.size() < largura) s.insert(0, largura - s.size(), '0');
  s.resize(largura);
  return s;
}

// Digits of the account field that are not the account number, by bank.
int digitosForaDaConta(int banco) {
  switch (banco) {
    case 1:
    case 33:
    case 479: return 2;
    case 41:
    case 104: return 0;
    case 341:
    case 399: return 4;
    case 389: return 1;
    default: return 3;
  }
}

int calculaC(std::string_view digitos, size_t largura, const char* qual) {
  if (digitos.empty() || digitos.size() > largura || !soDigitos(digitos))
    throw std::runtime_error(std::string("Parâmetros inválidos para o cálculo do ") + qual + ".");
  // The size test above keeps this unsigned subtraction from wrapping round.
  std::string completo(largura - digitos.size(), '0');
  completo += digitos;
  return std::stoi(fiscal::Modulo11(completo, 2, 9));
}

}  // namespace

char CalcDigitoCMC7(std::string_view digitos, int pesoImpar, int pesoPar) {
  int soma = 0;
  for (size_t i = 0; i < digitos.size(); ++i) {
    const char c = digitos[i];
    // A skipped character still uses up its position, so the weights of the digits after it do not
    // shift.
    if (c < '0' || c > '9') continue;
    int produto = (c - '0') * ((i % 2 == 0) ? pesoImpar : pesoPar);  // position i + 1
    // 7 with weight 2 gives 14, which counts as 1 + 4 = 5.
    if (produto > 9) produto = produto / 10 + produto % 10;
    soma += produto;
  }
  // The outer remainder turns 10 into 0 when the sum is a multiple of ten. "12" with weights 1 and
  // 2 sums to 1 + 4 = 5 and gives '5'.
  return static_cast<char>('0' + (10 - soma % 10) % 10);
}

bool ValidaCMC7(std::string_view banda) {
  const std::string d = platform::onlyDigits(banda);
  if (d.size() != 30) return false;
  // Without the separators the blocks start at 0, 8 and 18. Digit 7 ends the first block but
  // covers the second; digit 18 opens the third but covers bank and branch.
  const std::string_view v(d);
  if (CalcDigitoCMC7(v.substr(8, 10), 1, 2) != v[7]) return false;
  if (CalcDigitoCMC7(v.substr(0, 7), 2, 1) != v[18]) return false;
  return CalcDigitoCMC7(v.substr(19, 10), 1, 2) == v[29];
}

int CalculaC1(std::string_view compBancoAgencia) {
  // C1 needs exactly ten digits, while C2 and C3 let calculaC pad a shorter number.
  if (compBancoAgencia.size() != 10) throw std::runtime_error("Parâmetros inválidos para o cálculo do C1.");
  return calculaC(compBancoAgencia, 10, "C1");
}
int CalculaC2(std::string_view conta) { return calculaC(conta, 10, "C2"); }
int CalculaC3(std::string_view numero) { return calculaC(numero, 6, "C3"); }

void FyxoCMC7::limpar() {
  for (auto* s : {&cmc7_, &bloco1_, &bloco2_, &bloco3_, &banco_, &agencia_, &comp_, &numero_, &conta_}) s->clear();
  dvCCT_ = tipificacao_ = dvBcoAg_ = dvCMC7_ = ' ';
  c1_ = c2_ = c3_ = 0;
}

void FyxoCMC7::SetCMC7(std::string_view entrada) {
  // Clearing comes before the checks, so a rejected band leaves no field of the previous cheque
  // behind.
  limpar();
  const std::string banda = platform::trim(entrada);
  if (banda.empty()) return;
  if (banda.size() != kModelo.size()) throw std::runtime_error("Banda CMC7 deve ter 34 caracteres");
  for (size_t i = 0; i < banda.size(); ++i) {
    const std::string posicao = std::to_string(i + 1);
    if (kModelo[i] == '9') {
      if (banda[i] < '0' || banda[i] > '9')
        throw std::runtime_error("Caracter da posição " + posicao + " da Banda deve ser numérico");
    } else if (banda[i] != kModelo[i] && banda[i] != kModeloAlternativo[i]) {
      throw std::runtime_error("Caracter da posição " + posicao + " da Banda deve ser " + kModelo[i] + " ou " +
                               kModeloAlternativo[i]);
    }
  }
  if (!ValidaCMC7(banda)) throw std::runtime_error("CMC7 Inválido");
  try {
    preencher(banda);
  } catch (const std::exception&) {
    // A band that passed the checks always fills; should a part still fail, the fields stay clear
    // rather than half filled.
    limpar();
  }
  cmc7_ = banda;
}

// Offsets count from 0, one less than the band positions. The band must already have passed
// SetCMC7's length and digit checks, because nothing is tested again here.
void FyxoCMC7::preencher(const std::string& b) {
  bloco1_ = b.substr(1, 8);
  bloco2_ = b.substr(10, 10);
  bloco3_ = b.substr(21, 12);
  banco_ = b.substr(1, 3);
  agencia_ = b.substr(4, 4);
  dvCCT_ = b[8];
  comp_ = b.substr(10, 3);
  numero_ = b.substr(13, 6);
  tipificacao_ = b[19];
  dvBcoAg_ = b[21];
  // Bank 341 gives k = 4, so the account is the 6 digits from offset 26. As k runs from 0 to 4,
  // the account has 6 to 10 digits, within what CalculaC2 takes.
  const size_t k = static_cast<size_t>(digitosForaDaConta(std::stoi(banco_)));
  conta_ = b.substr(22 + k, 10 - k);
  dvCMC7_ = b[32];
  c1_ = CalculaC1(comp_ + banco_ + agencia_);
  c2_ = CalculaC2(conta_);
  c3_ = CalculaC3(numero_);
}

void FyxoCMC7::MontaCMC7(std::string_view pBanco, std::string_view pAgencia, std::string_view pConta,
                         std::string_view pNrCheque, std::string_view pCamaraCompesacao,
                         std::string_view pTipificacao) {
  const std::string banco = ajustar(pBanco, 3), agencia = ajustar(pAgencia, 4), conta = ajustar(pConta, 10),
                    numero = ajustar(pNrCheque, 6), comp = ajustar(pCamaraCompesacao, 3);
  const std::string tipo = platform::trim(pTipificacao);
  const int t = static_cast<int>(platform::parseInt(tipo).value_or(0));
  // Raised before SetCMC7 runs, so a wrong type leaves the current band and fields as they were.
  if (t < 5 || t > 9) throw std::runtime_error("Campo Tipificação deve estar na faixa 5..9");

  const char d1 = CalcDigitoCMC7(comp + numero + tipo, 1, 2);
  const char d2 = CalcDigitoCMC7(banco + agencia, 2, 1);
  const char d3 = CalcDigitoCMC7(conta, 1, 2);
  SetCMC7("<" + banco + agencia + d1 + "<" + comp + numero + tipo + ">" + d2 + conta + d3 + ":");
}

// No check digit is computed here: the blocks must bring their own, and SetCMC7 refuses them if
// they disagree.
void FyxoCMC7::MontaCMC7(std::string_view bloco1, std::string_view bloco2, std::string_view bloco3) {
  SetCMC7("<" + ajustar(bloco1, 8) + "<" + ajustar(bloco2, 10) + ">" + ajustar(bloco3, 12) + ":");
}

}  // namespace fiscal::printing
