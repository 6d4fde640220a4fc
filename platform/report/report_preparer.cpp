/*
 * Turns band reports into pages of positioned draw items. A Run walks one report: it starts a
 * page, flows the group, detail and summary bands, and closes a page with its footers when the
 * next band needs a new one. A band first runs its handler, is then measured, gets its place from
 * the PageFlow and is only then written out as items. Texts with {lastpage} wait in a list until
 * the page total is known, and while any wait, no page goes to the sink. Decoded pictures and
 * encoded codes are cached in the preparer and shared between reports.
 */
#include "platform/report/report_preparer.h"

#include "platform/report/page_flow.h"
#include "platform/text.h"

#include <QByteArray>

#include <algorithm>
#include <stdexcept>

namespace platform::report {

namespace {

constexpr std::string_view kPageField = "{page}";
constexpr std::string_view kLastPageField = "{lastpage}";
constexpr std::string_view kNowField = "{now}";
constexpr size_t kItemsPerPage = 2048;

bool isText(ElementKind k) {
  return k == ElementKind::Label || k == ElementKind::Memo || k == ElementKind::TurnedText;
}

// An element as measured for one print of its band: memos keep their wrapped lines.
struct Laid {
  // Points into the band's or decoration's own list, which must not change between measuring and
  // placing.
  const Element* element;
  std::string text;
  // Empty for a label drawn as one line; place uses this to tell the two cases apart.
  std::vector<std::string> lines;
  double height;
  FontSpec font;       // the element's, or the smaller one a label shrank to
  double linesTop = 0;  // a label fitted on two lines: where they start, from its top (above: negative)
};

constexpr std::string_view kEllipsis = "\u2026";

// Cuts a text after its last whole word that still fits `width` with an ellipsis; a first word
// too long alone is cut between characters.
std::string cutWithEllipsis(const FontTable& fonts, const FontSpec& f, double em, const std::string& text,
                            double width) {
  const QString all = QString::fromStdString(text).trimmed();
  // The ellipsis counts towards the width, and the small tolerance keeps rounding from rejecting a
  // text that fits exactly.
  const auto fits = [&](const QString& s) {
    return fonts.width(f, em, s + QString::fromUtf8(kEllipsis.data(), kEllipsis.size())) <= width + 1e-6;
  };
  // Steps back from blank to blank: "one two three" is tried as "one two", then "one". With no
  // blank left, the character loop below takes over.
  qsizetype end = all.size();
  while (end > 0) {
    const qsizetype blank = all.lastIndexOf(QChar(' '), end - 1);
    if (blank <= 0) break;
    end = blank;
    if (fits(all.left(end).trimmed())) return (all.left(end).trimmed() + QChar(0x2026)).toStdString();
  }
  for (qsizetype n = all.size(); n > 0; --n)
    if (fits(all.left(n))) return (all.left(n) + QChar(0x2026)).toStdString();
  // Also the result for an empty text, and where not even one character fits beside the ellipsis.
  return std::string(kEllipsis);
}

}  // namespace

// The state of one pass over one report. It is used for a single run, since page numbers, titles
// and waiting texts are not reset.
class ReportPreparer::Run {
 public:
  // The time is read once here, so {now} prints the same on all pages of the report. Without a
  // sink the pages simply stay in `out`.
  Run(ReportPreparer& owner, BandReport& report, int index, PreparedReport& out, PageSink* sink = nullptr)
      : owner_(owner), fonts_(owner.fonts_), report_(report), index_(index), out_(out), sink_(sink),
        flow_(frameOf(report)), now_(platform::formatDateTime("dd/mm/yyyy hh:nn:ss", owner.clock_.now())) {}

