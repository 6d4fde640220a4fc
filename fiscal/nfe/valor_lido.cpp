/*
 * Reads decimal texts and converts a value taken from XML to the type its caller wants. Each
 * conversion passes std::visit a small functor with one overload per alternative of v_, so a new
 * alternative needs an overload in all five of them. Text that cannot be read gives 0, the default
 * date or false instead of raising. AsFloat leaves text to StringToFloatDef, and AsCurrency builds
 * on AsFloat.
 */
#include "fiscal/nfe/valor_lido.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace fiscal::nfe {

double StringToFloatDef(std::string_view texto, double padrao) {
  const std::string t = platform::trim(texto);
  if (t.empty()) return padrao;
  const size_t ultimo = t.find_last_of(".,");
  std::string limpo;
  limpo.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' || c == ',') {
      // "1.234,56" has its last separator at index 5, so the point at index 1 is dropped and the
      // comma becomes a point, giving "1234.56". A single separator counts as the decimal one:
      // "1.234" reads as 1.234.
      if (i == ultimo) limpo.push_back('.');
      continue;
    }
    limpo.push_back(c);
  }
  const char* ini = limpo.data();
  const char* fim = ini + limpo.size();
  // from_chars takes no leading plus, so the sign is skipped here and put back at the end. limpo
  // cannot be empty, since t is not and its last separator is kept.
  if (*ini == '+' || *ini == '-') ++ini;
  // Digits with at most one point: the conversion below would also take "nan", "inf" and the like.
  bool digito = false;
  for (const char* c = ini; c < fim; ++c) {
    if (*c >= '0' && *c <= '9') digito = true;
    else if (*c != '.') return padrao;
  }
  // A sign or separator on its own has no digit and gives padrao.
  if (!digito) return padrao;
  double valor = 0;
  const auto [p, ec] = std::from_chars(ini, fim, valor, std::chars_format::fixed);
  if (ec != std::errc() || p != fim) return padrao;
  return limpo.front() == '-' ? -valor : valor;
}

std::string ValorLido::AsString() const {
  struct V {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return platform::floatToStr(d); }
    std::string operator()(const platform::DateTime& dt) const {
      return platform::formatDateTime(dt.time == platform::Time{} ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", dt);
    }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
  };
  return std::visit(V{}, v_);
}

int64_t ValorLido::AsInteger() const {
  struct V {
    int64_t operator()(const std::string& s) const { return platform::parseInt(s).value_or(0); }
    int64_t operator()(int64_t i) const { return i; }
    // Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, while a date-time below
    // loses its time of day by truncation.
    int64_t operator()(double d) const { return std::llround(d); }
    int64_t operator()(const platform::DateTime& dt) const { return static_cast<int64_t>(dt.toSerial()); }
    int64_t operator()(bool b) const { return b ? 1 : 0; }
  };
  return std::visit(V{}, v_);
}

double ValorLido::AsFloat() const {
  struct V {
    double operator()(const std::string& s) const { return StringToFloatDef(s, 0); }
    double operator()(int64_t i) const { return static_cast<double>(i); }
    double operator()(double d) const { return d; }
    double operator()(const platform::DateTime& dt) const { return dt.toSerial(); }
    double operator()(bool b) const { return b ? 1 : 0; }
  };
  return std::visit(V{}, v_);
}

platform::DateTime ValorLido::AsDateTime() const {
  struct V {
    platform::DateTime operator()(const std::string& s) const {
      if (auto dt = platform::parseIsoDateTime(s)) return *dt;
      if (auto d = platform::parseIsoDate(s)) return platform::DateTime(*d);
      return {};
    }
    platform::DateTime operator()(int64_t i) const {
      // Zero stands for an absent date and becomes the default date-time, not the day of serial 0.
      return i == 0 ? platform::DateTime() : platform::DateTime::fromSerial(static_cast<double>(i));
    }
    platform::DateTime operator()(double d) const {
      return d == 0 ? platform::DateTime() : platform::DateTime::fromSerial(d);
    }
    platform::DateTime operator()(const platform::DateTime& dt) const { return dt; }
    platform::DateTime operator()(bool) const { return {}; }
  };
  return std::visit(V{}, v_);
}

bool ValorLido::AsBoolean() const {
  struct V {
    bool operator()(const std::string& s) const { return platform::equalsIgnoreCase(platform::trim(s), "true"); }
    bool operator()(int64_t i) const { return i != 0; }
    bool operator()(double d) const { return d != 0; }
    bool operator()(const platform::DateTime&) const { return true; }
    bool operator()(bool b) const { return b; }
  };
  return std::visit(V{}, v_);
}

}  // namespace fiscal::nfe
