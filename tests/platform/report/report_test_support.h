#pragma once
// Small builders and readers shared by the report tests.

#include "platform/report/band_report.h"
#include "platform/report/prepared_report.h"

#include <string>

namespace platform::report::testing {

// A report in millimetres on a page of the given size without margins, so band positions read as
// millimetres from the page's top.
inline BandReport plainReport(double widthMm = 100, double heightMm = 100) {
  BandReport r;
  r.units = Units::millimetres();
  r.page = PageSetup::custom(widthMm, heightMm);
  r.page.setMargins(0);
  return r;
}

// A source of n records; `current` is the record the report is on (1-based).
struct Counter {
  int n = 0;
  int current = 0;
  std::function<bool()> source() {
    return [this] { return ++current <= n; };
  }
};

// "p<page>/<last> <band>@<y>+<height> ..." with one line per page: the band layout of a report.
inline std::string bandLayout(const PreparedReport& r) {
  std::string out;
  auto num = [](double v) {
    std::string s = std::to_string(std::round(v * 100) / 100);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  };
  for (const PreparedPage& p : r.pages) {
    out += "p" + std::to_string(p.number) + "/" + std::to_string(p.lastNumber);
    for (const DrawItem& it : p.items) {
      if (it.kind != DrawItem::Kind::Band) continue;
      const std::string name = it.band.substr(it.band.find(' ') + 1);
      out += " " + name + "@" + num(it.rect.top()) + "+" + num(it.rect.height());
    }
    out += "\n";
  }
  return out;
}

// Texts of one page in drawing order, joined by "|".
inline std::string pageTexts(const PreparedPage& p) {
  std::string out;
  for (const DrawItem& it : p.items)
    if (it.kind == DrawItem::Kind::Text || it.kind == DrawItem::Kind::TurnedText)
      out += (out.empty() ? "" : "|") + it.text;
  return out;
}

}  // namespace platform::report::testing
