/*
 * Turns an amount into words from per-language tables. TraduzValor rounds and splits the amount,
 * TraduzInteiros words the whole part in groups of three digits, TraduzDecimais words the
 * fraction, and both rely on StringTresDigitos. Currency names are copied from the table when the
 * format changes, through virtual methods that the custom language leaves empty. Each derived
 * constructor must call Inicializar, which sets the words and the format.
 */
#include "fiscal/printing/posprinter/fyxo_extenso_idioma.h"

#include <cstdio>
#include <stdexcept>

#include "fiscal/printing/posprinter/round_abnt.h"

namespace fiscal::printing {

namespace {

// Position carries meaning here: the first hundred is the word for exactly 100 and the second the
// one for 101 to 199, and the currency rows follow the format order real, dollar, kilo.
constexpr FyxoExtensoPalavras kPortugues = {
    "Zero",
    "e",
    "de",
    {"Bilhão", "Milhão", "Mil"},
    {"Bilhões", "Milhões", "Mil"},
    {"Um", "Dois", "Três", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove"},
    {"Dez", "Onze", "Doze", "Treze", "Quatorze", "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove"},
    {"Vinte", "Trinta", "Quarenta", "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa"},
    {"Cem", "Cento", "Duzentos", "Trezentos", "Quatrocentos", "Quinhentos", "Seiscentos", "Setecentos",
     "Oitocentos", "Novecentos"},
    {{{"Real", "Reais", "Centavo", "Centavos"},
      {"Dólar", "Dolares", "Centavo de Dólar", "Centavos de Dólar"},
      {"Quilo", "Quilos", "Grama", "Gramas"}}},
};

constexpr FyxoExtensoPalavras kEspanhol = {
    "Cero",
    "y",
    "de",
    {"Mil Millones", "Millones", "Miles"},
    {"Mil Millones", "Millones", "Miles"},
    {"Uno", "Dos", "Tres", "Cuatro", "Cinco", "Seis", "Siete", "Ocho", "Nueve"},
    {"Diez", "Once", "Doce", "Trece", "Catorce", "Quince", "Dieciséis", "Diecisiete", "Dieciocho", "Diecinueve"},
    {"Veinte", "Treinta", "Cuarenta", "Cincuenta", "Sesenta", "Setenta", "Ochenta", "Noventa"},
    {"Cien", "Ciento", "Doscientos", "Trescientos", "Cuatrocientos", "Quinientos", "Seiscientos", "Setecientos",
     "Ochocientos", "Novecientos"},
    {{{"Real", "Reales", "Centavo", "Centavos"},
      {"Dólar", "Dolares", "Centavo", "Centavos"},
      {"Kilo", "Kilos", "Gramo", "Gramos"}}},
};

// The empty preposition makes TraduzInteiros skip it: "Two Million" is followed directly by the
// currency.
constexpr FyxoExtensoPalavras kIngles = {
    "Zero",
    "and",
    "",
    {"Billion", "Million", "Thousand"},
    {"Billions", "Millions", "Thousands"},
    {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"},
    {"Ten", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"},
    {"Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"},
    {"One hundred", "One hundred", "Two hundred", "Three hundred", "Four hundred", "Five hundred", "Six hundred",
     "Seven hundred", "Eight hundred", "Nine hundred"},
    {{{"Real", "Reais", "Cent", "Cents"}, {"Dollar", "Dollars", "Cent", "Cents"}, {"Kilo", "Kilos", "Gram", "Grams"}}},
};

class IdiomaPTBr : public FyxoExtensoIdiomaClass {
 public:
  IdiomaPTBr() : FyxoExtensoIdiomaClass(kPortugues) { Inicializar(); }
  // Cheques write "Hum Mil" so that nobody can put a digit in front of "Um Mil".
  std::string TraduzValor(double valor) const override {
    std::string texto = FyxoExtensoIdiomaClass::TraduzValor(valor);
    // 1500 turns "Um Mil" into "Hum Mil", only in the default format. The range is tested on the
    // unrounded amount, so the text is checked as well: 1999.999 rounds to "Dois Mil" and stays as
    // it is.
    if (Formato() == extPadrao && valor >= 1000 && valor < 2000 && texto.starts_with("Um")) texto.replace(0, 2, "Hum");
    return texto;
  }
};

class IdiomaES : public FyxoExtensoIdiomaClass {
 public:
  IdiomaES() : FyxoExtensoIdiomaClass(kEspanhol) { Inicializar(); }
};

class IdiomaEN : public FyxoExtensoIdiomaClass {
 public:
  IdiomaEN() : FyxoExtensoIdiomaClass(kIngles) { Inicializar(); }
};

// The Portuguese words; the currency names are the caller's (empty until set).
class IdiomaCustom : public FyxoExtensoIdiomaClass {
 public:
  // Called here and not in the base constructor, because virtual calls made there would not reach
  // the empty overrides below and the names would be filled with the Portuguese ones.
  IdiomaCustom() : FyxoExtensoIdiomaClass(kPortugues) { Inicializar(); }

 protected:
  void AtribuirReal() override {}
  void AtribuirDolar() override {}
  void AtribuirQuilo() override {}
};

}  // namespace

std::unique_ptr<FyxoExtensoIdiomaClass> FyxoExtensoIdiomaClass::Criar(FyxoExtensoIdioma idioma) {
  switch (idioma) {
    case idiPortuguesBr: return std::make_unique<IdiomaPTBr>();
    case idiEspanhol: return std::make_unique<IdiomaES>();
    case idiIngles: return std::make_unique<IdiomaEN>();
    // Leaving the switch makes custom the result for any value without a case as well.
    case idiCustom: break;
  }
  return std::make_unique<IdiomaCustom>();
}

void FyxoExtensoIdiomaClass::Inicializar() {
  // Clear comes first because it resets the format, which AtribuirValoresDefault then uses to
  // choose the currency names.
  Clear();
  AtribuirValoresDefault();
}

void FyxoExtensoIdiomaClass::Clear() {
  formato_ = extPadrao;
  StrZero.clear();
  StrInteiro.clear();
  StrInteiros.clear();
  StrDecimal.clear();
  StrDecimais.clear();
  Conjuncao.clear();
  Preposicao.clear();
  ZeroAEsquerda = true;
}

void FyxoExtensoIdiomaClass::AtribuirValoresDefault() {
  StrZero = palavras_.StrZero;
  Conjuncao = palavras_.Conjuncao;
  Preposicao = palavras_.Preposicao;
  atribuirFormato();
}

void FyxoExtensoIdiomaClass::atribuirFormato() {
  switch (formato_) {
    case extPadrao: AtribuirReal(); break;
    case extDolar: AtribuirDolar(); break;
    case extQuilo: AtribuirQuilo(); break;
  }
}

void FyxoExtensoIdiomaClass::atribuirMoeda(FyxoExtensoFormato formato) {
  const auto& m = palavras_.Moedas[formato];
  StrInteiro = m[0];
  StrInteiros = m[1];
  StrDecimal = m[2];
  StrDecimais = m[3];
}

void FyxoExtensoIdiomaClass::AtribuirReal() { atribuirMoeda(extPadrao); }
void FyxoExtensoIdiomaClass::AtribuirDolar() { atribuirMoeda(extDolar); }
void FyxoExtensoIdiomaClass::AtribuirQuilo() { atribuirMoeda(extQuilo); }

void FyxoExtensoIdiomaClass::SetFormato(FyxoExtensoFormato formato) {
  // Repeating the current format keeps currency names that were changed directly; a real change
  // overwrites them, except in the custom language.
  if (formato == formato_) return;
  formato_ = formato;
  atribuirFormato();
}

// Words a number from 0 to 999, with 0 giving an empty string. 123 splits into 1, 2 and 3:
// "Cento", then "e Vinte", then "e Três". 100 alone takes entry 0, "Cem".
std::string FyxoExtensoIdiomaClass::StringTresDigitos(int valor) const {
  const int c = valor / 100, d = valor / 10 % 10;
  int u = valor % 10;
  std::string w;
  auto juntar = [&](const char* palavra) {
    if (!w.empty()) w += " " + Conjuncao + " ";
    w += palavra;
  };
  if (c > 0) w = palavras_.Centenas[(c == 1 && d == 0 && u == 0) ? 0 : c];
  if (d == 1) {
    juntar(palavras_.Dez[u]);
    // The word for 10 to 19 already includes the unit; without this, 115 would end in "Quinze e
    // Cinco".
    u = 0;
  } else if (d > 1) {
    juntar(palavras_.Dezenas[d - 2]);
  }
  if (u > 0) juntar(palavras_.Unidade[u - 1]);
  return w;
}

std::string FyxoExtensoIdiomaClass::TraduzInteiros(int64_t inteiros, bool comDecimais) const {
  char digitos[16];
  // Zero padding to 12 digits gives four fixed groups: billions, millions, thousands, units.
  // 1234567 becomes 000 001 234 567. The limit in TraduzValor keeps the number within those 12
  // digits.
  std::snprintf(digitos, sizeof digitos, "%012lld", static_cast<long long>(inteiros));
  std::string r;
  for (int g = 0; g < 4; ++g) {
    const int grupo = (digitos[g * 3] - '0') * 100 + (digitos[g * 3 + 1] - '0') * 10 + (digitos[g * 3 + 2] - '0');
    if (grupo == 0) continue;
    const bool unidades = g == 3;
    // The conjunction goes before the units only when no fraction follows; otherwise a comma is
    // used and TraduzValor places the conjunction before the fraction.
    if (!r.empty()) r += (!unidades || comDecimais) ? ", " : " " + Conjuncao + " ";
    r += StringTresDigitos(grupo);
    if (!unidades) r += std::string(" ") + (grupo == 1 ? palavras_.MilharSin[g] : palavras_.MilharPlu[g]);
  }
  // With the last six digits at zero the preposition is added: 2000000 gives "Dois Milhões de
  // Reais", but 2000 gives "Dois Mil Reais". Zero would match too, so callers pass only positive
  // numbers.
  if (std::string_view(digitos + 6, 6) == "000000" && !Preposicao.empty()) r += " " + Preposicao;
  r += " " + (inteiros == 1 ? StrInteiro : StrInteiros);
  return r;
}

std::string FyxoExtensoIdiomaClass::TraduzDecimais(int decimais) const {
  return StringTresDigitos(decimais) + " " + (decimais == 1 ? StrDecimal : StrDecimais);
}

std::string FyxoExtensoIdiomaClass::TraduzValor(double valor) const {
  if (valor > 999999999999.99) throw std::runtime_error("Valor acima do permitido");
  // Kilograms have three decimals so that the fraction counts grams: 1.5 gives 1 and 500. Either
  // way the fraction stays below 1000, as StringTresDigitos needs.
  const int casas = formato_ == extQuilo ? 3 : 2;
  const platform::DecimalDigits d = RoundABNTDigits(valor, casas);
  // A negative amount has no positive whole part and no positive fraction.
  const int64_t inteiros = d.negative ? 0 : std::stoll(d.integerDigits());
  const int decimais = d.negative ? 0 : std::stoi(d.fractionDigits(casas));

  std::string r;
  // 0.50 gives "Zero e Cinquenta Centavos", or just "Cinquenta Centavos" with ZeroAEsquerda off. A
  // zero or negative amount gives the zero word without a currency, or an empty text when that
  // setting is off.
  if (inteiros > 0)
    r = TraduzInteiros(inteiros, decimais > 0);
  else if (ZeroAEsquerda)
    r = StrZero;
  if (decimais > 0) {
    if (!r.empty()) r += " " + Conjuncao + " ";
    r += TraduzDecimais(decimais);
  }
  return r;
}

}  // namespace fiscal::printing
