// PDF output of prepared reports, read back with the poppler tools and a bar-code reader.

#include "platform/report/pdf_export.h"
#include "platform/report/pdf_pages.h"

#include "platform/report/page_store.h"
#include "platform/report/report_preparer.h"
#include "tests/platform/report/report_test_support.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/run_command.h"

#include <gtest/gtest.h>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace platform::report {
namespace {

// Keeps the prepared reports independent of the time of the run.
const platform::FixedClock kClock(platform::DateTime(2026, 3, 9, 14, 5, 7));

// Gives back the output alone. Commands that end in 2>&1 add the tool's complaints to it, so the
// tests can search for them.
std::string run(const std::string& command) { return testsupport::runCommand(command).output; }

// Title, author, keywords and creator, in that order. The accents check that text beyond ASCII
// survives the way into the file and back.
const PdfInfo kInfo{"Relatório de demonstração", "Vondrel", "bandas; demonstração", "Vondrel"};

// A title on the first page, numbered rows and a page footer. The handlers keep a reference to
// rows, so the counter has to outlive the preparation.
BandReport sampleReport(testing::Counter& rows) {
  BandReport r;
  r.title = "Relatório de demonstração";
  r.nextRecord = rows.source();
  r.addBand(BandKind::Title, "titulo", 40).add(Element::label("t", 0, 0, 400, 20, "Relatório de demonstração", {"Arial", 14, 0, true}));
  r.addBand(BandKind::Detail, "linha", 20).add(Element::label("l", 0, 0, 300, 16, "Linha", {"Arial", 9}));
  // The band is looked up by the name it was added under, and the label inside it by its own, so
  // both names must match those above.
  r.band("linha").beforePrint = [&rows](BandEvent& e) { e.band.element("l").text = "Linha " + std::to_string(rows.current); };
  r.addBand(BandKind::PageFooter, "rodape", 20).add(Element::label("fl", 0, 0, 718, 16, "fl. {page}/{lastpage}", {"Arial", 9}, Align::Right)).fields = true;
  return r;
}

TEST(PdfExport, WritesTitleAuthorKeywordsAndCreatorThatPdfinfoReads) {
  testsupport::TempDir dir;
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  // Sixty rows of 20 units need 1200, more than the 1123 or so of an A4 page at 96 units per inch,
  // so the report runs onto a second page.
  testing::Counter rows{60};
  BandReport r = sampleReport(rows);
  const PreparedReport p = preparer.prepare(r);
  const auto file = dir / "relatorio.pdf";
  PdfExport(fonts).save(p, kInfo, file);

  const std::string info = run("pdfinfo '" + file.string() + "' 2>&1");
  EXPECT_NE(info.find("Title:           Relatório de demonstração\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Vondrel\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Keywords:        bandas; demonstração\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         Vondrel\n"), std::string::npos) << info;
  // The count comes from the prepared report, so this checks that no page is lost or added on the
  // way to the file.
  EXPECT_NE(info.find("Pages:           " + std::to_string(p.pages.size()) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
  // Poppler reports a damaged file on its error stream and often goes on reading, so the right
  // answers above would not be enough on their own.
  EXPECT_EQ(info.find("Syntax Error"), std::string::npos) << info;

  const std::string text = run("pdftotext -layout -f 2 -l 2 '" + file.string() + "' - 2>&1");
  EXPECT_NE(text.find("Linha 50"), std::string::npos) << text;
  EXPECT_NE(text.find("fl. 2/2"), std::string::npos) << text;
  EXPECT_EQ(text.find("Relatório de demonstração"), std::string::npos) << "the title band is on page 1 only";
  // The folder was empty before the save, so its first entry must bear the final name and not that
  // of some working file.
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "relatorio.pdf");
}

// The same export into memory. Only the frame of the file and the presence of the keys are
// checked, as the values are read back in the test above.
TEST(PdfExport, AStreamReceivesTheSameDocument) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  testing::Counter rows{3};
  BandReport r = sampleReport(rows);
  const PreparedReport p = preparer.prepare(r);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer must be open for writing before it is handed over; what is written lands in bytes.
  buffer.open(QIODevice::WriteOnly);
  PdfExport(fonts).write(p, kInfo, buffer);
  EXPECT_TRUE(bytes.startsWith("%PDF-"));
  EXPECT_TRUE(bytes.endsWith("%%EOF\n"));
  EXPECT_TRUE(bytes.contains("/Author "));
  EXPECT_TRUE(bytes.contains("/Keywords "));
}

TEST(PdfExport, AFolderThatCannotBeWrittenIsAnErrorAndLeavesNoFile) {
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  testing::Counter rows{1};
  BandReport r = sampleReport(rows);
  const PreparedReport p = preparer.prepare(r);
  // Two ways for a folder to be unusable: it doesn't exist, or its name belongs to a plain file.
  for (const char* where : {"no/x.pdf", "plain-file/x.pdf"}) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "plain-file", "not a folder");
    EXPECT_THROW(PdfExport(fonts).save(p, kInfo, dir / where), std::system_error) << where;
    // The one entry is the plain file the test made itself. A half-written document or a newly
    // made folder "no" would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << where;
  }
}

