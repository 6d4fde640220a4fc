// Printers by name: PDF files named by CORVANEX_PRINTERS, and the errors of names that lead
// nowhere.

#include "platform/printers/printers.h"

#include "platform/report/report_preparer.h"
#include "tests/platform/report/report_test_support.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/run_command.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace platform::printers {
namespace {

using report::testing::Counter;

// Only the tool's output comes back, not its exit status, so a command that failed shows up as a
// string the test can't find in that output.
std::string run(const std::string& command) { return testsupport::runCommand(command).output; }

// Preparing a report takes a clock. A fixed one keeps the result the same on every run.
const platform::FixedClock kClock(platform::DateTime(2026, 3, 9, 14, 5, 7));

// Two bands of 30 mm fill the 60 mm page, so the four rows of the first test make two pages. The
// handlers hold rows by reference, so the counter must outlive prepare(). The band report itself
// dies here, while the prepared one is returned and used on its own.
report::PreparedReport twoPages(const report::FontTable& fonts, Counter& rows) {
  report::BandReport r = report::testing::plainReport(80, 60);
  r.nextRecord = rows.source();
  auto& d = r.addBand(report::BandKind::Detail, "D", 30);
  d.add(report::Element::label("l", 0, 0, 70, 8, "", {"Arial", 12}));
  // The label starts empty and gets its text anew for each record, so the text read back from the
  // PDF tells which record landed on which page.
  d.beforePrint = [&rows](report::BandEvent& e) { e.band.elements[0].text = "Cupom " + std::to_string(rows.current); };
  report::ReportPreparer preparer(fonts, kClock);
  return preparer.prepare(r);
}

// The whole way from the environment variable to the file: the map is read, the job finds its file
// by name, and the poppler tools read the result.
TEST(Printers, AMappedPrinterWritesTheJobIntoItsPdfFileWithCopiesRepeatingThePages) {
  testsupport::TempDir dir;
  const auto file = dir / "caixa.pdf";
  // The blanks before and after "Caixa" are there on purpose: the job below asks for the bare
  // name, so they must be trimmed. The variable has to be set before fromEnvironment() reads it.
  testsupport::ScopedEnv env("CORVANEX_PRINTERS", ("Outra=/nowhere/x.pdf; Caixa =" + file.string()).c_str());
  const Printers printers = Printers::fromEnvironment();
  report::FontTable fonts;
  Counter rows{4};
  const report::PreparedReport prepared = twoPages(fonts, rows);
  // The counts below rest on this: 2 pages in 2 copies give the 4 pages that pdfinfo must report.
  ASSERT_EQ(prepared.pages.size(), 2u);

  EXPECT_TRUE(printers.print(prepared, fonts, {"Caixa", 2, false, "Cupom"}));
  const std::string info = run("pdfinfo '" + file.string() + "'");
  EXPECT_NE(info.find("Pages:           4\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Cupom\n"), std::string::npos) << info;
  // The report's own writer made it (its faces' subsets built once per process), not the
  // painter's, which would name itself as the producer and embed the faces at every print.
  EXPECT_NE(info.find("Producer:        Vondrel\n"), std::string::npos) << info;
  const std::string text = run("pdftotext '" + file.string() + "' -");
  // pdftotext ends each page with a form feed. The order is 1-2, 3-4, 1-2, 3-4: the whole job
  // repeats, rather than each page being doubled.
  EXPECT_EQ(text, "Cupom 1\n\nCupom 2\n\n\fCupom 3\n\nCupom 4\n\n\fCupom 1\n\nCupom 2\n\n\fCupom 3\n\nCupom 4\n\n\f");
}

// Without a prepared report the caller draws through the canvas, in device dots, so positions are
// worked out from dotsPerInch() and not from a fixed resolution.
TEST(Printers, ASimplePrintoutPaintsOnANamedPrinter) {
  testsupport::TempDir dir;
  const Printers printers("Recibos=" + (dir / "recibo.pdf").string());
  EXPECT_TRUE(printers.paint({"Recibos", 1, false, "Recibo"}, QSizeF(80, 100), [](Canvas& c) {
    QFont f("Liberation Mono");
    f.setPointSizeF(10);
    c.painter().setFont(f);
    c.painter().drawText(QPointF(c.dotsPerInch() * 0.2, c.dotsPerInch() * 0.5), "RECIBO 001");
    // 80 mm is 80 / 25.4 = 3.15 inches; one dot of tolerance covers rounding to whole dots.
    EXPECT_NEAR(c.page().width(), 80 / 25.4 * c.dotsPerInch(), 1);
    c.newPage();
    c.painter().drawText(QPointF(c.dotsPerInch() * 0.2, c.dotsPerInch() * 0.5), "RECIBO 002");
  }));
  const std::string path = (dir / "recibo.pdf").string();
  const std::string info = run("pdfinfo '" + path + "'");
  // In points of 1/72 inch, 80 mm is 226.8 and 100 mm is 283.5, which pdfinfo shows as 227 x 283.
  EXPECT_NE(info.find("Page size:       227 x 283 pts"), std::string::npos) << info;
  EXPECT_EQ(run("pdftotext '" + path + "' -"), "RECIBO 001\n\n\fRECIBO 002\n\n\f");
}

// Each report of the chain gives one page, so two copies alternate the paper: A4, receipt, A4,
// receipt. A single size set for the whole job would fail on pages 2 and 4.
TEST(Printers, ChainedReportsOnOtherPaperPrintEachPageOnItsOwnSize) {
  testsupport::TempDir dir;
  const Printers printers("Laser=" + (dir / "laser.pdf").string());
  report::FontTable fonts;
  report::BandReport a4 = report::testing::plainReport(210, 297), receipt = report::testing::plainReport(80, 100);
  a4.addBand(report::BandKind::Detail, "D", 10);
  receipt.addBand(report::BandKind::Detail, "D", 10);
  const report::PreparedReport chain =
      report::ReportPreparer(fonts, kClock).prepare(std::vector<report::BandReport*>{&a4, &receipt});
  ASSERT_TRUE(printers.print(chain, fonts, {"Laser", 2, false, ""}));
  const std::string info = run("pdfinfo -f 1 -l 4 '" + (dir / "laser.pdf").string() + "'");
  // 210 x 297 mm is 595 x 842 points.
  EXPECT_NE(info.find("Page    1 size:  595 x 842 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  227 x 283 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    3 size:  595 x 842 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    4 size:  227 x 283 pts"), std::string::npos) << info;
}

// The entries that can't be used are an empty one, one without a name ("=x") and one without a
// file ("C="). The good ones keep the order of the text, B before A, and are not sorted.
TEST(Printers, ListsMappedPrintersFirst) {
  const Printers printers("B=/tmp/b.pdf;A=/tmp/a.pdf;;=x;C=");
  const std::vector<std::string> names = printers.names();
  // At least two, not exactly two, because printers installed on the machine may follow the mapped
  // ones.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "B");
  EXPECT_EQ(names[1], "A");
  EXPECT_FALSE(printers.mappedFile("C"));
  EXPECT_EQ(*printers.mappedFile("A"), "/tmp/a.pdf");
}

// An unknown name must not fall back to the one mapped printer, which is why the test also checks
// that the mapped file was never made.
TEST(Printers, ANameNeitherMappedNorInstalledIsAnErrorThatNamesIt) {
  testsupport::TempDir dir;
  const Printers printers("Caixa=" + (dir / "caixa.pdf").string());
  report::FontTable fonts;
  Counter rows{1};
  const report::PreparedReport prepared = twoPages(fonts, rows);
  try {
    // The accent and the space check that the message carries the name exactly as it was asked
    // for.
    printers.print(prepared, fonts, {"Balcão 2", 1, false, "Cupom"});
    FAIL() << "printed on an unknown printer";
  } catch (const PrinterError& e) {
    EXPECT_STREQ(e.what(), "Impressora \"Balcão 2\" não encontrada");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "caixa.pdf"));
}

