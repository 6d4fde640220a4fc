// Preparation of band reports: pages, bands, groups, handlers and the page-count fields.

#include "platform/report/report_preparer.h"

#include "platform/report/page_store.h"
#include "platform/report/report_painter.h"
#include "tests/platform/report/report_test_support.h"
#include "tests/support/case_name.h"
#include "tests/support/qt_app_environment.h"

#include <gtest/gtest.h>

#include <QImage>

namespace platform::report {
namespace {

using testing::bandLayout;
using testing::Counter;
using testing::pageTexts;
using testing::plainReport;

// Builds small reports in memory, prepares them and compares the resulting pages with expected
// layouts, dumps, measurements or painted pixels. Tables of cases drive the parameterised tests,
// while the single tests set up their own reports. Data flows from a record source through the
// bands and their handlers into a PreparedReport or a PageStore, and in the painting tests on into
// a QImage. Sources and handlers capture local counters and reports by reference, so those locals
// must live until prepare has returned. The fixed clock makes the {now} text the same in each run.
const platform::FixedClock kClock(platform::DateTime(2026, 3, 9, 14, 5, 7));

// One layout scenario: build fills an otherwise plain report and its record counter, and expected
// holds a line per page. An entry such as D@30+20 is band D with its top at 30 and a height of 20,
// after the page number and the page total.
struct PaginationCase {
  const char* nome;
  std::function<void(BandReport&, Counter&)> build;
  std::string expected;
};

class PaginationTest : public ::testing::TestWithParam<PaginationCase> {};

// The counter is created here rather than inside the case because the lambdas that build installs
// keep references to it and run later, during prepare.
TEST_P(PaginationTest, PlacesBandsOnPages) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  Counter records;
  GetParam().build(r, records);
  EXPECT_EQ(bandLayout(preparer.prepare(r)), GetParam().expected);
}

const PaginationCase kPagination[] = {
    {"headers and column headers repeat the title prints on page 1 only and footers stand at the bottom",
     [](BandReport& r, Counter& c) {
       // H, T and C end at 30 and the footer takes 90 to 100, so three details of 20 fit on page
       // 1. Page 2 has no title, so its details start at 15; a fourth would end at 95, inside the
       // footer, though only three records are left anyway.
       c.n = 6;
       r.nextRecord = c.source();
       r.addBand(BandKind::PageHeader, "H", 10);
       r.addBand(BandKind::Title, "T", 15);
       r.addBand(BandKind::ColumnHeader, "C", 5);
       r.addBand(BandKind::Detail, "D", 20);
       r.addBand(BandKind::PageFooter, "F", 10);
     },
     "p1/2 H@0+10 T@10+15 C@25+5 D@30+20 D@50+20 D@70+20 F@90+10\n"
     "p2/2 H@0+10 C@10+5 D@15+20 D@35+20 D@55+20 F@90+10\n"},
    {"group headers and footers break where the key changes",
     [](BandReport& r, Counter& c) {
       // Five records give the keys 0, 0, 1, 1, 2. The footer and the next header print between
       // two differing keys, and the last group is closed when the records run out, although it
       // holds one record.
       c.n = 5;
       r.nextRecord = c.source();
       // The key is computed from the record that is current when the preparer asks for it, so c
       // has to be captured by reference; a copy would keep one key and no group would break.
       r.groups.push_back({"g", [&c] { return std::to_string((c.current - 1) / 2); },
                           Band("GH", BandKind::GroupHeader, 5), Band("GF", BandKind::GroupFooter, 5)});
       r.addBand(BandKind::Detail, "D", 10);
     },
     "p1/1 GH@0+5 D@5+10 D@15+10 GF@25+5 GH@30+5 D@35+10 D@45+10 GF@55+5 GH@60+5 D@65+10 GF@75+5\n"},
    {"an outer group break closes and opens the inner group too",
     [](BandReport& r, Counter& c) {
       // Integer division makes the outer key 0, 0, 1, so the one break falls before the third
       // record.
       c.n = 3;
       r.nextRecord = c.source();
       r.groups.push_back({"outer", [&c] { return std::to_string(c.current / 3); }, Band("OH", BandKind::GroupHeader, 2),
                           Band("OF", BandKind::GroupFooter, 2)});
       // The inner key is constant and can't break by itself, which leaves the outer break as the
       // sole cause of the inner IF and IH in the middle of the page. Closing runs from inner to
       // outer, opening from outer to inner.
       r.groups.push_back({"inner", [] { return std::string("same"); }, Band("IH", BandKind::GroupHeader, 3),
                           Band("IF", BandKind::GroupFooter, 3)});
       r.addBand(BandKind::Detail, "D", 10);
     },
     "p1/1 OH@0+2 IH@2+3 D@5+10 D@15+10 IF@25+3 OF@28+2 OH@30+2 IH@32+3 D@35+10 IF@45+3 OF@48+2\n"},
    {"a summary that asks for a new page starts one",
     [](BandReport& r, Counter& c) {
       c.n = 2;
       r.nextRecord = c.source();
       r.addBand(BandKind::Detail, "D", 10);
       // The two details end at 20, leaving ample room on page 1, so the second page comes from
       // this flag and not from a lack of space.
       r.addBand(BandKind::Summary, "S", 10).newPageBefore = true;
     },
     "p1/2 D@0+10 D@10+10\np2/2 S@0+10\n"},
    {"a summary follows the last record on its page",
     [](BandReport& r, Counter& c) {
       c.n = 2;
       r.nextRecord = c.source();
       r.addBand(BandKind::Detail, "D", 10);
       r.addBand(BandKind::Summary, "S", 10);
     },
     "p1/1 D@0+10 D@10+10 S@20+10\n"},
    {"a sub detail flows over pages",
     [](BandReport& r, Counter& c) {
       c.n = 2;
       r.nextRecord = c.source();
       r.addBand(BandKind::Detail, "D", 10);
       // The two callbacks below share this counter and outlive the build lambda, so it lives on
       // the heap and each of them owns a reference.
       auto items = std::make_shared<int>(0);
       // The first callback rewinds the sub detail for a new master record, the second steps to
       // its next item. Without the rewind the second D would have no items under it. Five items
       // follow each D: the first D and four items fill 90, so the fifth, needing 20, opens page
       // 2.
       r.subDetails.push_back({"items", [items] { *items = 0; }, [items] { return ++*items <= 5; },
                               {Band("S", BandKind::SubDetail, 20)}});
     },
     "p1/3 D@0+10 S@10+20 S@30+20 S@50+20 S@70+20\n"
     "p2/3 S@0+20 D@20+10 S@30+20 S@50+20 S@70+20\n"
     "p3/3 S@0+20 S@20+20\n"},
    {"a band taller than a page goes on a fresh page and is cut at its end",
     [](BandReport& r, Counter&) {
       // No record source is set here, and each Detail band prints once.
       r.addBand(BandKind::PageHeader, "H", 10);
       r.addBand(BandKind::Detail, "A", 10);
       // At 150 the band can't fit anywhere, but it still moves to a new page first, so that it
       // gets the full 90 below the header and not the 80 left under A. C follows on another page
       // because B has used up page 2.
       r.addBand(BandKind::Detail, "B", 150);
       r.addBand(BandKind::Detail, "C", 10);
     },
     "p1/3 H@0+10 A@10+10\np2/3 H@0+10 B@10+90\np3/3 H@0+10 C@10+10\n"},
    {"a first flowing band that finds less room under the titles than it needs starts the next page",
     [](BandReport& r, Counter& c) {
       c.n = 2;
       r.nextRecord = c.source();
       r.addBand(BandKind::PageHeader, "H", 10);
       // H, T and C reach 80 and the footer starts at 90, so the 10 left are too little for a
       // detail of 15. The column header already printed on page 1 and is repeated on page 2 above
       // the details.
       r.addBand(BandKind::Title, "T", 65);
       r.addBand(BandKind::ColumnHeader, "C", 5);
       r.addBand(BandKind::Detail, "D", 15);
       r.addBand(BandKind::PageFooter, "F", 10);
     },
     "p1/2 H@0+10 T@10+65 C@75+5 F@90+10\np2/2 H@0+10 C@10+5 D@15+15 D@30+15 F@90+10\n"},
    {"titles that would overrun the footers continue on the next pages with the column headers after them",
     [](BandReport& r, Counter& c) {
       c.n = 1;
       r.nextRecord = c.source();
       r.addBand(BandKind::PageHeader, "H", 10);
       // Two titles end at 80 and a third would end at 115, past the footer at 90, so they go two
       // to a page. The column header waits until T5 is placed on page 3, and the page header and
       // footer print on the title pages too.
       for (const char* t : {"T1", "T2", "T3", "T4", "T5"}) r.addBand(BandKind::Title, t, 35);
       r.addBand(BandKind::ColumnHeader, "C", 5);
       r.addBand(BandKind::Detail, "D", 15);
       r.addBand(BandKind::PageFooter, "F", 10);
     },
     "p1/3 H@0+10 T1@10+35 T2@45+35 F@90+10\n"
     "p2/3 H@0+10 T3@10+35 T4@45+35 F@90+10\n"
     "p3/3 H@0+10 T5@10+35 C@45+5 D@50+15 F@90+10\n"},
    {"column headers that no longer fit under the titles go to the next page with the items",
     [](BandReport& r, Counter& c) {
       c.n = 1;
       r.nextRecord = c.source();
       // The title ends at 85 and the column header would end at 95, past the footer at 90. It
       // moves to page 2 and is printed once, unlike the case above where it still fitted on page
       // 1.
       r.addBand(BandKind::Title, "T", 85);
       r.addBand(BandKind::ColumnHeader, "C", 10);
       r.addBand(BandKind::Detail, "D", 10);
       r.addBand(BandKind::PageFooter, "F", 10);
     },
     "p1/2 T@0+85 F@90+10\np2/2 C@0+10 D@10+10 F@90+10\n"},
    {"a band taller than any page body after the titles is cut on a page of its own",
     [](BandReport& r, Counter&) {
       r.addBand(BandKind::Title, "T", 50);
       // The 50 left under the title can't hold the band, and neither can a whole page. It is
       // moved to page 2, cut from 300 to 100, and B starts after it on page 3.
       r.addBand(BandKind::Detail, "A", 300);
       r.addBand(BandKind::Detail, "B", 10);
     },
     "p1/3 T@0+50\np2/3 A@0+100\np3/3 B@0+10\n"},
    {"a report without records prints its headers footers and summary once",
     [](BandReport& r, Counter& c) {
       // The counter keeps its initial state, with no records, so D is left out and the summary
       // takes the place right under the header.
       r.nextRecord = c.source();
       r.addBand(BandKind::PageHeader, "H", 10);
       r.addBand(BandKind::Detail, "D", 10);
       r.addBand(BandKind::Summary, "S", 10);
       r.addBand(BandKind::PageFooter, "F", 10);
     },
     "p1/1 H@0+10 S@10+10 F@90+10\n"},
    {"continuous paper puts everything on one page with the footer under the content",
     [](BandReport& r, Counter& c) {
       // Paper without a fixed height has no page end to reach: seven details of 100 run on from
       // 15 to 715. The footer then stands at 715, directly under them, since there is no bottom
       // edge to place it at.
       r.page = PageSetup::continuousPaper(80);
       r.page.setMargins(5);
       c.n = 7;
       r.nextRecord = c.source();
       r.addBand(BandKind::PageHeader, "H", 10);
       r.addBand(BandKind::Detail, "D", 100);
       r.addBand(BandKind::PageFooter, "F", 10);
     },
     "p1/1 H@5+10 D@15+100 D@115+100 D@215+100 D@315+100 D@415+100 D@515+100 D@615+100 F@715+10\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PaginationTest, ::testing::ValuesIn(kPagination),
                         testsupport::nomeDoCaso<PaginationCase>);

TEST(ReportPreparer, ContinuousPaperIsAsTallAsItsContent) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  r.page = PageSetup::continuousPaper(80);
  r.page.setMargins(5);
  r.addBand(BandKind::Detail, "D", 30);
  r.addBand(BandKind::PageFooter, "F", 10);
  const PreparedReport p = preparer.prepare(r);
  ASSERT_EQ(p.pages.size(), 1u);
  // The height is the sum of top margin, detail, footer and bottom margin, 50 in all, while the
  // width stays as given.
  EXPECT_DOUBLE_EQ(p.pages[0].height, 5 + 30 + 10 + 5);
  EXPECT_DOUBLE_EQ(p.pages[0].width, 80);
}

TEST(ReportPreparer, ChainedReportsEachStartOnANewPageAndRestartTheirPageNumbers) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  // With 40 per detail and the footer at 90, two records fit on a page. Three records therefore
  // take two pages and one record takes one, giving three pages in the chain.
  Counter c1{3}, c2{1};
  BandReport a = plainReport(), b = plainReport();
  // The pairs hold pointers, so the loop sets up a and b themselves and not copies.
  for (auto [r, c] : {std::pair{&a, &c1}, std::pair{&b, &c2}}) {
    r->nextRecord = c->source();
    r->addBand(BandKind::Detail, "D", 40);
    r->addBand(BandKind::PageFooter, "F", 10).add(Element::label("fl", 0, 0, 50, 5, "fl. {page}/{lastpage}")).fields = true;
  }
  const PreparedReport p = preparer.prepare(std::vector<BandReport*>{&a, &b});
  ASSERT_EQ(p.pages.size(), 3u);
  EXPECT_EQ(pageTexts(p.pages[0]), "fl. 1/2");
  EXPECT_EQ(pageTexts(p.pages[1]), "fl. 2/2");
  EXPECT_EQ(pageTexts(p.pages[2]), "fl. 1/1");
  // The report index on a page counts from 0, so 1 marks the second report of the chain. The page
  // total is also kept per report, hence 1/1 above and not 1/3.
  EXPECT_EQ(p.pages[2].report, 1);
}

