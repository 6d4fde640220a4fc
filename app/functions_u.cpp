/*
 * Turns amounts, months and dates into text, verifies CPF and CNPJ check digits, quotes SQL values
 * and pads receipt fields. The functions share constant word tables and keep no state between
 * calls. ValorExtenso cuts an amount into millions, thousands, units and cents, has grupo spell
 * each, then picks the joining words. The Erro functions return a refusal as text, empty when
 * there is none, and the Check functions show that text through the Ui.
 */
#include "app/functions_u.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "app/documento_pessoa.h"
#include "app/ui.h"
#include "platform/text.h"

namespace FunctionsU {

std::string mesExtenso(int mes) {
  static const std::array<const char*, 12> nomes = {
      "Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
      "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  return mes >= 1 && mes <= 12 ? nomes[static_cast<size_t>(mes - 1)] : "";
}

namespace {

// Indexed by the number itself; zero is blank so that an empty group adds no word.
const std::array<const char*, 20> U = {"",       "um",        "dois",      "três",     "quatro",
                                       "cinco",  "seis",      "sete",      "oito",     "nove",
                                       "dez",    "onze",      "doze",      "treze",    "quatorze",
                                       "quinze", "dezesseis", "dezessete", "dezoito",  "dezenove"};
// Entries 0 and 1 are blank because 1 to 19 come whole from U.
const std::array<const char*, 10> D = {"",          "",         "vinte",    "trinta",  "quarenta",
                                       "cinquenta", "sessenta", "setenta",  "oitenta", "noventa"};
const std::array<const char*, 10> H = {"",           "cento",      "duzentos",   "trezentos",
                                       "quatrocentos", "quinhentos", "seiscentos", "setecentos",
                                       "oitocentos", "novecentos"};

// Spells 0 to 999; a larger n would read past H. 100 alone is "cem", while 115 takes "cento" from
// H and gives "cento e quinze".
std::string grupo(int n) {
  std::string s = n == 100 ? "cem" : H[static_cast<size_t>(n / 100)];
  int dezena = n % 100;
  if (n > 100 && dezena >= 1) s += " e ";
  s += D[static_cast<size_t>(dezena / 10)];
  if (dezena >= 10 && dezena <= 19) {
    s += U[static_cast<size_t>(dezena)];
  } else {
    if (dezena > 10 && n % 10 >= 1) s += " e ";
    s += U[static_cast<size_t>(n % 10)];
  }
  return s;
}

}  // namespace

std::string ValorExtenso(double valor) {
  // From 0.005 up there is at least one cent after rounding. The upper bound keeps the millions at
  // 999 or less, as grupo requires.
  if (valor < 0.005 || valor >= 999999999.995) return "";
  // Cents: the fraction written with ten decimals, rounded up when its third decimal is 5 or more.
  const long long inteiro = static_cast<long long>(valor);
  const std::string fracao = platform::formatFixed(valor - static_cast<double>(inteiro), 10);
  // The part before the point counts too: a fraction just below 1 may be written as 1.0000000000,
  // worth 100 cents.
  long long centavos = std::stoll(fracao.substr(0, fracao.find('.'))) * 100 +
                       std::stoll(fracao.substr(fracao.find('.') + 1, 2));
  if (fracao[fracao.find('.') + 3] >= '5') centavos += 1;
  const long long total = inteiro * 100 + centavos;
  const long long I = total / 100;
  const int C = static_cast<int>(total % 100);
  const int M = static_cast<int>(I / 1000000);
  const int T = static_cast<int>(I / 1000 % 1000);
  const int Ug = static_cast<int>(I % 1000);

  std::string palavras[4] = {grupo(M), grupo(T), grupo(Ug), grupo(C)};
  std::string sufixo[4], conector[4];
  if (I == 1) sufixo[2] = " real";
  if (I > 1) sufixo[2] = " reais";
  if (C == 1) sufixo[3] = " centavo";
  if (C > 1) sufixo[3] = " centavos";
  if (I > 0 && C > 0) conector[2] = " e ";
  if (I > 999 && T > 0) {
    if (T == 1) {
      // One thousand is "mil", not "um mil"; the suffix then needs no leading space.
      palavras[1].clear();
      sufixo[1] = "mil";
    } else {
      sufixo[1] = " mil";
    }
    conector[1] = ", ";
    // "e" precedes units of 1 to 100 or a round hundred: 1200 is "Mil e duzentos reais", but 1234
    // takes the comma.
    if ((Ug >= 1 && Ug <= 100) || Ug % 100 == 0) conector[1] = " e ";
    if (I % 1000 == 0) conector[1].clear();
  }
  if (I > 999999) {
    sufixo[0] = M == 1 ? " milhão" : " milhões";
    conector[0] = ", ";
    if (T == 0 && ((Ug >= 1 && Ug <= 100) || Ug % 100 == 0)) conector[0] = " e ";
    // Without cents or units, "e" also precedes thousands below 10, round tens and round hundreds:
    // 1020000 is "Um milhão e vinte mil reais", while 1015000 keeps the comma.
    if (C == 0 && ((I % 1000 == 0 && T < 10) || (I % 10000 == 0 && T % 10 == 0) ||
                   (I % 100000 == 0 && T % 100 == 0)))
      conector[0] = " e ";
    // Comes last to override the choices above: 2000000 is "Dois milhões de reais".
    if (I % 1000000 == 0) conector[0] = " de";
  }
  std::string out;
  for (int g = 0; g < 4; ++g) out += palavras[g] + sufixo[g] + conector[g];
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
  return out;
}

std::string NumerosDaString(std::string_view texto) { return platform::onlyDigits(texto); }

std::string Aspas(std::string_view texto) {
  std::string out = "'";
  for (char c : texto) {
    if (c == '\'') out += "''";
    else if (c == '\\') out += "\\\\";
    else out.push_back(c);
  }
  out += "'";
  return out;
}

namespace {
platform::Date dataOuErro(std::string_view texto, const char* mensagem) {
  auto d = platform::parseDateBr(texto);
  if (!d) throw std::runtime_error(mensagem);
  return *d;
}
}  // namespace

std::string AspasData(std::string_view texto) {
  auto d = platform::parseDateBr(texto);
  if (!d) throw std::invalid_argument("'" + std::string(texto) + "' não é uma data válida");
  // Month first and no zero padding: "05/03/2030" becomes '3/5/2030'.
  return "'" + std::to_string(d->month) + "/" + std::to_string(d->day) + "/" + std::to_string(d->year) + "'";
}

std::string ExtractDay(std::string_view texto) {
  return platform::formatDateTime("dd", platform::DateTime(dataOuErro(texto, "Erro ao tentar converter a data")));
}

std::string ExtractMonth(std::string_view texto) {
  return platform::formatDateTime("mm", platform::DateTime(dataOuErro(texto, "Erro ao tentar converter a data")));
}

std::string ExtractYear(std::string_view texto) {
  return std::to_string(dataOuErro(texto, "Erro ao tentar converter a data").year);
}

namespace {
// The length test runs before this, so a punctuated CPF is refused by ErroCPF for its length;
// ErroCGC, given the same 14 characters, throws here at the first point.
int digito(char c) {
  if (c < '0' || c > '9')
    throw std::invalid_argument("'" + std::string(1, c) + "' não é um valor inteiro válido");
  return c - '0';
}

// (sum of digits × weights) × 10 mod 11, 10 counting as 0.
int digitoVerificador(std::string_view digitos, const std::vector<int>& pesos, int extra) {
  int soma = extra;
  for (size_t i = 0; i < pesos.size(); ++i) soma += digito(digitos[i]) * pesos[i];
  int dv = soma * 10 % 11;
  return dv == 10 ? 0 : dv;
}

// The document's refusal (its length's or its check digits'); nullptr when it is valid or blank.
const char* erroDocumento(std::string_view texto, size_t tamanho, const std::vector<int>& pesos1,
                          const std::vector<int>& pesos2, const char* msgTamanho, const char* msgInvalido) {
  if (platform::trim(texto).empty()) return nullptr;
  // Counts bytes of the untrimmed text, so a surrounding space makes the length wrong.
  if (texto.size() != tamanho) return msgTamanho;
  // For 12345678909 the first sum is 210, and 2100 mod 11 is 10, so the digit is 0. The second sum
  // is 255 + 2 × 0, and 2550 mod 11 gives 9, matching the final "09".
  int dv1 = digitoVerificador(texto, pesos1, 0);
  int dv2 = digitoVerificador(texto, pesos2, 2 * dv1);
  if (dv1 != digito(texto[tamanho - 2]) || dv2 != digito(texto[tamanho - 1])) return msgInvalido;
  return nullptr;
}

bool checaDocumento(const char* erro, Ui& ui) {
  if (erro) ui.error(erro);
  return !erro;
}
}  // namespace

// Weights 10..2 for the CPF's first digit; 11..3 plus 2 × the first digit for the second.
std::string ErroCPF(std::string_view texto) {
  const char* e = erroDocumento(texto, 11, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3},
                                "Preenchimento inválido! Informe um valor composto de 11 dígitos.",
                                "CPF inválido! Informe um CPF correto.");
  return e ? e : "";
}

std::string ErroCGC(std::string_view texto) {
  // Each list covers the first 12 digits; the first check digit's weight of 2 is added by
  // erroDocumento.
  const char* e = erroDocumento(texto, 14, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3},
                                "Preenchimento inválido! Informe um valor composto de 14 dígitos.",
                                "CNPJ inválido! Informe um CNPJ correto.");
  return e ? e : "";
}

