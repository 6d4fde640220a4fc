#pragma once
// A report after preparation: pages of positioned drawing items in the report's units, with every
// text final (page counts filled in). Painting and the text dump read it; nothing here measures.

#include "platform/barcode.h"
#include "platform/report/report_element.h"

#include <QRectF>

#include <memory>
#include <string>
#include <vector>

namespace platform::report {

struct DrawItem {
  enum class Kind { Band, Text, TurnedText, Line, Frame, Fill, Picture, Modules };
  Kind kind = Kind::Text;
  std::string band;
  std::string element;
  QRectF rect;  // page units from the page's top-left corner

  // Text, TurnedText: one line each; a memo gives one item per line.
  std::string text;
  FontSpec font;
  double emSize = 0;
  double ascent = 0;
  double textWidth = 0;
  Align align = Align::Left;
  QColor colour = Qt::black;
  bool clip = false;  // the text is wider than its rectangle
  bool needsPageCount = false;

  // Shapes.
  double penWidth = 1;
  unsigned sides = 15;
  QRectF clipRect;  // a band cut at the page's end clips what it holds

  std::shared_ptr<const QImage> image;
  PictureMode pictureMode = PictureMode::Scale;
  std::shared_ptr<const BarcodeModules> modules;
};

// The dark modules of a code item as rectangles in page units, runs of neighbours joined so no
// hairline shows between them; a Code 128 stands between its quiet zones (kCode128QuietModules).
std::vector<QRectF> codeRectangles(const DrawItem& it);

struct PreparedPage {
  int report = 0;      // index of the report in its chain
  int number = 0;      // page number within its report
  int lastNumber = 0;  // pages of its report
  Units units;
  double width = 0, height = 0;
  std::vector<DrawItem> items;
};

struct PreparedReport {
  std::string title;
  Units units;
  std::vector<PreparedPage> pages;

  // One line per page, band and item: kind, names, rectangle (left, top, width, height) and text
  // (of a code, the encoded text),
  // numbers with at most two decimals, so layout tests can assert positions exactly.
  std::string textDump() const;
};

}  // namespace platform::report
