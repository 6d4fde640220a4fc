// Pictures as printer raster and column bands, BMP reading, and the QR picture.

#include <gtest/gtest.h>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <string>
#include <vector>

#include "bytes_hex.h"
#include "fiscal/printing/posprinter/bmp_codec.h"
#include "fiscal/printing/posprinter/e_fyxo_image.h"
#include "fiscal/printing/posprinter/fyxo_image.h"
#include "fiscal/printing/posprinter/little_endian.h"
#include "fiscal/printing/posprinter/qr_code_painter.h"

namespace {

using namespace printing_test;
using namespace fiscal::printing;

// A one-bit BMP written by hand: rows given top first as file bits ("1" = bit set), stored bottom
// up and padded to 4 bytes. imageSize -1 writes the real size.
std::string bmpMono(int width, const std::vector<std::string>& linhas, int64_t imageSize = -1,
                    int64_t alturaCampo = 0) {
  const size_t linha = ((static_cast<size_t>(width) + 31) / 32) * 4;
  std::string pixels;
  for (auto it = linhas.rbegin(); it != linhas.rend(); ++it) {
    std::string row(linha, '\0');
    for (size_t x = 0; x < it->size(); ++x)
      if ((*it)[x] == '1') row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    pixels += row;
  }
  const int64_t altura = alturaCampo ? alturaCampo : static_cast<int64_t>(linhas.size());
  std::string h = "BM" + le32(62 + static_cast<int64_t>(pixels.size())) + le32(0) + le32(62) + le32(40) +
                  le32(width) + le32(altura) + le16(1) + le16(1) + le32(0) +
                  le32(imageSize < 0 ? static_cast<int64_t>(pixels.size()) : imageSize) + le32(0) + le32(0) +
                  le32(2) + le32(0);
  h += bytes("00 00 00 00 FF FF FF 00");  // palette: black, white
  return h + pixels;
}

template <typename F>
std::string erro(F f) {
  try {
    f();
  } catch (const EFyxoImage& e) {
    return e.what();
  }
  return "sem erro";
}

TEST(FyxoImage, MonochromeBmpRowsComeOutTopFirstWithoutPaddingBits) {
  const std::string bmp = bmpMono(10, {"1111111111", "0000000001"});
  const RasterStr inv = BMPMonoToRasterStr(bmp, true);
  EXPECT_EQ(inv.Width, 16);
  EXPECT_EQ(inv.Height, 2);
  // With invert a 0 bit prints; the six bits beyond the width never do.
  EXPECT_EQ(hex(inv.Bytes), "00 00 FF 80");
  const RasterStr normal = BMPMonoToRasterStr(bmp, false);
  EXPECT_EQ(hex(normal.Bytes), "FF C0 00 40");
}

TEST(FyxoImage, AZeroImageSizeMeansTheRestOfTheFile) {
  EXPECT_EQ(hex(BMPMonoToRasterStr(bmpMono(8, {"10000001", "01000010"}, 0), false).Bytes), "81 42");
}

TEST(FyxoImage, BmpErrors) {
  EXPECT_EQ(erro([] { BMPMonoToRasterStr("BM", true); }), "Imagem não é BMP Monocromática");
  Bitmap cor(2, 2, Bitmap::Formato::pf24bit);
  EXPECT_EQ(erro([&] { BMPMonoToRasterStr(encodeBmp(cor), true); }), "Imagem não é BMP Monocromática");
  // Top-down BMPs keep a negative height.
  EXPECT_EQ(erro([] { BMPMonoToRasterStr(bmpMono(8, {"1", "1"}, -1, -2), true); }), "Altura do Bitmap [-2] inválida");
  // A width the stored rows cannot hold is refused instead of read past the rows.
  std::string larga = bmpMono(8, {"1", "1"});
  larga.replace(18, 4, le32(100000));
  EXPECT_EQ(erro([&] { BMPMonoToRasterStr(larga, true); }), "Imagem BMP inválida");
  EXPECT_EQ(erro([] { BMPMonoToRasterStr(bmpMono(0, {"", ""}), true); }), "Largura do Bitmap [0] inválida");
  EXPECT_FALSE(IsBMP("PK", false));
  EXPECT_TRUE(IsBMP("BM", false));
  EXPECT_FALSE(IsBMP("BM", true));
}

TEST(FyxoImage, TruncatedPixelDataGivesTheRowsThatArePresent) {
  std::string bmp = bmpMono(8, {"11110000", "00001111", "10101010"});
  const std::string cortado = bmp.substr(0, bmp.size() - 4);  // the top row's stored bytes are gone
  const RasterStr r = BMPMonoToRasterStr(cortado, false);
  EXPECT_EQ(r.Height, 2);
  EXPECT_EQ(hex(r.Bytes), "0F AA");
  // A height the pixel data cannot hold leaves rows shorter than the picture's width: refused.
  std::string alto = bmpMono(8, {"11110000"}, -1, 1000);
  EXPECT_EQ(erro([&] { BMPMonoToRasterStr(alto, false); }), "Imagem BMP inválida");
}

TEST(FyxoImage, AWidthBeyondThePixelDataIsRefusedBeforeAnyRowIsBuilt) {
  // A few dozen bytes of Base64 in a "<bmp>" tag must not make the printer build rows of a
  // quarter of a gigabyte (or overflow the width) because the header says so.
  for (const int64_t largura : {int64_t{0x7FFFFFFF}, int64_t{0x7FFFFFF0}, int64_t{4096}}) {
    std::string bmp = bmpMono(8, {"11110000", "00001111"}, 0xFFFFFFFF);
    bmp.replace(18, 4, le32(largura));
    EXPECT_EQ(erro([&] { BMPMonoToRasterStr(bmp, true); }), "Imagem BMP inválida") << largura;
  }
  // Pixel data that starts past the end of the file holds no row at all.
  std::string semDados = bmpMono(8, {"11110000"});
  semDados.replace(10, 4, le32(4096));
  EXPECT_EQ(erro([&] { BMPMonoToRasterStr(semDados, true); }), "Imagem BMP inválida");
}

TEST(FyxoImage, ColourPicturesThresholdOnLuminance) {
  Bitmap b(10, 1, Bitmap::Formato::pf24bit);
  for (int x = 0; x < 10; ++x) b.SetPixel(x, 0, 0xFFFFFF);
  b.SetPixel(0, 0, 0x7F7F7F);  // luminance exactly 127
  b.SetPixel(9, 0, 0x000000);
  const RasterStr inv = BitmapToRasterStr(b, true, 127);
  EXPECT_EQ(inv.Width, 10);
  EXPECT_EQ(hex(inv.Bytes), "80 40");
  EXPECT_EQ(hex(BitmapToRasterStr(b, false, 127).Bytes), "7F 80");
  // Red weighs 0.30: pure red (76) prints, pure green (150) does not.
  Bitmap rg(2, 1, Bitmap::Formato::pf24bit);
  rg.SetPixel(0, 0, 0x0000FF);
  rg.SetPixel(1, 0, 0x00FF00);
  EXPECT_EQ(hex(BitmapToRasterStr(rg, true, 127).Bytes), "80");
}

TEST(FyxoImage, OneBitPicturesGoThroughTheBmpWithInvertOn) {
  Bitmap b(3, 1, Bitmap::Formato::pf1bit);
  b.SetIndice(1, 0, 1);  // index 1 is white in the default palette
  EXPECT_EQ(hex(BitmapToRasterStr(b, false, 127).Bytes), "A0");
}

TEST(FyxoImage, AsciiArt) {
  EXPECT_EQ(hex(AscIIToRasterStr({"10000001"}).Bytes), "81");
  const RasterStr r = AscIIToRasterStr({"1010", "1111111111", "1"});
  EXPECT_EQ(r.Width, 4);
  EXPECT_EQ(r.Height, 3);
  EXPECT_EQ(hex(r.Bytes), "A0 FF 80");
  EXPECT_EQ(AscIIToRasterStr({}).Bytes, "");

  EXPECT_EQ(RasterStrToAscII(bytes("A5 0F F0"), 10, false), (std::vector<std::string>{"1010010100001111"}));
  EXPECT_EQ(RasterStrToAscII(bytes("0F"), 8, true), (std::vector<std::string>{"11110000"}));
  EXPECT_EQ(erro([] { RasterStrToAscII("x", 0, false); }), "RasterStrToAscII: AWidth é obrigatório");
}

TEST(FyxoImage, ColumnBands) {
  // Three rows, three bytes per band: one band of 24 rows, rows 4 to 24 empty.
  auto bands = RasterStrToColumnStr(bytes("80 80 FF"), 8, 3);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(hex(bands[0]), "E0 00 00 20 00 00 20 00 00 20 00 00 20 00 00 20 00 00 20 00 00 20 00 00");
  // Two rows, three bytes per band: one band of 8 rows, one byte per column.
  bands = RasterStrToColumnStr(bytes("80 01"), 8, 3);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(hex(bands[0]), "80 00 00 00 00 00 00 40");
  // Nine rows, one byte per band: two bands, the second filled up with empty rows.
  const ColumnStr c = AscIIToColumnStr({"1", "0", "0", "0", "0", "0", "0", "0", "1"}, 1);
  EXPECT_EQ(c.Width, 1);
  EXPECT_EQ(c.Height, 9);
  ASSERT_EQ(c.Bands.size(), 2u);
  EXPECT_EQ(hex(c.Bands[1].substr(0, 1)), "80");
  EXPECT_EQ(c.Bands[1].size(), 8u);
}

TEST(FyxoImage, RedGreenBlueOfAColourValue) {
  uint8_t r, g, b;
  RedGreenBlue(0x123456, r, g, b);
  EXPECT_EQ(r, 0x56);
  EXPECT_EQ(g, 0x34);
  EXPECT_EQ(b, 0x12);
}

TEST(BmpCodec, ReadsPaletteColourAndTopDownPictures) {
  Bitmap cor(3, 2, Bitmap::Formato::pf24bit);
  cor.SetPixel(0, 0, 0x0000FF);
  cor.SetPixel(2, 1, 0x00FF00);
  const Bitmap lido = decodeBmp(encodeBmp(cor));
  EXPECT_EQ(lido.Width(), 3);
  EXPECT_EQ(lido.Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(lido.Pixel(2, 1), 0x00FF00u);
  EXPECT_EQ(lido.Pixel(1, 0), 0u);

  // 8 bits per pixel, stored top-down (negative height), palette entry 1 red.
  std::string bmp = "BM" + le32(0) + le32(0) + le32(14 + 40 + 8) + le32(40) + le32(2) + le32(-2) + le16(1) +
                    le16(8) + le32(0) + le32(8) + le32(0) + le32(0) + le32(2) + le32(0);
  bmp += bytes("00 00 00 00 00 00 FF 00");
  bmp += bytes("01 00 00 00 00 01 00 00");
  const Bitmap p = decodeBmp(bmp);
  EXPECT_EQ(p.Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(p.Pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(p.Pixel(1, 0), 0u);

  const Bitmap mono = decodeBmp(bmpMono(3, {"101"}));
  EXPECT_EQ(mono.formato(), Bitmap::Formato::pf1bit);
  EXPECT_EQ(mono.Indice(0, 0), 1);
  EXPECT_EQ(mono.Pixel(1, 0), 0u);
}

TEST(BmpCodec, RefusesWhatItCannotRead) {
  EXPECT_EQ(erro([] { decodeBmp("BM"); }), "Imagem BMP inválida");
  std::string curto = encodeBmp(Bitmap(4, 4, Bitmap::Formato::pf24bit));
  EXPECT_EQ(erro([&] { decodeBmp(curto.substr(0, curto.size() - 1)); }), "Imagem BMP inválida");
  std::string rle = curto;
  rle.replace(30, 4, le32(1));
  EXPECT_EQ(erro([&] { decodeBmp(rle); }), "Imagem BMP inválida");
}

TEST(QrPainter, PaintsOnePixelPerModuleWithAQuietZoneAndDecodesBack) {
  const std::string url = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43200";
  const Bitmap b = PintarQRCode(url, qrUTF8NoBOM);
  ASSERT_EQ(b.Width(), 35);  // version 4: 33 modules plus one on each side
  EXPECT_EQ(b.Height(), 35);
  EXPECT_EQ(b.Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(b.Pixel(1, 1), 0x000000u);  // corner of the finder pattern

  const int escala = 4;
  const int w = b.Width() * escala;
  std::vector<uint8_t> lum(static_cast<size_t>(w) * w);
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < w; ++x) lum[static_cast<size_t>(y) * w + x] = b.Pixel(x / escala, y / escala) ? 255 : 0;
  const auto r = ZXing::ReadBarcode(ZXing::ImageView(lum.data(), w, w, ZXing::ImageFormat::Lum));
  ASSERT_TRUE(r.isValid());
  EXPECT_EQ(r.text(), url);
  EXPECT_EQ(r.ecLevel(), "L");
}

}  // namespace
