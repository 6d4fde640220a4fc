#pragma once
// How callers show a prepared report to the operator. Windows get the dialog port; controller
// tests get a port that only records what would have been shown.

#include "platform/printers/printers.h"
#include "platform/report/page_store.h"
#include "platform/report/pdf_export.h"
#include "platform/report/prepared_report.h"

#include <string>

namespace platform::report {

struct PreviewOptions {
  std::string caption = "Visualização";
  PdfInfo pdfInfo;            // for "Salvar PDF"
  printers::PrintJob printJob;  // for "Imprimir"
  bool maximised = false;       // open filling the screen (the page still at 100 %)
};

class PreviewPort {
 public:
  virtual ~PreviewPort() = default;
  // Shows the pages modally; the operator may print them or save them as PDF from there.
  virtual void preview(const PreparedReport& report, const PreviewOptions& options) = 0;
  // The same for pages read one at a time (a list of thousands of pages in a page store). A port
  // that can show pages as it reads them overrides this; the others get the pages gathered whole.
  virtual void previewPages(const PageSource& pages, const PreviewOptions& options) {
    PreparedReport whole;
    whole.title = pages.title();
    for (int i = 0; i < pages.pageCount(); ++i) whole.pages.push_back(pages.at(i));
    if (!whole.pages.empty()) whole.units = whole.pages.front().units;
    preview(whole, options);
  }
};

}  // namespace platform::report
