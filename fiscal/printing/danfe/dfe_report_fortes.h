#pragma once
// The routines that apply a printer's settings to a report of the band engine: the print job,
// the margins, the PDF output, the logo, and the two text-fitting routines, measured with the
// engine's own fonts.

#include "fiscal/printing/danfe/fyxo_dfe_report.h"
#include "platform/printers/printers.h"
#include "platform/report/band_report.h"
#include "platform/report/font_table.h"

#include <QImage>

#include <filesystem>
#include <ostream>
#include <string>

namespace fiscal::printing {

// How one report leaves the engine when it is printed or previewed.
struct ReportJob {
  platform::printers::PrintJob printJob;
  bool showProgress = false;
};

// Where a PDF goes.
struct PdfFilter {
  std::filesystem::path file;
  bool showProgress = false;
};

class DFeReportFortes {
 public:
  // Progress follows MostraStatus; the print dialog shows with MostraSetup and no preview; with
  // copies asked, the printer (when named) and the copies are set.
  static void AjustarReport(ReportJob& job, const FyxoDFeReport& printer);
  static void AjustarMargem(platform::report::BandReport& report, const FyxoDFeReport& printer);
  // A bare name lands in the install folder; the folder is created with its parents.
  static void AjustarFiltroPDF(PdfFilter& filter, const FyxoDFeReport& printer, const std::string& file);
  static void AjustarFiltroStream(PdfFilter& filter, const FyxoDFeReport& printer);
  // Makes a stream ready to hold exactly one new PDF: a stream over a string buffer (a string
  // stream or any stream writing to one) is emptied, so a shorter PDF keeps no tail of an earlier
  // one; other streams are rewound.
  static void EsvaziarStream(std::ostream& stream);
  // The logo from a file of that name, else the text's own bytes read as an image; false (and a
  // null image) when neither gives a picture.
  static bool CarregarLogo(QImage& image, const std::string& logo);
  static void AjustarLogo(platform::report::Element& image, const ExpandeLogoMarcaConfig& config);
  // Shrinks the memo's font one point at a time, never below max(1, tamanhoMinimo), until its
  // text fits its width.
  static void DiminuirFonteSeNecessario(platform::report::Element& memo, int tamanhoMinimo,
                                        const platform::report::FontTable& fonts,
                                        const platform::report::Units& units);
  // The "|"-separated fields spread with blanks to the widest text that stays below the width.
  static std::string EspacejarTextoGrafico(const std::string& texto, double largura,
                                           const platform::report::FontSpec& fonte,
                                           const platform::report::FontTable& fonts,
                                           const platform::report::Units& units);
};

// The text with each "|" replaced by blanks so that it is `n` characters long; the blanks are
// shared equally and the remainder goes one each to the last bars. Without bars, blanks on the
// right.
std::string espalharTexto(const std::string& texto, size_t n);

}  // namespace fiscal::printing
