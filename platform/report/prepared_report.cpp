/*
 * Turns prepared pages into a line-by-line text listing, and a code item's module grid into
 * rectangles. The two jobs share no state: the listing walks pages and items in stored order
 * through the small formatting helpers, and the rectangles come from the item's box and its
 * modules alone.
 */
#include "platform/report/prepared_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::report {

namespace {

// Rounds before printing, then strips trailing zeros: 12.504 gives "12.50" and then "12.5", while
// 100 gives "100.00" and then "100". The point stops the stripping, so zeros of the whole part
// survive.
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
      // A band line ends here, without element or text; its items follow with a deeper indent.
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

// A missing or empty grid gives no rectangles. One row is treated as a bar code at full box
// height; more rows take square modules from the tighter side, anchored top left: 21 x 21 modules
// in a 42 x 63 box are 2 units each and fill 42 x 42.
std::vector<QRectF> codeRectangles(const DrawItem& it) {
  std::vector<QRectF> out;
  if (!it.modules) return out;
  const BarcodeModules& m = *it.modules;
  if (m.width == 0 || m.height == 0) return out;
  const bool qr = m.height > 1;
  // A bar code keeps its quiet zone inside its box, so no frame line or neighbour stands close
  // enough to the bars for a strict reader to refuse the code.
  const double quiet = qr ? 0 : kCode128QuietModules;
  double mw = it.rect.width() / (m.width + 2 * quiet);
  double mh = qr ? it.rect.height() / m.height : it.rect.height();
  if (qr) mw = mh = std::min(mw, mh);
  const double left = it.rect.left() + quiet * mw;
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width;) {
      if (!m.at(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < m.width && m.at(end, y)) ++end;
      out.emplace_back(left + x * mw, it.rect.top() + y * mh, (end - x) * mw, mh);
      x = end;
    }
  }
  return out;
}

}  // namespace platform::report
