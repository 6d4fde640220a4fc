/*
 * Builds, checks and takes apart the 44-digit access key of fiscal documents. GerarChaveAcesso
 * joins fixed-width fields into 43 digits, drawing a random code when none is given, and closes
 * them with the Modulo11 digit. ValidarChave recomputes that digit before it looks at the state,
 * the year and month, and the CNPJ or CPF. Functions that read a key first reduce it to its digits
 * and then go by 1-based position, so spaces between groups do not matter; the model at positions
 * 21-22 decides how several later positions are read.
 */
#include "fiscal/vocabulary/chave_acesso.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "fiscal/vocabulary/fyxo_calc_digito.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/texto_documento.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// Codes the tax authority refuses as cNF (NT 2019.001): repeated digits and ascending runs.
constexpr int CodigosInvalidos7[] = {0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666,
                                     7777777, 8888888, 9999999, 1234567, 2345678, 3456789, 4567890,
                                     5678901, 6789012, 7890123, 8901234, 9012345, 123456};
// Compared as int, so leading zeros are lost: the run 01234567 is listed as 1234567.
constexpr int CodigosInvalidos8[] = {
    0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
    77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
    56789012, 67890123, 78901234, 89012345, 90123456, 1234567};

// One generator for the process, seeded from the clock at its first use.
std::mt19937& gerador() {
  // Static, so successive draws continue one sequence; seeding on each call could repeat a code
  // within one clock tick.
  static std::mt19937 g(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  return g;
}

int sorteioPadrao(int limite) {
  std::uniform_int_distribution<int> dist(0, limite - 1);
  return dist(gerador());
}

// Nine digits is the most that fits: 999999999 is within int, while ten nines would overflow the
// loop in GerarCodigoDFe.
int limiteDigitos(int digitos) { return std::clamp(digitos, 1, 9); }

// The decimal text of n, left-padded with zeros to `largura`; a longer text keeps its leftmost.
std::string campo(long long n, size_t largura) {
  return texto::ajustarEsquerda(std::to_string(n), largura);
}

// `tamanho` characters of `s` from the 1-based `posicao`; shorter or empty past the end.
std::string_view trecho(std::string_view s, size_t posicao, size_t tamanho) {
  // Position 0 is tested first because posicao - 1 would wrap around to a huge unsigned value.
  if (posicao == 0 || posicao - 1 >= s.size()) return {};
  return s.substr(posicao - 1, tamanho);
}

// The digits as a number; 0 when empty or not all digits.
int numeroOuZero(std::string_view s) {
  // The nine-digit cap keeps the sum below within int; longer text gives 0 as well.
  if (!texto::somenteDigitos(s) || s.size() > 9) return 0;
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

// A code may not equal the document's own number, whatever its length; the lists of refused codes
// apply only to 7 and 8 digits.
bool ValidarCodigoDFe(int AcDF, int AnDF, int ADigitos) {
  if (AcDF == AnDF) return false;
  if (ADigitos == 7) return std::find(std::begin(CodigosInvalidos7), std::end(CodigosInvalidos7), AcDF) ==
                            std::end(CodigosInvalidos7);
  if (ADigitos == 8) return std::find(std::begin(CodigosInvalidos8), std::end(CodigosInvalidos8), AcDF) ==
                            std::end(CodigosInvalidos8);
  return true;
}

int GerarCodigoDFe(int AnDF, int ADigitos, const std::function<int(int)>& sorteio) {
  const int digitos = limiteDigitos(ADigitos);
  int noves = 0;
  for (int i = 0; i < digitos; ++i) noves = noves * 10 + 9;
  int codigo = 0;
  do {
    // The argument is an exclusive limit for sorteioPadrao: 8 digits pass 99999999 and draw 0 to
    // 99999998. A supplied sorteio must sooner or later return an accepted code, or the loop does
    // not end.
    codigo = sorteio(noves);
  } while (!ValidarCodigoDFe(codigo, AnDF, digitos));
  return codigo;
}

int GerarCodigoDFe(int AnDF, int ADigitos) { return GerarCodigoDFe(AnDF, ADigitos, sorteioPadrao); }

std::string GerarChaveAcesso(int AUF, const platform::DateTime& ADataEmissao, std::string_view ACNPJ,
                             int ASerie, int ANumero, int AtpEmi, int ACodigo, int AModelo,
                             int ASiteAutorizador) {
  int codigo = ACodigo;
  if (codigo == -1) codigo = 0;
  if (codigo == 0) codigo = GerarCodigoDFe(ANumero, 8);
  // Must follow the draw: 0 and -1 ask for a random code, while -2 or lower puts zeros in the key.
  if (codigo < -1) codigo = 0;

  std::string chave;
  chave.reserve(44);
  // Widths 2+2+2+14+2+3+9+1 fill positions 1 to 35, and the code part below adds 8 to reach the 43
  // that the check digit covers. The extractors depend on this order.
  chave += campo(AUF, 2);
  chave += campo(ADataEmissao.date.year % 100, 2);
  chave += campo(ADataEmissao.date.month, 2);
  chave += texto::ajustarEsquerda(platform::onlyDigits(ACNPJ), 14);
  chave += campo(AModelo, 2);
  chave += campo(ASerie, 3);
  chave += campo(ANumero, 9);
  chave += campo(AtpEmi, 1);
  if (ASiteAutorizador == -1) {
    chave += campo(codigo, 8);
  } else {
    // The site digit takes position 36, so the code shrinks to seven places and the total stays
    // 43.
    chave += campo(ASiteAutorizador, 1);
    chave += campo(codigo, 7);
  }
  chave += Modulo11(chave, 2, 9);
  return chave;
}

bool GerarDigito(int& digito, std::string_view chave) {
  const std::string d = platform::onlyDigits(chave);
  digito = 0;
  if (d.size() < 43) return false;
  digito = std::stoi(Modulo11(std::string_view(d).substr(0, 43), 2, 9));
  // With more than 43 digits the result is false, yet digito holds the digit computed from the
  // first 43; with fewer it is 0.
  return d.size() == 43;
}

bool ValidarChave(std::string_view chave) {
  try {
    const std::string d = platform::onlyDigits(chave);
    if (d.size() != 44) return false;
    int digito = 0;
    // Only the first 43 digits are passed, since GerarDigito returns false for the full 44.
    if (!GerarDigito(digito, std::string_view(d).substr(0, 43)) || digito != d[43] - '0') return false;
    if (!ValidarCodigoUF(numeroOuZero(trecho(d, 1, 2)))) return false;
    if (!ValidarAAMM(trecho(d, 3, 4))) return false;
    const std::string documento = ExtrairCNPJCPFChaveAcesso(d);
    return documento.size() == 11 ? ValidarCPF(documento) : ValidarCNPJ(documento);
  } catch (...) {
    return false;
  }
}

std::string ExtrairModeloChaveAcesso(std::string_view chave) {
  // The view points into the temporary digit string, which lives until the end of the statement,
  // so the copy has to be made here.
  return std::string(trecho(platform::onlyDigits(chave), 21, 2));
}

int ExtrairUFChaveAcesso(std::string_view chave) {
  return numeroOuZero(trecho(platform::onlyDigits(chave), 1, 2));
}

int ExtrairSerieChaveAcesso(std::string_view chave) {
  const std::string d = platform::onlyDigits(chave);
  // Model 59 has nine digits at 23-31 where the others have a three-digit series, so position 35
  // is no emission type there either.
  if (trecho(d, 21, 2) == "59") return numeroOuZero(trecho(d, 23, 9));
  return numeroOuZero(trecho(d, 23, 3));
}

int ExtrairTipoEmissaoChaveAcesso(std::string_view chave) {
  const std::string d = platform::onlyDigits(chave);
  if (trecho(d, 21, 2) == "59") return 0;
  return numeroOuZero(trecho(d, 35, 1));
}

int ExtrairCodigoChaveAcesso(std::string_view chave) {
  const std::string d = platform::onlyDigits(chave);
  const std::string_view modeloTexto = trecho(d, 21, 2);
  // Fewer than 22 digits leave no complete model and throw here, whereas the other extractors
  // return 0 or an empty string.
  if (modeloTexto.size() != 2)
    throw EFyxoDFeException("'" + std::string(modeloTexto) + "' não é um valor inteiro válido");
  switch (numeroOuZero(modeloTexto)) {
    case 59: return numeroOuZero(trecho(d, 38, 6));
    case 62:
    case 66:
    // These models follow the layout with a site digit at 36, so the code starts at 37.
    case 99: return numeroOuZero(trecho(d, 37, 7));
    default: return numeroOuZero(trecho(d, 36, 8));
  }
}

int ExtrairDigitoChaveAcesso(std::string_view chave) {
  const std::string d = platform::onlyDigits(chave);
  // Takes the last digit present without checking that the key has 44.
  return d.empty() ? 0 : d.back() - '0';
}

std::string ExtrairCNPJCPFChaveAcesso(std::string_view chave) {
  const std::string d = platform::onlyDigits(chave);
  const int modelo = numeroOuZero(trecho(d, 21, 2));
  const int serie = ExtrairSerieChaveAcesso(d);
  const int tpEmis = ExtrairTipoEmissaoChaveAcesso(d);
  const int posicao30 = numeroOuZero(trecho(d, 30, 1));
  bool cpf = false;
  switch (modelo) {
    case 55:
    // In emission type 3 the fifth digit of the document number, position 30, tells CPF (2) from
    // CNPJ; otherwise series 910 to 969 mean CPF.
    case 65: cpf = tpEmis == 3 ? posicao30 == 2 : serie >= 910 && serie <= 969; break;
    case 57: cpf = tpEmis == 3; break;
    case 58: cpf = serie >= 920 && serie <= 969; break;
    default: break;
  }
  // A CPF sits at the right of the 14 places at 7-20, behind three filler digits, hence 11 from
  // position 10. ValidarChave picks its validator by the returned length.
  return std::string(cpf ? trecho(d, 10, 11) : trecho(d, 7, 14));
}

std::string FormatarChaveAcesso(std::string_view AChave) {
  const std::string d = platform::onlyDigits(AChave);
  std::string out;
  out.reserve(d.size() + d.size() / 4);
  for (size_t i = 0; i < d.size(); i += 4) {
    if (i > 0) out.push_back(' ');
    out.append(d, i, 4);
  }
  return out;
}

std::string FormatarNumeroDocumentoFiscal(std::string_view AValue) {
  // Exactly nine characters are needed for the three cuts: "1234" becomes "000001234" and then
  // "000.001.234". Only outer blanks are removed, so inner punctuation would count as characters.
  const std::string n = texto::ajustarEsquerda(platform::trim(AValue), 9);
  return n.substr(0, 3) + "." + n.substr(3, 3) + "." + n.substr(6, 3);
}

}  // namespace fiscal
