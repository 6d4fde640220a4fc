#pragma once
// PDF files of pages read one at a time (a page store): the same writers as PdfWriter and
// PdfExport, each page read, drawn and let go before the next.

#include "platform/report/font_table.h"
#include "platform/report/page_store.h"
#include "platform/report/pdf_writer.h"

#include <QByteArray>

#include <filesystem>
#include <optional>

namespace platform::report {

// As PdfWriter::write: nothing when some text needs a face or a character the report's own writer
// lacks. Each page's contents are kept compressed, as they will be written.
std::optional<QByteArray> writePdf(const FontTable& fonts, const PageSource& pages, const PdfInfo& info,
                                   int copies = 1);
// As PdfExport::render and PdfExport::save.
QByteArray renderPdf(const FontTable& fonts, const PageSource& pages, const PdfInfo& info, int copies = 1);
void savePdf(const FontTable& fonts, const PageSource& pages, const PdfInfo& info, const std::filesystem::path& file,
             int copies = 1);

}  // namespace platform::report
