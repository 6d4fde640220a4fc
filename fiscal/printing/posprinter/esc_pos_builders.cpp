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

// What a QR symbol of the largest version (40) holds at the error levels L, M, Q and H: in digits,
// in characters of the alphanumeric set, and in bytes. Type 1 symbols hold less, but data past
// these fits no symbol of either type.
enum ModoQr { qrNumerico, qrAlfanumerico, qrBytes };
constexpr size_t kCapacidadeQr[3][4] = {
    {7089, 5596, 3993, 3057},
    {4296, 3391, 2420, 1852},
    {2953, 2331, 1663, 1273},
};

// The densest mode that takes every character of the data.
ModoQr modoQr(std::string_view dados) {
  const auto digito = [](char c) { return c >= '0' && c <= '9'; };
  if (std::all_of(dados.begin(), dados.end(), digito)) return qrNumerico;
  const auto alfanumerico = [&](char c) {
    return digito(c) || (c >= 'A' && c <= 'Z') || std::string_view(" $%*+-./:").find(c) != std::string_view::npos;
  };
  return std::all_of(dados.begin(), dados.end(), alfanumerico) ? qrAlfanumerico : qrBytes;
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
  // Every band has as many columns as the width rounded up to whole bytes.
  VerificarTamanhoImagem("Largura", width, kMaximoCampo16 / 8 * 8);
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
  // The height travels in bytes of eight dots.
  VerificarTamanhoImagem("Largura", width, kMaximoCampo16);
  VerificarTamanhoImagem("Altura", height, kMaximoCampo16 * 8);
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

void VerificarTamanhoQrCode(std::string_view dados, int errorLevel) {
  const size_t capacidade = kCapacidadeQr[modoQr(dados)][std::clamp(errorLevel, 0, 3)];
  if (dados.size() > capacidade) throw EPosPrinterException("QRCode muito grande");
}

void VerificarTamanhoImagem(std::string_view dimensao, int64_t pontos, int64_t maximo) {
  if (pontos > maximo)
    throw EPosPrinterException("Imagem muito grande: " + std::string(dimensao) + " [" + std::to_string(pontos) +
                               "], máximo " + std::to_string(maximo));
}

}  // namespace fiscal::printing