bool CheckCPF(std::string_view texto, Ui& ui) {
  const std::string e = ErroCPF(texto);
  // An empty text must become nullptr, since checaDocumento takes any other pointer as an error to
  // show.
  return checaDocumento(e.empty() ? nullptr : e.c_str(), ui);
}

bool CheckCGC(std::string_view texto, Ui& ui) {
  const std::string e = ErroCGC(texto);
  return checaDocumento(e.empty() ? nullptr : e.c_str(), ui);
}

std::string AjustaString(std::string_view texto, int largura) {
  size_t w = static_cast<size_t>(std::max(largura, 0));
  size_t n = platform::utf8Length(texto);
  if (n > w) return platform::utf8Left(texto, w);
  return std::string(texto) + std::string(w - n, ' ');
}

namespace {
std::string alinhaDireita(std::string_view texto, int largura, char preenche) {
  size_t w = static_cast<size_t>(std::max(largura, 0));
  size_t n = platform::utf8Length(texto);
  // An overlong text keeps its first characters: "12345" in width 3 gives "123", so the width must
  // fit the whole number.
  if (n > w) return platform::utf8Left(texto, w);
  return std::string(w - n, preenche) + std::string(texto);
}
}  // namespace

std::string AjustaFloat(std::string_view texto, int largura) { return alinhaDireita(texto, largura, ' '); }
std::string AjustaFloat_zero(std::string_view texto, int largura) { return alinhaDireita(texto, largura, '0'); }

std::string AjustaCenter(std::string_view texto, int largura) {
  int n = static_cast<int>(platform::utf8Length(texto));
  if (n >= largura) return std::string(texto);
  // An odd remainder is dropped: 3 characters in width 10 get 3 blanks on each side, 9 in all.
  std::string margem(static_cast<size_t>((largura - n) / 2), ' ');
  return margem + std::string(texto) + margem;
}

std::string SubsStr(std::string_view procura, std::string_view substitui, std::string_view texto) {
  return platform::replaceAll(texto, procura, substitui);
}

}  // namespace FunctionsU
