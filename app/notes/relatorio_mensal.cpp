/*
 * Lays out a sales report with one group per month and fills it from rows held in memory. The
 * constructor only builds the bands and their handlers; the figures are read when the report runs,
 * through one cursor, linha_, that every handler shares. The rows must come ordered by year and
 * month, since a month split into separate runs would get a header and a total for each run. The
 * handlers hold this, so the object must outlive the report's run.
 */
#include "app/notes/relatorio_mensal.h"

#include "platform/text.h"

using namespace platform::report;

RelatorioMensal::RelatorioMensal(std::vector<VendaMesTipoPag> linhas) : linhas_(std::move(linhas)) { montar(); }

void RelatorioMensal::montar() {
  BandReport& r = report;
  r.title = "Relatório Anual ";
  r.page = PageSetup::a4Portrait();
  r.units = Units::pixels();
  const FontSpec normal{"Arial", 10};
  const FontSpec negrito{"Arial", 10, 0, true};
  const std::string dinheiro = "#,##0.00";

  // Resets the cursor to before the first row, so that the same report can be run again.
  r.beforePrint = [this](BandReport&) {
    linha_ = -1;
    mesGrupo_ = 0;
    totalGrupo_ = 0;
  };
  // With two rows it yields 0 and 1, then stops at 2, where atual() would read past the end.
  r.nextRecord = [this] { return ++linha_ < static_cast<int>(linhas_.size()); };

  Band& titulo = r.addBand(BandKind::Title, "TitleBand1", 40);
  titulo.add(Element::label("QRLabel1", 0, 8, 400, 24, "Relatório Anual ", {"Arial", 16, 0, true}));

  Group g;
  g.name = "QRGroup1";
  // A month of another year is another group too.
  g.key = [this] { return std::to_string(atual().ano) + "-" + std::to_string(atual().mes); };
  g.header = Band("QRGroup1", BandKind::GroupHeader, 24);
  g.header->add(Element::label("QRLabel2", 0, 4, 40, 16, "Ano: ", negrito));
  g.header->add(Element::label("QRDBText1", 40, 4, 80, 16, "", normal));
  g.header->add(Element::label("QRLabel3", 140, 4, 40, 16, "Mês: ", negrito));
  g.header->add(Element::label("QRDBText2", 180, 4, 60, 16, "", normal));
  // Starts the month's total from zero before its rows are added.
  g.header->beforePrint = [this](BandEvent& e) {
    mesGrupo_ = atual().mes;
    totalGrupo_ = 0;
    e.band.element("QRDBText1").text = std::to_string(atual().ano);
    e.band.element("QRDBText2").text = std::to_string(atual().mes);
  };
  g.footer = Band("QRBand1", BandKind::GroupFooter, 24);
  g.footer->add(Element::label("QRLabel4", 0, 4, 80, 16, "Total mês: ", negrito));
  g.footer->add(Element::label("QRLabel5", 80, 4, 60, 16, "", negrito));
  g.footer->add(Element::label("QRExpr1", 380, 4, 120, 16, "", negrito, Align::Right));
  // The footer's handler already sees the next group's record: the month and its total are kept.
  g.footer->beforePrint = [this, dinheiro](BandEvent& e) {
    e.band.element("QRLabel5").text = std::to_string(mesGrupo_);
    e.band.element("QRExpr1").text = platform::formatFloat(dinheiro, totalGrupo_);
  };
  r.groups.push_back(std::move(g));

  Band& detalhe = r.addBand(BandKind::Detail, "DetailBand1", 18);
  detalhe.add(Element::label("QRDBText3", 0, 1, 240, 16, "", normal));
  detalhe.add(Element::label("QRDBText4", 250, 1, 60, 16, "", normal, Align::Right));
  detalhe.add(Element::label("QRDBText5", 380, 1, 120, 16, "", normal, Align::Right));
  // dinheiro is copied in, as montar's local is gone when the report runs.
  detalhe.beforePrint = [this, dinheiro](BandEvent& e) {
    e.band.element("QRDBText3").text = atual().TIPOPAG;
    e.band.element("QRDBText4").text = std::to_string(atual().qtdnota);
    e.band.element("QRDBText5").text = platform::formatFloat(dinheiro, atual().total);
  };
  // Rows of 100.00 and 50.00 in one month leave 150.00 for its footer.
  detalhe.afterPrint = [this](BandEvent&) { totalGrupo_ += atual().total; };
}
