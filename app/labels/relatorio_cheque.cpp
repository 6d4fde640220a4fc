/*
 * Lays out and fills the cheque report. The constructor calls montar, which places empty elements
 * on a detail band and installs the handlers. During a run, nextRecord moves atual_ through
 * cheques_, and the band's beforePrint writes that cheque's texts into the elements, found by
 * name. The handlers capture this, so the object must stay alive and in place while report is in
 * use.
 */
#include "app/labels/relatorio_cheque.h"

#include "app/functions_u.h"
#include "platform/report/font_table.h"
#include "platform/text.h"

using namespace platform::report;

namespace {

const FontSpec kFonte{"Arial", 10};
const char* const kValor = "#,##0.00";
constexpr double kAlturaTexto = 5;

// The date as the short date format writes it, which the date-part routines read.
std::string dataTexto(const Cheque& c) { return platform::formatDate(c.VENCIMENTO); }

}  // namespace

RelatorioCheque::RelatorioCheque(std::vector<Cheque> cheques, const FontTable& fontes)
    : cheques_(std::move(cheques)), fontes_(fontes) {
  montar();
}

std::string RelatorioCheque::valorExtenso(const Cheque& c) { return FunctionsU::ValorExtenso(c.VALOR); }

std::string RelatorioCheque::diaMes(const Cheque& c) {
  const std::string d = dataTexto(c);
  // stoi turns a month such as "03" into 3, and throws when the text does not start with a number.
  return FunctionsU::ExtractDay(d) + "      " + FunctionsU::mesExtenso(std::stoi(FunctionsU::ExtractMonth(d)));
}

std::string RelatorioCheque::ano(const Cheque& c) { return FunctionsU::ExtractYear(dataTexto(c)); }

void RelatorioCheque::montar() {
  BandReport& r = report;
  r.title = "Cheque";
  r.units = Units::millimetres();
  r.page = PageSetup::custom(214.3, 329.9);
  r.page.marginLeftMm = 5;
  r.page.marginRightMm = 10;
  r.page.marginTopMm = 3;
  r.page.marginBottomMm = 2;
  // Each run starts before the first cheque, so the report can be run again. With two cheques
  // atual_ goes -1, 0, 1 and then nextRecord gives false; with none it gives false at once.
  r.beforePrint = [this](BandReport&) { atual_ = -1; };
  r.nextRecord = [this] {
    if (atual_ + 1 >= static_cast<int>(cheques_.size())) return false;
    ++atual_;
    return true;
  };

  Band& b = r.addBand(BandKind::Detail, "QRBand2", 76.2);
  const double direita = r.bandWidth();
  // Width from a left position to the band's right edge. QRDBText3 stops at its neighbour instead:
  // 136.3 - 80.2 leaves it 56.1 mm.
  auto ate = [direita](double left) { return direita - left; };
  b.add(Element::label("QRDBText1", 168.3, 0.5, ate(168.3), kAlturaTexto, "", kFonte));
  b.add(Element::label("QRLabelExtenso", 55.8, 9.5, ate(55.8), kAlturaTexto, "", kFonte));
  b.add(Element::label("QRDBText2", 43.4, 23.0, ate(43.4), kAlturaTexto, "", kFonte));
  b.add(Element::label("QRDBText3", 80.2, 29.6, 136.3 - 80.2, kAlturaTexto, "", kFonte));
  b.add(Element::label("QRLabelDiaMes", 136.3, 29.6, 181.5 - 136.3, kAlturaTexto, "", kFonte));
  b.add(Element::label("QRLabelAno", 181.5, 29.6, ate(181.5), kAlturaTexto, "", kFonte));
  b.add(Element::label("QRDBText4", 0.8, 29.4, 22.8, kAlturaTexto, "", kFonte));
  b.add(Element::label("QRDBText5", 0.8, 35.5, 22.8, kAlturaTexto, "", kFonte));
  b.add(Element::memo("QRDBText6", 0.8, 41.5, 22.8, 15.1, "", kFonte));
  b.beforePrint = [this](BandEvent& e) {
    const Cheque& c = cheques_[static_cast<size_t>(atual_)];
    Band& band = e.band;
    const std::string valor = platform::formatFloat(kValor, c.VALOR);
    band.element("QRDBText1").text = valor;
    band.element("QRLabelExtenso").text = valorExtenso(c);
    band.element("QRDBText2").text = c.NOME;
    band.element("QRDBText3").text = c.LOCAL;
    band.element("QRLabelDiaMes").text = diaMes(c);
    band.element("QRLabelAno").text = ano(c);
    band.element("QRDBText4").text = valor;
    band.element("QRDBText5").text = dataTexto(c);
    // The lines of the payee that fit the stub's box.
    Element& canhoto = band.element("QRDBText6");
    const double em = canhoto.font.sizeInUnits(report.units);
    const auto linhas = fontes_.wrap(canhoto.font, em, c.NOME, canhoto.width);
    const double altura = fontes_.lineHeight(canhoto.font, em);
    std::string texto;
    // Whole lines are kept while their total height fits: at 4 mm a line, three take 12 of the
    // 15.1 mm and a fourth would need 16.
    for (size_t i = 0; i < linhas.size() && altura * static_cast<double>(i + 1) <= canhoto.height; ++i)
      texto += (i ? "\n" : "") + linhas[i];
    canhoto.text = texto;
  };
}
