/*
 * Completes 43-digit bodies into full keys, and makes such bodies as sample input. What the sample
 * mode writes can be fed to the key mode, which computes again the check digit that the sample
 * mode cut off and times that work.
 */
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <istream>
#include <ostream>
#include <string>

#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "modes.h"
#include "platform/datetime.h"
#include "platform/text.h"

namespace bench {

int keyMode(std::span<char*>, std::istream& in, std::ostream& out, std::ostream& err) {
  using Clock = std::chrono::steady_clock;
  Clock::duration gasto{};
  size_t linhas = 0;
  size_t invalidas = 0;
  std::string line;
  std::string chave;
  while (std::getline(in, line)) {
    const std::string corpo = platform::trim(line);
    // The clock runs over the checks, the digit and the assembly of the key; reading, trimming and
    // writing stay outside.
    const auto inicio = Clock::now();
    int digito = 0;
    // The length is tested first, so an empty line counts as invalid without reaching the digit
    // calculation.
    const bool ok = corpo.size() == 43 && fiscal::ValidarNumeros(corpo) && fiscal::GerarDigito(digito, corpo);
    if (ok) {
      chave = corpo;
      chave.push_back(static_cast<char>('0' + digito));
    }
    gasto += Clock::now() - inicio;
    ++linhas;
    if (ok) {
      out << chave << '\n';
    } else {
      ++invalidas;
      out << "Corpo de chave inválido: " << corpo << '\n';
    }
  }
  out.flush();
  const double ms = std::chrono::duration<double, std::milli>(gasto).count();
  err << "key: " << linhas << " lines (" << invalidas << " invalid), " << ms << " ms computing, "
      << (linhas ? ms * 1000.0 / static_cast<double>(linhas) : 0.0) << " us per key\n";
  return 0;
}

int keySampleMode(std::span<char*> args, std::istream&, std::ostream& out, std::ostream& err) {
  long n = 10000;
  if (!args.empty()) n = std::strtol(args[0], nullptr, 10);
  if (n < 0) {
    err << "keysample: N must not be negative\n";
    return 2;
  }
  static constexpr int ufs[] = {35, 33, 41, 43, 31, 29, 12, 53};
  static constexpr const char* documentos[] = {"11222333000181", "00052998224725", "11222333009995"};
  for (long i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    // The cycles make k = 1 an NFC-e (65) of state 33 dated February 2021, with the eleven-digit
    // document and series 920. That document and that series coincide because both follow k % 3.
    const std::string chave = fiscal::GerarChaveAcesso(
        ufs[k % std::size(ufs)], platform::DateTime(2020 + static_cast<int>(k % 6), 1 + static_cast<int>(k % 12), 1),
        documentos[k % std::size(documentos)], static_cast<int>(k % 3 == 1 ? 920 : 1), static_cast<int>(i % 999999999) + 1,
        1, 10000000 + static_cast<int>(k % 89999999), k % 2 ? 65 : 55);
    out << chave.substr(0, 43) << '\n';
  }
  return 0;
}

}  // namespace bench
