#include "fiscal/printing/posprinter/fyxo_image.h"

#include <algorithm>
#include <cmath>

#include "fiscal/printing/posprinter/bmp_codec.h"
#include "fiscal/printing/posprinter/e_fyxo_image.h"
#include "fiscal/printing/posprinter/little_endian.h"

namespace fiscal::printing {

namespace {

int bytesPorLinha(int64_t width) { return static_cast<int>((width + 7) / 8); }

// Eight "0"/"1" characters (any other character counts as "0") into one byte, first = top bit.
char bitsParaByte(const char* chars) {
  unsigned b = 0;
  for (int i = 0; i < 8; ++i) b = (b << 1) | (chars[i] == '1' ? 1u : 0u);
  return static_cast<char>(b);
}

}  // namespace

bool IsBMP(std::string_view s, bool checkMono) {
  if (s.size() < 2 || s[0] != 'B' || s[1] != 'M') return false;
  if (!checkMono) return true;
  return s.size() >= 30 && readLe16(s, 26) == 1 && readLe16(s, 28) == 1;
}

RasterStr BMPMonoToRasterStr(std::string_view s, bool invert) {
  if (!IsBMP(s, true)) throw EFyxoImage("Imagem não é BMP Monocromática");
  if (s.size() < 38) throw EFyxoImage("Stream read error");

  const int64_t offset = readLe32(s, 10);
  int64_t imageSize = readLe32(s, 34);
  const int64_t width = static_cast<int32_t>(readLe32(s, 18));
  const int64_t height = static_cast<int32_t>(readLe32(s, 22));
  if (height < 1) throw EFyxoImage("Altura do Bitmap [" + std::to_string(height) + "] inválida");
  if (width < 1) throw EFyxoImage("Largura do Bitmap [" + std::to_string(width) + "] inválida");
  // Not even one row of the picture fits in the pixel data: the header does not describe the
  // data, and trusting its width would build rows out of nothing (or overflow the width).
  const int64_t tamanho = static_cast<int64_t>(s.size());
  if ((width + 7) / 8 > tamanho - offset) throw EFyxoImage("Imagem BMP inválida");

  const int u = bytesPorLinha(width);
  // Bits of a row's last byte that lie beyond the picture's width.
  const unsigned mascara = (1u << (u * 8 - width)) - 1;
  if (imageSize == 0) imageSize = tamanho - offset;

  // Stored row length, from the image size; rows are padded to 4 bytes in the file.
  const double x = static_cast<double>(imageSize) * 8.0 / static_cast<double>(height);
  const int64_t stored = static_cast<int64_t>(std::ceil(std::trunc(x) / 8.0));
  if (x != std::trunc(x)) imageSize = stored * height;
  // Stored rows shorter than the picture's rows: the header does not describe the data.
  if (stored < u) throw EFyxoImage("Imagem BMP inválida");

  RasterStr r;
  r.Width = u * 8;
  r.Bytes.reserve(static_cast<size_t>(u) * static_cast<size_t>(std::min<int64_t>(height, tamanho)));
  // The file keeps the bottom row first: read rows from the end of the pixel data backwards, and
  // never more rows than the picture has.
  int64_t fim = std::min(offset + imageSize - 1, tamanho - 1);
  while (fim >= offset && r.Height < height) {
    const int64_t inicio = fim - (stored - 1);
    for (int i = 0; i < u; ++i) {
      const int64_t at = inicio + i;
      unsigned b = at >= 0 && at < tamanho ? static_cast<uint8_t>(s[static_cast<size_t>(at)]) : 0u;
      if (invert) b ^= 0xFF;
      if (i == u - 1) b &= ~mascara;
      r.Bytes += static_cast<char>(b);
    }
    ++r.Height;
    fim = inicio - 1;
  }
  return r;
}

RasterStr BitmapToRasterStr(const Bitmap& bmp, bool invert, int threshold) {
  if (bmp.formato() == Bitmap::Formato::pf1bit) return BMPMonoToRasterStr(encodeBmp(bmp), true);

  RasterStr r;
  r.Width = bmp.Width();
  r.Height = bmp.Height();
  const int u = bytesPorLinha(r.Width);
  r.Bytes.reserve(static_cast<size_t>(u) * static_cast<size_t>(r.Height));
  for (int y = 0; y < r.Height; ++y) {
    unsigned byte = 0;
    int bits = 0;
    for (int xx = 0; xx < r.Width; ++xx) {
      uint8_t red, green, blue;
      RedGreenBlue(bmp.Pixel(xx, y), red, green, blue);
      // Whole-number arithmetic keeps the truncation exact (no 126.999... for a grey of 127).
      const int luminancia = (30 * red + 59 * green + 11 * blue) / 100;
      const bool ponto = (luminancia > threshold) != invert;
      byte = (byte << 1) | (ponto ? 1u : 0u);
      if (++bits == 8) {
        r.Bytes += static_cast<char>(byte);
        byte = 0;
        bits = 0;
      }
    }
    if (bits > 0) r.Bytes += static_cast<char>(byte << (8 - bits));
  }
  return r;
}

std::vector<std::string> RasterStrToAscII(std::string_view raster, int width, bool invert) {
  if (width < 1) throw EFyxoImage("RasterStrToAscII: AWidth é obrigatório");
  const size_t porLinha = static_cast<size_t>(bytesPorLinha(width));
  std::vector<std::string> lines;
  lines.reserve(raster.size() / porLinha);
  for (size_t at = 0; at + porLinha <= raster.size(); at += porLinha) {
    std::string line;
    line.reserve(porLinha * 8);
    for (size_t i = 0; i < porLinha; ++i) {
      unsigned b = static_cast<uint8_t>(raster[at + i]);
      if (invert) b ^= 0xFF;
      for (int bit = 7; bit >= 0; --bit) line += ((b >> bit) & 1u) ? '1' : '0';
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

RasterStr AscIIToRasterStr(const std::vector<std::string>& lines) {
  RasterStr r;
  if (lines.empty()) return r;
  r.Height = static_cast<int>(lines.size());
  r.Width = static_cast<int>(lines.front().size());
  const size_t w8 = static_cast<size_t>(bytesPorLinha(r.Width)) * 8;
  r.Bytes.reserve(w8 / 8 * lines.size());
  std::string linha;
  for (const auto& l : lines) {
    linha.assign(l, 0, std::min(l.size(), w8));
    linha.resize(w8, '0');
    for (size_t i = 0; i < w8; i += 8) r.Bytes += bitsParaByte(linha.data() + i);
  }
  return r;
}

ColumnStr AscIIToColumnStr(const std::vector<std::string>& lines, int bytesPerBand) {
  ColumnStr c;
  if (lines.empty()) return c;
  c.Height = static_cast<int>(lines.size());
  c.Width = static_cast<int>(lines.front().size());
  const int w8 = bytesPorLinha(c.Width) * 8;
  if (bytesPerBand <= 0 || c.Height < bytesPerBand) bytesPerBand = bytesPorLinha(c.Height);
  const int b = bytesPerBand * 8;

  char bits[8];
  for (int topo = 0; topo < c.Height; topo += b) {
    std::string band;
    band.reserve(static_cast<size_t>(w8) * static_cast<size_t>(bytesPerBand));
    for (int col = 0; col < w8; ++col) {
      int n = 0;
      for (int row = topo; row < topo + b; ++row) {
        char ch = '0';
        if (row < c.Height && static_cast<size_t>(col) < lines[row].size()) ch = lines[row][col];
        bits[n++] = ch;
        if (n == 8) {
          band += bitsParaByte(bits);
          n = 0;
        }
      }
    }
    c.Bands.push_back(std::move(band));
  }
  return c;
}

std::vector<std::string> RasterStrToColumnStr(std::string_view raster, int width, int bytesPerBand) {
  return AscIIToColumnStr(RasterStrToAscII(raster, width, false), bytesPerBand).Bands;
}

void RedGreenBlue(uint32_t color, uint8_t& red, uint8_t& green, uint8_t& blue) {
  red = static_cast<uint8_t>(color & 0xFF);
  green = static_cast<uint8_t>((color >> 8) & 0xFF);
  blue = static_cast<uint8_t>((color >> 16) & 0xFF);
}

}  // namespace fiscal::printing
