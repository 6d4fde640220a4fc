#pragma once
// Windows BMP files in memory: reading into a Bitmap and writing one out. This is our stand-in for
// the platform's picture loading; only BMP pictures are ever read by the receipt printer.

#include <string>
#include <string_view>

#include "fiscal/printing/posprinter/bitmap.h"

namespace fiscal::printing {

// Reads an uncompressed BMP (1, 4, 8, 16, 24 or 32 bits per pixel, bit fields allowed, rows stored
// bottom-up or top-down). A one-bit picture stays one-bit, with its palette; the others become
// colour pictures. Anything else raises EFyxoImage "Imagem BMP inválida".
Bitmap decodeBmp(std::string_view bytes);

// Writes a one-bit picture as a monochrome BMP (with its palette) and a colour picture as a 24-bit
// BMP; rows bottom-up, each padded to 4 bytes.
std::string encodeBmp(const Bitmap& bitmap);

}  // namespace fiscal::printing
