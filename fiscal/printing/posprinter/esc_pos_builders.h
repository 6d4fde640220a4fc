#pragma once
// ESC/POS builders shared by the reference command set and the models derived from it or borrowing
// its bar codes, column pictures and stored logos.

#include <cstdint>
#include <string>
#include <string_view>

namespace fiscal::printing {

class FyxoPosPrinterClass;

// GS w / GS h / GS H / GS k: module width 2 when 0 else 1..4, height 50 when 0 else 1..255, the
// text below the bars when shown. Code 128 gets its subset selector ("{A", "{B", "{C") unless the
// code brings one; Code 128 C digits are packed two per byte. A tag outside the table returns the
// code unchanged (it prints as text).
std::string ComandoCodBarrasEscPosEpson(std::string_view tag, std::string_view codigo, bool mostrarCodigo,
                                        int largura, int altura);
// For printers without Code 128 subsets: every Code 128 tag is sent as plain Code 128 without the
// selector.
std::string ComandoCodBarrasEscPosNo128ABC(std::string_view tag, std::string_view codigo,
                                           bool mostrarCodigo, int largura, int altura);

// A picture as 24-dot column bands (ESC *), for printers without raster graphics; the line spacing
// is set to 16 around it and then restored to the printer's setting.
std::string ComandoImprimirImagemColumnStr(FyxoPosPrinterClass& printer, std::string_view raster, int width,
                                           int height, bool lineFeed);

// The legacy stored picture (FS q), which only takes picture number 1.
std::string ComandoGravarLogoColumnStr(std::string_view raster, int width, int height, int keyCode);

// A key code written as an ASCII digit ("0".."9") counts as its value.
uint8_t AjustarKeyCodeUnico(uint8_t keyCode);

// GS ( L / GS 8 L: a graphics body with its length, the long form when above 65535 bytes.
std::string EmbrulharComandoGrafico(std::string_view corpo);

// QR data that no symbol holds at the error level (0..3: L, M, Q, H) raises EPosPrinterException
// "QRCode muito grande": sent all the same, it would print no code, or, past the two bytes of the
// length, reach the printer as commands.
void VerificarTamanhoQrCode(std::string_view dados, int errorLevel);

// A picture's width or height ("Largura", "Altura"), in dots, above what its command's size field
// can say raises EPosPrinterException: the field would wrap round and the picture's bytes would
// be read as commands.
void VerificarTamanhoImagem(std::string_view dimensao, int64_t pontos, int64_t maximo);
// The largest number of a two-byte size field.
constexpr int64_t kMaximoCampo16 = 0xFFFF;

}  // namespace fiscal::printing
