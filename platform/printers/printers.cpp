/*
 * Turns a printer name into a PDF file or a system queue and prints prepared pages or a caller's
 * drawing on it. The name is settled through resolve before a device is opened, and a mapped file
 * is tried before a queue. For a file, prepared pages go through the report's PDF writer and
 * drawings through a QPdfWriter in memory; writeMapped stores either result. For a queue, prepared
 * pages become a drawing too, and drawings see the device only through DeviceCanvas.
 */
#include "platform/printers/printers.h"

#include "platform/atomic_file_writer.h"
#include "platform/report/pdf_export.h"
#include "platform/report/report_painter.h"
#include "platform/text.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>

namespace platform::printers {

namespace {

// ExactMatch keeps a size close to a standard paper from becoming that paper, and zero margins put
// the origin at the paper's corner.
QPageLayout layoutOf(QSizeF mm) {
  return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                     QMarginsF());
}

// Page units to millimetres by way of inches: at 100 units per inch a width of 827 is 8.27 inches,
// or 210.058 mm.
QSizeF sizeOf(const report::PreparedPage& p) {
  const double perInch = p.units.perInch();
  return {p.width / perInch * 25.4, p.height / perInch * 25.4};
}

class DeviceCanvas final : public Canvas {
 public:
  DeviceCanvas(QPagedPaintDevice& device, QPainter& painter, double dpi) : device_(device), painter_(painter), dpi_(dpi) {}
  QPainter& painter() override { return painter_; }
  double dotsPerInch() const override { return dpi_; }
  QRectF page() const override {
    // Read from the device at each call, so the answer follows a change of paper made by newPage:
    // 80 mm at 600 dpi is about 1889.8 dots.
    const QSizeF mm = device_.pageLayout().fullRect(QPageLayout::Millimeter).size();
    return {0, 0, mm.width() / 25.4 * dpi_, mm.height() / 25.4 * dpi_};
  }
  void newPage(QSizeF pageMm) override {
    // The layout must be set before the page starts, or this page would miss the new size. The
    // default argument is an invalid size, which leaves the paper as it is.
    if (pageMm.isValid() && !pageMm.isEmpty()) device_.setPageLayout(layoutOf(pageMm));
    device_.newPage();
  }

 private:
  QPagedPaintDevice& device_;
  QPainter& painter_;
  double dpi_;
};

// A printer mapped to a file gets the whole PDF under its name before the print returns; made
// durable by the sync worker, as paper in a tray would not be waited for either.
void writeMapped(const std::string& name, const std::filesystem::path& file, const QByteArray& bytes) {
  // A failed write reaches the caller as a printer failure with the printer's name; exceptions of
  // other types pass through unchanged.
  try {
    platform::AtomicFileWriter out(file);
    out.write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    out.commitSyncingLater();
  } catch (const std::system_error& e) {
    throw PrinterError("Impressora \"" + name + "\": " + e.what());
  }
}

}  // namespace

Printers Printers::fromEnvironment() {
  const char* v = std::getenv("CORVANEX_PRINTERS");
  Printers printers(v ? v : "");
  if (const char* padrao = std::getenv("CORVANEX_DEFAULT_PRINTER")) printers.setDefaultPrinter(padrao);
  return printers;
}

void Printers::setDefaultPrinter(std::string_view name) { default_ = platform::trim(name); }

Printers::Printers(std::string_view mapping) {
  size_t start = 0;
  while (start <= mapping.size()) {
    size_t end = mapping.find(';', start);
    if (end == std::string_view::npos) end = mapping.size();
    const std::string_view entry = mapping.substr(start, end - start);
    // Entries lacking the equals sign, the name or the file are dropped, so "A=/a.pdf;;B=" maps A
    // alone. The first equals sign splits, so a path may hold others.
    const size_t eq = entry.find('=');
    if (eq != std::string_view::npos) {
      std::string name = platform::trim(entry.substr(0, eq));
      std::string file = platform::trim(entry.substr(eq + 1));
      if (!name.empty() && !file.empty()) {
        // A repeated name keeps its first place in the order but takes the last file given.
        if (!mapped_.count(name)) mappedOrder_.push_back(name);
        mapped_[name] = file;
      }
    }
    start = end + 1;
  }
}

std::vector<std::string> Printers::names() const {
  std::vector<std::string> out = mappedOrder_;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) {
    std::string s = n.toStdString();
    if (!mapped_.count(s)) out.push_back(std::move(s));
  }
  return out;
}

std::string Printers::defaultPrinter() const {
  if (!default_.empty()) return default_;
  return QPrinterInfo::defaultPrinterName().toStdString();
}

