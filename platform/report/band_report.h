#pragma once
// The definition of a band report: page setup, bands with their elements, record sources and
// handlers. A layout builds one, keeps its own data and cursor behind the source callbacks, and
// hands it to the preparer.

#include "platform/report/report_element.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::report {

// Paper in millimetres. Continuous paper is one page as tall as its content (receipts); its
// height is then only the design height.
struct PageSetup {
  double widthMm = 210;
  double heightMm = 297;
  double marginLeftMm = 10, marginTopMm = 10, marginRightMm = 10, marginBottomMm = 10;
  bool continuous = false;

  static PageSetup a4Portrait() { return {}; }
  static PageSetup a4Landscape() { return {297, 210}; }
  static PageSetup custom(double widthMm, double heightMm) { return {widthMm, heightMm}; }
  static PageSetup continuousPaper(double widthMm) {
    PageSetup p{widthMm, 400};
    p.continuous = true;
    return p;
  }
  void setMargins(double mm) { marginLeftMm = marginTopMm = marginRightMm = marginBottomMm = mm; }
};

enum class BandKind {
  PageHeader,    // top of every page
  Title,         // first page only, under the page headers
  ColumnHeader,  // every page, under the headers and the title
  Detail,        // once per record
  SubDetail,     // once per record of a child source, for each master record
  GroupHeader,   // when a group key changes, before the record
  GroupFooter,   // when a group key changes, before the next group's header, and after the last record
  Summary,       // after the last record
  PageFooter,    // bottom of every page
};

std::string_view bandKindName(BandKind kind);

struct Band;

// What a handler receives: the band (whose elements and height it may change; changes stay for
// later prints), the page on which the band is about to print, and whether it prints this time.
// The before-print handler runs before the band is measured, so a band that then proves too tall
// for the rest of the page prints on the next page although its handler was told the current one;
// headers and footers always learn their own page.
struct BandEvent {
  Band& band;
  int page;
  bool print = true;
};

struct Band {
  std::string name;
  BandKind kind = BandKind::Detail;
  double height = 0;
  bool visible = true;
  bool newPageBefore = false;  // starts on a fresh page (a summary that wants its own page)
  std::vector<Element> elements;
  std::function<void(BandEvent&)> beforePrint;
  std::function<void(BandEvent&)> afterPrint;

  Band() = default;
  Band(std::string n, BandKind k, double h) : name(std::move(n)), kind(k), height(h) {}

  Element& add(Element e) { return elements.emplace_back(std::move(e)); }
  // The element of that name; throws std::out_of_range when there is none.
  Element& element(std::string_view elementName);
};

// A break when the key changes: the header before the first record of a key, the footer after
// its last. The key is read after the master source has moved to the new record, so a footer's
// handler sees the next group's record: layouts keep their group totals themselves.
struct Group {
  std::string name;
  std::function<std::string()> key;
  std::optional<Band> header;
  std::optional<Band> footer;
};

// The records of a child source, printed after each master record: `open` rewinds the child for
// the current master record, `next` moves to its next record and answers whether there is one.
struct SubDetail {
  std::string name;
  std::function<void()> open;
  std::function<bool()> next;
  std::vector<Band> bands;
};

// Elements at fixed page positions outside the bands, on every page or the first page only,
// behind the bands (a watermark) or over them (a stub strip). Positions count from the page's
// top-left corner, not from the margins.
struct PageDecoration {
  std::string name;
  bool firstPageOnly = false;
  bool behindBands = false;
  bool visible = true;
  std::vector<Element> elements;
};

class BandReport {
 public:
  std::string title;
  PageSetup page;
  Units units;

  std::vector<Band> pageHeaders, titles, columnHeaders, details, summaries, pageFooters;
  std::vector<Group> groups;  // outermost first
  std::vector<SubDetail> subDetails;
  std::vector<PageDecoration> decorations;

  // Moves the master source to its next record; false when none is left. Without a source the
  // detail bands print once.
  std::function<bool()> nextRecord;
  // Once per preparation, before anything is placed.
  std::function<void(BandReport&)> beforePrint;
  // When a page starts, before its headers are placed.
  std::function<void(int page)> onNewPage;

  Band& addBand(BandKind kind, std::string name, double height);
  // The band of that name in any of the report's lists; throws std::out_of_range when none.
  Band& band(std::string_view name);
  // The decoration of that name; throws std::out_of_range when none.
  PageDecoration& decoration(std::string_view name);

  double pageWidth() const { return units.fromMillimetres(page.widthMm); }
  double pageHeight() const { return units.fromMillimetres(page.heightMm); }
  double bandLeft() const { return units.fromMillimetres(page.marginLeftMm); }
  double bandWidth() const {
    return pageWidth() - units.fromMillimetres(page.marginLeftMm) - units.fromMillimetres(page.marginRightMm);
  }
};

}  // namespace platform::report
