/*
 * Turns label calls into a PDF. A_CreatePrn opens a job in file_, the text and bar code calls
 * collect elements in current_, A_Print_Out moves them into rows_ as one row, and A_ClosePrn lays
 * each row out as a report of its own and saves them together. Outside an open job, the drawing,
 * print-out and closing calls answer kNoJob.
 */
#include "app/labels/report_label_printer.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "platform/barcode.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"
#include "platform/report/pdf_export.h"
#include "platform/report/report_preparer.h"

using namespace platform::report;

namespace {

const Units kDots = Units::dots(ReportLabelPrinter::kDotsPerInch);

FontSpec fonte(double points) { return FontSpec{"Arial", points}; }

}  // namespace

// The code is an index into the table: 3 gives 10 points, while -1 or 7 give nullopt, which
// A_Prn_Text refuses and the measuring functions turn into 0.
std::optional<double> ReportLabelPrinter::points(int sizeCode) {
  static constexpr double kPontos[] = {4, 6, 8, 10, 12, 14, 18};
  if (sizeCode < 0 || sizeCode >= static_cast<int>(std::size(kPontos))) return std::nullopt;
  return kPontos[sizeCode];
}

double ReportLabelPrinter::textWidth(const FontTable& fonts, int sizeCode, const std::string& data) {
  const auto pts = points(sizeCode);
  if (!pts) return 0;
  const FontSpec f = fonte(*pts);
  return fonts.width(f, f.sizeInUnits(kDots), data);
}

double ReportLabelPrinter::textHeight(const FontTable& fonts, int sizeCode) {
  const auto pts = points(sizeCode);
  if (!pts) return 0;
  const FontSpec f = fonte(*pts);
  return fonts.lineHeight(f, f.sizeInUnits(kDots));
}

// A bar width of 0 or less counts as 2 dots, so 90 modules give 180 dots. A_Prn_Barcode draws with
// this same width.
double ReportLabelPrinter::code128Width(const std::string& data, int narrow) {
  return static_cast<double>(platform::encodeCode128(data).width) * (narrow > 0 ? narrow : 2);
}

int ReportLabelPrinter::A_CreateUSBPort(int) { return kOk; }
int ReportLabelPrinter::A_GetUSBBufferLen() { return 0; }
int ReportLabelPrinter::A_Set_Darkness(int) { return kOk; }
int ReportLabelPrinter::A_Set_Cutting(int) { return kOk; }

int ReportLabelPrinter::A_CreatePrn(int, const std::string& filename) {
  file_ = std::filesystem::path(filename);
  rows_.clear();
  current_.clear();
  return kOk;
}

void ReportLabelPrinter::text(double x, double y, double pts, const std::string& data) {
  const FontSpec f = fonte(pts);
  const double em = f.sizeInUnits(kDots);
  Element e = Element::label("texto" + std::to_string(current_.size()), x, y, fonts_.width(f, em, data),
                             fonts_.lineHeight(f, em), data, f);
  e.autoSize = true;
  current_.push_back(std::move(e));
}

int ReportLabelPrinter::A_Prn_Barcode(int x, int y, int ori, char type, int narrow, int, int height, char mode, int,
                                      const std::string& data) {
  if (!file_) return kNoJob;
  if (ori != 1 || height < 0) return kRefused;
  const std::string nome = "codigo" + std::to_string(current_.size());
  // Encoding comes before push_back, so a code that is rejected leaves current_ untouched and ends
  // in kRefused.
  try {
    if (type == 'D') {
      if (height == 0) return kRefused;
      current_.push_back(Element::code128(nome, x, y, code128Width(data, narrow), height, data));
      if (mode == 'b' || mode == 'B') text(x, y + height + kReadableGap, *points(kReadableSize), data);
      return kOk;
    }
    if (type == 'W') {
      const int modulo = narrow > 0 ? narrow : 3;
      const double lado =
          static_cast<double>(platform::encodeQrCode(data, platform::QrCharset::Auto, 0).width) * modulo;
      current_.push_back(Element::qrCode(nome, x, y, lado, data));
      return kOk;
    }
  } catch (const std::invalid_argument&) {
    // The symbology cannot hold the code: the label prints without it, as the printer would.
  }
  return kRefused;
}

int ReportLabelPrinter::A_Prn_Text(int x, int y, int ori, int, int type, int, int ver_factor, char, int,
                                   const std::string& data) {
  if (!file_) return kNoJob;
  const auto pts = points(type);
  if (ori != 1 || !pts) return kRefused;
  // The vertical factor scales the whole font, with 0 or less taken as 1: size code 3 at factor 2
  // prints at 20 points.
  text(x, y, *pts * std::max(ver_factor, 1), data);
  return kOk;
}

int ReportLabelPrinter::A_Print_Out(int, int, int, int) {
  if (!file_) return kNoJob;
  rows_.push_back(std::move(current_));
  current_.clear();
  return kOk;
}

int ReportLabelPrinter::A_ClosePrn() {
  if (!file_) return kNoJob;
  // The job is taken out of the members first, so a failure while preparing or saving leaves no
  // job open and no rows behind. Elements not yet passed to A_Print_Out are dropped.
  const std::filesystem::path file = *file_;
  file_.reset();
  current_.clear();
  std::vector<std::vector<Element>> rows = std::move(rows_);
  rows_.clear();
  // Removing the file keeps an earlier job from standing in for an empty one.
  if (rows.empty()) {
    std::error_code ignorado;
    std::filesystem::remove(file, ignorado);
    return kNothingToPrint;
  }
  // Sized once up front, because cadeia keeps pointers into it that a reallocation would break.
  std::vector<BandReport> paginas(rows.size());
  std::vector<BandReport*> cadeia;
  for (size_t i = 0; i < rows.size(); ++i) {
    BandReport& r = paginas[i];
    r.title = "Etiquetas";
    r.units = kDots;
    double fundo = kDots.fromMillimetres(kRowHeightMm);
    // The page grows past kRowHeightMm when an element reaches lower, with 8 dots to spare: top
    // 300 and height 60 make 368 dots, about 46 mm.
    for (const Element& e : rows[i]) fundo = std::max(fundo, e.top + e.height + 8);
    r.page = PageSetup::custom(kRowWidthMm, fundo / kDotsPerInch * 25.4);
    r.page.setMargins(0);
    // A dot short of the page, so rounding never pushes the row onto a page of its own.
    Band& linha = r.addBand(BandKind::Detail, "Linha", fundo - 1);
    linha.elements = std::move(rows[i]);
    cadeia.push_back(&r);
  }
  ReportPreparer preparer(fonts_, clock_);
  const PreparedReport preparado = preparer.prepare(cadeia);
  PdfExport(fonts_).save(preparado, PdfInfo{"Etiquetas", {}, {}, "Vondrel"}, file);
  return kOk;
}
