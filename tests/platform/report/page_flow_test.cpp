// Where bands land, from heights alone.

#include "platform/report/page_flow.h"

#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::report {
namespace {

// One step of a flow: 'F' a flowing band, 'N' a flowing band that asks for a new page, 'H' a
// header placed when a page opens (never breaking).
struct Step {
  // run() looks only for 'N'; any other letter is placed as a plain flowing band.
  char kind;
  double height;
};

struct FlowCase {
  const char* nome;
  // Top of the body, its bottom edge, and whether the paper is continuous. The second number is a
  // position, not a height: {10, 100} leaves 90 for bands.
  PageFrame frame;
  double headers;  // fixed height placed on each page as it opens
  double titles;   // fixed height placed under the headers of page 1 only
  double footers;  // room reserved for footers on each page
  std::vector<Step> steps;
  std::string expected;  // "page@y+height" per flowing band, '!' when cut
};

// Plays the part of the code that drives PageFlow: it opens pages, places the fixed bands and asks
// before each flowing band whether a new page is due.
std::string run(const FlowCase& c) {
  PageFlow flow(c.frame);
  std::string out;
  auto open = [&] {
    flow.openPage();
    flow.reserveFooters(c.footers);
    if (c.headers > 0) flow.placeFixed(c.headers);
    // Measured after footers and headers but before the titles, so it is the room a page without
    // titles offers. With a header of 10 and titles of 80 it is 90, while only 10 remain on page
    // 1; a band of 20 therefore moves to page 2.
    flow.setFreshBody(flow.limit() - flow.cursor());
    if (c.titles > 0 && flow.page() == 1) flow.placeTitle(c.titles);
  };
  open();
  for (const Step& s : c.steps) {
    // At most one page is opened per band. A band too tall even for a fresh page is then cut by
    // placeFlow() instead of asking for pages without end.
    if (flow.needsNewPage(s.height, s.kind == 'N')) open();
    const BandSlot slot = flow.placeFlow(s.height);
    // The casts drop fractions, which is harmless as the cases use whole numbers. Each slot ends
    // in a blank, and so do the expected texts.
    out += std::to_string(slot.page) + "@" + std::to_string(static_cast<int>(slot.y)) + "+" +
           std::to_string(static_cast<int>(slot.height)) + (slot.cut ? "!" : "") + " ";
  }
  return out;
}

class PageFlowTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(PageFlowTest, PlacesBandsOnPages) { EXPECT_EQ(run(GetParam()), GetParam().expected); }

// One case traced: with a header of 20 the body is 80 high. A band of 500 after one of 10 goes to
// page 2, is cut to 80 there, and leaves no room, so the next band opens page 3.
const FlowCase kCases[] = {
    {"bands fill a page then move to the next", {10, 100, false}, 0, 0, 0,
     {{'F', 40}, {'F', 40}, {'F', 40}}, "1@10+40 1@50+40 2@10+40 "},
    {"a band that ends exactly at the limit stays", {0, 100, false}, 0, 0, 0,
     {{'F', 50}, {'F', 50}, {'F', 1}}, "1@0+50 1@50+50 2@0+1 "},
    {"headers take room on every page", {0, 100, false}, 30, 0, 0,
     {{'F', 40}, {'F', 40}, {'F', 40}}, "1@30+40 2@30+40 3@30+40 "},
    {"footers keep room at the bottom", {0, 100, false}, 0, 0, 30,
     {{'F', 40}, {'F', 40}}, "1@0+40 2@0+40 "},
    {"a band taller than the body goes on a fresh page and is cut", {0, 100, false}, 20, 0, 0,
     {{'F', 10}, {'F', 500}, {'F', 10}}, "1@20+10 2@20+80! 3@20+10 "},
    {"a band taller than the body on a fresh first page is cut there", {0, 100, false}, 0, 0, 0,
     {{'F', 500}, {'F', 500}}, "1@0+100! 2@0+100! "},
    {"a band asking for a new page starts one", {0, 100, false}, 0, 0, 0,
     {{'F', 10}, {'N', 10}}, "1@0+10 2@0+10 "},
    {"a band asking for a new page on a page without bands stays", {0, 100, false}, 0, 0, 0,
     {{'N', 10}, {'F', 10}}, "1@0+10 1@10+10 "},
    {"a band that does not fit under the first page's titles goes to the next page", {0, 100, false}, 10, 80, 0,
     {{'F', 20}, {'F', 20}}, "2@10+20 2@30+20 "},
    {"a band taller than a fresh page's body under the titles is cut on a page of its own", {0, 100, false}, 10, 50, 0,
     {{'F', 200}, {'F', 10}}, "2@10+90! 3@10+10 "},
    {"a band that fits the room left under the titles stays", {0, 100, false}, 10, 50, 10,
     {{'F', 30}, {'F', 30}}, "1@60+30 2@10+30 "},
    {"without titles a band taller than the body is cut on the first page", {0, 100, false}, 20, 0, 0,
     {{'F', 500}}, "1@20+80! "},
    {"continuous paper never breaks", {5, 100, true}, 0, 0, 0,
     {{'F', 60}, {'F', 60}, {'F', 60}}, "1@5+60 1@65+60 1@125+60 "},
};

INSTANTIATE_TEST_SUITE_P(Cases, PageFlowTest, ::testing::ValuesIn(kCases), testsupport::nomeDoCaso<FlowCase>);

// On paged paper the footer hangs from the bottom, 100 - 15 = 85, wherever the content ends. On
// continuous paper it follows the content, 10 + 20 = 30, and its own height plays no part.
TEST(PageFlow, FootersStandAtThePageBottomOnPagedPaperAndUnderTheContentOnContinuousPaper) {
  PageFlow paged({10, 100, false});
  paged.openPage();
  paged.placeFlow(20);
  EXPECT_EQ(paged.footerTop(15), 85);
  PageFlow continuous({10, 100, true});
  continuous.openPage();
  continuous.placeFlow(20);
  EXPECT_EQ(continuous.footerTop(15), 30);
}

}  // namespace
}  // namespace platform::report
