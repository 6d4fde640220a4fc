#pragma once
// The program's one encoder of QR codes and Code 128 bar codes. Reports draw the modules as
// vector shapes and the receipt printers turn them into raster pictures, so both print the same
// symbol for the same text.

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// Dark and light modules, row by row; a bar code is one row high.
struct BarcodeModules {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dark;  // width * height, 1 for a dark module

  bool at(int x, int y) const { return dark[static_cast<size_t>(y) * width + x] != 0; }
};

// How the bytes of a QR text are declared to the reader. Auto, Numeric and Alphanumeric leave the
// mode to the encoder, which takes the numeric and alphanumeric modes whenever the text allows;
// Utf8WithBom puts the byte-order mark in front of the text.
enum class QrCharset { Auto, Iso88591, Utf8, Utf8WithBom };

// Encodes the UTF-8 text at error-correction level L with a quiet zone of `margin` modules on
// every side. Throws std::invalid_argument when the text does not fit in any QR version.
BarcodeModules encodeQrCode(std::string_view text, QrCharset charset, int margin);

// Code 128 without quiet zone; runs of digits are written in code set C, so a digit string of
// even length is set C from start to end. Throws std::invalid_argument for an empty text or one
// with characters outside ASCII.
BarcodeModules encodeCode128(std::string_view text);

}  // namespace platform