TEST(ReportPreparer, FillsPageFieldsAndThePrintDateInsideLabelTexts) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  // Four details of 20 fit above the footer at 90, so twelve records make three pages.
  Counter c{12};
  r.nextRecord = c.source();
  // Placeholders are replaced only in elements that set fields. Here {page} sits in a detail, so
  // its value has to come from the page on which that record lands.
  r.addBand(BandKind::Detail, "D", 20).add(Element::label("folha", 0, 0, 60, 5, "na folha {page}")).fields = true;
  Band& footer = r.addBand(BandKind::PageFooter, "F", 10);
  footer.add(Element::label("fl", 0, 0, 60, 5, "fl. {page}/{lastpage}", {}, Align::Right)).fields = true;
  footer.add(Element::label("when", 0, 5, 60, 5, "Impresso em {now}")).fields = true;
  const PreparedReport p = preparer.prepare(r);
  ASSERT_EQ(p.pages.size(), 3u);
  const std::string rows1 = "na folha 1|na folha 1|na folha 1|na folha 1|";
  EXPECT_EQ(pageTexts(p.pages[0]), rows1 + "fl. 1/3|Impresso em 09/03/2026 14:05:07");
  const std::string rows2 = "na folha 2|na folha 2|na folha 2|na folha 2|";
  EXPECT_EQ(pageTexts(p.pages[1]), rows2 + "fl. 2/3|Impresso em 09/03/2026 14:05:07");
  // A right-aligned field keeps its right edge once the count is known.
  const DrawItem& fl = p.pages[2].items[p.pages[2].items.size() - 2];
  // The last page's items end with the two footer labels, so the one before the last is the page
  // count. Its stored width must be that of the final text; a width measured with the placeholder
  // still in it would shift the right-aligned text.
  EXPECT_DOUBLE_EQ(fl.textWidth, fonts.width(fl.font, fl.emSize, std::string("fl. 3/3")));
}

