// The label printer's library on the band-report engine: what each call draws, the job a second
// open replaces, the PDF written at the close, and the recording of the calls.
#include <gtest/gtest.h>

#include <QImage>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <filesystem>
#include <system_error>

#include "app/labels/label_printer_library.h"
#include "app/labels/report_label_printer.h"
#include "platform/barcode.h"
#include "platform/clock.h"
#include "platform/report/font_table.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::report::ElementKind;

// Drives the label printer directly, without the window, and checks what it leaves at three
// stages: the elements held in rows(), the PDF at the given path, and the bar codes as a reader
// sees them on the page. A job has a fixed order: A_CreatePrn opens it, draw calls add to the
// current row, A_Print_Out ends that row and A_ClosePrn writes the file. The fixture gives each
// test its own fonts, fixed clock and folder, so no file passes from one test to another. The last
// test needs no fixture and chains two call recorders instead.
class Biblioteca : public ::testing::Test {
 protected:
  platform::report::FontTable fontes;
  platform::FixedClock relogio{platform::DateTime(2026, 3, 10, 9, 0, 0)};
  ReportLabelPrinter ppla{fontes, relogio};
  testsupport::TempDir pasta;
  std::string arquivo = (pasta / "ppla.txt").string();
};

TEST_F(Biblioteca, BarCodesAndTextsArePlacedInTheLabelPrintersDots) {
  ppla.A_CreatePrn(0, arquivo);
  EXPECT_EQ(ppla.A_Prn_Barcode(150, 2, 1, 'D', 4, 4, 30, 'n', 1, "12345"), 0);
  EXPECT_EQ(ppla.A_Prn_Text(150, 35, 1, 9, 2, 1, 1, 'n', 1, "Descrição"), 0);
  EXPECT_EQ(ppla.A_Prn_Text(235, 1, 1, 9, 3, 1, 2, 'n', 1, "1.500,00"), 0);
  EXPECT_EQ(ppla.A_Prn_Barcode(300, 10, 1, 'W', 4, 4, 0, 'N', 1, "PPLA Lib Example"), 0);
  EXPECT_EQ(ppla.A_Prn_Barcode(15, 2, 1, 'D', 0, 0, 20, 'b', 1, "7"), 0);
  EXPECT_EQ(ppla.A_Print_Out(1, 1, 1, 1), 0);
  ASSERT_EQ(ppla.rows().size(), 1u);
  const auto& e = ppla.rows()[0];
  // Five draw calls give six elements, because the bar code in mode 'b' adds its readable text as
  // an element of its own, right after the bars.
  ASSERT_EQ(e.size(), 6u);

  EXPECT_EQ(e[0].kind, ElementKind::Code128);
  EXPECT_EQ(e[0].text, "12345");
  EXPECT_EQ(e[0].left, 150);
  EXPECT_EQ(e[0].top, 2);
  // The width is the encoded symbol's module count times the narrow width, here 4 dots.
  EXPECT_EQ(e[0].width, platform::encodeCode128("12345").width * 4.0);
  EXPECT_EQ(e[0].height, 30);

  // Size code 2 is 8 points, code 3 is 10 points times the vertical factor, in dots of 203 dpi.
  EXPECT_EQ(e[1].kind, ElementKind::Label);
  EXPECT_EQ(e[1].text, "Descrição");
  EXPECT_EQ(e[1].left, 150);
  EXPECT_EQ(e[1].top, 35);
  EXPECT_DOUBLE_EQ(e[1].font.sizeInUnits(platform::report::Units::dots(203)), 8.0 / 72 * 203);
  // Size code 3 with a vertical factor of 2 gives 10 * 2 = 20 points. The 8 point text above comes
  // to about 22.6 dots.
  EXPECT_DOUBLE_EQ(e[2].font.points, 20);

  EXPECT_EQ(e[3].kind, ElementKind::QrCode);
  EXPECT_EQ(e[3].width, platform::encodeQrCode("PPLA Lib Example", platform::QrCharset::Auto, 0).width * 4.0);

  // Mode 'b' writes the code under its bars; modules of 2 dots when the width is 0.
  EXPECT_EQ(e[4].width, platform::encodeCode128("7").width * 2.0);
  EXPECT_EQ(e[5].kind, ElementKind::Label);
  EXPECT_EQ(e[5].text, "7");
  // The bars' top at 2, their height of 20 and a gap of 2 put the text at 24.
  EXPECT_EQ(e[5].top, 2 + 20 + 2);
}

