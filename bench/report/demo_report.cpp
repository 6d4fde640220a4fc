/*
 * Builds a banded report whose rows come from a counter instead of a data source. The constructor
 * lays out the bands once and installs callbacks that capture `this`. Each preparation then drives
 * those callbacks: the report's beforePrint clears the counters, nextRecord advances row_, and the
 * band callbacks rewrite element texts from row_, group_ and the running sums. They address
 * elements by position, so the order of the add calls matters to them.
 */
#include "demo_report.h"

#include <cstdio>

using namespace platform::report;

std::string brazilianAmount(int64_t cents) {
  const bool negative = cents < 0;
  uint64_t v = negative ? static_cast<uint64_t>(-cents) : static_cast<uint64_t>(cents);
  std::string whole = std::to_string(v / 100);
  // Points go in from the right, so the positions still to come stay valid: -123456789 gives whole
  // "1234567", points at 4 and then at 1, and the result "-1.234.567,89".
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ".");
  char frac[4];
  std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(v % 100));
  return (negative ? "-" : "") + whole + "," + frac;
}

namespace {
// Numbers that are wide enough come back whole: with two digits, 7 gives "07" and 123 gives "123".
// The size test also keeps the unsigned subtraction from wrapping.
std::string padded(int value, int digits) {
  std::string s = std::to_string(value);
  return s.size() < static_cast<size_t>(digits) ? std::string(digits - s.size(), '0') + s : s;
}
}  // namespace

DemoReport::DemoReport(DemoOptions options) : options_(std::move(options)) { build(); }

void DemoReport::build() {
  BandReport& r = report;
  r.title = "Relatório de demonstração";
  r.page = PageSetup::a4Portrait();
  r.page.setMargins(10);
  r.units = Units::pixels();
  const double width = r.bandWidth();
  const FontSpec normal{"Arial", 9};
  const FontSpec bold{"Arial", 9, 0, true};

  // Lets the same object be prepared again: without the reset, row_ would still be past
  // options_.rows and no record would follow.
  r.beforePrint = [this](BandReport&) {
    row_ = 0;
    group_ = 0;
    groupCents_ = 0;
    totalCents_ = 0;
  };
  // row_ is stepped before the test, so the first detail sees 1, and zero rows end at once.
  r.nextRecord = [this] { return ++row_ <= options_.rows; };

  Band& title = r.addBand(BandKind::Title, "titulo", 170);
  title.add(Element::label("lTitulo", 0, 0, 540, 24, "Relatório de demonstração", {"Arial", 14, 0, true}));
  title.add(Element::code128("barChave", 0, 40, 2 * 277, 70, options_.key));
  title.add(Element::label("lChave", 0, 114, 540, 14, options_.key, normal));
  title.add(Element::qrCode("qrUrl", width - 160, 0, 160, options_.url));

  Band& columns = r.addBand(BandKind::ColumnHeader, "colunas", 20);
  columns.add(Element::label("lCodigo", 0, 2, 80, 14, "Código", bold));
  columns.add(Element::label("lDescricao", 90, 2, 420, 14, "Descrição", bold));
  columns.add(Element::label("lValor", width - 120, 2, 120, 14, "Valor", bold, Align::Right));
  columns.add(Element::frame("linha", 0, 0, width, 19, static_cast<unsigned>(Side::Bottom)));

  Group g;
  g.name = "grupo";
  // With groupEvery 40, rows 1 to 40 give key "0" and row 41 gives "1"; max keeps the divisor
  // above zero.
  g.key = [this] { return std::to_string((row_ - 1) / std::max(1, options_.groupEvery)); };
  g.header = Band("cabecalhoGrupo", BandKind::GroupHeader, 18);
  g.header->add(Element::label("lGrupo", 0, 3, 300, 14, "Grupo", bold));
  g.header->beforePrint = [this](BandEvent& e) {
    ++group_;
    groupCents_ = 0;
    e.band.elements[0].text = "Grupo " + padded(group_, 2);
  };
  g.footer = Band("rodapeGrupo", BandKind::GroupFooter, 18);
  g.footer->add(Element::label("lTotalGrupo", 0, 2, width, 14, "", bold, Align::Right));
  g.footer->beforePrint = [this](BandEvent& e) {
    e.band.elements[0].text = "Total do grupo " + padded(group_, 2) + ": " + brazilianAmount(groupCents_);
  };
  r.groups.push_back(std::move(g));

  Band& detail = r.addBand(BandKind::Detail, "detalhe", 15);
  detail.add(Element::label("lLinha", 0, 1, 80, 14, "", normal));
  detail.add(Element::memo("mItem", 90, 1, 420, 14, "", normal));
  detail.add(Element::label("lValor", width - 120, 1, 120, 14, "", normal, Align::Right));
  detail.beforePrint = [this](BandEvent& e) {
    auto& el = e.band.elements;
    el[0].text = "Linha " + padded(row_, 4);
    std::string memo = "Item " + std::to_string(row_);
    if (row_ % 7 == 0)
      for (int k = 0; k < 20; ++k) memo += " texto longo";
    el[1].text = std::move(memo);
    el[2].text = brazilianAmount(int64_t{row_} * 125);
  };
  // Row 3 adds 375 cents, which its detail shows as "3,75"; the sums and that text must keep the
  // same formula.
  detail.afterPrint = [this](BandEvent&) {
    groupCents_ += int64_t{row_} * 125;
    totalCents_ += int64_t{row_} * 125;
  };

  Band& summary = r.addBand(BandKind::Summary, "resumo", 24);
  summary.add(Element::label("lTotalGeral", 0, 6, width, 16, "", {"Arial", 10, 0, true}, Align::Right));
  summary.beforePrint = [this](BandEvent& e) {
    e.band.elements[0].text = "Total geral: " + brazilianAmount(totalCents_);
  };

  Band& footer = r.addBand(BandKind::PageFooter, "rodape", 20);
  footer.add(Element::frame("linhaRodape", 0, 0, width, 1, static_cast<unsigned>(Side::Top)));
  footer.add(Element::label("lFolha", 0, 4, width, 14, "fl. {page}/{lastpage}", normal, Align::Right)).fields = true;
}