TEST(ReportPreparer, DrawsTextsThatComeFromDataAsWrittenFieldsAndAll) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  Band& d = r.addBand(BandKind::Detail, "D", 20);
  // With fields left off, braces in a name or a remark are ordinary characters. The third element
  // turns them on, showing that the choice is made for each element and not for the band.
  d.add(Element::label("nome", 0, 0, 90, 5, "BAR {page} {lastpage} {now}"));
  d.add(Element::memo("obs", 0, 5, 90, 5, "OBS {lastpage}"));
  d.add(Element::label("fl", 0, 10, 90, 5, "fl. {page}/{lastpage}")).fields = true;
  const PreparedReport p = preparer.prepare(r);
  EXPECT_EQ(pageTexts(p.pages[0]), "BAR {page} {lastpage} {now}|OBS {lastpage}|fl. 1/1");
}

TEST(ReportPreparer, HandlersHideABandOnPage1OnlyOrFromPage2On) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  Counter c{8};
  r.nextRecord = c.source();
  // The handler runs before the band is placed, so a header that sets print to false takes no room
  // and the other one starts at 0.
  r.addBand(BandKind::PageHeader, "Later", 10).beforePrint = [](BandEvent& e) { e.print = e.page != 1; };
  r.addBand(BandKind::PageHeader, "First", 10).beforePrint = [](BandEvent& e) { e.print = e.page == 1; };
  r.addBand(BandKind::Detail, "D", 30);
  // A hidden footer still keeps its space. On page 2 a third detail would end exactly at 100, but
  // the expected layout stops at two, as the body ends at 90 with or without the footer. Eight
  // records thus need four pages.
  r.addBand(BandKind::PageFooter, "F", 10).beforePrint = [](BandEvent& e) { e.print = e.page < 2; };
  EXPECT_EQ(bandLayout(preparer.prepare(r)),
            "p1/4 First@0+10 D@10+30 D@40+30 F@90+10\n"
            "p2/4 Later@0+10 D@10+30 D@40+30\n"
            "p3/4 Later@0+10 D@10+30 D@40+30\n"
            "p4/4 Later@0+10 D@10+30 D@40+30\n");
}

