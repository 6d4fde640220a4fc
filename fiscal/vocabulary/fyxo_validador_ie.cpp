// The state registration (Inscrição Estadual) rule of the document validator.

#include <array>
#include <vector>

#include "fiscal/vocabulary/fyxo_validador.h"
#include "fiscal/vocabulary/inscricao_estadual_tables.h"
#include "fiscal/vocabulary/texto_documento.h"
#include "platform/text.h"

namespace fiscal {

namespace {

constexpr size_t kCampo = 14;  // the registration is right-aligned in 14 positions

// A state's parameters after its special cases are applied.
struct ParametrosIE {
  int tamanho = 0;                     // 0: the state has no rule
  std::vector<std::string> elementos;  // pattern elements from the left, one per character
  tabelas::PassoIE x{"E", 11, 1};
  tabelas::PassoIE y{};
  int fatorF = 0;
  int fatorG = 0;
};

// "0 1 d(9) X Y" -> "0", "1", nine "0-9", "DVX", "DVY".
std::vector<std::string> expandirLayout(std::string_view layout) {
  std::vector<std::string> elementos;
  size_t i = 0;
  while (i < layout.size()) {
    size_t fim = layout.find(' ', i);
    if (fim == std::string_view::npos) fim = layout.size();
    const std::string_view token = layout.substr(i, fim - i);
    i = fim + 1;
    if (token.empty()) continue;
    if (token == "X") {
      elementos.emplace_back("DVX");
    } else if (token == "Y") {
      elementos.emplace_back("DVY");
    } else if (token[0] == 'd') {
      const int n = token.size() > 1 ? std::stoi(std::string(token.substr(2))) : 1;
      elementos.insert(elementos.end(), static_cast<size_t>(n), "0-9");
    } else if (token[0] == '[') {
      elementos.emplace_back(token.substr(1, token.size() - 2));
    } else {
      elementos.emplace_back(token);
    }
  }
  return elementos;
}

const tabelas::RegraIE* regraDaUF(std::string_view uf, std::string_view ie) {
  for (const auto& regra : tabelas::RegrasIE) {
    if (regra.uf != uf) continue;
    if (regra.quandoTamanho > 0 && ie.size() != static_cast<size_t>(regra.quandoTamanho)) continue;
    if (regra.quandoComecaComP && (ie.empty() || ie[0] != 'P')) continue;
    return &regra;
  }
  return nullptr;
}

// The state's row and its special cases; BA and MT registrations may be zero-filled here.
ParametrosIE parametrosDaUF(std::string_view uf, std::string& ie) {
  ParametrosIE p;
  if (uf == "BA") ie = texto::preencherEsquerda(ie, 9);
  if (uf == "MT" && ie.size() == 9) ie = texto::preencherEsquerda(ie, 11);

  const tabelas::RegraIE* regra = regraDaUF(uf, ie);
  if (!regra) return p;
  p.tamanho = regra->tamanho;
  p.elementos = expandirLayout(regra->layout);
  p.x = regra->x;
  p.y = regra->y;
  p.fatorF = regra->fatorF;

  if (uf == "AP") {
    // Registrations from 03.017.001 to 03.019.022 add 9 and write an 11 as 1; from 03.019.023 on
    // nothing is added.
    if (ie >= "030170010" && ie <= "030190229") p.fatorF = 1;
    if (ie >= "030190230") p.x.letras = "E";
  }
  if (uf == "BA") {
    // Registrations whose second digit is 0-5 or 8 use modulus 10, the others modulus 11.
    const int modulo = std::string_view("0123458").find(ie[1]) != std::string_view::npos ? 10 : 11;
    p.x.modulo = modulo;
    p.y.modulo = modulo;
  }
  if (uf == "GO" && ie >= "101031050" && ie <= "101199979") p.fatorG = 1;
  return p;
}

// Zeros only, after the rural producer's "P": the zero sum fits most states' check digits, but
// no state issues such a number.
bool somenteZeros(std::string_view ie) {
  if (!ie.empty() && ie[0] == 'P') ie.remove_prefix(1);
  return ie.find_first_not_of('0') == std::string_view::npos;
}

bool prefixoGOValido(std::string_view ie) {
  const auto prefixo = platform::parseInt(ie.substr(0, 2));
  const int64_t n = prefixo.value_or(0);
  return n == 10 || n == 11 || (n >= 20 && n <= 29);
}

// The registration right-aligned in the 14-position field.
std::string campo(std::string_view ie) {
  return std::string(kCampo - ie.size(), ' ') + std::string(ie);
}

// Tests each character against its pattern element; "" when all fit. Stores the stated check
// digits.
std::string testarPadrao(const std::string& campo, const std::vector<std::string>& elementos,
                         size_t tamanho, char& dvx, char& dvy) {
  const size_t inicio = kCampo - elementos.size();
  for (size_t pos = 0; pos < kCampo; ++pos) {
    const char c = campo[pos];
    const std::string elemento = pos >= inicio ? elementos[pos - inicio] : std::string();
    bool ok;
    if (elemento.empty()) {
      ok = c == ' ';
    } else if (elemento == "DVX" || elemento == "DVY" || elemento == "0-9") {
      ok = texto::ehDigito(c);
      if (elemento == "DVX") dvx = c;
      if (elemento == "DVY") dvy = c;
    } else if (elemento.find(',') != std::string::npos) {
      ok = texto::ehDigito(c) && elemento.find(c) != std::string::npos;
    } else if (elemento.find('-') != std::string::npos) {
      ok = c >= elemento[0] && c <= elemento[2];
    } else {
      ok = std::string(1, c) == elemento;
    }
    if (!ok) {
      const size_t posicaoNaIE = pos + tamanho + 1 - kCampo;
      return "Dígito " + std::to_string(posicaoNaIE) + " deveria ser " + elemento + " ";
    }
  }
  return {};
}

// The check digit of one pass over the field.
int digitoDoPasso(const std::string& campo, const tabelas::PassoIE& passo, int fatorF, int fatorG) {
  const auto& pesos = tabelas::PesosIE[passo.linhaPesos - 1];
  const auto tem = [&](char letra) { return passo.letras.find(letra) != std::string_view::npos; };
  int soma = 0, dezenas = 0;
  for (size_t pos = 0; pos < kCampo; ++pos) {
    if (!texto::ehDigito(campo[pos])) continue;
    const int produto = (campo[pos] - '0') * pesos[kCampo - 1 - pos];
    soma += produto;
    dezenas += produto / 10;
  }
  if (tem('A'))
    soma += dezenas;
  else if (tem('B'))
    soma *= 10;
  else if (tem('C'))
    soma += 5 + 4 * fatorF;
  const int resto = soma % passo.modulo;
  int digito = tem('E') ? passo.modulo - resto : resto;
  if (digito == 10) digito = fatorG;
  if (digito == 11) digito = fatorF;
  return digito;
}

}  // namespace

void FyxoValidador::RegraInscEst() {
  std::string& ie = doctoValidado_;
  if (platform::upper(platform::trim(ie)) == "ISENTO") return;
  if (complemento_.empty()) {
    msgErro_ = "Informe a UF no campo Complemento";
    return;
  }
  if (!ufValida(complemento_)) return;
  bool caracteresOk = texto::ehDigito(ie[0]) || ie[0] == 'P';
  for (size_t i = 1; i < ie.size(); ++i) caracteresOk = caracteresOk && texto::ehDigito(ie[i]);
  if (!caracteresOk) {
    msgErro_ = "Caracteres inválidos na Inscrição Estadual";
    return;
  }

  const ParametrosIE p = parametrosDaUF(complemento_, ie);
  if (complemento_ == "GO" && !prefixoGOValido(ie))
    msgErro_ = "Prefixo IE Inválido 10 ou 11 / 20 a 29";  // kept unless a later test fails
  if (p.tamanho > 0) ajustarTamanho(static_cast<size_t>(p.tamanho));

  std::string falha;
  if (p.tamanho <= 0 || ie.size() != static_cast<size_t>(p.tamanho)) {
    falha = "Tamanho inválido: Esperado " + std::to_string(p.tamanho) +
            " caracteres, mas foram digitados somente " + std::to_string(ie.size()) +
            " caracteres.";
  }
  char dvx = 0, dvy = 0;
  const std::string f = falha.empty() ? campo(ie) : std::string();
  if (falha.empty()) falha = testarPadrao(f, p.elementos, ie.size(), dvx, dvy);
  for (const auto* passo : {&p.x, &p.y}) {
    if (!falha.empty() || passo->letras.empty()) break;
    const int digito = digitoDoPasso(f, *passo, p.fatorF, p.fatorG);
    digitoCalculado_ = std::to_string(digito);
    const char declarado = passo == &p.x ? dvx : dvy;
    if (declarado - '0' != digito)
      falha = comDigito("Dígito verificador inválido.", ".. Calculado: ");
  }
  // Refused as a wrong check digit, as the states whose zero sum gives another digit refuse it;
  // the computed digit is not shown, since the zeros fit it.
  if (falha.empty() && somenteZeros(ie)) falha = "Dígito verificador inválido.";
  if (!falha.empty()) msgErro_ = falha;

  ie = platform::trim(ie);
  if (!msgErro_.empty()) msgErro_ = "Insc.Estadual inválida para " + complemento_ + " " + msgErro_;
}

}  // namespace fiscal
