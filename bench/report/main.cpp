// bench_report: prepares the fixed demonstration report and writes it as PDF or prints it on a
// printer by name; the page count and the times go to standard error. See README.md.
//
//   bench_report demo [--rows N] [--group-every K] [--key DIGITS] [--url URL]
//                     (--out FILE.pdf | --printer NAME)

#include "demo_report.h"

#include "platform/clock.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/report/pdf_export.h"
#include "platform/report/report_preparer.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace {

int usage() {
  std::cerr << "usage: bench_report demo [--rows N] [--group-every K] [--key DIGITS] [--url URL]\n"
               "                         (--out FILE.pdf | --printer NAME)\n";
  return 2;
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) != "demo") return usage();
  DemoOptions options;
  std::string out, printer;
  bool toPrinter = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--rows" && more)
      options.rows = std::max(0, std::atoi(argv[++i]));
    else if (a == "--group-every" && more)
      options.groupEvery = std::max(1, std::atoi(argv[++i]));
    else if (a == "--key" && more)
      options.key = argv[++i];
    else if (a == "--url" && more)
      options.url = argv[++i];
    else if (a == "--out" && more)
      out = argv[++i];
    else if (a == "--printer" && more) {
      printer = argv[++i];
      toPrinter = true;
    } else
      return usage();
  }
  if (out.empty() == !toPrinter) return usage();

  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  try {
    platform::report::FontTable fonts;
    platform::report::ReportPreparer preparer(fonts, platform::SystemClock::instance());
    DemoReport demo(options);

    // The first preparation loads the font files; the figures are of the one after it.
    auto t0 = std::chrono::steady_clock::now();
    preparer.prepare(demo.report);
    const double firstMs = msSince(t0);

    t0 = std::chrono::steady_clock::now();
    const platform::report::PreparedReport prepared = preparer.prepare(demo.report);
    const double prepareMs = msSince(t0);

    const platform::report::PdfInfo info{"Relatório de demonstração", "Vondrel", "bandas; demonstração", "Vondrel"};
    t0 = std::chrono::steady_clock::now();
    if (toPrinter) {
      platform::printers::Printers::fromEnvironment().print(prepared, fonts, {printer, 1, false, info.title});
    } else {
      platform::report::PdfExport(fonts).save(prepared, info, out);
    }
    const double writeMs = msSince(t0);

    std::cerr << "pages: " << prepared.pages.size() << "\n"
              << "rows: " << options.rows << "\n"
              << "first preparation (loads fonts): " << firstMs << " ms\n"
              << "preparation: " << prepareMs << " ms\n"
              << (toPrinter ? "printing: " : "PDF writing: ") << writeMs << " ms\n"
              << "total: " << prepareMs + writeMs << " ms\n";
  } catch (const std::exception& e) {
    std::cerr << "bench_report: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