  void run() {
    // In a chain, `out` already holds the pages of earlier reports: after a first report of 3
    // pages, this one starts at index 3.
    firstPage_ = out_.pages.size();
    if (report_.beforePrint) report_.beforePrint(report_);
    startPage();
    // The first page's titles that would overrun its footers continue on the next page.
    while (carried_) {
      finishPage();
      startPage();
    }
    records();
    for (Band& s : report_.summaries) flowBand(s);
    // The last footers may hold {lastpage}, so they must be placed before the counts are filled
    // in. Filling empties the waiting list, which lets release hand on the pages still held.
    finishPage();
    fillPageCounts();
    release();
  }

 private:
  static PageFrame frameOf(const BandReport& r) {
    const Units& u = r.units;
    // In a pixel report 1123 high with margins of 10 mm (37.8 pixels), the two bounds are 37.8 and
    // 1085.2.
    return {u.fromMillimetres(r.page.marginTopMm), r.pageHeight() - u.fromMillimetres(r.page.marginBottomMm),
            r.page.continuous};
  }

  // The number a flowing band's handler sees before it is known whether the band moves to the next
  // page.
  int nextPageNumber() const { return flow_.pageOpen() ? flow_.page() : 1; }

  void records() {
    auto& groups = report_.groups;
    std::vector<std::string> keys(groups.size());
    bool any = false;
    // A report without nextRecord makes exactly one pass: `any` is false on the first call and
    // true afterwards.
    auto master = [&] {
      if (report_.nextRecord) return report_.nextRecord();
      const bool once = !any;
      return once;
    };
    while (master()) {
      // The outermost group whose key changed; groups.size() means none. Inner groups restart with
      // it even when their own keys are equal: from (A, 1) to (B, 1) gives 0, so both groups close
      // and open again.
      size_t changed = groups.size();
      for (size_t g = 0; g < groups.size(); ++g) {
        std::string key = groups[g].key ? groups[g].key() : std::string();
        if ((!any || key != keys[g]) && changed == groups.size()) changed = g;
        // Stored for each group, also after a change was found, or the next record would be
        // compared with an old key.
        keys[g] = std::move(key);
      }
      // Footers close from the innermost group outward, headers open from the outermost inward.
      // nextRecord and the key functions have already run for the new record here, so a footer
      // that needs values of the old group must have kept them.
      if (any)
        for (size_t g = groups.size(); g-- > changed;)
          if (groups[g].footer) flowBand(*groups[g].footer);
      for (size_t g = changed; g < groups.size(); ++g)
        if (groups[g].header) flowBand(*groups[g].header);
      any = true;
      for (Band& d : report_.details) flowBand(d);
      for (SubDetail& sub : report_.subDetails) {
        // Runs once per master record, before the first `next`, so the sub-detail can be set to
        // the rows of that record.
        if (sub.open) sub.open();
        while (sub.next && sub.next())
          for (Band& b : sub.bands) flowBand(b);
      }
    }
    // The last record has no successor to close its groups. Without any record neither headers nor
    // footers print.
    if (any)
      for (size_t g = groups.size(); g-- > 0;)
        if (groups[g].footer) flowBand(*groups[g].footer);
  }

  // Runs the handler and measures the band; false when the band does not print this time.
  bool ready(Band& band, int page, std::vector<Laid>& laid, double& height) {
    // The decision starts from `visible`, and the handler can turn it either way, so a hidden band
    // may still print.
    BandEvent ev{band, page, band.visible};
    if (band.beforePrint) band.beforePrint(ev);
    if (!ev.print) return false;
    // Measured after the handler, which may have changed texts or visibility.
    height = measure(band, page, laid);
    return true;
  }

  void after(Band& band, int page) {
    if (band.afterPrint) {
      BandEvent ev{band, page, true};
      band.afterPrint(ev);
    }
  }

  void fixedBand(Band& band) {
    std::vector<Laid> laid;
    double h = 0;
    if (!ready(band, flow_.page(), laid, h)) return;
    // No new page is asked for here: startPage itself calls this, and a page break would enter it
    // again.
    emitBand(band, flow_.placeFixed(h), laid);
    after(band, flow_.page());
  }

  bool titlesLeft() const { return nextTitle_ < report_.titles.size(); }

