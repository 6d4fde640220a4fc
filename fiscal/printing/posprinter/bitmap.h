#pragma once
// A picture in memory: either one bit per pixel (a palette index 0 or 1 with a two-colour palette)
// or colour pixels. Colours are 0x00BBGGRR: red in the lowest byte, as Windows colour values are.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fiscal::printing {

class Bitmap {
 public:
  enum class Formato { pf1bit, pf24bit };

  Bitmap() = default;
  // A new picture with every pixel 0 (palette index 0, or black).
  Bitmap(int width, int height, Formato formato);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Formato formato() const { return formato_; }
  bool Vazio() const { return width_ <= 0 || height_ <= 0; }

  // The pixel's colour; for a one-bit picture the palette colour of its index.
  uint32_t Pixel(int x, int y) const;
  // Colour pictures: sets the colour. One-bit pictures: sets index 1 for a colour nearer to the
  // palette's entry 1 than to entry 0, else index 0.
  void SetPixel(int x, int y, uint32_t cor);

  // One-bit pictures: the palette index (0 or 1).
  uint8_t Indice(int x, int y) const { return static_cast<uint8_t>(pixels_[offset(x, y)]); }
  void SetIndice(int x, int y, uint8_t indice) { pixels_[offset(x, y)] = indice ? 1 : 0; }

  // Palette of one-bit pictures; by default entry 0 black and entry 1 white.
  std::array<uint32_t, 2> Paleta{0x000000, 0xFFFFFF};

 private:
  size_t offset(int x, int y) const;

  int width_ = 0;
  int height_ = 0;
  Formato formato_ = Formato::pf24bit;
  std::vector<uint32_t> pixels_;
};

}  // namespace fiscal::printing
