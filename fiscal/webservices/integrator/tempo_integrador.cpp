/*
 * Reduces a date-time to a single millisecond count and prints one by a pattern, replacing the
 * fields it recognises from left to right and copying other characters unchanged.
 */
#include "fiscal/webservices/integrator/tempo_integrador.h"

#include <cctype>
#include <cstdio>

namespace fiscal::webservices::tempo {

int64_t Milissegundos(const platform::DateTime& dt) { return dt.date.serial() * 86400000LL + dt.time.totalMsec(); }

std::string Formatar(const platform::DateTime& dt, std::string_view padrao) {
  std::string r;
  char buf[8];
  auto igual = [&](size_t i, std::string_view p) {
    if (i + p.size() > padrao.size()) return false;
    for (size_t k = 0; k < p.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(padrao[i + k])) != p[k]) return false;
    return true;
  };
  for (size_t i = 0; i < padrao.size();) {
    auto por = [&](int valor, int digitos, size_t largura) {
      std::snprintf(buf, sizeof buf, "%0*d", digitos, valor);
      r += buf;
      i += largura;
    };
    // The longer year must be tested first, or "yyyy" would match "yy" twice and print 2024 as
    // "2424".
    if (igual(i, "yyyy")) por(dt.date.year, 4, 4);
    else if (igual(i, "yy")) por(dt.date.year % 100, 2, 2);
    else if (igual(i, "mm")) por(dt.date.month, 2, 2);
    else if (igual(i, "dd")) por(dt.date.day, 2, 2);
    else if (igual(i, "hh")) por(dt.time.hour, 2, 2);
    else if (igual(i, "nn")) por(dt.time.minute, 2, 2);
    else if (igual(i, "ss")) por(dt.time.second, 2, 2);
    else if (igual(i, "zzz")) por(dt.time.msec, 3, 3);
    else r += padrao[i++];
  }
  return r;
}

}  // namespace fiscal::webservices::tempo
