// The preview window, offscreen: page count, navigation, zoom and "Salvar PDF".

#include "platform/report/preview/report_preview_dialog.h"

#include "platform/report/report_preparer.h"
#include "tests/platform/report/report_test_support.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/recording_preview.h"
#include "tests/support/temp_dir.h"
#include "tests/support/run_command.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace platform::report {
namespace {

// Preparation takes its time from here, so that no result depends on the moment of the run.
const platform::FixedClock kClock(platform::DateTime(2026, 3, 9, 14, 5, 7));

std::string run(const std::string& command) { return testsupport::runCommand(command).output; }

// The 40 mm detail band and the 10 mm footer fill the 50 mm page exactly, so each of the three
// records gets a page of its own. The counter is local and gone on return; the prepared report no
// longer needs it.
PreparedReport threePages(const FontTable& fonts) {
  BandReport r = testing::plainReport(100, 50);
  testing::Counter rows{3};
  r.nextRecord = rows.source();
  r.addBand(BandKind::Detail, "D", 40).add(Element::label("l", 0, 0, 90, 10, "Página da nota", {"Arial", 14}));
  // With fields set, {page} and {lastpage} are replaced by numbers: the first page reads "fl.
  // 1/3", which needs the total of the whole report.
  r.addBand(BandKind::PageFooter, "F", 10).add(Element::label("fl", 0, 0, 90, 8, "fl. {page}/{lastpage}", {"Arial", 9})).fields = true;
  return ReportPreparer(fonts, kClock).prepare(r);
}

// From the first to the last dark column of a page image.
int inkWidth(const QImage& img) {
  // The start values lie outside the image on both sides, so the first dark pixel replaces both. A
  // page without ink gives a negative width.
  int first = img.width(), last = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 160) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return last - first;
}

// Finds a widget by type and object name at any depth. The check is an EXPECT because gtest's
// ASSERT macros can't be used in a function that returns a value.
template <class W>
W* child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// The buttons must stop at both ends: "previous" is disabled on the first page and "next" on the
// last.
TEST(ReportPreviewDialog, ShowsThePagesOneAtATimeWithNextAndPrevious) {
  FontTable fonts;
  const printers::Printers printers("");
  const PreparedReport report = threePages(fonts);
  // The three parts of the options are the caption, the information for a saved PDF and the print
  // job. The last two stay empty here because nothing is saved or printed.
  ReportPreviewDialog dialog(report, fonts, printers, {"DANFe", {}, {}});
  EXPECT_EQ(dialog.windowTitle(), "DANFe");
  EXPECT_EQ(dialog.pageCount(), 3);
  auto* label = child<QLabel>(dialog, "lblPagina");
  auto* next = child<QPushButton>(dialog, "btnProxima");
  auto* previous = child<QPushButton>(dialog, "btnAnterior");
  EXPECT_EQ(label->text(), "Página 1 de 3");
  EXPECT_FALSE(previous->isEnabled());

  QTest::mouseClick(next, Qt::LeftButton);
  QTest::mouseClick(next, Qt::LeftButton);
  // currentPage() counts from 0 and the label from 1, so after two clicks they read 2 and "Página
  // 3 de 3".
  EXPECT_EQ(dialog.currentPage(), 2);
  EXPECT_EQ(label->text(), "Página 3 de 3");
  EXPECT_FALSE(next->isEnabled());
  QTest::mouseClick(previous, Qt::LeftButton);
  EXPECT_EQ(label->text(), "Página 2 de 3");

  // 100 x 50 mm at 96 dpi, then twice as large, texts included.
  EXPECT_EQ(dialog.pageImage().size(), QSize(378, 189));
  const int inkAtFull = inkWidth(dialog.pageImage());
  dialog.setZoom(2.0);
  EXPECT_EQ(dialog.pageImage().size(), QSize(756, 378));
  // Measuring the ink shows that the text grew with the page and not just the paper around it.
  // Glyph edges are rounded differently at each size, hence the 4 pixels of tolerance.
  EXPECT_NEAR(inkWidth(dialog.pageImage()), 2 * inkAtFull, 4);
  // Zooming must leave the reader on the same page, here the second.
  EXPECT_EQ(dialog.currentPage(), 1);
}

