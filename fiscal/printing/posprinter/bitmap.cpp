/*
 * Stores one 32-bit cell per pixel, row by row, holding a colour or a palette index by format;
 * reading and writing translate between the two.
 */
#include "fiscal/printing/posprinter/bitmap.h"

#include <stdexcept>

namespace fiscal::printing {

namespace {
// Sums the red, green and blue differences. With the default palette 0x808080 is 384 from black
// and 381 from white, so SetPixel picks index 1; a tie picks 0.
int distancia(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int x = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    d += x < 0 ? -x : x;
  }
  return d;
}
}  // namespace

Bitmap::Bitmap(int width, int height, Formato formato)
    : width_(width < 0 ? 0 : width), height_(height < 0 ? 0 : height), formato_(formato) {
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
}

size_t Bitmap::offset(int x, int y) const {
  // Without this check, x equal to the width would silently reach the next row.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("Bitmap: pixel fora da imagem");
  return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
}

uint32_t Bitmap::Pixel(int x, int y) const {
  uint32_t v = pixels_[offset(x, y)];
  return formato_ == Formato::pf1bit ? Paleta[v ? 1 : 0] : v;
}

void Bitmap::SetPixel(int x, int y, uint32_t cor) {
  if (formato_ == Formato::pf1bit)
    pixels_[offset(x, y)] = distancia(cor, Paleta[1]) < distancia(cor, Paleta[0]) ? 1 : 0;
  else
    pixels_[offset(x, y)] = cor & 0xFFFFFF;
}

}  // namespace fiscal::printing