std::optional<std::filesystem::path> Printers::mappedFile(const std::string& name) const {
  auto it = mapped_.find(name);
  if (it == mapped_.end()) return std::nullopt;
  return it->second;
}

std::string Printers::resolve(const std::string& name) const {
  const std::string wanted = platform::trim(name);
  // A default set for the run is stored trimmed, so the call back into resolve below cannot arrive
  // here again with a blank name. The system's default is returned without a lookup.
  if (wanted.empty()) {
    const std::string def = defaultPrinter();
    if (def.empty()) throw PrinterError("Nenhuma impressora padrão definida");
    // A default named for the run must exist like any named printer.
    return default_.empty() ? def : resolve(def);
  }
  if (mapped_.count(wanted)) return wanted;
  if (QPrinterInfo::printerInfo(QString::fromStdString(wanted)).isNull())
    throw PrinterError("Impressora \"" + wanted + "\" não encontrada");
  return wanted;
}

bool Printers::print(const report::PreparedReport& report, const report::FontTable& fonts, const PrintJob& job) const {
  if (report.pages.empty()) return true;
  // A file gets the report's own PDF writer, whose font subsets are built once per process: a
  // receipt then costs its page, not three font subsets at every sale.
  const std::string name = resolve(job.printer);
  if (auto file = mappedFile(name)) {
    writeMapped(name, *file,
                report::PdfExport(fonts).render(report, report::PdfInfo{job.title, {}, {}, "Vondrel"},
                                                std::max(1, job.copies)));
    return true;
  }
  const report::ReportPainter painter(fonts);
  return paintOn(name, job, sizeOf(report.pages.front()), [&](Canvas& canvas) {
    for (size_t i = 0; i < report.pages.size(); ++i) {
      const report::PreparedPage& p = report.pages[i];
      // A page of another size (a chained report on other paper) changes the paper with it.
      if (i > 0) canvas.newPage(sizeOf(p));
      const double dpi = canvas.dotsPerInch();
      const double perInch = p.units.perInch();
      painter.paint(canvas.painter(), p, QRectF(0, 0, p.width / perInch * dpi, p.height / perInch * dpi), dpi);
    }
  });
}

bool Printers::paint(const PrintJob& job, QSizeF pageMm, const std::function<void(Canvas&)>& draw) const {
  return paintOn(resolve(job.printer), job, pageMm, draw);
}

bool Printers::paintOn(const std::string& name, const PrintJob& job, QSizeF pageMm,
                       const std::function<void(Canvas&)>& draw) const {
  const int copies = std::max(1, job.copies);

  if (auto file = mappedFile(name)) {
    // The PDF is built in memory, so a drawing that throws leaves the mapped file untouched.
    QByteArray bytes;
    {
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      QPdfWriter writer(&buffer);
      writer.setResolution(600);
      writer.setTitle(QString::fromStdString(job.title));
      writer.setCreator(QStringLiteral("Vondrel"));
      writer.setPageLayout(layoutOf(pageMm));
      QPainter painter;
      if (!painter.begin(&writer)) throw PrinterError("Impressora \"" + name + "\": arquivo PDF não pôde ser iniciado");
      DeviceCanvas canvas(writer, painter, writer.resolution());
      for (int c = 0; c < copies; ++c) {
        // Each further copy begins on the first page's paper again, even if draw changed the size
        // on the way.
        if (c > 0) canvas.newPage(pageMm);
        draw(canvas);
      }
      // Ending the painter completes the PDF; the block then closes writer and buffer before the
      // bytes are read.
      painter.end();
    }
    writeMapped(name, *file, bytes);
    return true;
  }

  QPrinter printer(QPrinterInfo::printerInfo(QString::fromStdString(name)), QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(job.title));
  // Full page moves the origin from the printable area to the paper's edge, as in the PDF branch.
  printer.setFullPage(true);
  printer.setPageLayout(layoutOf(pageMm));
  printer.setCopyCount(copies);
  const QPrinterInfo info(printer);
  if (info.supportedDuplexModes().size() > 1) printer.setDuplex(QPrinter::DuplexNone);
  // The dialog can change the printer's settings, so it comes before painting starts and before
  // the resolution is read for the canvas.
  if (job.showDialog) {
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted) return false;
  }
  QPainter painter;
  if (!painter.begin(&printer)) throw PrinterError("Impressora \"" + name + "\" não pôde iniciar a impressão");
  DeviceCanvas canvas(printer, painter, printer.resolution());
  draw(canvas);
  painter.end();
  return true;
}

}  // namespace platform::printers
