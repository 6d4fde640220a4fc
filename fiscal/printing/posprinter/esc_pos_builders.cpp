#include "fiscal/printing/posprinter/esc_pos_builders.h"

#include <algorithm>
#include <optional>

#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "fiscal/printing/posprinter/fyxo_image.h"
#include "fiscal/printing/posprinter/fyxo_pos_printer_class.h"
#include "fiscal/printing/posprinter/little_endian.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

using namespace std::string_literals;

struct Simbologia {
  std::string_view tag;
  char k;
  std::string_view subconjunto;  // Code 128 subset selector
};
constexpr Simbologia kSimbologias[] = {
    {"<upca>", 0x41, ""},       {"<upce>", 0x42, ""},      {"<ean13>", 0x43, ""},
    {"<ean8>", 0x44, ""},       {"<code39>", 0x45, ""},    {"<inter>", 0x46, ""},
    {"<codabar>", 0x47, ""},    {"<code93>", 0x48, ""},    {"<code128>", 0x49, "{B"},
    {"<code128b>", 0x49, "{B"}, {"<code128a>", 0x49, "{A"}, {"<code128c>", 0x49, "{C"},
    {"<msi>", 0x52, ""},
};

std::optional<Simbologia> simbologia(std::string_view tag) {
  for (const auto& s : kSimbologias)
    if (s.tag == tag) return s;
  return std::nullopt;
}

// "01234" -> 00 0C 22: digit pairs as bytes, a "0" in front of an odd count.
std::string empacotarBCD(std::string_view codigo) {
  std::string digitos = platform::onlyDigits(codigo);
  if (digitos.size() % 2) digitos.insert(0, "0");
  std::string out;
  for (size_t i = 0; i < digitos.size(); i += 2)
    out += static_cast<char>((digitos[i] - '0') * 10 + (digitos[i + 1] - '0'));
  return out;
}

constexpr size_t kCabecalhoCodBarras = 13;  // GS w n, GS h n, GS H n, GS k m n

bool ehCode128(std::string_view tag) {
  return tag == "<code128>" || tag == "<code128a>" || tag == "<code128b>" || tag == "<code128c>";
}

}  // namespace

std::string ComandoCodBarrasEscPosEpson(std::string_view tag, std::string_view codigo, bool mostrarCodigo,
                                        int largura, int altura) {
  const auto s = simbologia(tag);
  if (!s) return std::string(codigo);
  std::string code = tag == "<code128c>" ? empacotarBCD(codigo) : std::string(codigo);
  if (!s->subconjunto.empty() && (code.empty() || code.front() != '{'))
    code.insert(0, s->subconjunto);
  // The length travels in one byte: a longer code would be read short and the rest printed as
  // text, so the code is held to 255 bytes.
  if (code.size() > 255) code.resize(255);

  const int w = largura == 0 ? 2 : std::clamp(largura, 1, 4);
  const int h = altura == 0 ? 50 : std::clamp(altura, 1, 255);
  std::string out = "\x1D\x77"s + static_cast<char>(w) + "\x1D\x68" + static_cast<char>(h) + "\x1D\x48" +
                    static_cast<char>(mostrarCodigo ? 2 : 0) + "\x1D\x6B" + s->k +
                    static_cast<char>(code.size());
  return out + code;
}

std::string ComandoCodBarrasEscPosNo128ABC(std::string_view tag, std::string_view codigo,
                                           bool mostrarCodigo, int largura, int altura) {
  if (!ehCode128(tag)) return ComandoCodBarrasEscPosEpson(tag, codigo, mostrarCodigo, largura, altura);
  std::string out = ComandoCodBarrasEscPosEpson("<code128>", codigo, mostrarCodigo, largura, altura);
  out.erase(kCabecalhoCodBarras, std::min<size_t>(2, out.size() - kCabecalhoCodBarras));
  out[kCabecalhoCodBarras - 1] = static_cast<char>(out.size() - kCabecalhoCodBarras);
  return out;
}

std::string ComandoImprimirImagemColumnStr(FyxoPosPrinterClass& printer, std::string_view raster, int width,
                                           int /*height: taken from the raster*/, bool lineFeed) {
  std::string out = printer.ComandoEspacoEntreLinhas(16);
  // ESC * 33 takes three bytes (24 dots) per column whatever the picture's height: a picture of
  // one or two rows gets blank rows so that its band is not cut to one byte per column.
  std::vector<std::string> linhas = RasterStrToAscII(raster, width, false);
  if (!linhas.empty() && linhas.size() < 3) linhas.resize(3);
  for (const auto& band : AscIIToColumnStr(linhas, 3).Bands) {
    // Its column count is the width sent, so a width that is not a whole number of bytes still
    // matches the data.
    out += "\x1B\x2A\x21"s + le16(static_cast<int64_t>(band.size() / 3)) + band;
    if (lineFeed) out += '\x0A';
  }
  return out + printer.ComandoEspacoEntreLinhas(printer.PosPrinter.EspacoEntreLinhas);
}

std::string ComandoGravarLogoColumnStr(std::string_view raster, int width, int height, int keyCode) {
  if (keyCode != 1)
    throw EPosPrinterException(
        "FyxoPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\"");
  const int r = (height + 7) / 8;
  std::string colunas;
  if (!raster.empty())
    for (const auto& band : RasterStrToColumnStr(raster, width, r)) colunas += band;
  const size_t minimo = static_cast<size_t>(width) * static_cast<size_t>(r) * 8;
  if (colunas.size() < minimo) colunas.resize(minimo, '\0');
  return "\x1C\x71\x01"s + le16(width) + le16(r) + colunas;
}

uint8_t AjustarKeyCodeUnico(uint8_t keyCode) {
  return keyCode >= 0x30 && keyCode <= 0x39 ? static_cast<uint8_t>(keyCode - 0x30) : keyCode;
}

std::string EmbrulharComandoGrafico(std::string_view corpo) {
  const auto n = static_cast<int64_t>(corpo.size());
  if (n > 65535) return "\x1D\x38\x4C"s + le32(n) + std::string(corpo);
  return "\x1D\x28\x4C"s + le16(n) + std::string(corpo);
}

}  // namespace fiscal::printing
