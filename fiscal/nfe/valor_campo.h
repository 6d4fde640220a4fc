#pragma once
// The value handed to a field writer: a text, an integer, a double, a fixed-point amount, a
// date-time or a yes/no. Texts are held as views: a ValorCampo lives only for the call that writes
// the field, so the writer formats straight from the caller's string without copying it.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/currency.h"
#include "platform/datetime.h"

namespace fiscal::nfe {

class ValorCampo {
 public:
  enum class Tipo { Nulo, Texto, Inteiro, Real, Moeda, DataHora, Logico };

  ValorCampo() = default;
  ValorCampo(std::string_view s) : tipo_(Tipo::Texto), texto_(s) {}
  ValorCampo(const char* s) : tipo_(Tipo::Texto), texto_(s ? s : "") {}
  ValorCampo(const std::string& s) : tipo_(Tipo::Texto), texto_(s) {}
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
  ValorCampo(I i) : tipo_(Tipo::Inteiro), inteiro_(static_cast<int64_t>(i)) {}
  ValorCampo(double d) : tipo_(Tipo::Real), real_(d) {}
  ValorCampo(platform::Currency c) : tipo_(Tipo::Moeda), inteiro_(c.raw()) {}
  ValorCampo(const platform::DateTime& dt) : tipo_(Tipo::DataHora), dataHora_(dt) {}
  ValorCampo(const platform::Date& d) : tipo_(Tipo::DataHora), dataHora_(d) {}
  ValorCampo(const platform::Time& t) : tipo_(Tipo::DataHora), dataHora_(platform::Date(), t) {}
  ValorCampo(bool b) : tipo_(Tipo::Logico), inteiro_(b ? 1 : 0) {}

  Tipo tipo() const { return tipo_; }
  std::string_view texto() const { return texto_; }
  int64_t inteiro() const { return inteiro_; }  // also the raw value of a Moeda and 0/1 of a Logico
  double real() const { return real_; }
  const platform::DateTime& dataHora() const { return dataHora_; }

  // The value as the system's usual conversion writes it: pt-BR decimals ("12,5"), dates
  // "dd/mm/yyyy" (with " hh:nn:ss" when the time is not midnight), "True"/"False".
  std::string comoTexto() const;
  // The value as a double; false when it cannot be read as a number.
  bool comoReal(double& valor) const;
  // The value as a date-time; raises EFyxoException when it cannot be read as one.
  platform::DateTime comoDataHora() const;
  // The value as a yes/no; raises EFyxoException when it cannot be read as one.
  bool comoLogico() const;

 private:
  Tipo tipo_ = Tipo::Nulo;
  std::string_view texto_;
  int64_t inteiro_ = 0;
  double real_ = 0;
  platform::DateTime dataHora_;
};

}  // namespace fiscal::nfe
