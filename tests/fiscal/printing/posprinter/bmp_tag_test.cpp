// The "<bmp>" tag: ASCII art, Base64 BMP bytes and BMP files, as raster graphics or column bands.

#include <gtest/gtest.h>

#include <filesystem>

#include "bytes_hex.h"
#include "fiscal/printing/posprinter/base64.h"
#include "fiscal/printing/posprinter/bmp_codec.h"
#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "reference_printer.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace printing_test;
using fiscal::printing::Bitmap;

const std::string kImprimeBuffer = "1D 28 4C 02 00 30 32";

// 8 x 2, one bit per pixel: only the top-left pixel is black (palette entry 0).
std::string bmpMonoPontoNoCanto() {
  Bitmap b(8, 2, Bitmap::Formato::pf1bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) b.SetIndice(x, y, (x == 0 && y == 0) ? 0 : 1);
  return fiscal::printing::encodeBmp(b);
}
const std::string kRasterPontoNoCanto = "1D 28 4C 0C 00 30 70 30 01 01 31 08 00 02 00 80 00 " + kImprimeBuffer;

TEST(BmpTag, AsciiArtBecomesRasterGraphics) {
  ReferencePrinter p;
  EXPECT_EQ(hex(p.traduzir("<bmp>1000000110\n0100000010</bmp>")),
            hex(bytes("1D 28 4C 0E 00 30 70 30 01 01 31 0A 00 02 00 81 80 40 80 " + kImprimeBuffer)));
}

TEST(BmpTag, AsciiArtAsColumnBandsWhenKeyCode2IsZero) {
  // Two rows still make 24-dot columns of three bytes, as ESC * 33 reads them.
  ReferencePrinter p;
  std::string colunas(48, '\0');
  colunas[0] = '\x80';   // column 0, top row
  colunas[3] = '\x40';   // column 1, second row
  colunas[21] = '\x80';  // column 7
  colunas[24] = '\xC0';  // column 8, both rows
  EXPECT_EQ(hex(p.traduzir("<logo_kc2>0</logo_kc2><bmp>1000000110\r\n0100000010</bmp>")),
            hex(bytes("1B 33 10 1B 2A 21 10 00") + colunas + bytes("0A 1B 32")));
}

TEST(BmpTag, Base64ContentIsTakenAsMonochromeBmpBytes) {
  ReferencePrinter p;
  const std::string b64 = fiscal::printing::codificarBase64(bmpMonoPontoNoCanto());
  EXPECT_EQ(hex(p.traduzir("<bmp> " + b64 + " </bmp>")), hex(bytes(kRasterPontoNoCanto)));
}

TEST(BmpTag, AFileWithAnAccentedNameOpensByItsOwnName) {
  testsupport::TempDir dir;
  const auto arquivo = dir / "logotipo da loja \xC3\xA7\xC3\xA3o.bmp";
  testsupport::writeFile(arquivo, bmpMonoPontoNoCanto());
  ReferencePrinter p;
  // Through the whole print: the text goes to code page 850 first, the file name must not.
  EXPECT_EQ(hex(p.imprimirLinha("<bmp>" + arquivo.string() + "</bmp>")),
            hex(bytes("1B 32 1B 74 02 " + kRasterPontoNoCanto + " 0A")));
}

TEST(BmpTag, AnExistingFileWinsOverBase64) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "logo", bmpMonoPontoNoCanto());
  const auto antes = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  ReferencePrinter p;
  std::string out;
  EXPECT_NO_THROW(out = p.traduzir("<bmp>logo</bmp>"));
  std::filesystem::current_path(antes);
  EXPECT_EQ(hex(out), hex(bytes(kRasterPontoNoCanto)));
}

TEST(BmpTag, AColourFilePrintsWhereTheLuminanceIsAtMost127) {
  testsupport::TempDir dir;
  Bitmap b(3, 1, Bitmap::Formato::pf24bit);
  b.SetPixel(0, 0, 0x7F7F7F);  // luminance 127: prints
  b.SetPixel(1, 0, 0x808080);  // 128: does not
  b.SetPixel(2, 0, 0x000000);
  testsupport::writeFile(dir / "cinza.bmp", fiscal::printing::encodeBmp(b));
  ReferencePrinter p;
  EXPECT_EQ(hex(p.traduzir("<bmp>" + (dir / "cinza.bmp").string() + "</bmp>")),
            hex(bytes("1D 28 4C 0B 00 30 70 30 01 01 31 03 00 01 00 A0 " + kImprimeBuffer)));
}

TEST(BmpTag, AMissingFileIsReportedByName) {
  ReferencePrinter p;
  try {
    p.traduzir("<bmp>nao_existe.bmp</bmp>");
    FAIL() << "sem erro";
  } catch (const fiscal::printing::EPosPrinterException& e) {
    EXPECT_STREQ(e.what(), "Arquivo: nao_existe.bmp não encontrado");
  }
}

TEST(BmpTag, APictureWiderThanItsCommandCanSayIsRefused) {
  // 65,536 dots would go out as a width of 0 followed by the picture's bytes, read as commands.
  ReferencePrinter p;
  try {
    p.traduzir("<bmp>" + std::string(65536, '1') + "</bmp>");
    FAIL() << "sem erro";
  } catch (const fiscal::printing::EPosPrinterException& e) {
    EXPECT_STREQ(e.what(), "Imagem muito grande: Largura [65536], máximo 65535");
  }
}

TEST(BmpTag, EmptyContentPrintsNothing) {
  ReferencePrinter p;
  EXPECT_EQ(p.traduzir("<bmp>  </bmp>"), "");
}

}  // namespace
