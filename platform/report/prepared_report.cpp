#include "platform/report/prepared_report.h"

#include <cmath>
#include <cstdio>

namespace platform::report {

namespace {

std::string number(double v) {
  double r = std::round(v * 100) / 100;
  if (r == 0) r = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", r);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string rect(const QRectF& r) {
  return number(r.left()) + "," + number(r.top()) + " " + number(r.width()) + "x" + number(r.height());
}

const char* kindName(DrawItem::Kind k) {
  switch (k) {
    case DrawItem::Kind::Band: return "band";
    case DrawItem::Kind::Text: return "text";
    case DrawItem::Kind::TurnedText: return "turned";
    case DrawItem::Kind::Line: return "line";
    case DrawItem::Kind::Frame: return "frame";
    case DrawItem::Kind::Fill: return "fill";
    case DrawItem::Kind::Picture: return "picture";
    case DrawItem::Kind::Modules: return "code";
  }
  return "item";
}

}  // namespace

std::string PreparedReport::textDump() const {
  std::string out;
  for (const PreparedPage& p : pages) {
    out += "page " + std::to_string(p.number) + "/" + std::to_string(p.lastNumber) + " report " +
           std::to_string(p.report + 1) + " " + number(p.width) + "x" + number(p.height) + "\n";
    for (const DrawItem& it : p.items) {
      if (it.kind == DrawItem::Kind::Band) {
        out += "  band " + it.band + " " + rect(it.rect) + "\n";
        continue;
      }
      out += "    " + std::string(kindName(it.kind)) + " " + it.element + " " + rect(it.rect);
      if (it.kind == DrawItem::Kind::Text || it.kind == DrawItem::Kind::TurnedText ||
          it.kind == DrawItem::Kind::Modules)
        out += " \"" + it.text + "\"";
      out += "\n";
    }
  }
  return out;
}

}  // namespace platform::report
