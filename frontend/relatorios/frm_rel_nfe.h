#pragma once
// The NF-e list report: one line per note the browser selected (date, number, key, value, nature
// of the operation) and the sum of their values. Its callers set the title and the period, then
// preview it or write it as a PDF file.
//
// A year's list runs to a hundred thousand rows and well over a thousand pages, so neither the
// rows nor the pages are held: the rows are read from a query of the caller's selection one at a
// time, and each page, once prepared, goes to a page store on disk that the preview and the PDF
// writer read a page at a time.

#include <QVariant>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/report/band_report.h"
#include "platform/report/prepared_report.h"

namespace platform {
class Clock;
}
namespace platform::db {
class DbSession;
}
namespace platform::report {
class FontTable;
class PageSink;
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
  // The columns the report prints, of nfe_dados as `nd`: a condition and an order complete it.
  static constexpr const char* kSelecao =
      "select nd.DATA_EMI, nd.NUMERO, nd.CHAVENFE, nd.VALOR_NF, nd.NATOP from nfe_dados nd";

  // The next row, or nothing after the last.
  using Leitor = std::function<std::optional<Linha>()>;
  // Opens the rows afresh for each preparation.
  using Fonte = std::function<Leitor()>;

  // The rows of a query read forward, one at a time: `sql` selects at least DATA_EMI, NUMERO,
  // CHAVENFE, VALOR_NF and NATOP, its `?` bound to `valores` in order. A query that fails, at the
  // start or part-way, raises the database's message.
  static Fonte consulta(platform::db::DbSession& sessao, std::string sql, std::vector<QVariant> valores);
  // Rows given in memory.
  static Fonte daLista(std::vector<Linha> linhas);

  explicit FrmRelNfe(Fonte linhas);
  FrmRelNfe(const FrmRelNfe&) = delete;
  FrmRelNfe& operator=(const FrmRelNfe&) = delete;

  std::string lbltextRelatorio;
  std::string lblPeriodo;

  // Every page held at once: for a few rows (tests, the text dump).
  platform::report::PreparedReport preparar(const platform::report::FontTable& fontes, const platform::Clock& relogio);
  // Page by page into `destino`, each page let go once handed on.
  void preparar(platform::report::PageSink& destino, const platform::report::FontTable& fontes,
                const platform::Clock& relogio);
  // Maximised at 100 %, through the program's preview, from a page store.
  void visualizar(platform::report::PreviewPort& preview, const platform::report::FontTable& fontes,
                  const platform::Clock& relogio, const std::string& impressora);
  // Without preview; the file appears whole or not at all.
  void exportarPdf(const std::filesystem::path& arquivo, const platform::report::FontTable& fontes,
                   const platform::Clock& relogio);

  // Of the last preparation: the lines printed, and the most prepared pages held in memory at once.
  int linhasImpressas() const { return linhasImpressas_; }
  int paginasRetidas() const { return paginasRetidas_; }

  platform::report::BandReport qrRelNfe;

 private:
  void montar();

  Fonte fonte_;
  Leitor leitor_;
  std::optional<Linha> atual_;
  double totalPeriodo_ = 0;
  int linhasImpressas_ = 0;
  int paginasRetidas_ = 0;
};
