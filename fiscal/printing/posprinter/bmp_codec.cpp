/*
 * Reads BMP files into Bitmap and writes them back. Decoding validates the header, fills in
 * palette or channel masks, checks that all rows are present and only then reads pixels. One-bit
 * files stay one-bit with their palette, while other depths become colour pictures. Encoding
 * writes one-bit or 24-bit uncompressed files, rows bottom-up.
 */
#include "fiscal/printing/posprinter/bmp_codec.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "fiscal/printing/posprinter/e_fyxo_image.h"
#include "fiscal/printing/posprinter/little_endian.h"

namespace fiscal::printing {

namespace {

[[noreturn]] void invalida() { throw EFyxoImage("Imagem BMP inválida"); }

struct Cabecalho {
  int64_t pixelOffset = 0;
  uint32_t dibSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // negative: rows stored top-down
  int bpp = 0;
  uint32_t compression = 0;
  std::vector<uint32_t> paleta;
  uint32_t mascaras[3] = {0, 0, 0};
};

// Takes the bytes in file order, blue first, and puts red lowest, as Bitmap expects.
uint32_t corDaPaleta(uint8_t b, uint8_t g, uint8_t r) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

Cabecalho lerCabecalho(std::string_view s) {
  if (s.size() < 26 || s[0] != 'B' || s[1] != 'M') invalida();
  Cabecalho h;
  h.pixelOffset = readLe32(s, 10);
  h.dibSize = readLe32(s, 14);
  if (h.dibSize == 12) {  // OS/2 core header: 16-bit sizes, 3-byte palette entries
    h.width = readLe16(s, 18);
    // The cast through int16_t keeps the sign, so a stored 0xFFFE is read as -2, meaning two rows
    // stored top-down.
    h.height = static_cast<int16_t>(readLe16(s, 20));
    h.bpp = readLe16(s, 24);
  } else {
    if (h.dibSize < 40 || s.size() < 14 + size_t{40}) invalida();
    h.width = static_cast<int32_t>(readLe32(s, 18));
    h.height = static_cast<int32_t>(readLe32(s, 22));
    h.bpp = readLe16(s, 28);
    h.compression = readLe32(s, 30);
  }
  // These limits also make the later narrowing to int and the negation of a top-down height
  // lossless.
  if (h.width < 1 || h.height == 0 || h.width > 0x8000 || h.height > 0x8000 || h.height < -0x8000)
    invalida();
  const bool bitFields = h.compression == 3 && (h.bpp == 16 || h.bpp == 32);
  if (h.compression != 0 && !bitFields) invalida();
  if (bitFields) {
    // The three masks follow the 40 header bytes at offset 54; larger headers hold them at the
    // same place.
    size_t at = 14 + 40;
    if (s.size() < at + 12) invalida();
    for (int i = 0; i < 3; ++i) h.mascaras[i] = readLe32(s, at + 4 * i);
  } else if (h.bpp == 16) {
    h.mascaras[0] = 0x7C00, h.mascaras[1] = 0x03E0, h.mascaras[2] = 0x001F;
  } else if (h.bpp == 32) {
    h.mascaras[0] = 0xFF0000, h.mascaras[1] = 0xFF00, h.mascaras[2] = 0xFF;
  }
  if (h.bpp <= 8) {
    if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8) invalida();
    const size_t entrada = h.dibSize == 12 ? 3 : 4;
    size_t usadas = h.dibSize >= 40 ? readLe32(s, 46) : 0;
    // Zero means a full palette, and a count too large for the depth is cut to it: 16 entries at 4
    // bits.
    if (usadas == 0 || usadas > (size_t{1} << h.bpp)) usadas = size_t{1} << h.bpp;
    const size_t at = 14 + h.dibSize + (h.compression == 3 ? 12 : 0);
    for (size_t i = 0; i < usadas && at + i * entrada + 2 < s.size(); ++i) {
      const size_t e = at + i * entrada;
      h.paleta.push_back(corDaPaleta(static_cast<uint8_t>(s[e]), static_cast<uint8_t>(s[e + 1]),
                                     static_cast<uint8_t>(s[e + 2])));
    }
    // Entries the file lacks become black. The full size matters: decodeBmp indexes the palette
    // with any value the depth allows, without a check.
    h.paleta.resize(size_t{1} << h.bpp, 0);
  } else if (h.bpp != 16 && h.bpp != 24 && h.bpp != 32) {
    invalida();
  }
  return h;
}

// Extracts one channel and scales it to 0-255. Five bits holding 16 give 16 * 255 / 31 = 131, and
// 31 gives 255; ten bits holding 1023 lose the low two and give 255. An empty mask gives 0.
uint32_t campo(uint32_t valor, uint32_t mascara) {
  if (mascara == 0) return 0;
  const int shift = std::countr_zero(mascara);
  const int bits = std::popcount(mascara);
  uint32_t v = (valor & mascara) >> shift;
  return bits >= 8 ? v >> (bits - 8) : (v * 255) / ((1u << bits) - 1);
}

}  // namespace

