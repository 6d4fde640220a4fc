/*
 * Has the platform encoder turn the text into a matrix of modules and copies that matrix into a
 * 24-bit bitmap.
 */
#include "fiscal/printing/posprinter/qr_code_painter.h"

#include "platform/barcode.h"

namespace fiscal::printing {

namespace {
platform::QrCharset conjunto(QRCodeEncoding encoding) {
  switch (encoding) {
    case qrISO88591: return platform::QrCharset::Iso88591;
    case qrUTF8NoBOM: return platform::QrCharset::Utf8;
    case qrUTF8BOM: return platform::QrCharset::Utf8WithBom;
    default: return platform::QrCharset::Auto;
  }
}
}  // namespace

Bitmap PintarQRCode(std::string_view data, QRCodeEncoding encoding) {
  // The 1 is the quiet zone, already counted in m.width and m.height: a 21-module symbol gives a
  // 23 by 23 picture.
  const platform::BarcodeModules m = platform::encodeQrCode(data, conjunto(encoding), 1);
  Bitmap bmp(m.width, m.height, Bitmap::Formato::pf24bit);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) bmp.SetPixel(x, y, m.at(x, y) ? 0x000000 : 0xFFFFFF);
  return bmp;
}

}  // namespace fiscal::printing