TEST(ReportPreparer, RunsTheReportHandlerOncePerPreparationAndTellsEachNewPageAndTheProgress) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  std::vector<int> progress;
  preparer.onProgress([&](int pages) { progress.push_back(pages); });
  BandReport r = plainReport();
  Counter c;
  int preparations = 0;
  std::vector<int> newPages;
  // Resetting the counter here lets the same report be prepared twice. Without it the second run
  // would find its records used up and would not give three pages again.
  r.beforePrint = [&](BandReport&) {
    ++preparations;
    c = Counter{5};
  };
  // The source is fetched anew for each record, which works because the position is kept in c and
  // not in the returned function.
  r.nextRecord = [&] { return c.source()(); };
  r.onNewPage = [&](int page) { newPages.push_back(page); };
  r.addBand(BandKind::Detail, "D", 40);
  preparer.prepare(r);
  const PreparedReport again = preparer.prepare(r);
  EXPECT_EQ(preparations, 2);
  EXPECT_EQ(again.pages.size(), 3u);
  // Both lists start again at 1 in the second run, so page numbers and progress belong to one
  // preparation and don't add up over the life of the preparer.
  EXPECT_EQ(newPages, (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST(ReportPreparer, AFooterPrintedOnPage1ChangesTheLayoutOfTheLaterPages) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  Counter c{4};
  r.nextRecord = c.source();
  Band& header = r.addBand(BandKind::PageHeader, "H", 10);
  header.add(Element::label("caption", 20, 0, 50, 5, "com canhoto"));
  r.addBand(BandKind::Detail, "D", 40);
  // The footer is the last band of page 1, so its afterPrint runs before the header of page 2 is
  // laid out. Page 1 keeps the old caption because its items were already made from the element's
  // earlier values.
  r.addBand(BandKind::PageFooter, "F", 10).afterPrint = [&r](BandEvent& e) {
    if (e.page != 1) return;
    Element& caption = r.band("H").element("caption");
    caption.text = "sem canhoto";
    caption.left = 0;
    caption.width = 90;
  };
  const PreparedReport p = preparer.prepare(r);
  ASSERT_EQ(p.pages.size(), 2u);
  EXPECT_EQ(pageTexts(p.pages[0]), "com canhoto");
  EXPECT_EQ(pageTexts(p.pages[1]), "sem canhoto");
  // Item 0 is the header band itself and item 1 its caption, now with the new left edge and width.
  EXPECT_EQ(p.pages[1].items[1].rect, QRectF(0, 0, 90, 5));
}

TEST(ReportPreparer, DecorationsStandAtFixedPagePositionsBehindOrOverTheBands) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  // The margin moves the bands down to 10 while the decorations stay at the page coordinates they
  // were given, which shows that the two are placed independently.
  r.page.marginTopMm = 10;
  Counter c{4};
  r.nextRecord = c.source();
  r.addBand(BandKind::Detail, "D", 40);
  // The flags after the name are, in order: page 1 only, behind the bands, and visible. This one
  // is drawn on both pages and comes before the bands in the dump; the two after it come behind
  // the bands in the list and so lie over them.
  r.decorations.push_back({"marca", false, true, true, {Element::label("agua", 20, 50, 60, 10, "SEM VALOR")}});
  r.decorations.push_back({"canhoto", false, false, true, {Element::frame("faixa", 0, 0, 8, 100)}});
  r.decorations.push_back({"primeira", true, false, true, {Element::label("so1", 10, 0, 60, 5, "primeira")}});
  // The stub strip goes away once page 1 is done, as a footer handler of the landscape DANFE does.
  r.onNewPage = [&r](int page) {
    if (page > 1) r.decoration("canhoto").visible = false;
  };
  const std::string dump = preparer.prepare(r).textDump();
  EXPECT_EQ(dump,
            "page 1/2 report 1 100x100\n"
            "    text agua 20,50 60x10 \"SEM VALOR\"\n"
            "  band detail D 0,10 100x40\n"
            "  band detail D 0,50 100x40\n"
            "    frame faixa 0,0 8x100\n"
            "    text so1 10,0 60x5 \"primeira\"\n"
            "page 2/2 report 1 100x100\n"
            "    text agua 20,50 60x10 \"SEM VALOR\"\n"
            "  band detail D 0,10 100x40\n"
            "  band detail D 0,50 100x40\n");
}

