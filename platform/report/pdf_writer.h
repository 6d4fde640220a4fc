#pragma once
// A PDF writer for prepared reports: texts, lines, frames, fills, codes and pictures, written
// straight from the drawing items without a painter. What does not change between documents is
// built once per process and reused: each face's embedded subset (its glyphs kept under their own
// numbers, so texts need no re-encoding), its advances and its character map. A receipt or a
// DANFE then costs its page contents and one compression of each, not a font subset per
// document.

#include "platform/report/font_table.h"
#include "platform/report/prepared_report.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace platform::report {

struct PdfInfo {
  std::string title;
  std::string author;
  std::string keywords;
  std::string creator;
};

// A PDF text string in UTF-16 with its byte-order mark, as hexadecimal.
QByteArray pdfTextString(const std::string& utf8);
// The XMP packet that carries the document information for readers that look there.
QByteArray xmpPacket(const PdfInfo& info);

class PdfWriter {
 public:
  explicit PdfWriter(const FontTable& fonts) : fonts_(fonts) {}

  // The whole file, `copies` times the pages; nothing when some text needs a face the table has
  // no file for or a character its face lacks, so the caller can draw it through a painter with
  // font fallback instead.
  std::optional<QByteArray> write(const PreparedReport& report, const PdfInfo& info, int copies = 1) const;

 private:
  const FontTable& fonts_;
};

}  // namespace platform::report