TEST_F(Biblioteca, ArgumentsItDoesNotKnowDrawNothingAndAnswerACode) {
  EXPECT_EQ(ppla.A_Prn_Text(1, 1, 1, 9, 1, 1, 1, 'n', 1, "sem job"), ReportLabelPrinter::kNoJob);
  EXPECT_EQ(ppla.A_Print_Out(1, 1, 1, 1), ReportLabelPrinter::kNoJob);
  EXPECT_EQ(ppla.A_ClosePrn(), ReportLabelPrinter::kNoJob);
  ppla.A_CreatePrn(0, arquivo);
  EXPECT_EQ(ppla.A_Prn_Text(1, 1, 2, 9, 1, 1, 1, 'n', 1, "virado"), ReportLabelPrinter::kRefused);
  EXPECT_EQ(ppla.A_Prn_Text(1, 1, 1, 9, 7, 1, 1, 'n', 1, "grande"), ReportLabelPrinter::kRefused);
  EXPECT_EQ(ppla.A_Prn_Barcode(1, 1, 1, 'X', 2, 2, 20, 'n', 1, "1"), ReportLabelPrinter::kRefused);
  EXPECT_EQ(ppla.A_Prn_Barcode(1, 1, 1, 'D', 2, 2, 20, 'n', 1, ""), ReportLabelPrinter::kRefused);
  // The data is not empty here, but "ã" is outside ASCII and the call is refused instead of
  // drawing another text.
  EXPECT_EQ(ppla.A_Prn_Barcode(1, 1, 1, 'D', 2, 2, 20, 'n', 1, "Pão"), ReportLabelPrinter::kRefused);
  // A QR code holds at most 7089 digits, so 8000 fit no size of it.
  EXPECT_EQ(ppla.A_Prn_Barcode(1, 1, 1, 'W', 2, 2, 20, 'n', 1, std::string(8000, '7')), ReportLabelPrinter::kRefused);
  EXPECT_EQ(ppla.A_Set_Darkness(17), 0);
  EXPECT_EQ(ppla.A_Set_Cutting(2), 0);
  EXPECT_EQ(ppla.A_CreateUSBPort(11), 0);
  EXPECT_EQ(ppla.A_Print_Out(1, 1, 1, 1), 0);
  // Refused draws and setup calls leave no element, yet A_Print_Out still adds its row: one row,
  // empty.
  ASSERT_EQ(ppla.rows().size(), 1u);
  EXPECT_TRUE(ppla.rows()[0].empty());
}

TEST_F(Biblioteca, ASecondOpenReplacesTheJobSoEachLabelPrintsOnce) {
  ppla.A_CreatePrn(0, arquivo);
  ppla.A_Prn_Text(15, 35, 1, 9, 1, 1, 1, 'n', 1, "PRIMEIRA");
  ppla.A_Print_Out(1, 1, 1, 1);
  ppla.A_ClosePrn();
  ASSERT_TRUE(std::filesystem::exists(arquivo));
  // Opens the same path after a close. PRIMEIRA must then be missing from the PDF, so the file is
  // replaced and not added to.
  ppla.A_CreatePrn(0, arquivo);
  ppla.A_Prn_Text(15, 35, 1, 9, 2, 1, 1, 'n', 1, "SEGUNDA");
  ppla.A_Print_Out(1, 1, 1, 1);
  ppla.A_Prn_Text(15, 35, 1, 9, 2, 1, 1, 'n', 1, "TERCEIRA");
  ppla.A_Print_Out(1, 1, 1, 1);
  // Drawn after the last A_Print_Out, so it belongs to no finished row and must not reach the PDF.
  ppla.A_Prn_Text(15, 35, 1, 9, 2, 1, 1, 'n', 1, "sem print-out");
  EXPECT_EQ(ppla.A_ClosePrn(), 0);
  const std::string texto = testsupport::runCommand("pdftotext '" + arquivo + "' -").output;
  EXPECT_EQ(texto.find("PRIMEIRA"), std::string::npos);
  EXPECT_NE(texto.find("SEGUNDA"), std::string::npos);
  EXPECT_NE(texto.find("TERCEIRA"), std::string::npos);
  EXPECT_EQ(texto.find("sem print-out"), std::string::npos);
  // One page per row, 104 mm wide and 16 mm tall (Qt keeps whole points: 295 x 45).
  const std::string info = testsupport::runCommand("pdfinfo '" + arquivo + "'").output;
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       295 x 45 pts"), std::string::npos) << info;

  // A job of no row leaves no file.
  ppla.A_CreatePrn(0, arquivo);
  EXPECT_EQ(ppla.A_ClosePrn(), ReportLabelPrinter::kNothingToPrint);
  // The path held the two-page PDF of the job before, so this also checks that an old file does
  // not stay behind.
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  // A file that cannot be written is an error, not a silent loss.
  ppla.A_CreatePrn(0, (pasta / "nao-existe" / "ppla.txt").string());
  ppla.A_Prn_Text(15, 35, 1, 9, 2, 1, 1, 'n', 1, "x");
  ppla.A_Print_Out(1, 1, 1, 1);
  EXPECT_THROW(ppla.A_ClosePrn(), std::system_error);
}