  // The titles from the first not yet placed, as many as fit this page over its footers; a title
  // taller than a whole page body is cut on a page where it comes first. False when some are left
  // for the next page.
  bool titles() {
    bool placed = false;
    while (titlesLeft()) {
      Band& band = report_.titles[nextTitle_];
      std::vector<Laid> laid;
      double h = 0;
      // A title carried over from the page before; laying it out again gives {page} its new
      // number.
      if (titleReady_) {
        h = measure(band, flow_.page(), laid);
      } else if (!ready(band, flow_.page(), laid, h)) {
        ++nextTitle_;
        continue;
      }
      // The first title on a page is placed whatever its height. Were it carried too, the loop in
      // run would never end.
      if (placed && !flow_.fits(h)) {
        titleReady_ = true;  // its handler ran; on the next page it is only measured again
        return false;
      }
      titleReady_ = false;
      emitBand(band, flow_.placeTitle(h), laid);
      after(band, flow_.page());
      placed = true;
      ++nextTitle_;
    }
    return true;
  }

  // The column headers' own height as designed, for deciding whether they still fit a page that
  // holds titles.
  double columnHeadersHeight() const {
    // No handler runs and no text is measured, so growth of a header's memo is not counted.
    double h = 0;
    for (const Band& b : report_.columnHeaders)
      if (b.visible) h += b.height;
    return h;
  }

  void flowBand(Band& band) {
    std::vector<Laid> laid;
    double h = 0;
    if (!ready(band, nextPageNumber(), laid, h)) return;
    if (flow_.needsNewPage(h, band.newPageBefore)) {
      finishPage();
      startPage();
      // Its texts were laid out for the page before; {page} now reads the new one.
      laid.clear();
      h = measure(band, flow_.page(), laid);
    }
    emitBand(band, flow_.placeFlow(h), laid);
    after(band, flow_.page());
  }

  void startPage() {
    flow_.openPage();
    // Counted apart from out_.pages, which release empties when there is a sink.
    ++pagesMade_;
    PreparedPage& p = out_.pages.emplace_back();
    owner_.mostHeld_ = std::max(owner_.mostHeld_, static_cast<int>(out_.pages.size()));
    // A page of item rows holds a few thousand items: room for them up front spares moving them
    // again and again as the page fills.
    p.items.reserve(kItemsPerPage);
    p.report = index_;
    p.number = flow_.page();
    p.units = report_.units;
    p.width = report_.pageWidth();
    p.height = report_.pageHeight();
    // Called before any band of the page is placed, so the bands' handlers find what it sets.
    if (report_.onNewPage) report_.onNewPage(p.number);
    // The footers' room is kept first, so the titles know where this page's body ends.
    double footers = 0;
    // An estimate from the designed heights; finishPage measures the footers themselves once their
    // handlers have run.
    for (const Band& b : report_.pageFooters)
      if (b.visible) footers += b.height;
    flow_.reserveFooters(footers);
    // Items paint in the order they are stored, so decorations behind the bands must come first.
    decorations(true);
    for (Band& b : report_.pageHeaders) fixedBand(b);
    // The room for items on a page without titles: with the limit at 1000, the cursor at 100 after
    // the page headers and column headers of 30, it is 870. It has to be read before a title moves
    // the cursor.
    flow_.setFreshBody(flow_.limit() - flow_.cursor() - columnHeadersHeight());
    // Read before titles() places them. Without this condition, column headers too tall for any
    // page would be carried on forever.
    const bool hadTitles = titlesLeft();
    // Titles that filled this page take the column headers, and the items under them, to the next.
    carried_ = !titles() || (hadTitles && !flow_.fits(columnHeadersHeight()));
    // The page stays open without column headers; run closes it and starts the next.
    if (carried_) return;
    for (Band& b : report_.columnHeaders) fixedBand(b);
  }

