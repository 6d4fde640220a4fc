/*
 * Converts a typed field value into the text written in the XML and reports whether it counts as
 * empty. FormaDoTipo maps the field type to a form and its decimal places, FormatarCampo sends
 * that form to the text, integer, decimal or date helper, and AlertaDoCampo then measures the
 * result. The bounds given to AlertaDoCampo should be those FormatarCampo left in `min` and `max`,
 * since decimals may widen them. Emptiness is judged from the value or from the text before zero
 * filling, because filled zeros would hide it.
 */
#include "fiscal/nfe/formatador_campo.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/numero_decimal.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace {

// Writes the last two decimal digits of `v`, which must not be negative; append4 splits 2024 into
// 20 and 24.
void append2(std::string& s, int v) {
  s.push_back(static_cast<char>('0' + (v / 10) % 10));
  s.push_back(static_cast<char>('0' + v % 10));
}

void append4(std::string& s, int v) {
  append2(s, (v / 100) % 100);
  append2(s, v % 100);
}

bool ehDataZero(const platform::Date& d) { return d.isNull() || d == platform::Date(1899, 12, 30); }

void preencherZeros(std::string& out, int min) {
  // The size is counted in characters rather than bytes, as AlertaDoCampo counts it.
  const size_t n = platform::utf8Length(out);
  if (min > 0 && n < static_cast<size_t>(min)) out.insert(0, static_cast<size_t>(min) - n, '0');
}

void formatarTexto(const ValorCampo& valor, bool aparar, std::string& out) {
  if (valor.tipo() == ValorCampo::Tipo::Texto)
    out.assign(aparar ? platform::trimmed(valor.texto()) : valor.texto());
  else
    out.assign(aparar ? std::string(platform::trimmed(valor.comoTexto())) : valor.comoTexto());
}

void formatarInteiro(const ValorCampo& valor, bool is64, std::string& out) {
  int64_t numero = 0;
  bool ok = false;
  if (valor.tipo() == ValorCampo::Tipo::Inteiro) {
    numero = valor.inteiro();
    ok = true;
  } else {
    const std::string texto = valor.comoTexto();
    std::string_view t = platform::trimmed(texto);
    // from_chars accepts a leading "-" but no "+", so the plus sign is removed first.
    if (t.starts_with('+')) t.remove_prefix(1);
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), numero);
    // The whole text must be a number: "12a" stops before its end and is written as "0".
    ok = !t.empty() && ec == std::errc() && p == t.data() + t.size();
  }
  // A number beyond 32 bits becomes "0" instead of being cut: 3000000000 gives "0" as Int and
  // stays whole as Int64.
  if (ok && !is64 && (numero < std::numeric_limits<int32_t>::min() || numero > std::numeric_limits<int32_t>::max()))
    ok = false;
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, ok ? numero : 0);
  out.assign(buf, r.ptr);
}

// Returns whether the number is 0.
bool formatarDecimal(int casas, const ValorCampo& valor, char separador, bool suprimir, std::string& out) {
  if (valor.tipo() == ValorCampo::Tipo::Moeda) {
    // A Moeda value is an integer count of ten-thousandths: 125000 is 12.5. With suppression,
    // 120000 divides evenly by 10000 and loses its places, while 125000 keeps them all.
    const int64_t raw = valor.inteiro();
    AppendDecimalEscalado(out, raw, 4, suprimir && raw % 10000 == 0 ? 0 : casas, separador);
    return raw == 0;
  }
  if (valor.tipo() == ValorCampo::Tipo::Inteiro) {
    AppendDecimalEscalado(out, valor.inteiro(), 0, suprimir ? 0 : casas, separador);
    return valor.inteiro() == 0;
  }
  double numero = 0;
  const bool inteiro = [&] {
    // The range test must come before the cast, because converting a double outside the int64_t
    // range is undefined behaviour.
    return valor.comoReal(numero) && numero > -9.2e18 && numero < 9.2e18 &&
           numero == static_cast<double>(static_cast<int64_t>(numero));
  }();
  if (!valor.comoReal(numero) || !AppendDecimal(out, numero, suprimir && inteiro ? 0 : casas, separador)) {
    // This fixed text ignores both `casas` and `separador`, and the true returned makes it count
    // as zero.
    out.assign("0.00");
    return true;
  }
  // The test is on the value, not on the rounded text: 0.001 with two places writes "0.00" yet is
  // not zero.
  return numero == 0;
}

bool formatarData(FormaCampo forma, const ValorCampo& valor, std::string& out) {
  const platform::DateTime dt = valor.comoDataHora();
  const platform::Date& d = dt.date;
  const platform::Time& t = dt.time;
  auto ymd = [&](bool separado) {
    append4(out, d.year);
    if (separado) out += '-';
    append2(out, d.month);
    if (separado) out += '-';
    append2(out, d.day);
  };
  auto hms = [&](bool separado) {
    append2(out, t.hour);
    if (separado) out += ':';
    append2(out, t.minute);
    if (separado) out += ':';
    append2(out, t.second);
  };
  switch (forma) {
    case FormaCampo::Dat: ymd(true); break;
    case FormaCampo::DatCFe: ymd(false); break;
    case FormaCampo::DatHor: ymd(true); out += 'T'; hms(true); break;
    case FormaCampo::DatHorCFe: ymd(false); hms(false); break;
    // The time forms are empty at midnight whatever the date; the forms that carry a date, with or
    // without a time, are judged by the date alone.
    case FormaCampo::Hor: hms(true); return t.hour == 0 && t.minute == 0 && t.second == 0;
    case FormaCampo::HorCFe: hms(false); return t.hour == 0 && t.minute == 0 && t.second == 0;
    case FormaCampo::DatVcto:
      append2(out, d.day); out += '/'; append2(out, d.month); out += '/'; append4(out, d.year);
      break;
    case FormaCampo::DatUSA:
      append2(out, d.month); out += '/'; append2(out, d.day); out += '/'; append4(out, d.year);
      break;
    case FormaCampo::DatBol:
      append2(out, d.day); append2(out, d.month); append4(out, d.year);
      break;
    default: break;
  }
  return ehDataZero(d);
}

}  // namespace

