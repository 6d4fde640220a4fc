#include "fiscal/nfe/leitor_campo.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "platform/conversion_error.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace {

bool ehBranco(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Copy(s, pos, len) with pos counted from 1: shorter (or empty) past the end of the text.
std::string_view copia(std::string_view s, size_t pos, size_t len) {
  if (pos < 1 || pos > s.size()) return {};
  return s.substr(pos - 1, len);
}

int parte(std::string_view s, size_t pos, size_t len) { return TextoParaInteiro(copia(s, pos, len)); }

// Seconds of a date-time: 0 when missing or not a number.
int segundos(std::string_view s, size_t pos) {
  const auto v = platform::parseInt(copia(s, pos, 2));
  return v ? static_cast<int>(*v) : 0;
}

platform::DateTime codificar(int ano, int mes, int dia, int hora, int minuto, int segundo) {
  const platform::Date d(ano, mes, dia);
  if (!d.isValid()) throw EFyxoException("Argumento inválido para codificar data");
  if (hora < 0 || hora > 23 || minuto < 0 || minuto > 59 || segundo < 0 || segundo > 59)
    throw EFyxoException("Argumento inválido para codificar hora");
  return platform::DateTime(d, platform::Time{hora, minuto, segundo, 0});
}

platform::DateTime hora(int h, int n, int s) {
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59)
    throw EFyxoException("Argumento inválido para codificar hora");
  return platform::DateTime(platform::Date(), platform::Time{h, n, s, 0});
}

platform::DateTime lerDataHora(std::string_view c) {
  if (c.find('/') != std::string_view::npos) {
    const int d = parte(c, 1, 2), m = parte(c, 4, 2), a = parte(c, 7, 4);
    const bool separado = c.size() >= 11 && (c[10] == 'T' || c[10] == ' ');
    const size_t h = separado ? 12 : 11;
    return codificar(a, m, d, parte(c, h, 2), parte(c, h + 3, 2), segundos(c, h + 6));
  }
  return codificar(parte(c, 1, 4), parte(c, 6, 2), parte(c, 9, 2), parte(c, 12, 2), parte(c, 15, 2), segundos(c, 18));
}

int casasDoTipo(TpcnTipoCampo tipo) {
  switch (tipo) {
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe7: return 7;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return -1;
  }
}

// A digit string with `casas` implied decimal places ("12345" with 2 places is 123.45).
double decimalImplicito(std::string_view c, int casas) {
  return StringToFloatDef(c, 0) / std::pow(10.0, casas);
}

// Plain decimal text: optional sign, digits, at most one separator. `inteiro` and `fracao` are the
// digit runs (fraction without trailing zeros).
struct DecimalSimples {
  bool negativo = false;
  std::string_view inteiro;
  std::string_view fracao;
};

bool decimalSimples(std::string_view c, DecimalSimples& d) {
  size_t i = 0;
  if (i < c.size() && (c[i] == '-' || c[i] == '+')) d.negativo = c[i++] == '-';
  const size_t iniInteiro = i;
  while (i < c.size() && c[i] >= '0' && c[i] <= '9') ++i;
  d.inteiro = c.substr(iniInteiro, i - iniInteiro);
  if (i < c.size() && (c[i] == '.' || c[i] == ',')) {
    const size_t iniFracao = ++i;
    while (i < c.size() && c[i] >= '0' && c[i] <= '9') ++i;
    d.fracao = c.substr(iniFracao, i - iniFracao);
  }
  if (i != c.size() || (d.inteiro.empty() && d.fracao.empty())) return false;
  while (!d.inteiro.empty() && d.inteiro.front() == '0') d.inteiro.remove_prefix(1);
  while (!d.fracao.empty() && d.fracao.back() == '0') d.fracao.remove_suffix(1);
  return true;
}

// The spellings of a not-a-number and of an infinity that number conversions take ("NaN",
// "nan(1)", "-inf", "+Infinity"): no field of a note holds one, and read as unreadable they would
// silently turn into zero.
bool naoFinito(std::string_view c) {
  if (!c.empty() && (c.front() == '+' || c.front() == '-')) c.remove_prefix(1);
  auto comeca = [&](std::string_view p) {
    if (c.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if ((c[i] | 0x20) != p[i]) return false;
    return true;
  };
  return comeca("nan") || comeca("inf");
}

[[noreturn]] void decimalInvalido(std::string_view conteudo) {
  throw EFyxoException("'" + std::string(conteudo) + "' não é um valor decimal válido");
}

}  // namespace

std::string_view AparaConteudo(std::string_view c) {
  while (!c.empty() && ehBranco(c.front())) c.remove_prefix(1);
  while (!c.empty() && ehBranco(c.back())) c.remove_suffix(1);
  return c;
}

int32_t TextoParaInteiro(std::string_view texto) {
  try {
    return platform::parseIntStrict(texto);
  } catch (const platform::ConversionError& e) {
    throw EFyxoException(e.what());
  }
}

