#pragma once
// The NF-e list report read back from its texts, as a preview or a PDF shows them: the detail
// lines (date, number, value, key, nature of the operation) in print order and the summary's total.

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace relatoriotest {

struct LinhaImpressa {
  std::string data, numero, valor, chave, natop;
  bool operator==(const LinhaImpressa&) const = default;
};

struct RelatorioLido {
  std::vector<LinhaImpressa> linhas;
  std::string total;  // the text after "Total : "; empty when the summary is missing
  int totais = 0;     // how many summaries were printed
};

// `textos`: every text item of the report, one a line, in page order.
inline RelatorioLido lerRelatorio(const std::string& textos) {
  std::vector<std::string> t;
  std::istringstream in(textos);
  for (std::string l; std::getline(in, l);) t.push_back(l);
  static const std::regex data(R"(\d\d/\d\d/\d{4})");
  RelatorioLido r;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == "Total : " && i + 1 < t.size()) {
      r.total = t[i + 1];
      ++r.totais;
      ++i;
    } else if (std::regex_match(t[i], data) && i + 4 < t.size()) {
      r.linhas.push_back({t[i], t[i + 1], t[i + 2], t[i + 3], t[i + 4]});
      i += 4;
    }
  }
  return r;
}

}  // namespace relatoriotest
