#pragma once
// Prepared reports as PDF files or streams, with the document information that PDF readers show
// (title, author, keywords, creator). The report's own writer (PdfWriter) writes them all; a report
// it cannot write goes through Qt's PDF writer, which records only title and creator, so author and
// keywords are then added by an incremental update: a new information object, a cross-reference
// section for it and a trailer pointing back at the original one. The XMP packet carries the same
// values.

#include "platform/report/font_table.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/prepared_report.h"

#include <QByteArray>
#include <QIODevice>

#include <filesystem>
#include <string>

namespace platform::report {

class PdfExport {
 public:
  explicit PdfExport(const FontTable& fonts) : fonts_(fonts) {}

  // The whole file; `copies` repeats the pages (a printer mapped to a file).
  QByteArray render(const PreparedReport& report, const PdfInfo& info, int copies = 1) const;
  // Into a stream; throws std::runtime_error when the stream refuses the bytes.
  void write(const PreparedReport& report, const PdfInfo& info, QIODevice& out) const;
  // A file written whole or not at all (a temporary file in the same folder, renamed when
  // complete); a folder that cannot be written raises std::system_error and leaves no file.
  void save(const PreparedReport& report, const PdfInfo& info, const std::filesystem::path& file,
            int copies = 1) const;

 private:
  const FontTable& fonts_;
};

// Appends the incremental update that sets the document information of a PDF whose last section
// ends with a classic trailer. Throws std::runtime_error when the PDF has no trailer to extend.
QByteArray addDocumentInfo(const QByteArray& pdf, const PdfInfo& info);

}  // namespace platform::report