// The memo is declared 4 high inside a band of 8. The band must grow by the measured text height
// less those 4, so the space above and below the memo is kept: six lines of height 5 would give 8
// + 30 - 4 = 34.
TEST(ReportPreparer, AMemoGrowsItsBandByTheLinesOfItsMeasuredText) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  const FontSpec font{"Arial", 10};
  std::string text = "Item 7";
  for (int i = 0; i < 20; ++i) text += " texto longo";
  Band& d = r.addBand(BandKind::Detail, "D", 8);
  d.add(Element::memo("m", 10, 2, 40, 4, text, font));
  d.add(Element::label("after", 60, 2, 20, 4, "x", font));
  const PreparedReport p = preparer.prepare(r);

  const double em = font.sizeInUnits(r.units);
  const double lh = fonts.lineHeight(font, em);
  std::vector<std::string> lines;
  for (const DrawItem& it : p.pages[0].items)
    if (it.element == "m") {
      lines.push_back(it.text);
      // The tiny tolerance absorbs rounding in the summed character widths.
      EXPECT_LE(fonts.width(font, em, it.text), 40 + 1e-9) << it.text;
    }
  ASSERT_GT(lines.size(), 3u);
  std::string joined;
  for (const auto& l : lines) joined += (joined.empty() ? "" : " ") + l;
  // Wrapping drops the blank at each break, so joining the lines with one blank must give back the
  // whole text, with no word lost or doubled.
  EXPECT_EQ(joined, text);
  // Each line but the last could not take the next word.
  EXPECT_GT(fonts.width(font, em, lines[0] + " texto"), 40);
  EXPECT_NEAR(p.pages[0].items[0].rect.height(), 8 + lines.size() * lh - 4, 1e-9);
}

TEST(ReportPreparer, AMemoFarTallerThanAPageTakesOnePageCutAtItsEnd) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  // Two extremes in one text: far more lines than a page can show, and then a single word that has
  // no blank to break at.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "palavra ";
  text += std::string(200000, 'x');  // one word far wider than the memo
  r.addBand(BandKind::Detail, "A", 10);
  r.addBand(BandKind::Detail, "D", 8).add(Element::memo("m", 0, 0, 50, 5, text, {"Arial", 9}));
  r.addBand(BandKind::Detail, "B", 10);
  const PreparedReport p = preparer.prepare(r);
  // The grown band behaves like a fixed band that is too tall: it leaves A's page, fills page 2 up
  // to 100 and sends B to page 3.
  EXPECT_EQ(bandLayout(p), "p1/3 A@0+10\np2/3 D@0+100\np3/3 B@0+10\n");
  // Only the lines that can show are kept: the page holds about 100 / 4 of them.
  EXPECT_LT(p.pages[1].items.size(), 40u);
}

TEST(ReportPreparer, AShortMemoKeepsItsBandHeight) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  // One line needs less than the declared 6, and the band stays at 8. Measured text can make a
  // band taller but not shorter.
  r.addBand(BandKind::Detail, "D", 8).add(Element::memo("m", 0, 0, 80, 6, "Item 1", {"Arial", 9}));
  EXPECT_EQ(bandLayout(preparer.prepare(r)), "p1/1 D@0+8\n");
}

