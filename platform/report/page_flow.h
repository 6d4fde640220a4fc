#pragma once
// Where bands go on pages, from their measured heights alone: no drawing, no fonts. The preparer
// asks it before placing each band; tests drive it with tables of heights.

namespace platform::report {

// The body of a page, in report units from the page's top edge: bands go from `top` down to
// `bottom`, less what the page footers take. On continuous paper there is no bottom: the page is
// as tall as its content.
struct PageFrame {
  double top = 0;
  double bottom = 0;
  bool continuous = false;
};

struct BandSlot {
  int page = 0;
  double y = 0;
  double height = 0;     // as placed: cut at the body's end when the band is taller than the room
  bool cut = false;
};

class PageFlow {
 public:
  explicit PageFlow(PageFrame frame) : frame_(frame) {}

  // Starts the next page; the footers' room is reserved separately.
  void openPage();
  // Keeps room at the bottom of this page for its footers.
  void reserveFooters(double height) { reserved_ = height; }
  // The room a fresh page leaves for flowing bands under its repeating headers and over its
  // footers. Until it is told, a fresh page is taken to hold as much as the whole frame.
  void setFreshBody(double height) { freshBody_ = height; }

  bool pageOpen() const { return page_ > 0; }
  int page() const { return page_; }
  double cursor() const { return cursor_; }
  // The last line bands may reach on this page.
  double limit() const;
  // Whether a band of this height fits the room left on this page.
  bool fits(double height) const;

  // A repeating header or column header: placed at the cursor and never the cause of a page break.
  BandSlot placeFixed(double height);
  // A band of the first page only (a title): placed like a header, but the page then holds less
  // than a fresh one, which the flowing bands take into account.
  BandSlot placeTitle(double height);
  // Whether a flowing band of this height needs a fresh page first. A band that does not fit the
  // room left goes to a fresh page whenever that page would give it more room: so a band never
  // stays cut on a page whose fixed bands leave it too little, and a band taller than any page's
  // body is cut on a page of its own instead of starting page after page.
  bool needsNewPage(double height, bool newPageBefore) const;
  // A flowing band at the cursor, cut at the limit.
  BandSlot placeFlow(double height);
  // Where the footers of this page begin: above the bottom on paged paper, under the content on
  // continuous paper.
  double footerTop(double footersHeight) const;

 private:
  BandSlot place(double height);

  PageFrame frame_;
  int page_ = 0;
  double cursor_ = 0;
  double reserved_ = 0;
  double freshBody_ = -1;
  bool hasFlow_ = false;
  bool hasTitle_ = false;
};

}  // namespace platform::report