TEST(PdfExport, DocumentInformationIsAnIncrementalUpdateOverTheOriginalTrailer) {
  // A hand-written document with a catalog and an information object. Its /Size is 3, so the next
  // free object number is 3, and its cross-reference position is given as 120.
  const QByteArray original =
      "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n2 0 obj\n<<\n/Creator (x)\n/CreationDate (D:20260309140507)\n>>\n"
      "endobj\nxref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n0000000048 00000 n \ntrailer\n<<\n/Size 3\n"
      "/Info 2 0 R\n/Root 1 0 R\n>>\nstartxref\n120\n%%EOF\n";
  const QByteArray updated = addDocumentInfo(original, {"T", "A", "K", "C"});
  // An incremental update leaves every existing byte in place and appends the rest. The tail is
  // cut off by the original's length, so nothing below makes sense unless this holds.
  ASSERT_TRUE(updated.startsWith(original));
  const QByteArray tail = updated.mid(original.size());
  // The new object takes number 3, the old /Size. Texts are written in hexadecimal as UTF-16 with
  // a byte order mark: FEFF, then 0054 for "T".
  EXPECT_TRUE(tail.startsWith("3 0 obj\n<<\n/Title <FEFF0054>\n/Author <FEFF0041>\n/Keywords <FEFF004B>\n"));
  // The creation date comes from the old information object, which the new one replaces; without
  // the copy it would be lost to readers.
  EXPECT_TRUE(tail.contains("/CreationDate (D:20260309140507)\n"));
  // The new object starts right where the original ends, so its offset is the original's length,
  // padded to the ten digits that a cross-reference entry requires.
  EXPECT_TRUE(tail.contains("xref\n3 1\n" + QByteArray::number(original.size()).rightJustified(10, '0') + " 00000 n \n"));
  // /Size grows to 4 for the added object, and /Prev leads back to the old table at 120, through
  // which objects 1 and 2 are still found.
  EXPECT_TRUE(tail.contains("/Size 4\n/Root 1 0 R\n/Info 3 0 R\n/Prev 120\n"));
  // Searched in the whole document and not in the tail, because startxref counts from the
  // beginning of the file.
  const qsizetype xrefAt = updated.lastIndexOf("xref\n3 1");
  EXPECT_TRUE(tail.endsWith("startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n"));
  // Input without a trailer to build on is refused rather than extended.
  EXPECT_THROW(addDocumentInfo("%PDF-1.4\nnot a pdf", {}), std::runtime_error);
}