TEST(FontTable, ResolvesTheLayoutsFontNamesAndFallsBackToLiberationSans) {
  FontTable fonts;
  EXPECT_EQ(fonts.familyOf("Arial"), "Liberation Sans");
  // The lower-case spelling must find the same family, so lookup ignores case.
  EXPECT_EQ(fonts.familyOf("times new roman"), "Liberation Serif");
  EXPECT_EQ(fonts.familyOf("Courier New"), "Liberation Mono");
  EXPECT_EQ(fonts.familyOf("Lucida Console"), "Liberation Mono");
  EXPECT_EQ(fonts.familyOf("No Such Font"), "Liberation Sans");
  // The accented character is passed as UTF-8. An unknown name must measure like Arial, because a
  // layout computed with other widths than the fallback face would not match what is drawn.
  EXPECT_EQ(fonts.width({"No Such Font", 9}, 10, std::string("Relatório")),
            fonts.width({"Arial", 9}, 10, std::string("Relatório")));
  // Every mono character is as wide as every other; the serif and sans faces differ.
  EXPECT_DOUBLE_EQ(fonts.width({"Courier New", 9}, 10, std::string("iiii")),
                   fonts.width({"Courier New", 9}, 10, std::string("MMMM")));
  EXPECT_NE(fonts.width({"Times New Roman", 9}, 10, std::string("Relatório")),
            fonts.width({"Arial", 9}, 10, std::string("Relatório")));
  EXPECT_GT(fonts.width({"Arial", 9, 0, true}, 10, std::string("Relatório")),
            fonts.width({"Arial", 9}, 10, std::string("Relatório")));
}

TEST(FontTable, AFontHeightInUnitsIsTheEmOfTheText) {
  const Units px = Units::pixels();
  // A height given in units is taken as it stands. Otherwise the point size is converted: 9 points
  // at 96 pixels per inch are 9 * 96 / 72 = 12, and at 203 dots per inch 25.375.
  EXPECT_DOUBLE_EQ((FontSpec{"Arial", 0, 19, true}).sizeInUnits(px), 19);
  EXPECT_DOUBLE_EQ((FontSpec{"Arial", 9}).sizeInUnits(px), 12);
  EXPECT_DOUBLE_EQ((FontSpec{"Arial", 9}).sizeInUnits(Units::dots(203)), 9 * 203 / 72.0);
}

TEST(FontTable, WrapsAtLineBreaksAndBreaksAWordWiderThanTheWholeWidth) {
  FontTable fonts;
  const FontSpec f{"Courier New", 10};
  // In a fixed-width face this is room for exactly four characters, so the expected breaks can be
  // counted by hand.
  const double w = fonts.width(f, 10, std::string("abcd"));
  // A carriage return with a line feed counts as one break, and either of them alone does as well;
  // otherwise an empty line would appear after "ab".
  EXPECT_EQ(fonts.wrap(f, 10, "ab\r\ncd\ref\ngh", w), (std::vector<std::string>{"ab", "cd", "ef", "gh"}));
  EXPECT_EQ(fonts.wrap(f, 10, "abcdefghij", w), (std::vector<std::string>{"abcd", "efgh", "ij"}));
  // "ab cd" is five characters, one more than fits, so each word gets its own line and the blanks
  // at the breaks vanish.
  EXPECT_EQ(fonts.wrap(f, 10, "ab cd ef", w), (std::vector<std::string>{"ab", "cd", "ef"}));
  // An empty text still yields one empty line, not an empty list.
  EXPECT_EQ(fonts.wrap(f, 10, "", w), (std::vector<std::string>{""}));
}

// Page by page into a page store: the same pages as a preparation held whole (the store fills each
// page's count when it is read), with one page in memory at a time; a page that prints the page
// count waits, with those after it, until the count is known.
struct StoreCase {
  const char* nome;
  int records;
  bool pageCount;
};

class PageStoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(PageStoreTest, HoldsThePagesOfAWholePreparationOnePageAtATime) {
  const StoreCase& c = GetParam();
  FontTable fonts;
  // Builds the same report twice, each with its own counter. Preparing a report consumes its
  // records and rewrites the text of element n, so one report couldn't serve both runs.
  auto build = [&](BandReport& r, Counter& n) {
    r.nextRecord = n.source();
    r.addBand(BandKind::Title, "T", 15).add(Element::label("t", 0, 0, 90, 8, "Lista"));
    Band& d = r.addBand(BandKind::Detail, "D", 6);
    d.add(Element::label("n", 0, 0, 40, 5, ""));
    d.add(Element::code128("c", 45, 0, 40, 5, "12345"));
    d.add(Element::frame("f", 0, 0, 100, 6, static_cast<unsigned>(Side::All), 0.2));
    // The row text is set just before the band prints, when n.current is the record about to be
    // shown.
    d.beforePrint = [&n](BandEvent& e) { e.band.element("n").text = "linha " + std::to_string(n.current); };
    r.addBand(BandKind::Summary, "S", 8).add(Element::label("s", 0, 0, 90, 5, "Total : " + std::to_string(c.records)));
    if (c.pageCount)
      r.addBand(BandKind::PageFooter, "F", 6).add(Element::label("fl", 0, 0, 50, 5, "fl. {page}/{lastpage}")).fields = true;
  };
  BandReport whole = plainReport(), streamed = plainReport();
  Counter a{c.records}, b{c.records};
  build(whole, a);
  build(streamed, b);
  const PreparedReport held = ReportPreparer(fonts, kClock).prepare(whole);