int64_t LerInteiroCampo(std::string_view c, bool bits64) {
  const int64_t limite = bits64 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int32_t>::max();
  int64_t v = 0;
  for (const char ch : c) {
    if (ch < '0' || ch > '9') continue;
    const int digito = ch - '0';
    if (v > (limite - digito) / 10) return 0;
    v = v * 10 + digito;
  }
  return v;
}

double DecimalParaDouble(std::string_view conteudo) {
  DecimalSimples d;
  const std::string_view c = AparaConteudo(conteudo);
  if (decimalSimples(c, d)) {
    // More than 308 whole digits is at or past the edge of what a double holds: no value a note
    // carries, and unreadable it would silently be zero. (A fraction too small to hold is zero.)
    if (d.inteiro.size() > 308) decimalInvalido(c);
    if (c.front() != '+' && c.find(',') == std::string_view::npos) {
      double v = 0;
      const auto [p, ec] = std::from_chars(c.data(), c.data() + c.size(), v, std::chars_format::fixed);
      if (ec == std::errc() && p == c.data() + c.size()) return v;
    }
  } else if (naoFinito(c)) {
    decimalInvalido(c);
  }
  return StringToFloatDef(conteudo, 0);
}

platform::Currency DecimalParaCurrency(std::string_view conteudo) {
  conteudo = AparaConteudo(conteudo);
  DecimalSimples d;
  // Up to 15 significant digits a decimal text and the shortest digits of the double it parses
  // to are the same digits, so rounding the text directly gives what the double would give.
  const bool simples = decimalSimples(conteudo, d);
  if (!simples && naoFinito(conteudo)) decimalInvalido(conteudo);
  if (!simples || d.inteiro.size() > 14 || d.inteiro.size() + d.fracao.size() > 15) {
    // A fixed-point amount holds less than 922 337 203 685 477.5808; a larger one would wrap. Whole
    // digits past the range of a double read as unreadable text (zero), so they are counted first.
    if (simples && d.inteiro.size() > 15) decimalInvalido(conteudo);
    const double valor = StringToFloatDef(conteudo, 0);
    if (std::fabs(valor) >= 922337203685477.0) decimalInvalido(conteudo);
    return platform::Currency::fromDouble(valor);
  }
  int64_t raw = 0;
  for (char c : d.inteiro) raw = raw * 10 + (c - '0');
  for (size_t k = 0; k < 4; ++k) raw = raw * 10 + (k < d.fracao.size() ? d.fracao[k] - '0' : 0);
  if (d.fracao.size() > 4 && d.fracao[4] >= '5') ++raw;  // half away from zero
  return platform::Currency::fromRaw(d.negativo ? -raw : raw);
}

ValorLido ConverterValorCampo(TpcnTipoCampo tipo, std::string_view tag, std::string_view c, bool floatIsIntString) {
  switch (tipo) {
    case tcStr: return ReverterFiltroTextoXML(c);
    case tcEsp: return std::string(c);
    case tcInt:
    case tcInt64: return LerInteiroCampo(c, tipo == tcInt64);
    case tcDe2: case tcDe3: case tcDe4: case tcDe5: case tcDe6: case tcDe7: case tcDe8: case tcDe10:
      if (c.empty()) return 0;
      if (naoFinito(c)) decimalInvalido(c);
      return floatIsIntString ? decimalImplicito(c, casasDoTipo(tipo)) : DecimalParaDouble(c);
    case tcDat:
    case tcDatHor:
    case tcHor:
    case tcDatCFe:
    case tcHorCFe:
    case tcDatVcto:
    case tcDatHorCFe:
    case tcDatBol:
      if (c.empty()) return 0;
      return LerDataHoraCampo(tipo, c);
    case tcBoolStr:
    case tcStrOrig:
    case tcNumStr:
    case tcDe1:
      break;
  }
  throw EFyxoException("Tag <" + platform::upper(tag) + "> com conteúdo inválido. " + std::string(c));
}

platform::DateTime LerDataHoraCampo(TpcnTipoCampo tipo, std::string_view c) {
  if (c.empty()) return {};
  switch (tipo) {
    case tcDat: return codificar(parte(c, 1, 4), parte(c, 6, 2), parte(c, 9, 2), 0, 0, 0);
    case tcDatHor: return lerDataHora(c);
    case tcHor: return hora(parte(c, 1, 2), parte(c, 4, 2), parte(c, 7, 2));
    case tcDatCFe: return codificar(parte(c, 1, 4), parte(c, 5, 2), parte(c, 7, 2), 0, 0, 0);
    case tcHorCFe: return hora(parte(c, 1, 2), parte(c, 3, 2), parte(c, 5, 2));
    case tcDatVcto: return codificar(parte(c, 7, 4), parte(c, 4, 2), parte(c, 1, 2), 0, 0, 0);
    case tcDatHorCFe:
      return codificar(parte(c, 1, 4), parte(c, 5, 2), parte(c, 7, 2), parte(c, 9, 2), parte(c, 11, 2),
                       parte(c, 13, 2));
    case tcDatBol: return codificar(parte(c, 5, 4), parte(c, 3, 2), parte(c, 1, 2), 0, 0, 0);
    default: return {};
  }
}

}  // namespace fiscal::nfe
