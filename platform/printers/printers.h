#pragma once
// Printers reached by name: the CUPS queues of this machine, and names that the environment
// variable CORVANEX_PRINTERS maps to PDF files ("Name=/path/a.pdf;Other=/path/b.pdf"), so tests
// and headless runs print by name and read the result. A mapped name takes precedence over a
// queue of the same name. An empty name means the default printer: the system's, or the one
// CORVANEX_DEFAULT_PRINTER names for a run (a tool acting for the program on a machine whose
// default it cannot change).

#include "platform/report/font_table.h"
#include "platform/report/pdf_export.h"
#include "platform/report/prepared_report.h"

#include <QPainter>
#include <QSizeF>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::printers {

class PrinterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PrintJob {
  std::string printer;  // empty: the default printer
  int copies = 1;
  bool showDialog = false;  // the print dialog first (CUPS printers only)
  std::string title;        // the job's name in the queue, and the PDF title of a mapped printer
};

// What a simple printout draws on: the painter of the current page, the device's resolution, the
// page in device dots. A new page keeps the size of the last one unless given another (millimetres).
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual QPainter& painter() = 0;
  virtual double dotsPerInch() const = 0;
  virtual QRectF page() const = 0;
  virtual void newPage(QSizeF pageMm = {}) = 0;
};

class Printers {
 public:
  // The map of CORVANEX_PRINTERS, or none, and the default of CORVANEX_DEFAULT_PRINTER.
  static Printers fromEnvironment();
  explicit Printers(std::string_view mapping = {});

  // Mapped names first, then the installed queues.
  std::vector<std::string> names() const;
  // The printer an empty name means: the one set for this run, else the system's default queue;
  // empty when there is none.
  std::string defaultPrinter() const;
  void setDefaultPrinter(std::string_view name);
  std::optional<std::filesystem::path> mappedFile(const std::string& name) const;
  // The name a job prints on: the given one, or the default for an empty name. Throws
  // PrinterError for a name neither mapped nor installed, or an empty name without default.
  std::string resolve(const std::string& name) const;

  // Prints prepared pages; false when the operator cancelled the print dialog.
  bool print(const report::PreparedReport& report, const report::FontTable& fonts, const PrintJob& job) const;
  // A printout painted by the caller on pages of the given size in millimetres; `draw` runs once
  // per copy on a mapped printer, once on a CUPS printer (which makes the copies itself).
  bool paint(const PrintJob& job, QSizeF pageMm, const std::function<void(Canvas&)>& draw) const;

 private:
  // As paint, on the printer `name` already resolved from the job's: a queue is looked up once.
  bool paintOn(const std::string& name, const PrintJob& job, QSizeF pageMm,
               const std::function<void(Canvas&)>& draw) const;
  std::map<std::string, std::filesystem::path> mapped_;
  std::vector<std::string> mappedOrder_;
  std::string default_;
};

}  // namespace platform::printers