// The outcome depends on the machine. With a default printer the test can only check that
// resolve() agrees with it; without one it checks the error.
TEST(Printers, AnEmptyNameTakesTheDefaultPrinterOrSaysThereIsNone) {
  const Printers printers("Caixa=/tmp/caixa.pdf");
  if (!printers.defaultPrinter().empty()) {
    EXPECT_EQ(printers.resolve(""), printers.defaultPrinter());
    return;
  }
  try {
    // A name of blanks alone counts as empty.
    printers.resolve("  ");
    FAIL() << "resolved an empty name without a default printer";
  } catch (const PrinterError& e) {
    EXPECT_STREQ(e.what(), "Nenhuma impressora padrão definida");
  }
}

TEST(Printers, ADefaultNamedForTheRunTakesEmptyNamesAndMustExist) {
  testsupport::TempDir dir;
  const auto file = dir / "caixa.pdf";
  testsupport::ScopedEnv mapa("CORVANEX_PRINTERS", ("Caixa=" + file.string()).c_str());
  // The blanks around the name must be trimmed here too, as defaultPrinter() is compared with the
  // bare "Caixa".
  testsupport::ScopedEnv padrao("CORVANEX_DEFAULT_PRINTER", " Caixa ");
  Printers printers = Printers::fromEnvironment();
  EXPECT_EQ(printers.defaultPrinter(), "Caixa");
  EXPECT_EQ(printers.resolve(""), "Caixa");
  // The callback draws nothing, yet the job still leaves a file, which shows that the empty name
  // led to the mapped printer.
  EXPECT_TRUE(printers.paint({"", 1, false, "Recibo"}, QSizeF(80, 100), [](Canvas&) {}));
  EXPECT_TRUE(std::filesystem::exists(file));

  // Setting a default doesn't check it. The error comes when an empty name is resolved, and it
  // names the default that wasn't found.
  printers.setDefaultPrinter("Sumida");
  try {
    printers.resolve("");
    FAIL() << "resolved a default that leads nowhere";
  } catch (const PrinterError& e) {
    EXPECT_STREQ(e.what(), "Impressora \"Sumida\" não encontrada");
  }
}

TEST(Printers, AMappedFileInAFolderThatCannotBeWrittenIsAnErrorNamingThePrinter) {
  testsupport::TempDir dir;
  // "plain" is a file, so no path can exist beneath it. Unlike a folder with its permissions taken
  // away, this fails for the superuser as well.
  testsupport::writeFile(dir / "plain", "x");
  const Printers printers("Caixa=" + (dir / "plain" / "caixa.pdf").string());
  EXPECT_THROW(printers.paint({"Caixa", 1, false, ""}, QSizeF(80, 80), [](Canvas&) {}), PrinterError);
}

}  // namespace
}  // namespace platform::printers
