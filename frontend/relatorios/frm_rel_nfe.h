#pragma once
// The NF-e list report: one line per note the browser selected in the fiscal data module's list
// (date, number, key, value, nature of the operation) and the sum of their values. Its callers set
// the title and the period, then preview it or write it as a PDF file.

#include <QSqlQueryModel>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/report/band_report.h"
#include "platform/report/prepared_report.h"

namespace platform {
class Clock;
}
namespace platform::report {
class FontTable;
class PreviewPort;
}  // namespace platform::report

class FrmRelNfe {
 public:
  struct Linha {
    platform::Date DATA_EMI;
    std::string NUMERO;
    std::string CHAVENFE;
    double VALOR_NF = 0;
    std::string NATOP;
  };
  // The rows of the list as the report reads them.
  static std::vector<Linha> linhasDe(const QSqlQueryModel& qryPesNfe);

  explicit FrmRelNfe(std::vector<Linha> linhas);
  FrmRelNfe(const FrmRelNfe&) = delete;
  FrmRelNfe& operator=(const FrmRelNfe&) = delete;

  std::string lbltextRelatorio;
  std::string lblPeriodo;

  platform::report::PreparedReport preparar(const platform::report::FontTable& fontes, const platform::Clock& relogio);
  // Maximised at 100 %, through the program's preview.
  void visualizar(platform::report::PreviewPort& preview, const platform::report::FontTable& fontes,
                  const platform::Clock& relogio, const std::string& impressora);
  // Without preview; the file appears whole or not at all.
  void exportarPdf(const std::filesystem::path& arquivo, const platform::report::FontTable& fontes,
                   const platform::Clock& relogio);

  platform::report::BandReport qrRelNfe;

 private:
  void montar();
  const Linha& atual() const { return linhas_[static_cast<size_t>(linha_)]; }

  std::vector<Linha> linhas_;
  int linha_ = -1;
  double totalPeriodo_ = 0;
};