  PageStore store("Lista");
  ReportPreparer preparer(fonts, kClock);
  preparer.prepare(streamed, store);
  // The page count stands in the footer of each page, so no page can be released before the end
  // and all of them are held. Without that footer a page goes to the store as soon as it is done.
  EXPECT_EQ(preparer.mostPagesHeld(), c.pageCount ? static_cast<int>(held.pages.size()) : 1);
  ASSERT_EQ(store.pageCount(), static_cast<int>(held.pages.size()));
  PreparedReport readBack;
  readBack.title = store.title();
  // Reads from the last page to the first and inserts at the front, which restores the order while
  // making the store fetch pages other than in sequence.
  for (int i = store.pageCount(); i-- > 0;) readBack.pages.insert(readBack.pages.begin(), store.at(i));
  EXPECT_EQ(readBack.textDump(), held.textDump());
  // Reading all pages back must not pile them up in memory either.
  EXPECT_EQ(store.pagesHeld(), 1);
  // The codes read back are the ones the preparation made (one per text, shared by the pages).
  auto code = [&](int page) {
    for (const DrawItem& it : store.at(page).items)
      if (it.kind == DrawItem::Kind::Modules) return it.modules;
    return std::shared_ptr<const BarcodeModules>();
  };
  if (store.pageCount() > 1) {
    // Without this check two pages lacking a code would compare equal as null pointers. The
    // comparison after it is of pointers, so an equal copy of the modules would fail.
    EXPECT_NE(code(0), nullptr);
    EXPECT_EQ(code(0), code(store.pageCount() - 1));
  }
}

// With 400 records, 14 rows fit under the title and 16 on each later page, giving 26 pages. With
// 60 records and a footer of 6, 13 and then 15 rows fit, giving 5 pages, all of them held. No
// records leave just the title and the summary on one page.
const StoreCase kStores[] = {
    {"APlainListHoldsOnePage", 400, false},
    {"AnEmptyListHoldsItsOnePage", 0, false},
    {"APageCountKeepsEveryPageUntilTheEnd", 60, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, PageStoreTest, ::testing::ValuesIn(kStores), testsupport::nomeDoCaso<StoreCase>);

// Covers both ways a picture can fail, bytes that don't decode and a file that doesn't exist.
// Neither may stop the preparation or leave an item on the page; the band keeps its height of 20.
TEST(ReportPreparer, APictureThatCannotBeReadDrawsNothing) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  Band& d = r.addBand(BandKind::Detail, "D", 20);
  Element broken = Element::picture("logo", 0, 0, 20, 20, nullptr);
  broken.bytes = "not an image at all";
  d.add(broken);
  Element missing = Element::picture("file", 0, 0, 20, 20, nullptr);
  missing.file = "/no/such/logo.png";
  d.add(missing);
  EXPECT_EQ(preparer.prepare(r).textDump(), "page 1/1 report 1 100x100\n  band detail D 0,0 100x20\n");
}

TEST(ReportPreparer, TheTextDumpGivesPagesBandsElementsRectanglesAndTexts) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  // Ten millimetres are 37.8 pixels at 96 per inch, so the band starts there and its width is
  // 793.7 less two margins, 718.11. Elements are offset by the band's origin, as 4 becomes 41.8,
  // while the decoration keeps its 10,100.
  BandReport r;  // A4 portrait in pixels, margins of 10 mm
  r.addBand(BandKind::Title, "titulo", 30).add(Element::label("lTitulo", 0, 4, 300, 20, "Relatório"));
  r.band("titulo").add(Element::frame("caixa", 0, 0, 718.11, 30, Side::Top | Side::Bottom));
  r.band("titulo").add(Element::qrCode("qr", 600, 0, 30, "https://example.com.br"));
  r.decorations.push_back({"canhoto", true, false, true, {Element::turnedText("tCanhoto", 10, 100, 20, 300, "RECEBEMOS")}});
  EXPECT_EQ(preparer.prepare(r).textDump(),
            "page 1/1 report 1 793.7x1122.52\n"
            "  band title titulo 37.8,37.8 718.11x30\n"
            "    text lTitulo 37.8,41.8 300x20 \"Relatório\"\n"
            "    frame caixa 37.8,37.8 718.11x30\n"
            "    code qr 637.8,37.8 30x30 \"https://example.com.br\"\n"
            "    turned tCanhoto 10,100 20x300 \"RECEBEMOS\"\n");
}

// Dark columns of a page painted at 96 dpi in pixel units: first and last.
std::pair<int, int> inkColumns(const FontTable& fonts, const PreparedPage& page) {
  QImage img(static_cast<int>(page.width), static_cast<int>(page.height), QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    // The painter lives in its own block because painting must have ended before the pixels are
    // read below.
    QPainter painter(&img);
    ReportPainter(fonts).paint(painter, page, QRectF(0, 0, img.width(), img.height()), 96);
  }
  // The start values lie outside the image, so the first dark pixel replaces both. A page without
  // ink returns the image width and -1, which the label ranges reject.
  int first = img.width(), last = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 160) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

struct LabelCase {
  const char* nome;
  Align align;
  bool autoSize;
  const char* text;
  int firstMin, firstMax, lastMin, lastMax;  // where the ink of the label may begin and end
};

class LabelPlacementTest : public ::testing::TestWithParam<LabelCase> {};

