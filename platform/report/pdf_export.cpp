/*
 * Makes a PDF from a report's pages, as bytes or as a file. renderPdf and savePdf first try
 * writePdf, the report's own writer; when it declines, paintedPdf draws the pages through Qt's
 * writer and addDocumentInfo appends the document information to the result. The PdfExport methods
 * wrap a whole report as a page source and go through the same two functions. savePdf commits its
 * file last, after the bytes were written, so a failure on the way leaves it uncommitted.
 */
#include "platform/report/pdf_export.h"
#include "platform/report/pdf_pages.h"

#include "platform/atomic_file_writer.h"
#include "platform/report/report_painter.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <cstdio>
#include <stdexcept>

namespace platform::report {

namespace {

constexpr int kResolution = 1200;

class FileSink final : public PdfSink {
 public:
  explicit FileSink(platform::AtomicFileWriter& out) : out_(out) {}
  void write(const char* data, size_t size) override { out_.write(std::string_view(data, size)); }

 private:
  platform::AtomicFileWriter& out_;
};

// Qt's PDF writer, for a report with a text the report's own writer cannot write.
QByteArray paintedPdf(const FontTable& fonts, const PageSource& report, const PdfInfo& info, int copies);

}  // namespace

// Works as an incremental update: the original bytes stay in place, and an information object, a
// one-entry cross-reference section and a new trailer are appended. It needs a plain-text trailer
// and throws for a PDF without the trailer keyword.
QByteArray addDocumentInfo(const QByteArray& pdf, const PdfInfo& info) {
  const qsizetype trailerAt = pdf.lastIndexOf("trailer");
  const qsizetype startAt = pdf.lastIndexOf("startxref");
  if (trailerAt < 0 || startAt < trailerAt) throw std::runtime_error("PDF without a trailer");
  const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startAt - trailerAt));
  const QString tail = QString::fromLatin1(pdf.mid(startAt));
  const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
  const auto root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
  const auto prev = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(tail);
  if (!size.hasMatch() || !root.hasMatch() || !prev.hasMatch())
    throw std::runtime_error("PDF trailer without size, root or cross-reference offset");

  // The creation date of the original information object is kept.
  QByteArray created;
  const auto oldInfo = QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R")).match(trailer);
  if (oldInfo.hasMatch()) {
    const QByteArray head = (oldInfo.captured(1) + " " + oldInfo.captured(2) + " obj").toLatin1();
    const qsizetype objAt = pdf.indexOf(head);
    const qsizetype endAt = objAt < 0 ? -1 : pdf.indexOf("endobj", objAt);
    if (endAt > 0) {
      const auto date = QRegularExpression(QStringLiteral("/CreationDate\\s*(\\([^)]*\\))"))
                            .match(QString::fromLatin1(pdf.mid(objAt, endAt - objAt)));
      if (date.hasMatch()) created = date.captured(1).toLatin1();
    }
  }

  // /Size is one more than the highest object number, so it is the first free one: with /Size 42
  // the new object becomes 42 and the new trailer says 43.
  const long long number = size.captured(1).toLongLong();
  QByteArray out = pdf;
  if (!out.endsWith('\n')) out += '\n';
  // Taken after the newline was added, since the cross-reference entry must hold the exact byte
  // where the object starts.
  const qsizetype objectAt = out.size();
  out += QByteArray::number(number) + " 0 obj\n<<\n/Title " + pdfTextString(info.title) + "\n/Author " +
         pdfTextString(info.author) + "\n/Keywords " + pdfTextString(info.keywords) + "\n/Creator " + pdfTextString(info.creator) +
         "\n/Producer " + pdfTextString(info.creator) + "\n";
  if (!created.isEmpty()) out += "/CreationDate " + created + "\n";
  out += ">>\nendobj\n";
  const qsizetype xrefAt = out.size();
  char entry[32];
  // An entry must be exactly 20 bytes, the blank before the newline included: offset 15321 becomes
  // 0000015321 00000 n.
  std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(objectAt));
  out += "xref\n" + QByteArray::number(number) + " 1\n" + entry;
  // /Prev leads readers to the original cross-reference table, without which the pages' own
  // objects could not be found.
  out += "trailer\n<<\n/Size " + QByteArray::number(number + 1) + "\n/Root " + root.captured(1).toLatin1() +
         "\n/Info " + QByteArray::number(number) + " 0 R\n/Prev " + prev.captured(1).toLatin1() + "\n>>\n";
  out += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
  return out;
}

