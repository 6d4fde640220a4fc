#pragma once
// PDF files of pages read one at a time (a page store): the same writers as PdfWriter and
// PdfExport, each page read, drawn, compressed and written out before the next, so a list of
// thousands of pages costs the memory of one.

#include "platform/report/font_table.h"
#include "platform/report/page_store.h"
#include "platform/report/pdf_writer.h"

#include <QByteArray>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

namespace platform::report {

// Where a PDF's bytes go as they are written.
class PdfSink {
 public:
  virtual ~PdfSink() = default;
  // Throws when the bytes cannot be kept (a full disk); the document is then given up.
  virtual void write(const char* data, size_t size) = 0;
};

// A PDF written a page at a time. Each page's contents go to the sink compressed as soon as the
// page is drawn, with the page's own object; the faces, the document's pages tree and its index
// when it ends. The index's lines of the pages' objects, the one part of the file that grows with
// the pages and is written last, are set aside in the spool given (a page store's temporary file)
// or, without one, in memory. What the writer holds is the page being written, the document's faces
// and the names of its pictures: the same after the tenth page as after the ten-thousandth.
class PdfPageWriter {
 public:
  // `pages`: how many pages will be added, copies included.
  PdfPageWriter(const FontTable& fonts, PdfSink& out, int pages, ByteSpool* spool = nullptr);
  ~PdfPageWriter();
  PdfPageWriter(const PdfPageWriter&) = delete;
  PdfPageWriter& operator=(const PdfPageWriter&) = delete;

  // False when some text needs a face the table has no file for or a character its face lacks:
  // the bytes already written are then no document.
  bool add(const PreparedPage& page);
  // The faces, pictures' masks, pages tree, information and index; throws std::logic_error when
  // fewer or more pages were added than announced.
  void finish(const PdfInfo& info);

  // The bytes of the writer's buffers and tables, spool excepted: what it costs while it writes.
  size_t heldBytes() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// As PdfWriter::write: nothing when some text needs a face or a character the report's own writer
// lacks.
std::optional<QByteArray> writePdf(const FontTable& fonts, const PageSource& pages, const PdfInfo& info,
                                   int copies = 1);
// Into a sink, a page at a time; false as above, with part of a document written.
bool writePdf(const FontTable& fonts, const PageSource& pages, const PdfInfo& info, PdfSink& out, int copies = 1);
// As PdfExport::render and PdfExport::save. The file is written as its pages are, appearing whole
// or not at all.
QByteArray renderPdf(const FontTable& fonts, const PageSource& pages, const PdfInfo& info, int copies = 1);
void savePdf(const FontTable& fonts, const PageSource& pages, const PdfInfo& info, const std::filesystem::path& file,
             int copies = 1);

}  // namespace platform::report