// A label 100 wide at x = 50 on a page 300 wide.
TEST_P(LabelPlacementTest, DrawsTheTextWhereItsAlignmentPutsIt) {
  const LabelCase& c = GetParam();
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r;
  // Page sizes are given in millimetres, so pixels are converted: 300 * 25.4 / 96 = 79.375 mm is
  // 300 pixels wide again at 96 per inch.
  r.page = PageSetup::custom(300 * 25.4 / 96, 40 * 25.4 / 96);
  r.page.setMargins(0);
  Element e = Element::label("l", 50, 10, 100, 20, c.text, {"Arial", 0, 16, true}, c.align);
  // Set on the element before it is added to the band.
  e.autoSize = c.autoSize;
  r.addBand(BandKind::Detail, "D", 40).add(e);
  const auto [first, last] = inkColumns(fonts, preparer.prepare(r).pages[0]);
  EXPECT_GE(first, c.firstMin);
  EXPECT_LE(first, c.firstMax);
  EXPECT_GE(last, c.lastMin);
  EXPECT_LE(last, c.lastMax);
}

// The label covers columns 50 to 149. Ranges leave room for the blank edge of a glyph and for
// smoothing. For the long texts the far limit decides: clipped ink must stop by 149, while an auto
// sized label must pass 200 or, when right aligned, begin before 50.
const LabelCase kLabels[] = {
    {"left starts at the left edge", Align::Left, false, "HH", 50, 53, 60, 80},
    {"right ends at the right edge", Align::Right, false, "HH", 120, 140, 146, 150},
    {"centre sits in the middle", Align::Centre, false, "HH", 85, 95, 105, 115},
    {"a text wider than the label is clipped at its edges", Align::Left, false,
     "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", 50, 53, 146, 149},
    {"an auto sized label grows to its text", Align::Left, true, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", 50, 53, 200, 299},
    {"an auto sized right aligned label grows to the left", Align::Right, true, "HHHHHHHHHHHHHHHH", 0, 49, 146, 150},
};

INSTANTIATE_TEST_SUITE_P(Cases, LabelPlacementTest, ::testing::ValuesIn(kLabels), testsupport::nomeDoCaso<LabelCase>);

struct PictureCase {
  const char* nome;
  PictureMode mode;
  QRect red;  // where the picture's red lands on a page of 200 x 200 pixels
};

class PicturePlacementTest : public ::testing::TestWithParam<PictureCase> {};

// A red picture of 40 x 20 pixels in a rectangle of 100 x 100 at (50, 50).
TEST_P(PicturePlacementTest, PlacesThePictureByItsMode) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r;
  r.page = PageSetup::custom(200 * 25.4 / 96, 200 * 25.4 / 96);
  r.page.setMargins(0);
  // The proportions of 2 to 1 in a square rectangle make the three modes give different results.
  auto red = std::make_shared<QImage>(40, 20, QImage::Format_RGB32);
  red->fill(Qt::red);
  r.addBand(BandKind::Detail, "D", 200).add(Element::picture("p", 50, 50, 100, 100, red, GetParam().mode));
  QImage img(200, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter painter(&img);
    ReportPainter(fonts).paint(painter, preparer.prepare(r).pages[0], QRectF(0, 0, 200, 200), 96);
  }
  // Uniting one-pixel rectangles gives the bounding box of the red. The colour limits leave out
  // the white page, whose green is high, and tolerate slight blending at the edges.
  QRect found;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 60) found |= QRect(x, y, 1, 1);
  EXPECT_EQ(found, GetParam().red);
}

// Scaling uses the smaller of 100 / 40 and 100 / 20, so 2.5 gives 100 x 50, moved down by 25 to y
// = 75. Centring puts the 40 x 20 picture at 50 + 30 = 80 and 50 + 40 = 90.
const PictureCase kPictures[] = {
    {"scaled keeps its proportions and is centred", PictureMode::Scale, QRect(50, 75, 100, 50)},
    {"stretched fills the rectangle", PictureMode::Stretch, QRect(50, 50, 100, 100)},
    {"centred keeps its own size", PictureMode::Centre, QRect(80, 90, 40, 20)},
};

INSTANTIATE_TEST_SUITE_P(Cases, PicturePlacementTest, ::testing::ValuesIn(kPictures),
                         testsupport::nomeDoCaso<PictureCase>);

TEST(ReportPainter, TurnedTextReadsFromBottomToTop) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  BandReport r = plainReport();
  // Switches the plain report to pixels, so the element's coordinates are also those of the image
  // examined below.
  r.units = Units::pixels();
  r.page = PageSetup::custom(100 * 25.4 / 96, 400 * 25.4 / 96);
  r.page.setMargins(0);
  // Wide letters followed by dots make the text much darker at its start than at its end, so the
  // reading direction can be told from the amount of ink alone.
  r.addBand(BandKind::Detail, "D", 400).add(Element::turnedText("t", 10, 10, 40, 380, "MMMMM..........", {"Arial", 0, 30, true}));
  const PreparedReport p = preparer.prepare(r);
  QImage img(100, 400, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter painter(&img);
    ReportPainter(fonts).paint(painter, p.pages[0], QRectF(0, 0, 100, 400), 96);
  }
  // Dark pixels are counted separately above and below the middle, y = 200. The x limits start
  // inverted so that the first dark pixel sets both.
  int top = 0, bottom = 0, minX = 100, maxX = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 100; ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        (y < 200 ? top : bottom)++;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  EXPECT_GT(bottom, 4 * top);  // the heavy letters first, at the bottom
  // The ink must stay within the 40 wide strip that starts at x = 10, so the text is turned inside
  // its rectangle and not about some other point.
  EXPECT_GE(minX, 10);
  EXPECT_LE(maxX, 50);
}

}  // namespace
}  // namespace platform::report
