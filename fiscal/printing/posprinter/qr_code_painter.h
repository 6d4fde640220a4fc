#pragma once
// Paints a QR code into a picture, one pixel per module, for receipts that print the code as a
// picture instead of asking the printer to draw it.

#include <string_view>

#include "fiscal/printing/posprinter/bitmap.h"

namespace fiscal::printing {

enum QRCodeEncoding { qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM };

// Encodes the UTF-8 text at error-correction level L with a quiet zone of one module on every
// side: the picture is square, the symbol's width in modules plus 2, black (0) for a dark module
// and white (FFFFFF) otherwise. qrNumeric and qrAlphanumeric leave the choice of mode to the
// encoder, which takes them whenever the text allows; qrUTF8BOM puts the byte-order mark in front
// of the text.
Bitmap PintarQRCode(std::string_view data, QRCodeEncoding encoding);

}  // namespace fiscal::printing