  void finishPage() {
    struct Footer {
      Band* band;
      std::vector<Laid> laid;
      double height;
    };
    // All footers are measured before the first is placed, because the top of the block depends on
    // their total height.
    std::vector<Footer> footers;
    double total = 0;
    for (Band& b : report_.pageFooters) {
      Footer f{&b, {}, 0};
      if (!ready(b, flow_.page(), f.laid, f.height)) continue;
      total += f.height;
      footers.push_back(std::move(f));
    }
    double y = flow_.footerTop(total);
    for (Footer& f : footers) {
      emitBand(*f.band, BandSlot{flow_.page(), y, f.height, false}, f.laid);
      y += f.height;
      after(*f.band, flow_.page());
    }
    PreparedPage& p = out_.pages.back();
    // Continuous paper ends below the last footer plus the bottom margin, so its length is known
    // only now.
    if (report_.page.continuous)
      p.height = y + report_.units.fromMillimetres(report_.page.marginBottomMm);
    decorations(false);
    ++owner_.pagesDone_;
    if (owner_.progress_) owner_.progress_(owner_.pagesDone_);
    release();
  }

  // Hands the finished pages on when nothing in them waits for the page count.
  void release() {
    // A single waiting {lastpage} holds back its page and those after it, since the waiting list
    // refers to them by index.
    if (!sink_ || !pending_.empty()) return;
    for (PreparedPage& p : out_.pages) sink_->add(std::move(p));
    out_.pages.clear();
    // The list of pages starts again at index 0 after being emptied.
    firstPage_ = 0;
  }

  void decorations(bool behind) {
    const int page = flow_.page();
    for (const PageDecoration& d : report_.decorations) {
      if (!d.visible || d.behindBands != behind || (d.firstPageOnly && page != 1)) continue;
      for (const Element& e : d.elements) {
        if (!e.visible) continue;
        Laid l = layOut(e, page);
        // Decorations are placed from the corner of the page, not from the left edge of the bands,
        // and are not clipped.
        place(d.name, e, l, 0, 0, QRectF());
      }
    }
  }

  std::string fields(const Element& e, int page) {
    const std::string& text = e.text;
    // {lastpage} stays in the text for fillPageCounts: "{page} of {lastpage}" becomes "3 of
    // {lastpage}" on page 3.
    if (!e.fields || text.find('{') == std::string::npos) return text;
    std::string s = platform::replaceAll(text, kPageField, std::to_string(page));
    return platform::replaceAll(s, kNowField, now_);
  }

  Laid layOut(const Element& e, int page) {
    Laid l{&e, {}, {}, e.height, e.font};
    if (!isText(e.kind)) return l;
    l.text = fields(e, page);
    if (e.kind == ElementKind::Label && e.fitMinPoints > 0) fit(e, l);
    if (e.kind == ElementKind::Memo) {
      const double em = e.font.sizeInUnits(report_.units);
      l.lines = fonts_.wrap(e.font, em, l.text, e.width);
      // A memo designed 30 high with 4 lines of 14 gets a height of 56.
      l.height = std::max(e.height, fonts_.lineHeight(e.font, em) * static_cast<double>(l.lines.size()));
    }
    return l;
  }

