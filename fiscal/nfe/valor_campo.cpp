/*
 * Converts a field value from the kind it was built with to text, number, date-time or yes/no.
 * Each conversion switches on tipo_, which tells which member holds the value; inteiro_ serves
 * integers, the raw amount of a Moeda and the 0/1 of a Logico. What cannot be read gives false
 * from comoReal but an exception from comoDataHora and comoLogico.
 */
#include "fiscal/nfe/valor_campo.h"

#include <charconv>

#include "fiscal/vocabulary/fyxo_exception.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace {

// A decimal in the plain form ("-12.5") or the pt-BR form ("1.234,56").
bool lerReal(std::string_view texto, double& valor) {
  const std::string t = platform::trim(texto);
  if (t.empty()) return false;
  const char* fim = t.data() + t.size();
  const auto [p, ec] = std::from_chars(t.data(), fim, valor, std::chars_format::fixed);
  // Requiring p == fim sends "1.234,56" on to the pt-BR reader, since from_chars stops at the
  // comma after 1.234. A text such as "1.234" is used up whole here and so reads as 1.234, not
  // 1234.
  if (ec == std::errc() && p == fim) return true;
  if (auto br = platform::parseFloatBr(t)) {
    valor = *br;
    return true;
  }
  return false;
}

}  // namespace

std::string ValorCampo::comoTexto() const {
  switch (tipo_) {
    case Tipo::Nulo: return {};
    case Tipo::Texto: return std::string(texto_);
    case Tipo::Inteiro: return std::to_string(inteiro_);
    case Tipo::Real: return platform::floatToStr(real_);
    case Tipo::Moeda: return platform::floatToStr(platform::Currency::fromRaw(inteiro_).toDouble());
    case Tipo::DataHora:
      return platform::formatDateTime(
          dataHora_.time == platform::Time{} ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", dataHora_);
    case Tipo::Logico: return inteiro_ ? "True" : "False";
  }
  return {};
}

bool ValorCampo::comoReal(double& valor) const {
  switch (tipo_) {
    case Tipo::Texto: return lerReal(texto_, valor);
    case Tipo::Inteiro: valor = static_cast<double>(inteiro_); return true;
    case Tipo::Real: valor = real_; return true;
    case Tipo::Moeda: valor = platform::Currency::fromRaw(inteiro_).toDouble(); return true;
    case Tipo::DataHora: valor = dataHora_.toSerial(); return true;
    // An empty value and a yes/no do not count as numbers: valor becomes 0 and the result is
    // false.
    case Tipo::Nulo:
    case Tipo::Logico: break;
  }
  valor = 0;
  return false;
}

platform::DateTime ValorCampo::comoDataHora() const {
  switch (tipo_) {
    case Tipo::DataHora: return dataHora_;
    case Tipo::Inteiro: return platform::DateTime::fromSerial(static_cast<double>(inteiro_));
    case Tipo::Real: return platform::DateTime::fromSerial(real_);
    case Tipo::Moeda: return platform::DateTime::fromSerial(platform::Currency::fromRaw(inteiro_).toDouble());
    case Tipo::Texto: {
      const std::string t = platform::trim(texto_);
      // The ISO forms come first, then the pt-BR one; the first reader that succeeds decides.
      if (auto dt = platform::parseIsoDateTime(t)) return *dt;
      if (auto d = platform::parseIsoDate(t)) return platform::DateTime(*d);
      if (auto dt = platform::parseDateTimeBr(t)) return *dt;
      break;
    }
    case Tipo::Nulo:
    case Tipo::Logico: break;
  }
  throw EFyxoException("Não foi possível converter \"" + comoTexto() + "\" em data e hora");
}

bool ValorCampo::comoLogico() const {
  switch (tipo_) {
    case Tipo::Logico:
    case Tipo::Inteiro: return inteiro_ != 0;
    // Only the words true and false count, in any letter case and with outer spaces dropped; "1"
    // or an empty text raises.
    case Tipo::Texto: {
      const std::string t = platform::trim(texto_);
      if (platform::equalsIgnoreCase(t, "true")) return true;
      if (platform::equalsIgnoreCase(t, "false")) return false;
      break;
    }
    default: break;
  }
  throw EFyxoException("Não foi possível converter \"" + comoTexto() + "\" em valor lógico");
}

}  // namespace fiscal::nfe