TEST(ReportPreviewDialog, SalvarPdfWritesTheSamePages) {
  testsupport::TempDir dir;
  FontTable fonts;
  const printers::Printers printers("");
  const PreparedReport report = threePages(fonts);
  // The document title "Nota" differs from the caption "DANFe", so pdfinfo shows which of the two
  // went into the file.
  ReportPreviewDialog dialog(report, fonts, printers, {"DANFe", {"Nota", "Vondrel", "", "Vondrel"}, {}});
  const auto file = dir / "salvo.pdf";
  // The chooser takes the place of the file dialog, so the click runs through to the written file
  // without anyone answering a window.
  dialog.setPdfPathChooser([&] { return file.string(); });
  QTest::mouseClick(child<QPushButton>(dialog, "btnSalvarPdf"), Qt::LeftButton);
  const std::string info = run("pdfinfo '" + file.string() + "'");
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Nota\n"), std::string::npos) << info;
  const std::string text = run("pdftotext '" + file.string() + "' -");
  EXPECT_EQ(text,
            "Página da nota\n\nfl. 1/3\n\n\fPágina da nota\n\nfl. 2/3\n\n\fPágina da nota\n\nfl. 3/3\n\n\f");

  dialog.setPdfPathChooser([] { return std::string(); });  // the operator gave up: nothing written
  // The file of the first save has to go, or the check below would find it and say nothing about
  // the second click.
  std::filesystem::remove(file);
  QTest::mouseClick(child<QPushButton>(dialog, "btnSalvarPdf"), Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// A page's worth where the screen has room; on the shop's 1366 × 768 (its panel taking a strip) and
// on smaller screens the dialog stays inside the work area, the window manager's frame included,
// and the page scrolls inside.
TEST(ReportPreviewDialog, OpensWithinTheScreensWorkAreaAndScrollsThePageInside) {
  // The size is at most 900 x 1000, less where the work area minus 16 x 48 for the window's frame
  // is smaller. For example, 800 x 600 gives 784 x 552, and 1366 x 738 gives 900 x 690.
  const struct {
    const char* name;
    QRect area;
    QSize expected;
  } cases[] = {
      {"a tall screen", QRect(0, 0, 1920, 1200), QSize(900, 1000)},
      {"1366 x 768 with a panel", QRect(0, 0, 1366, 738), QSize(900, 690)},
      {"1024 x 600", QRect(0, 24, 1024, 576), QSize(900, 528)},
      {"a narrow screen", QRect(0, 0, 800, 600), QSize(784, 552)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The size is worked out by a static function from a rectangle alone, so screens the test
    // machine doesn't have can be tried as well.
    const QSize s = ReportPreviewDialog::initialSize(c.area);
    EXPECT_EQ(s, c.expected);
    EXPECT_LE(s.width() + 16, c.area.width());
    EXPECT_LE(s.height() + 48, c.area.height());
  }
  // The dialog itself on this screen, its page larger than the window: scroll bars, not a larger window.
  FontTable fonts;
  const printers::Printers printers("");
  // An A4 page, 297 mm high; at the zoom of 2 set below it is about 2245 pixels high, more than
  // the window can show.
  BandReport r = testing::plainReport(210, 297);
  testing::Counter rows{1};
  r.nextRecord = rows.source();
  r.addBand(BandKind::Detail, "D", 40).add(Element::label("l", 0, 0, 90, 10, "Cupom", {"Arial", 14}));
  const PreparedReport report = ReportPreparer(fonts, kClock).prepare(r);
  ReportPreviewDialog dialog(report, fonts, printers, {"NFC-e", {}, {}});
  const QRect area = dialog.screen()->availableGeometry();
  EXPECT_LE(dialog.width(), area.width());
  EXPECT_LE(dialog.height(), area.height());
  dialog.setZoom(2.0);
  dialog.show();
  // Layout and scroll bars settle only as events are handled; before that, isVisible() on the
  // scroll bar would not tell the final state.
  QApplication::processEvents();
  EXPECT_LE(dialog.height(), area.height());
  auto* scroll = dialog.findChild<QScrollArea*>();
  // The pointer is used on the next line, so the test has to end here if the dialog has no scroll
  // area.
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  dialog.hide();
}

// The job in the options decides the printer. One click writes its mapped file, with all three
// pages and not just the one on view.
TEST(ReportPreviewDialog, ImprimirPrintsOnThePrinterOfTheJob) {
  testsupport::TempDir dir;
  FontTable fonts;
  const printers::Printers printers("Laser=" + (dir / "laser.pdf").string());
  const PreparedReport report = threePages(fonts);
  ReportPreviewDialog dialog(report, fonts, printers, {"DANFe", {}, {"Laser", 1, false, "DANFe"}});
  QTest::mouseClick(child<QPushButton>(dialog, "btnImprimir"), Qt::LeftButton);
  EXPECT_NE(run("pdfinfo '" + (dir / "laser.pdf").string() + "'").find("Pages:           3\n"), std::string::npos);
}

TEST(ReportPreviewDialog, TheMaximisedOptionOpensThePortsWindowMaximisedAtOneHundredPercent) {
  FontTable fonts;
  const printers::Printers printers("");
  const PreparedReport report = threePages(fonts);
  // Both values run through the same steps, so the window must also be seen not maximised when the
  // option is off.
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised);
    PreviewOptions options{"Relatório", {}, {}};
    options.maximised = maximised;
    // The port's dialog is modal: look at it once it is up, then close it.
    bool seen = false;
    Qt::WindowStates state;
    QString zoom;
    // The timer is set before preview(), which returns only when the dialog closes. It fires
    // inside the dialog's own event loop, and the locals it captures by reference are still alive
    // then.
    QTimer::singleShot(0, [&] {
      QWidget* shown = QApplication::activeModalWidget();
      // This ASSERT leaves the lambda only, not the test; seen stays false, and the check after
      // preview() reports it there.
      ASSERT_NE(shown, nullptr);
      seen = true;
      state = shown->windowState();
      zoom = child<QComboBox>(*shown, "cbZoom")->currentText();
      // The cast relies on the port showing a ReportPreviewDialog. The factor 1.0 and the combo's
      // "100%" must agree.
      EXPECT_EQ(static_cast<ReportPreviewDialog*>(shown)->zoom(), 1.0);
      // Closing the dialog ends its modal loop and lets preview() return.
      shown->close();
    });
    DialogPreviewPort(fonts, printers).preview(report, options);
    ASSERT_TRUE(seen);
    EXPECT_EQ(state.testFlag(Qt::WindowMaximized), maximised);
    EXPECT_EQ(zoom, "100%");
  }
}

TEST(RecordingPreview, RecordsThePreviewInsteadOfOpeningAWindow) {
  FontTable fonts;
  testsupport::RecordingPreview port;
  // The call goes through the base class, as code that is handed a PreviewPort would make it.
  PreviewPort& asPort = port;
  asPort.preview(threePages(fonts), {"DANFe", {}, {}});
  // The record is a line of text with caption and page count, so other tests can compare it whole.
  EXPECT_EQ(port.shown, (std::vector<std::string>{"DANFe: preview of 3 pages"}));
  ASSERT_EQ(port.options.size(), 1u);
  EXPECT_EQ(port.options[0].caption, "DANFe");
  EXPECT_FALSE(port.options[0].maximised);
}

}  // namespace
}  // namespace platform::report