  // A label's whole value in its box: a smaller font, then two lines, then a cut (see Element).
  void fit(const Element& e, Laid& l) {
    const Units& u = report_.units;
    FontSpec& f = l.font;
    double em = f.sizeInUnits(u);
    if (fonts_.width(f, em, l.text) <= e.width + 1e-6) return;
    // sizeInUnits prefers `height` over `points`, so shrinking the points would change nothing
    // until the height is converted and cleared. In a pixel report a height of 16 becomes 12
    // points.
    if (f.height > 0) {
      f.points = u.toPoints(f.height);
      f.height = 0;
    }
    // The last step stops at the minimum itself: from 9 points with a minimum of 6.5 the sizes are
    // 9, 8, 7 and 6.5.
    const double minimum = std::max(1.0, e.fitMinPoints);
    while (f.points > minimum && fonts_.width(f, f.sizeInUnits(u), l.text) > e.width + 1e-6)
      f.points = std::max(minimum, f.points - 1);
    em = f.sizeInUnits(u);
    if (fonts_.width(f, em, l.text) <= e.width + 1e-6) return;
    const double lh = fonts_.lineHeight(f, em);
    // With a height of 16, room above of 12 and lines of 14, the 28 needed just fit, and the first
    // line starts at 16 - 28 = -12, above the label.
    if (e.height + e.fitRoomAbove + 1e-6 >= 2 * lh) {
      l.lines = fonts_.wrap(f, em, l.text, e.width);
      if (l.lines.size() > 2) {
        // What follows the first line is joined again before the cut, so the second line holds as
        // many words as fit with the ellipsis.
        std::string rest = l.lines[1];
        for (size_t i = 2; i < l.lines.size(); ++i) rest += " " + l.lines[i];
        l.lines.resize(2);
        l.lines[1] = cutWithEllipsis(fonts_, f, em, rest, e.width);
      }
      l.linesTop = e.height - lh * static_cast<double>(l.lines.size());
      return;
    }
    l.text = cutWithEllipsis(fonts_, f, em, l.text, e.width);
  }

  double measure(Band& band, int page, std::vector<Laid>& laid) {
    // The largest growth of any element is added to the designed height: in a band of 40, a memo
    // growing from 30 to 56 makes it 66. Elements below the memo keep their own tops.
    double height = band.height;
    laid.reserve(band.elements.size());
    for (const Element& e : band.elements) {
      if (!e.visible) continue;
      laid.push_back(layOut(e, page));
      const Laid& l = laid.back();
      if (l.height > e.height) height = std::max(height, band.height + (l.height - e.height));
    }
    return height;
  }

  void emitBand(Band& band, const BandSlot& slot, const std::vector<Laid>& laid) {
    PreparedPage& p = out_.pages.back();
    const double left = report_.bandLeft();
    DrawItem b;
    b.kind = DrawItem::Kind::Band;
    b.band = std::string(bandKindName(band.kind)) + " " + band.name;
    b.rect = QRectF(left, slot.y, report_.bandWidth(), slot.height);
    p.items.push_back(std::move(b));
    // A null rectangle means no clip; only a band cut by the page gets one.
    const QRectF clip = slot.cut ? QRectF(left, slot.y, report_.bandWidth(), slot.height) : QRectF();
    for (const Laid& l : laid) place(band.name, *l.element, l, left, slot.y, clip);
  }

  void place(const std::string& bandName, const Element& e, const Laid& l, double x0, double y0,
             const QRectF& clip) {
    PreparedPage& p = out_.pages.back();
    DrawItem it;
    it.band = bandName;
    it.element = e.name;
    it.rect = QRectF(x0 + e.left, y0 + e.top, e.width, e.height);
    it.colour = e.colour;
    it.clipRect = clip;
    switch (e.kind) {
      case ElementKind::Label:
      case ElementKind::TurnedText: {
        it.kind = e.kind == ElementKind::Label ? DrawItem::Kind::Text : DrawItem::Kind::TurnedText;
        // Only a label that fit() broke has lines here; a turned text has none.
        if (!l.lines.empty()) {
          // A label fitted on two lines: each line its own item, the last one on the label's bottom.
          const double lh = fonts_.lineHeight(l.font, l.font.sizeInUnits(report_.units));
          for (size_t i = 0; i < l.lines.size(); ++i) {
            DrawItem line = it;
            line.rect = QRectF(it.rect.left(), it.rect.top() + l.linesTop + lh * static_cast<double>(i), e.width, lh);
            textItem(line, e, l.lines[i], l.font);
            p.items.push_back(std::move(line));
          }
          return;
        }
        textItem(it, e, l.text, l.font);
        p.items.push_back(std::move(it));
        return;
      }
      case ElementKind::Memo: {
        const double em = e.font.sizeInUnits(report_.units);
        const double lh = fonts_.lineHeight(e.font, em);
        for (size_t i = 0; i < l.lines.size(); ++i) {
          DrawItem line = it;
          line.kind = DrawItem::Kind::Text;
          line.rect = QRectF(it.rect.left(), it.rect.top() + lh * static_cast<double>(i), e.width, lh);
          // Lines below the end of a cut band would never show.
          if (!clip.isNull() && line.rect.top() >= clip.bottom()) break;
          textItem(line, e, l.lines[i], l.font);
          p.items.push_back(std::move(line));
        }
        return;
      }
      case ElementKind::Line:
        it.kind = DrawItem::Kind::Line;
        it.penWidth = e.penWidth;
        break;
      case ElementKind::Frame:
        it.kind = DrawItem::Kind::Frame;
        it.penWidth = e.penWidth;
        it.sides = e.sides;
        break;
      case ElementKind::FilledRect:
        it.kind = DrawItem::Kind::Fill;
        break;
      case ElementKind::Picture:
        it.kind = DrawItem::Kind::Picture;
        // The item shares the cached image, so a logo repeated on many pages is held once.
        it.image = owner_.pictureOf(e);
        it.pictureMode = e.pictureMode;
        if (!it.image) return;  // a picture that cannot be read draws nothing
        break;
      case ElementKind::Code128:
      case ElementKind::QrCode:
        it.kind = DrawItem::Kind::Modules;
        it.text = e.text;
        // Throws when the text cannot be encoded, which ends the whole preparation.
        it.modules = owner_.modulesOf(e);
        break;
    }
    p.items.push_back(std::move(it));
  }

