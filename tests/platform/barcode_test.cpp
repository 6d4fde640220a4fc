// The program's QR and Code 128 encoder.

#include "platform/barcode.h"

#include <gtest/gtest.h>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

// Reads modules back as a picture, `scale` pixels per module, with a quiet zone of ten modules.
ZXing::Result readBack(const BarcodeModules& m, int scale, int rowHeight) {
  const int quiet = 10;
  const int w = (m.width + 2 * quiet) * scale;
  const int h = m.height == 1 ? rowHeight : (m.height + 2 * quiet) * scale;
  std::vector<uint8_t> lum(static_cast<size_t>(w) * h, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int mx = x / scale - quiet;
      const int my = m.height == 1 ? 0 : y / scale - quiet;
      if (mx >= 0 && mx < m.width && my >= 0 && my < m.height && m.at(mx, my)) lum[static_cast<size_t>(y) * w + x] = 0;
    }
  return ZXing::ReadBarcode(ZXing::ImageView(lum.data(), w, h, ZXing::ImageFormat::Lum));
}

TEST(Barcode, Code128OfAnAccessKeyIsSetCFromStartToEnd) {
  const std::string key = "35250193623057000128550010000012261197086947";
  const BarcodeModules m = encodeCode128(key);
  // Start C, 22 digit pairs, check symbol (11 modules each) and stop (13): set C all the way.
  EXPECT_EQ(m.width, 11 * 24 + 13);
  EXPECT_EQ(m.height, 1);
  const std::string startC = "11010011100";
  for (int i = 0; i < 11; ++i) EXPECT_EQ(m.at(i, 0), startC[i] == '1') << i;
  const auto r = readBack(m, 2, 40);
  ASSERT_TRUE(r.isValid());
  EXPECT_EQ(r.text(), key);
}

TEST(Barcode, QrCodeDecodesBackWithTheQuietZoneAsked) {
  const std::string url =
      "https://www.example.com.br/nfce?p=35250193623057000128550010000012261197086947|2|1|1|"
      "0123456789ABCDEF0123456789ABCDEF01234567";
  const BarcodeModules m = encodeQrCode(url, QrCharset::Utf8, 0);
  EXPECT_EQ(m.width, m.height);
  EXPECT_TRUE(m.at(0, 0));  // finder pattern at the very corner without quiet zone
  const BarcodeModules withMargin = encodeQrCode(url, QrCharset::Utf8, 2);
  EXPECT_EQ(withMargin.width, m.width + 4);
  EXPECT_FALSE(withMargin.at(1, 1));
  const auto r = readBack(m, 3, 0);
  ASSERT_TRUE(r.isValid());
  EXPECT_EQ(r.text(), url);
  EXPECT_EQ(r.ecLevel(), "L");
}

TEST(Barcode, RefusesTextsTheCodesCannotHold) {
  EXPECT_THROW(encodeCode128(""), std::invalid_argument);
  EXPECT_THROW(encodeCode128("Relat\xC3\xB3rio"), std::invalid_argument);
  EXPECT_THROW(encodeQrCode(std::string(8000, 'x'), QrCharset::Auto, 0), std::invalid_argument);
}

}  // namespace
}  // namespace platform