// The codes go through the whole chain: drawn, written as PDF, rendered to pixels and decoded. The
// comparison is with the text that went in, so a code that merely looks right doesn't pass.
TEST(PdfExport, CodesAreReadBackFromA300DpiRendering) {
  testsupport::TempDir dir;
  FontTable fonts;
  ReportPreparer preparer(fonts, kClock);
  const std::string key = "35250193623057000128550010000012261197086947";
  const std::string url = "https://www.example.com.br/nfce?p=" + key + "|2|1|1|0123456789ABCDEF0123456789ABCDEF01234567";
  BandReport r;
  Band& t = r.addBand(BandKind::Title, "titulo", 300);
  t.add(Element::code128("barras", 0, 0, 400, 50, key));
  t.add(Element::qrCode("qr", 0, 100, 150, url));
  const auto file = dir / "codes.pdf";
  PdfExport(fonts).save(preparer.prepare(r), kInfo, file);
  // With -singlefile, pdftoppm adds no page number to the name, so the image is page.png.
  run("pdftoppm -r 300 -gray -png -singlefile '" + file.string() + "' '" + (dir / "page").string() + "'");
  QImage page(QString::fromStdString((dir / "page.png").string()));
  ASSERT_FALSE(page.isNull());
  // One byte of brightness per pixel, the layout that ImageFormat::Lum below describes to the
  // reader.
  page = page.convertToFormat(QImage::Format_Grayscale8);
  // Each code is read from its own part of the page: 300 / 96 pixels per report unit.
  auto read = [&](QRectF units, ZXing::BarcodeFormat format) {
    const QImage part = page.copy(QRectF(units.topLeft() * 300 / 96, units.size() * 300 / 96).toRect());
    ZXing::DecodeHints hints;
    // Looking for a single format keeps a misread as some other kind of code from counting.
    hints.setFormats(format);
    // The row length is passed on its own because QImage pads its rows to a multiple of four
    // bytes, so it may be more than the width.
    const auto res = ZXing::ReadBarcode(
        ZXing::ImageView(part.constBits(), part.width(), part.height(), ZXing::ImageFormat::Lum, part.bytesPerLine()),
        hints);
    // An unread code becomes a visible text in the failure message instead of an empty one.
    return res.isValid() ? res.text() : std::string("(unread)");
  };
  // Positions here are on the page, so they include the margins that the band's own coordinates
  // leave out. A strip 15 units high is enough for bars, which are the same all along their
  // height.
  EXPECT_EQ(read(QRectF(20, 55, 450, 15), ZXing::BarcodeFormat::Code128), key);
  EXPECT_EQ(read(QRectF(20, 120, 200, 190), ZXing::BarcodeFormat::QRCode), url);
}

