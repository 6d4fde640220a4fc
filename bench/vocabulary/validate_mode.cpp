/*
 * Runs two command modes of a benchmark that work as a pair. sampleMode prints tab-separated test
 * lines, and validateMode reads such lines, splits each into views, finds the document kind by
 * name and runs the validator on it. Verdicts go to the output stream, one per input line and in
 * input order, while the timing summary goes to the error stream so that it does not mix with
 * them. The clock covers the validation alone, not reading, splitting or printing.
 */
#include <chrono>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "fiscal/vocabulary/fyxo_validador.h"
#include "modes.h"

namespace bench {

namespace {

using fiscal::TFyxoValTipoDocto;

// Document kinds by their names without the "doc" prefix, in lower case.
struct Kind {
  std::string_view name;
  TFyxoValTipoDocto tipo;
};
constexpr Kind kKinds[] = {
    {"cpf", fiscal::docCPF},
    {"cnpj", fiscal::docCNPJ},
    {"uf", fiscal::docUF},
    {"inscest", fiscal::docInscEst},
    {"numcheque", fiscal::docNumCheque},
    {"pis", fiscal::docPIS},
    {"cep", fiscal::docCEP},
    {"cartaocredito", fiscal::docCartaoCredito},
    {"suframa", fiscal::docSuframa},
    {"gtin", fiscal::docGTIN},
    {"renavam", fiscal::docRenavam},
    {"email", fiscal::docEmail},
    {"cnh", fiscal::docCNH},
    {"prefixogtin", fiscal::docPrefixoGTIN},
    {"caepf", fiscal::docCAEPF},
    {"placamercosul", fiscal::docPlacaMercosul},
    {"cns", fiscal::docCNS},
};

// The match is exact, so "CPF" is not found. The result points into the constant table and stays
// valid for the whole run; null means an unknown name.
const Kind* kindByName(std::string_view name) {
  for (const auto& k : kKinds)
    if (k.name == name) return &k;
  return nullptr;
}

// KIND, STATE and VALUE of a line; a line of two fields has no STATE.
struct Fields {
  std::string_view kind, state, value;
};

// The returned views point into the caller's line, so they must not be used after that line is
// read again.
Fields splitLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> f;
  size_t start = 0;
  // Stops after two tabs, so further tabs stay inside the value: "cep, tab, SP, tab, 01310-100"
  // gives three fields, and "cpf, tab, 123" gives two.
  while (f.size() < 2) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) break;
    f.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  f.push_back(line.substr(start));
  if (f.size() == 3) return {f[0], f[1], f[2]};
  if (f.size() == 2) return {f[0], {}, f[1]};
  // A line without a tab is a kind with an empty value; even an empty line gives a result, because
  // one field is always pushed.
  return {f[0], {}, {}};
}

// Valid and invalid samples of every kind.
struct Sample {
  const char* kind;
  const char* state;
  const char* value;
};
constexpr Sample kSamples[] = {
    {"cpf", "", "529.982.247-25"},
    {"cpf", "", "52998224726"},
    {"cpf", "", "11111111111"},
    {"cnpj", "", "11.222.333/0001-81"},
    {"cnpj", "", "12.ABC.345/01DE-35"},
    {"cnpj", "", "11222333000182"},
    {"uf", "", "SP"},
    {"uf", "", "XX"},
    {"inscest", "SP", "110.042.490.114"},
    {"inscest", "MG", "062.307.904/0081"},
    {"inscest", "BA", "12345663"},
    {"inscest", "PE", "18.1.001.0000004-9"},
    {"inscest", "GO", "10.987.654-7"},
    {"inscest", "SP", "110042490115"},
    {"inscest", "RJ", "ISENTO"},
    {"inscest", "", "123456789"},
    {"numcheque", "", "1234560"},
    {"pis", "", "120.5641.837-3"},
    {"cep", "SP", "01310-100"},
    {"cep", "RJ", "01310-100"},
    {"cartaocredito", "", "4111111111111111"},
    {"cartaocredito", "", "378282246310005"},
    {"suframa", "", "100100007"},
    {"gtin", "", "7891000315507"},
    {"gtin", "", "7891000315508"},
    {"renavam", "", "01234567897"},
    {"email", "", "fulano@empresa.com.br"},
    {"email", "", "fulano@@empresa"},
    {"cnh", "", "12345678900"},
    {"prefixogtin", "", "1400000000007"},
    {"caepf", "", "00000000001094"},
    {"placamercosul", "", "ABC1D23"},
    {"cns", "", "700000000000005"},
    {"cns", "", ""},
};

}  // namespace

int validateMode(std::span<char*>, std::istream& in, std::ostream& out, std::ostream& err) {
  using Clock = std::chrono::steady_clock;
  Clock::duration gasto{};
  size_t linhas = 0;
  std::string line;
  std::string resultado;
  while (std::getline(in, line)) {
    const Fields f = splitLine(line);
    const Kind* kind = kindByName(f.kind);
    const auto inicio = Clock::now();
    if (kind) {
      resultado = fiscal::FyxoValidador::ValidarDocumento(kind->tipo, f.value, f.state);
    } else {
      // An unknown kind still gets a verdict and counts as a line, which keeps output and input
      // lines matched.
      resultado = "Tipo de documento informado inválido!";
    }
    gasto += Clock::now() - inicio;
    ++linhas;
    out << (resultado.empty() ? "OK" : resultado) << '\n';
  }
  out.flush();
  const double ms = std::chrono::duration<double, std::milli>(gasto).count();
  // The guard avoids dividing by zero on empty input. For example, 2 ms over 4 lines gives 2 *
  // 1000 / 4 = 500 us.
  err << "validate: " << linhas << " lines, " << ms << " ms validating, "
      << (linhas ? ms * 1000.0 / static_cast<double>(linhas) : 0.0) << " us per validation\n";
  return 0;
}

int sampleMode(std::span<char*> args, std::istream&, std::ostream& out, std::ostream& err) {
  long n = 10000;
  if (!args.empty()) n = std::strtol(args[0], nullptr, 10);
  if (n < 0) {
    err << "sample: N must not be negative\n";
    return 2;
  }
  for (long i = 0; i < n; ++i) {
    const auto& s = kSamples[static_cast<size_t>(i) % std::size(kSamples)];
    out << s.kind << '\t' << s.state << '\t' << s.value << '\n';
  }
  return 0;
}

}  // namespace bench
