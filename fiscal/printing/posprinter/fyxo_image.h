#pragma once
// Pictures as receipt-printer data. Two layouts:
// - raster: rows from top to bottom, each ceil(width / 8) bytes, leftmost dot in the most
//   significant bit, a set bit prints a dot;
// - column bands: per band of rows, for each dot column from left to right, the bytes of its
//   vertical run of dots, top dot in the most significant bit of the first byte.
// Sources: monochrome BMP bytes, any Bitmap, and ASCII art (lines of "0" and "1", "1" a dot).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/printing/posprinter/bitmap.h"

namespace fiscal::printing {

struct RasterStr {
  std::string Bytes;
  int Width = 0;   // dots
  int Height = 0;  // dots
};

struct ColumnStr {
  std::vector<std::string> Bands;
  int Width = 0;
  int Height = 0;
};

// Whether the bytes are a BMP ("BM"); with checkMono also one plane and one bit per pixel.
bool IsBMP(std::string_view stream, bool checkMono);

// A monochrome BMP as raster. The palette is not looked at: with invert a 0 bit of the file
// (palette entry 0, black in the usual palette) prints. The width is rounded up to whole bytes and
// the bits beyond the picture's width print no dot.
RasterStr BMPMonoToRasterStr(std::string_view stream, bool invert);

// Any picture as raster: a one-bit picture goes through BMPMonoToRasterStr with invert on; a colour
// picture prints a dot where the luminance 0.30 R + 0.59 G + 0.11 B (truncated) is above the
// threshold, or at most the threshold with invert.
RasterStr BitmapToRasterStr(const Bitmap& bitmap, bool invert, int threshold);

std::vector<std::string> RasterStrToAscII(std::string_view raster, int width, bool invert);
RasterStr AscIIToRasterStr(const std::vector<std::string>& lines);

// bytesPerBand 0 (or more than the rows) makes one band as high as the picture.
ColumnStr AscIIToColumnStr(const std::vector<std::string>& lines, int bytesPerBand);
std::vector<std::string> RasterStrToColumnStr(std::string_view raster, int width, int bytesPerBand);

// Red is the colour's lowest byte, green the next, blue the third.
void RedGreenBlue(uint32_t color, uint8_t& red, uint8_t& green, uint8_t& blue);

}  // namespace fiscal::printing