Bitmap decodeBmp(std::string_view s) {
  const Cabecalho h = lerCabecalho(s);
  const int w = static_cast<int>(h.width);
  const int altura = static_cast<int>(h.height < 0 ? -h.height : h.height);
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, so 16 bytes.
  const size_t linha = ((static_cast<size_t>(w) * h.bpp + 31) / 32) * 4;
  // Every row, padding included, must lie inside the text; the unchecked row indexing below relies
  // on it.
  if (h.pixelOffset < 0 || static_cast<size_t>(h.pixelOffset) + linha * altura > s.size()) invalida();

  Bitmap bmp(w, altura, h.bpp == 1 ? Bitmap::Formato::pf1bit : Bitmap::Formato::pf24bit);
  if (h.bpp == 1) bmp.Paleta = {h.paleta[0], h.paleta[1]};
  for (int y = 0; y < altura; ++y) {
    // A positive height means the bottom row comes first, so y = 0 is read from the last stored
    // row.
    const int armazenada = h.height < 0 ? y : altura - 1 - y;
    const std::string_view row = s.substr(static_cast<size_t>(h.pixelOffset) + linha * armazenada, linha);
    for (int x = 0; x < w; ++x) {
      if (h.bpp <= 8) {
        const size_t bit = static_cast<size_t>(x) * h.bpp;
        const uint8_t byte = static_cast<uint8_t>(row[bit / 8]);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        const unsigned indice = (byte >> (8 - h.bpp - bit % 8)) & ((1u << h.bpp) - 1);
        if (h.bpp == 1)
          bmp.SetIndice(x, y, static_cast<uint8_t>(indice));
        else
          bmp.SetPixel(x, y, h.paleta[indice]);
      } else if (h.bpp == 24) {
        const size_t e = static_cast<size_t>(x) * 3;
        bmp.SetPixel(x, y, corDaPaleta(static_cast<uint8_t>(row[e]), static_cast<uint8_t>(row[e + 1]),
                                       static_cast<uint8_t>(row[e + 2])));
      } else {
        const uint32_t v = h.bpp == 16 ? readLe16(row, static_cast<size_t>(x) * 2)
                                       : readLe32(row, static_cast<size_t>(x) * 4);
        // Masks are kept red, green, blue, while corDaPaleta takes blue first, hence the reversed
        // order.
        bmp.SetPixel(x, y, corDaPaleta(static_cast<uint8_t>(campo(v, h.mascaras[2])),
                                       static_cast<uint8_t>(campo(v, h.mascaras[1])),
                                       static_cast<uint8_t>(campo(v, h.mascaras[0]))));
      }
    }
  }
  return bmp;
}

std::string encodeBmp(const Bitmap& bmp) {
  const bool mono = bmp.formato() == Bitmap::Formato::pf1bit;
  const int bpp = mono ? 1 : 24;
  const size_t linha = ((static_cast<size_t>(bmp.Width()) * bpp + 31) / 32) * 4;
  const size_t paleta = mono ? 8 : 0;
  // Pixels start at 62 for one-bit pictures, after two 4-byte palette entries, and at 54 for
  // colour ones.
  const size_t offset = 14 + 40 + paleta;
  const size_t imagem = linha * static_cast<size_t>(bmp.Height());

  std::string out = "BM" + le32(static_cast<int64_t>(offset + imagem)) + le32(0) +
                    le32(static_cast<int64_t>(offset));
  out += le32(40) + le32(bmp.Width()) + le32(bmp.Height()) + le16(1) + le16(bpp) + le32(0) +
         le32(static_cast<int64_t>(imagem)) + le32(2835) + le32(2835) + le32(mono ? 2 : 0) + le32(0);
  if (mono) {
    for (uint32_t cor : bmp.Paleta)
      out += {static_cast<char>((cor >> 16) & 0xFF), static_cast<char>((cor >> 8) & 0xFF),
              static_cast<char>(cor & 0xFF), '\0'};
  }
  // The header carries a positive height, so rows must go out from the bottom up.
  for (int y = bmp.Height() - 1; y >= 0; --y) {
    std::string row(linha, '\0');
    for (int x = 0; x < bmp.Width(); ++x) {
      if (mono) {
        // x = 10 sets 0x20 in byte 1; index 0 needs no write because the row starts zeroed.
        if (bmp.Indice(x, y)) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      } else {
        const uint32_t cor = bmp.Pixel(x, y);
        row[x * 3] = static_cast<char>((cor >> 16) & 0xFF);
        row[x * 3 + 1] = static_cast<char>((cor >> 8) & 0xFF);
        row[x * 3 + 2] = static_cast<char>(cor & 0xFF);
      }
    }
    out += row;
  }
  return out;
}

}  // namespace fiscal::printing
