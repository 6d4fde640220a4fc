#include "fiscal/printing/posprinter/qr_code_painter.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <string>

namespace fiscal::printing {

namespace {
ZXing::CharacterSet conjunto(QRCodeEncoding encoding) {
  switch (encoding) {
    case qrISO88591: return ZXing::CharacterSet::ISO8859_1;
    case qrUTF8NoBOM:
    case qrUTF8BOM: return ZXing::CharacterSet::UTF8;
    default: return ZXing::CharacterSet::Unknown;
  }
}
}  // namespace

Bitmap PintarQRCode(std::string_view data, QRCodeEncoding encoding) {
  std::string texto(data);
  if (encoding == qrUTF8BOM) texto.insert(0, "\xEF\xBB\xBF");
  auto writer = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(1);
  if (conjunto(encoding) != ZXing::CharacterSet::Unknown) writer.setEncoding(conjunto(encoding));
  const ZXing::BitMatrix m = writer.encode(texto, 0, 0);

  Bitmap bmp(m.width(), m.height(), Bitmap::Formato::pf24bit);
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x) bmp.SetPixel(x, y, m.get(x, y) ? 0x000000 : 0xFFFFFF);
  return bmp;
}

}  // namespace fiscal::printing