TipoFormatado FormaDoTipo(TpcnTipoCampo tipo) {
  switch (tipo) {
    case tcStr: return {FormaCampo::Str};
    case tcStrOrig: return {FormaCampo::StrOrig};
    case tcNumStr: return {FormaCampo::NumStr};
    case tcEsp: return {FormaCampo::Esp};
    case tcInt: return {FormaCampo::Int};
    case tcInt64: return {FormaCampo::Int64};
    case tcDat: return {FormaCampo::Dat};
    case tcDatCFe: return {FormaCampo::DatCFe};
    case tcDatHor: return {FormaCampo::DatHor};
    case tcDatHorCFe: return {FormaCampo::DatHorCFe};
    case tcHor: return {FormaCampo::Hor};
    case tcHorCFe: return {FormaCampo::HorCFe};
    case tcDatVcto: return {FormaCampo::DatVcto};
    case tcDatBol: return {FormaCampo::DatBol};
    case tcBoolStr: return {FormaCampo::Bool};
    case tcDe1: return {FormaCampo::Decimal, 1};
    case tcDe2: return {FormaCampo::Decimal, 2};
    case tcDe3: return {FormaCampo::Decimal, 3};
    case tcDe4: return {FormaCampo::Decimal, 4};
    case tcDe5: return {FormaCampo::Decimal, 5};
    case tcDe6: return {FormaCampo::Decimal, 6};
    case tcDe7: return {FormaCampo::Decimal, 7};
    case tcDe8: return {FormaCampo::Decimal, 8};
    case tcDe10: return {FormaCampo::Decimal, 10};
  }
  // A type not listed above gets Nenhuma, for which FormatarCampo leaves the text empty without
  // marking it `vazio`.
  return {};
}

CampoFormatado FormatarCampo(TipoFormatado tipo, const ValorCampo& valor, int& min, int& max, int ocorrencias,
                             char decimalChar, bool suprimirDecimais, std::string& out) {
  out.clear();
  CampoFormatado r;
  switch (tipo.forma) {
    case FormaCampo::Str:
    case FormaCampo::StrOrig:
      formatarTexto(valor, tipo.forma == FormaCampo::Str, out);
      r.vazio = out.empty();
      break;
    case FormaCampo::NumStr:
      formatarTexto(valor, true, out);
      // Taken before the filling: with `min` 3 an empty text becomes "000" but is still reported
      // as empty.
      r.vazio = out.empty();
      preencherZeros(out, min);
      break;
    case FormaCampo::Esp:
      formatarTexto(valor, true, out);
      r.vazio = out.empty();
      // Bad digits are only flagged; the text stays in `out` and the caller decides what to do.
      r.digitosInvalidos = !ValidarNumeros(out);
      break;
    case FormaCampo::Int:
    case FormaCampo::Int64:
      formatarInteiro(valor, tipo.forma == FormaCampo::Int64, out);
      // Compared before the filling, since "000" would not match. A zero is empty only in an
      // optional field, and text that is no integer counts too, as it was written as "0".
      r.vazio = out == "0" && ocorrencias == 0;
      preencherZeros(out, min);
      break;
    case FormaCampo::Decimal: {
      if (!suprimirDecimais) {
        // Bounds 4 and 15 become 5 and 16, so 1.5 with two places is filled to "01.50". Each call
        // widens again, so the caller must pass fresh bounds for every field.
        ++min;
        ++max;
      }
      const bool zero = formatarDecimal(tipo.casas, valor, decimalChar, suprimirDecimais, out);
      r.vazio = zero && ocorrencias == 0;
      preencherZeros(out, min);
      break;
    }
    case FormaCampo::Bool:
      out.assign(valor.comoLogico() ? "true" : "false");
      break;
    case FormaCampo::Nenhuma:
      break;
    default:
      // The remaining forms are dates and times; here `ocorrencias` plays no part, so a zero date
      // is empty in a mandatory field as well.
      r.vazio = formatarData(tipo.forma, valor, out);
  }
  return r;
}

std::string_view AlertaDoCampo(std::string_view texto, bool vazio, int min, int max, int ocorrencias) {
  const size_t tamanho = platform::utf8Length(texto);
  std::string_view alerta;
  // `vazio` is tested first, so a mandatory text filled to "000" is still reported as having no
  // value.
  if (ocorrencias == 1 && vazio && min > 0)
    alerta = "Nenhum valor informado";
  else if (tamanho > 0 && tamanho < static_cast<size_t>(std::max(min, 0)))
    alerta = "Tamanho menor que o mínimo permitido";
  // Checked last, so it replaces an earlier alert. Negative bounds are clamped to 0 because the
  // cast would turn them into huge sizes; with a maximum of 0, any text is too long.
  if (tamanho > static_cast<size_t>(std::max(max, 0))) alerta = "Tamanho maior que o máximo permitido";
  return alerta;
}

}  // namespace fiscal::nfe