  void textItem(DrawItem& it, const Element& e, const std::string& text, const FontSpec& font) {
    it.text = text;
    it.font = font;
    it.emSize = font.sizeInUnits(report_.units);
    it.ascent = fonts_.ascent(font, it.emSize);
    it.align = e.align;
    // Asks for `fields` too, so data that happens to contain {lastpage} is left alone.
    it.needsPageCount = e.fields && text.find(kLastPageField) != std::string::npos;
    sizeText(it, e.autoSize && e.kind == ElementKind::Label);
    // The item is not stored yet: the present size is the index it will get. Callers must
    // therefore push it right after this call, with no other item in between.
    if (it.needsPageCount) pending_.push_back({out_.pages.size() - 1, out_.pages.back().items.size(), e.autoSize});
  }

  void sizeText(DrawItem& it, bool autoSize) {
    it.textWidth = fonts_.width(it.font, it.emSize, it.text);
    if (autoSize && it.kind == DrawItem::Kind::Text) {
      // May be negative, which narrows the box. With a width of 50 and a text of 70, a
      // right-aligned box moves its left edge by 20, a centred one widens by 10 on each side and a
      // left-aligned one grows to the right. The anchor stays put, so sizing again once the page
      // count is known works too.
      const double grow = it.textWidth - it.rect.width();
      if (it.align == Align::Right)
        it.rect.setLeft(it.rect.left() - grow);
      else if (it.align == Align::Centre)
        it.rect.adjust(-grow / 2, 0, grow / 2, 0);
      else
        it.rect.setWidth(it.textWidth);
    }
    // Turned text runs along the height of its box, so that is the length it must fit.
    const double room = it.kind == DrawItem::Kind::TurnedText ? it.rect.height() : it.rect.width();
    it.clip = it.textWidth > room + 1e-6;
  }

  void fillPageCounts() {
    // The count covers this report alone, not the chain.
    const int last = pagesMade_;
    for (size_t i = firstPage_; i < out_.pages.size(); ++i) out_.pages[i].lastNumber = last;
    for (const Pending& pd : pending_) {
      // The indexes still hold, because release keeps its hands off the pages while anything
      // waits.
      DrawItem& it = out_.pages[pd.page].items[pd.item];
      it.text = platform::replaceAll(it.text, kLastPageField, std::to_string(last));
      it.needsPageCount = false;
      // The number differs in width from the placeholder, so alignment, box and clip need the new
      // measure.
      sizeText(it, pd.autoSize);
    }
    pending_.clear();
  }

