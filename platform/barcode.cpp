/*
 * Encodes text with the ZXing writers and hands the result back as plain bytes, so callers never
 * meet a ZXing type. Both encoders set up a writer, ask it for a matrix at its natural size and
 * pass that to fromMatrix. A text the library refuses comes out as std::invalid_argument.
 */
#include "platform/barcode.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <stdexcept>
#include <string>

namespace platform {

namespace {

BarcodeModules fromMatrix(const ZXing::BitMatrix& m, int rows) {
  BarcodeModules out;
  out.width = m.width();
  out.height = rows;
  // Module (x, y) goes to element y * width + x, the index BarcodeModules::at reads: at width 21,
  // module (3, 2) is element 45.
  out.dark.resize(static_cast<size_t>(out.width) * rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < out.width; ++x) out.dark[static_cast<size_t>(y) * out.width + x] = m.get(x, y) ? 1 : 0;
  return out;
}

}  // namespace

BarcodeModules encodeQrCode(std::string_view text, QrCharset charset, int margin) {
  std::string bytes(text);
  if (charset == QrCharset::Utf8WithBom) bytes.insert(0, "\xEF\xBB\xBF");
  auto writer = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(margin);
  if (charset == QrCharset::Iso88591) writer.setEncoding(ZXing::CharacterSet::ISO8859_1);
  if (charset == QrCharset::Utf8 || charset == QrCharset::Utf8WithBom)
    writer.setEncoding(ZXing::CharacterSet::UTF8);
  try {
    // Size 0 by 0 asks for the symbol's own size, one cell per module with the margin included.
    const ZXing::BitMatrix m = writer.encode(bytes, 0, 0);
    return fromMatrix(m, m.height());
  } catch (const std::exception& e) {
    throw std::invalid_argument(std::string("QR code cannot hold this text: ") + e.what());
  }
}

BarcodeModules encodeCode128(std::string_view text) {
  if (text.empty()) throw std::invalid_argument("Code 128 of an empty text");
  // The loop takes unsigned char because, where char is signed, bytes from 0x80 up would be
  // negative and pass the test.
  for (unsigned char c : text)
    if (c > 127) throw std::invalid_argument("Code 128 holds ASCII characters only");
  try {
    // Width 0 and no margin: one matrix column per module.
    const ZXing::BitMatrix m =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128).setMargin(0).encode(std::string(text), 0, 1);
    // The bars are the same in every row, so the first row is enough.
    return fromMatrix(m, 1);
  } catch (const std::invalid_argument&) {
    // Passed on as it is; without this clause the next one would wrap its message a second time.
    throw;
  } catch (const std::exception& e) {
    throw std::invalid_argument(std::string("Code 128 cannot hold this text: ") + e.what());
  }
}

}  // namespace platform