TEST_F(Biblioteca, TheBarCodeIsReadBackFromTheWrittenPage) {
  ppla.A_CreatePrn(0, arquivo);
  ppla.A_Prn_Barcode(40, 2, 1, 'D', 3, 3, 60, 'n', 1, "00042");
  ppla.A_Prn_Barcode(500, 2, 1, 'W', 4, 4, 0, 'n', 1, "PPLA Lib Example");
  ppla.A_Print_Out(1, 1, 1, 1);
  ppla.A_ClosePrn();
  // With -singlefile no page number is added to the name, so the picture is pagina.png.
  testsupport::runCommand("pdftoppm -r 406 -gray -png -singlefile '" + arquivo + "' '" + (pasta / "pagina").string() +
                          "'");
  QImage pagina(QString::fromStdString((pasta / "pagina.png").string()));
  ASSERT_FALSE(pagina.isNull());
  // The reader is told that the pixels are ImageFormat::Lum, one byte each, so the picture must
  // have that form before its bits are handed over.
  pagina = pagina.convertToFormat(QImage::Format_Grayscale8);
  // 406 dpi: two pixels per dot.
  auto ler = [&](QRect dots, ZXing::BarcodeFormat formato) {
    const QImage parte = pagina.copy(QRect(dots.topLeft() * 2, dots.size() * 2));
    ZXing::DecodeHints dicas;
    dicas.setFormats(formato);
    // QImage pads its lines to four bytes, so the length of a line in bytes is passed beside the
    // width.
    const auto r = ZXing::ReadBarcode(ZXing::ImageView(parte.constBits(), parte.width(), parte.height(),
                                                       ZXing::ImageFormat::Lum, parte.bytesPerLine()),
                                      dicas);
    return r.isValid() ? r.text() : std::string("(não lido)");
  };
  EXPECT_EQ(ler(QRect(0, 0, 450, 70), ZXing::BarcodeFormat::Code128), "00042");
  EXPECT_EQ(ler(QRect(470, 0, 150, 125), ZXing::BarcodeFormat::QRCode), "PPLA Lib Example");
}

TEST(GravadorDeChamadas, WritesEachCallAsItsNameAndArgumentsAndHandsItOn) {
  LabelCallRecorder interno;
  LabelCallRecorder g(&interno);
  g.A_CreateUSBPort(11);
  g.A_GetUSBBufferLen();
  g.A_CreatePrn(0, "/pub/ppla.txt");
  g.A_Prn_Barcode(15, 2, 1, 'D', 0, 0, 20, 'b', 1, "123");
  // Quotes inside a text are doubled in the record, so its comma can still be told from one
  // between arguments.
  g.A_Prn_Text(100, 1, 1, 9, 3, 1, 1, 'n', 1, "Diz \"oi\", tchau");
  g.A_Print_Out(1, 1, 1, 1);
  g.A_Set_Darkness(17);
  g.A_Set_Cutting(2);
  g.A_ClosePrn();
  const std::vector<std::string> esperado = {
      "A_CreateUSBPort(11)",
      "A_GetUSBBufferLen()",
      "A_CreatePrn(0,\"/pub/ppla.txt\")",
      "A_Prn_Barcode(15,2,1,'D',0,0,20,'b',1,\"123\")",
      "A_Prn_Text(100,1,1,9,3,1,1,'n',1,\"Diz \"\"oi\"\", tchau\")",
      "A_Print_Out(1,1,1,1)",
      "A_Set_Darkness(17)",
      "A_Set_Cutting(2)",
      "A_ClosePrn()",
  };
  EXPECT_EQ(g.calls, esperado);
  EXPECT_EQ(interno.calls, esperado);
}

}  // namespace