  // Indexes, not pointers: both the page list and the item lists may move as they grow.
  struct Pending {
    size_t page;
    size_t item;
    bool autoSize;
  };

  ReportPreparer& owner_;
  const FontTable& fonts_;
  BandReport& report_;
  int index_;
  PreparedReport& out_;
  PageSink* sink_;
  PageFlow flow_;
  std::string now_;
  size_t firstPage_ = 0;
  int pagesMade_ = 0;
  std::vector<Pending> pending_;
  size_t nextTitle_ = 0;
  // The handler of the next title already ran on the page before and must not run twice.
  bool titleReady_ = false;
  bool carried_ = false;  // this page's first-page bands continue on the next
};

std::shared_ptr<const QImage> ReportPreparer::pictureOf(const Element& e) {
  // An image given directly wins and skips the cache; a null one draws nothing, without a try at
  // the file or the bytes.
  if (e.image) return e.image->isNull() ? nullptr : e.image;
  // The prefix keeps a file's path apart from equal raw bytes.
  const std::string key = e.file.empty() ? "bytes:" + e.bytes : "file:" + e.file;
  auto it = pictures_.find(key);
  if (it != pictures_.end()) return it->second;
  QImage img;
  if (!e.file.empty())
    img.load(QString::fromStdString(e.file));
  else if (!e.bytes.empty())
    img.loadFromData(QByteArray::fromRawData(e.bytes.data(), static_cast<int>(e.bytes.size())));
  auto shared = img.isNull() ? nullptr : std::make_shared<const QImage>(std::move(img));
  // Failures are stored as null, so a missing file is tried once. No prepare call clears the
  // cache, so a file changed between two calls keeps its first image.
  pictures_.emplace(key, shared);
  return shared;
}

std::shared_ptr<const BarcodeModules> ReportPreparer::modulesOf(const Element& e) {
  // The QR settings are part of the key because the same text gives other modules under another
  // charset or margin. A Code 128 of 123 is kept as "128:123".
  const std::string key =
      (e.kind == ElementKind::QrCode
           ? "qr" + std::to_string(static_cast<int>(e.qrCharset)) + "/" + std::to_string(e.qrMargin) + ":"
           : "128:") +
      e.text;
  auto it = codes_.find(key);
  if (it != codes_.end()) return it->second;
  try {
    auto m = std::make_shared<const BarcodeModules>(e.kind == ElementKind::QrCode
                                                        ? encodeQrCode(e.text, e.qrCharset, e.qrMargin)
                                                        : encodeCode128(e.text));
    codes_.emplace(key, m);
    return m;
  } catch (const std::invalid_argument& err) {
    // Adds the element's name, so the layout's author can find the text that failed. Nothing is
    // cached in this case.
    throw std::invalid_argument("element " + e.name + ": " + err.what());
  }
}

PreparedReport ReportPreparer::prepare(BandReport& report) { return prepare(std::vector<BandReport*>{&report}); }

void ReportPreparer::prepare(BandReport& report, PageSink& sink) {
  mostHeld_ = 0;
  pagesDone_ = 0;
  // Holds only the pages not yet handed to the sink.
  PreparedReport held;
  held.title = report.title;
  held.units = report.units;
  Run run(*this, report, 0, held, &sink);
  run.run();
}

PreparedReport ReportPreparer::prepare(const std::vector<BandReport*>& chain) {
  // The title and units below come from the first report, so the chain needs at least one.
  if (chain.empty()) throw std::invalid_argument("no report to prepare");
  mostHeld_ = 0;
  pagesDone_ = 0;
  PreparedReport out;
  out.title = chain.front()->title;
  out.units = chain.front()->units;
  for (size_t i = 0; i < chain.size(); ++i) {
    // A fresh Run per report gives each its own groups, titles and page total, while the pages
    // gather in one list and carry the report's index.
    Run run(*this, *chain[i], static_cast<int>(i), out);
    run.run();
  }
  return out;
}

}  // namespace platform::report
