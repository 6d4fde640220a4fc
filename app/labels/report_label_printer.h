#pragma once
// The label printer's library on the band-report engine: the labels a job describes are drawn as
// PDF pages, one page per row printed, and written into the job's file, which CUPS printers take
// as they take any document.
//
// The drawing, in the printer's dots (203 per inch):
// - a row is a page 104 mm wide (the head of a 4-inch label printer) and 16 mm tall, or taller
//   when what it holds reaches lower;
// - bar codes of type 'D' are Code 128, their modules `narrow` dots wide (2 when 0) and `height`
//   dots tall; type 'W' is a QR code of modules `narrow` dots square (3 when 0); mode 'b' or 'B'
//   writes the code under the bars;
// - texts are drawn in Arial (Liberation Sans), their top at y, size codes 0 to 6 giving 4, 6, 8,
//   10, 12, 14 and 18 points, times the vertical factor.
// Only orientation 1 (upright) is drawn; another orientation, an unknown bar-code type or size
// code, or a code the symbology cannot hold answers a non-zero code and draws nothing. Darkness,
// cutting and the USB calls are accepted and change nothing in the drawing.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/labels/label_printer_library.h"
#include "platform/report/report_element.h"

namespace platform {
class Clock;
}
namespace platform::report {
class FontTable;
}

class ReportLabelPrinter : public LabelPrinterLibrary {
 public:
  static constexpr double kDotsPerInch = 203;
  static constexpr double kRowWidthMm = 104;
  static constexpr double kRowHeightMm = 16;

  // Error codes.
  static constexpr int kOk = 0;
  static constexpr int kNoJob = 1;       // nothing opened by A_CreatePrn
  static constexpr int kRefused = 2;     // arguments this drawing does not know
  static constexpr int kNothingToPrint = 3;

  ReportLabelPrinter(const platform::report::FontTable& fonts, const platform::Clock& clock)
      : fonts_(fonts), clock_(clock) {}

  // The point size of a text size code; nothing for an unknown code.
  static std::optional<double> points(int sizeCode);
  // What a text of a size code (factors 1) takes as this drawing draws it, in dots: its width and
  // its line's height. 0 for an unknown size code.
  static double textWidth(const platform::report::FontTable& fonts, int sizeCode, const std::string& data);
  static double textHeight(const platform::report::FontTable& fonts, int sizeCode);
  // The width in dots of a Code 128 bar code ('D') of modules `narrow` dots wide (0: 2); throws
  // std::invalid_argument for a code the symbology cannot hold.
  static double code128Width(const std::string& data, int narrow);
  // Where mode 'b' writes the code under the bars: its size code and its gap below them.
  static constexpr int kReadableSize = 1;
  static constexpr int kReadableGap = 2;

  int A_CreateUSBPort(int nPort) override;
  int A_GetUSBBufferLen() override;
  int A_CreatePrn(int selection, const std::string& filename) override;
  int A_Set_Darkness(int heat) override;
  int A_Prn_Barcode(int x, int y, int ori, char type, int narrow, int width, int height, char mode, int numeric,
                    const std::string& data) override;
  int A_Prn_Text(int x, int y, int ori, int font, int type, int hor_factor, int ver_factor, char mode, int numeric,
                 const std::string& data) override;
  int A_Print_Out(int width, int height, int copies, int amount) override;
  int A_Set_Cutting(int cutting) override;
  // Writes the job's pages as a PDF into the file, whole or not at all; a file that cannot be
  // written raises std::system_error. A job of no page writes no file (and removes an old one).
  int A_ClosePrn() override;

  // The rows printed so far in the open job (each the elements of one page).
  const std::vector<std::vector<platform::report::Element>>& rows() const { return rows_; }

 private:
  void text(double x, double y, double points, const std::string& data);

  const platform::report::FontTable& fonts_;
  const platform::Clock& clock_;
  std::optional<std::filesystem::path> file_;
  std::vector<std::vector<platform::report::Element>> rows_;
  std::vector<platform::report::Element> current_;
};