QByteArray PdfExport::render(const PreparedReport& report, const PdfInfo& info, int copies) const {
  return renderPdf(fonts_, ReportPages(report), info, copies);
}

QByteArray renderPdf(const FontTable& fonts, const PageSource& report, const PdfInfo& info, int copies) {
  if (report.pageCount() == 0) throw std::invalid_argument("a report without pages has no PDF");
  // The report's own writer, with the faces' subsets kept for the whole process; a text it cannot
  // write (a face without its file, a character the face lacks) goes through the painter, whose
  // font fallback finds the character elsewhere.
  if (auto bytes = writePdf(fonts, report, info, copies)) return *bytes;
  return paintedPdf(fonts, report, info, copies);
}

namespace {

QByteArray paintedPdf(const FontTable& fonts, const PageSource& report, const PdfInfo& info, int copies) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setTitle(QString::fromStdString(info.title));
    writer.setCreator(QString::fromStdString(info.creator));
    writer.setDocumentXmpMetadata(xmpPacket(info));

    // Converts report units to millimetres through inches: 850 units at 100 per inch are 8.5
    // inches, or 215.9 mm. ExactMatch keeps Qt from replacing the size with a near standard one.
    auto pageSize = [](const PreparedPage& p) {
      const double perInch = p.units.perInch();
      return QPageSize(QSizeF(p.width / perInch * 25.4, p.height / perInch * 25.4), QPageSize::Millimeter,
                       QString(), QPageSize::ExactMatch);
    };
    writer.setPageLayout(QPageLayout(pageSize(report.at(0)), QPageLayout::Portrait, QMarginsF()));

    QPainter painter;
    ReportPainter paint(fonts);
    bool first = true;
    // Copies follow one another as whole sets, so three pages twice run 1 2 3 1 2 3; a count of
    // zero or less still gives one.
    for (int copy = 0; copy < std::max(1, copies); ++copy) {
      for (int i = 0; i < report.pageCount(); ++i) {
        const PreparedPage& p = report.at(i);
        if (!first) {
          // The layout applies from the next page begun, so it is set before newPage().
          writer.setPageLayout(QPageLayout(pageSize(p), QPageLayout::Portrait, QMarginsF()));
          writer.newPage();
        }
        if (first && !painter.begin(&writer)) throw std::runtime_error("PDF writer cannot start");
        first = false;
        const double perInch = p.units.perInch();
        paint.paint(painter, p, QRectF(0, 0, p.width / perInch * kResolution, p.height / perInch * kResolution),
                    kResolution);
      }
    }
    // Finishing the painter makes Qt write the cross-reference table and trailer that
    // addDocumentInfo looks for.
    painter.end();
  }
  return addDocumentInfo(bytes, info);
}

}  // namespace

void PdfExport::write(const PreparedReport& report, const PdfInfo& info, QIODevice& out) const {
  // The PDF is built whole before the first byte goes out, so a failed rendering leaves the stream
  // untouched.
  const QByteArray bytes = render(report, info);
  if (out.write(bytes) != bytes.size()) throw std::runtime_error("PDF stream refused the bytes");
}

void PdfExport::save(const PreparedReport& report, const PdfInfo& info, const std::filesystem::path& file,
                     int copies) const {
  savePdf(fonts_, ReportPages(report), info, file, copies);
}

void savePdf(const FontTable& fonts, const PageSource& report, const PdfInfo& info, const std::filesystem::path& file,
             int copies) {
  if (report.pageCount() == 0) throw std::invalid_argument("a report without pages has no PDF");
  // Straight into the file, a page at a time; a text the report's own writer cannot write drops
  // what it wrote (the temporary file goes with its writer) and the painter writes the file anew.
  {
    // The block ends this writer before a second one is opened for the same file.
    platform::AtomicFileWriter out(file);
    FileSink sink(out);
    if (writePdf(fonts, report, info, sink, copies)) {
      out.commit();
      return;
    }
  }
  // Painted fully in memory first, so an error while painting comes before the new writer exists.
  const QByteArray bytes = paintedPdf(fonts, report, info, copies);
  platform::AtomicFileWriter out(file);
  out.write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  out.commit();
}

}  // namespace platform::report