TEST(PdfExport, TextsKeepTheirCharactersAndWidthsWhateverTheUnitAndTheFace) {
  // Texts go out as runs of the face's glyphs; a character the face lacks, or a combining mark,
  // goes through the painter's font fallback instead, and a millimetre report keeps real text.
  const struct { const char* nome; Units units; double largura; } casos[] = {
      {"pixels", Units::pixels(), 700}, {"millimetres", Units::millimetres(), 180}};
  for (const auto& c : casos) {
    testsupport::TempDir dir;
    FontTable fonts;
    BandReport r;
    r.units = c.units;
    // The band is 30 mm high in either unit, room for the three lines of 8 mm each.
    Band& b = r.addBand(BandKind::Detail, "d", c.units.fromMillimetres(30));
    const double linha = c.units.fromMillimetres(8);
    b.add(Element::label("a", 0, 0, c.largura, linha, "Ação de teste: R$ 1.234,56", {"Arial", 12}));
    b.add(Element::label("b", 0, linha, c.largura, linha, "Seta \u2192 e marca \u2713", {"Times New Roman", 12}));
    b.add(Element::label("c", 0, 2 * linha, c.largura, linha, "DIREITA", {"Arial", 12}, Align::Right));
    const PreparedReport p = ReportPreparer(fonts, kClock).prepare(r);
    const auto file = dir / "textos.pdf";
    PdfExport(fonts).save(p, kInfo, file);
    const std::string text = run("pdftotext '" + file.string() + "' - 2>&1");
    EXPECT_NE(text.find("Ação de teste: R$ 1.234,56"), std::string::npos) << c.nome << text;
    EXPECT_NE(text.find("marca \u2713"), std::string::npos) << c.nome << text;
    const std::string faces = run("pdffonts '" + file.string() + "' 2>&1");
    // The text asks for Arial, and the file must carry Liberation Sans for it: a real font rather
    // than outlines or a picture of the text.
    EXPECT_NE(faces.find("LiberationSans"), std::string::npos) << c.nome << faces;
    // The right-aligned text ends at its box's right edge, as measured.
    run("pdftoppm -r 96 -gray -png -singlefile '" + file.string() + "' '" + (dir / "pagina").string() + "'");
    const QImage page(QString::fromStdString((dir / "pagina.png").string()));
    ASSERT_FALSE(page.isNull());
    // Image pixels per report unit: 1 for pixels, 96 / 25.4 = 3.78 for millimetres.
    const double escala = 96.0 / c.units.perInch();
    const double margem = c.units.fromMillimetres(r.page.marginTopMm);
    // Only the rows of the third line are searched, so the texts above can't set the right edge
    // that is measured.
    const int topo = static_cast<int>((margem + 2 * linha) * escala), fundo = static_cast<int>((margem + 3 * linha) * escala);
    // Stays at -1 when the line has no ink, which then fails the comparison below.
    int direita = -1;
    for (int y = topo; y < fundo && y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (qGray(page.pixel(x, y)) < 128) direita = std::max(direita, x);
    const double esperado = (r.bandLeft() + c.largura) * escala;
    // The small gap beside the last letter and the smoothing of its edge account for the 2.5
    // pixels.
    EXPECT_NEAR(direita, esperado, 2.5) << c.nome;
  }
}

// A list of hundreds of pages written from its page store, a page at a time. Every page is of one
// makeup (a logo, fifty rows of one width), so whatever the writer keeps per page would show as
// bytes held after the last page beyond those held after the tenth.
class ListToFile final : public PdfSink {
 public:
  // Binary mode matters: a PDF finds its objects by byte offset, and translated line ends would
  // shift them.
  explicit ListToFile(const std::filesystem::path& file) : out_(file, std::ios::binary) {}
  void write(const char* data, size_t size) override { out_.write(data, static_cast<std::streamsize>(size)); }
  // Flushes the last bytes, so it has to be called before another program reads the file.
  void close() { out_.close(); }

 private:
  std::ofstream out_;
};

// The picture is shared by pointer, so every page header shows the same image object.
BandReport longList(testing::Counter& rows, std::shared_ptr<const QImage> logo) {
  BandReport r;
  r.title = "Lista longa";
  r.nextRecord = rows.source();
  Band& cabecalho = r.addBand(BandKind::PageHeader, "cabecalho", 40);
  cabecalho.add(Element::picture("logo", 0, 0, 60, 30, std::move(logo)));
  cabecalho.add(Element::label("t", 80, 0, 400, 20, "Lista longa", {"Arial", 14, 0, true}));
  Band& linha = r.addBand(BandKind::Detail, "linha", 20);
  linha.add(Element::label("l", 0, 0, 300, 16, "", {"Arial", 9}));
  linha.add(Element::frame("f", 0, 0, 700, 20, static_cast<unsigned>(Side::Bottom), 0.5));
  linha.beforePrint = [&rows](BandEvent& e) {
    char texto[32];
    // Six digits for every row keep the lines equally long, so the pages hardly differ in what
    // they need.
    std::snprintf(texto, sizeof texto, "Linha %06d", rows.current);
    e.band.element("l").text = texto;
  };
  return r;
}

TEST(PdfPageWriter, HoldsNoMoreBytesAfterItsLastPageThanAfterItsTenthAndTheFileReadsBackWhole) {
  testsupport::TempDir dir;
  FontTable fonts;
  // The colour's alpha of 180 makes the picture translucent, which in a PDF needs a soft mask
  // beside the image; the test looks for both at the end.
  auto logo = std::make_shared<QImage>(24, 12, QImage::Format_ARGB32);
  logo->fill(QColor(200, 30, 30, 180));
  testing::Counter rows{12000};
  BandReport r = longList(rows, logo);
  PageStore store("Lista longa");
  // The pages go into the store as they are prepared, rather than into one report held in memory.
  ReportPreparer(fonts, kClock).prepare(r, store);
  // Growth per page shows only over many pages, so a short list would make the test pass without
  // proving anything.
  ASSERT_GT(store.pageCount(), 200);

  const auto file = dir / "lista.pdf";
  ListToFile out(file);
  // The page count is given up front, so the loop below has to add exactly that many pages before
  // finish().
  PdfPageWriter writer(fonts, out, store.pageCount(), store.spool());
  size_t afterTenth = 0, most = 0;
  int grewAt = -1;
  for (int i = 0; i < store.pageCount(); ++i) {
    ASSERT_TRUE(writer.add(store.at(i))) << "page " << i + 1;
    // By the tenth page the faces and the logo, common to all pages, have been met. What is held
    // now is the measure for the rest.
    if (i == 9) afterTenth = writer.heldBytes();
    // Keeps the first page that exceeded the measure, counted from 1, so that the failure message
    // says where growth began.
    if (i > 9 && writer.heldBytes() > afterTenth && grewAt < 0) grewAt = i + 1;
    most = std::max(most, writer.heldBytes());
  }
  // finish() comes after the last page, and close() after finish(), or the tools below would read
  // an incomplete file.
  writer.finish(kInfo);
  out.close();
  EXPECT_EQ(grewAt, -1) << "held " << afterTenth << " bytes after page 10, " << most << " at most";
  // A measure of zero would mean that heldBytes() counts nothing, and the comparison above would
  // be empty.
  EXPECT_GT(afterTenth, 0u);

  const std::string info = run("pdfinfo '" + file.string() + "' 2>&1");
  EXPECT_NE(info.find("Pages:           " + std::to_string(store.pageCount()) + "\n"), std::string::npos) << info;
  EXPECT_EQ(info.find("Syntax Error"), std::string::npos) << info;
  EXPECT_EQ(info.find("Syntax Warning"), std::string::npos) << info;
  const std::string last = std::to_string(store.pageCount());
  const std::string text = run("pdftotext -layout -f " + last + " -l " + last + " '" + file.string() + "' - 2>&1");
  // The last row on the last page shows that no row was dropped on the way.
  EXPECT_NE(text.find("Linha 012000"), std::string::npos) << text;
  EXPECT_NE(text.find("Lista longa"), std::string::npos) << text;
  // One picture for the document, however many pages show it.
  const std::string images = run("pdfimages -list '" + file.string() + "' 2>&1");
  // The picture and its soft mask are listed as separate entries.
  EXPECT_NE(images.find(" image "), std::string::npos) << images;
  EXPECT_NE(images.find(" smask "), std::string::npos) << images;
}

// The same store saved twice and with copies: each file is whole, the index set aside for one
// file never read into the next.
TEST(PdfPageWriter, AStoreSavedAgainAndWithCopiesGivesWholeFiles) {
  testsupport::TempDir dir;
  FontTable fonts;
  // Enough rows for several pages, yet quick to save three times.
  testing::Counter rows{600};
  BandReport r = longList(rows, std::make_shared<QImage>(8, 8, QImage::Format_RGB32));
  PageStore store("Lista longa");
  ReportPreparer(fonts, kClock).prepare(r, store);
  const struct { const char* nome; int copias; } casos[] = {{"primeira", 1}, {"segunda", 1}, {"duas_vias", 2}};
  for (const auto& c : casos) {
    const auto file = dir / (std::string(c.nome) + ".pdf");
    // All three files come from the same store, so whatever a save leaves behind there meets the
    // next one.
    savePdf(fonts, store, kInfo, file, c.copias);
    const std::string info = run("pdfinfo '" + file.string() + "' 2>&1");
    EXPECT_NE(info.find("Pages:           " + std::to_string(c.copias * store.pageCount()) + "\n"), std::string::npos)
        << c.nome << info;
    // Covers both the errors and the warnings that poppler begins with this word.
    EXPECT_EQ(info.find("Syntax"), std::string::npos) << c.nome << info;
    // The last page of the last copy. With two copies it must again hold row 600, so the second
    // copy is complete as well.
    const std::string last = std::to_string(c.copias * store.pageCount());
    const std::string text = run("pdftotext -f " + last + " -l " + last + " '" + file.string() + "' - 2>&1");
    EXPECT_NE(text.find("Linha 000600"), std::string::npos) << c.nome << text;
  }
  // A page read back between the saves and after them is the page the preparation made.
  EXPECT_NE(testing::pageTexts(store.at(0)).find("Linha 000001"), std::string::npos);
  // Reads from the far end of the store, where a save that had written over stored pages or moved
  // their positions would show.
  EXPECT_NE(testing::pageTexts(store.at(store.pageCount() - 1)).find("Linha 000600"), std::string::npos);
}

}  // namespace
}  // namespace platform::report
