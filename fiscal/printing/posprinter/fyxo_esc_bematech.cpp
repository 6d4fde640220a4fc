/*
 * Builds the byte commands and reads the status of two receipt printer models, FyxoEscBematech and
 * FyxoEscElgin, which derives from it. Fixed commands come from a table handed to Aplicar in the
 * constructor; those that depend on settings are put together by the Comando methods from the
 * PosPrinter configuration. Bar codes, pictures and stored logos go through the shared ESC/POS
 * builders. Only LerStatus and LerInfo talk to the device, through Porta(), and a failed status
 * read ends as a status flag instead of an exception.
 */
#include "fiscal/printing/posprinter/fyxo_esc_bematech.h"

#include <algorithm>
#include <exception>

#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "fiscal/printing/posprinter/esc_pos_builders.h"
#include "fiscal/printing/posprinter/little_endian.h"
#include "fiscal/printing/posprinter/pos_status_bits.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using C = FyxoPosComandos;

// The sv suffix keeps the zero bytes: as plain C strings, commands such as DesligaExpandido would
// lose their last byte. Some entries share bytes, so DesligaCondensado also selects FonteA and
// LigaCondensado is the same command as FonteB.
constexpr PosComandoValor kComandos[] = {
    {&C::Zera, "\x1B\x40"sv},
    {&C::PuloDeLinha, "\x0A"sv},
    {&C::EspacoEntreLinhasPadrao, "\x1B\x32"sv},
    {&C::EspacoEntreLinhas, "\x1B\x33"sv},
    {&C::FonteNormal, "\x1B\x21\x00\x1B\x48\x1B\x35"sv},
    {&C::FonteA, "\x1B\x48"sv},
    {&C::FonteB, "\x1B\x0F"sv},
    {&C::LigaNegrito, "\x1B\x45"sv},
    {&C::DesligaNegrito, "\x1B\x46"sv},
    {&C::LigaExpandido, "\x1B\x57\x01"sv},
    {&C::DesligaExpandido, "\x1B\x57\x00"sv},
    {&C::LigaAlturaDupla, "\x1B\x64\x01"sv},
    {&C::DesligaAlturaDupla, "\x1B\x64\x00"sv},
    {&C::LigaSublinhado, "\x1B\x2D\x01"sv},
    {&C::DesligaSublinhado, "\x1B\x2D\x00"sv},
    {&C::LigaItalico, "\x1B\x34"sv},
    {&C::DesligaItalico, "\x1B\x35"sv},
    {&C::LigaCondensado, "\x1B\x0F"sv},
    {&C::DesligaCondensado, "\x1B\x48"sv},
    {&C::AlinhadoEsquerda, "\x1B\x61\x00"sv},
    {&C::AlinhadoCentro, "\x1B\x61\x01"sv},
    {&C::AlinhadoDireita, "\x1B\x61\x02"sv},
    {&C::CorteTotal, "\x1B\x77"sv},
    {&C::CorteParcial, "\x1B\x6D"sv},
    {&C::Beep, "\x1B\x28\x41\x04\x00\x01\x02\x01\x00"sv},
};
constexpr std::string_view kNaoSuportadas[] = {"<msi>", "<code128c>", "<mp>"};
const PosModeloDiferencas kBematech{"EscBematech", kComandos, kNaoSuportadas, {}};
// Three empty lists: apart from its name, this model adds nothing to what kBematech sets.
const PosModeloDiferencas kElgin{"EscElgin", {}, {}, {}};

// GS 0xF8 '1': five status bytes.
constexpr PosBitStatus kStatusByte1[] = {{0x04, true, stImprimindo}, {0x08, true, stOffLine}, {0x10, true, stImprimindo}};
// Two masks, 0x04 and 0x20, lead to stSemPapel, so either one can report the paper as out.
constexpr PosBitStatus kStatusByte2[] = {{0x02, true, stPoucoPapel}, {0x04, true, stSemPapel},
                                         {0x10, false, stGavetaAberta}, {0x20, true, stSemPapel},
                                         {0x40, true, stErro},          {0x80, false, stTampaAberta}};
// ENQ: one byte.
constexpr PosBitStatus kStatusElgin[] = {{0x01, false, stOffLine}, {0x02, true, stSemPapel}, {0x04, true, stGavetaAberta},
                                         {0x08, false, stTampaAberta}, {0x10, true, stPoucoPapel}};

// Sent by both LerStatus, which uses the first two bytes of the answer, and LerInfo, which uses
// the third.
constexpr std::string_view kStatusBematech = "\x1D\xF8\x31"sv;

}  // namespace

// The letters M, Q and H for levels 1 to 3; 0 and anything else give L.
char LetraNivelQrCode(int errorLevel) {
  switch (errorLevel) {
    case 1: return 0x4D;
    case 2: return 0x51;
    case 3: return 0x48;
    default: return 0x4C;
  }
}

FyxoEscBematech::FyxoEscBematech(PosPrinterContext& posPrinter, PosPrinterIO* io)
    : FyxoPosPrinterClass(posPrinter, io) {
  Aplicar(kBematech);
}

// The shared builder drops the Code 128 subset selector and corrects the length byte: "ABC" is
// first built as "{BABC" with length 5 and leaves as "ABC" with length 3.
std::string FyxoEscBematech::ComandoCodBarras(std::string_view tag, std::string_view codigo) {
  const auto& b = PosPrinter.ConfigBarras;
  return ComandoCodBarrasEscPosNo128ABC(tag, codigo, b.MostrarCodigo, b.LarguraLinha, b.Altura);
}

std::string FyxoEscBematech::ComandoQrCode(std::string_view dados) {
  const auto& q = PosPrinter.ConfigQRCode;
  // Must come before the command is built: data that passes has at most 7089 characters, so its
  // length fits the two bytes below. A length of 300 travels as 2C 01.
  VerificarTamanhoQrCode(dados, q.ErrorLevel());
  return "\x1D\x6B\x51"s + static_cast<char>(q.ErrorLevel()) + static_cast<char>(q.LarguraModulo() * 2) +
         "\x00\x01"s + le16(static_cast<int64_t>(dados.size())) + std::string(dados);
}

std::string FyxoEscBematech::ComandoPaginaCodigo(FyxoPosPaginaCodigo pagina) {
  char n;
  switch (pagina) {
    case pc437: n = 0x03; break;
    case pc850: n = 0x02; break;
    case pc860: n = 0x04; break;
    case pcUTF8: n = 0x08; break;
    // An empty command: for these pages nothing is sent to the printer.
    default: return {};  // pcNone, pc852, pc1252
  }
  return "\x1B\x74"s + n;
}

// The command has a single time byte, so the longer of the two times is used: 50 on and 200 off
// send 200. Drawer numbers below 2 share the first command, and all others take the second.
std::string FyxoEscBematech::ComandoGaveta(int gaveta) {
  const auto& g = PosPrinter.ConfigGaveta;
  const char t = static_cast<char>(std::max(g.TempoON, g.TempoOFF));
  return (gaveta < 2 ? "\x1B\x76"s : "\x1B\x80"s) + t;
}

// The prefix goes out ahead of the base class's initialization. Its s suffix keeps the closing
// zero byte, which a plain literal would drop.
std::string FyxoEscBematech::ComandoInicializa() {
  return "\x1D\xF9\x20\x00"s + FyxoPosPrinterClass::ComandoInicializa();
}

void FyxoEscBematech::LerStatus(FyxoPosPrinterStatus& status) {
  try {
    const std::string b = Porta().TxRx(kStatusBematech, 5, 0, false);
    // Five bytes are requested but two are enough here. The error is caught just below, so a short
    // answer also ends as stErroLeitura, with no bit applied.
    if (b.size() < 2) throw EPosPrinterException("Leitura Status, retorno inválido");
    aplicarBitsStatus(static_cast<uint8_t>(b[0]), kStatusByte1, status);
    aplicarBitsStatus(static_cast<uint8_t>(b[1]), kStatusByte2, status);
  } catch (const std::exception&) {
    status.include(stErroLeitura);
  }
}

// Unlike LerStatus, it catches nothing, so an exception from the port reaches the caller with Info
// only partly filled.
std::string FyxoEscBematech::LerInfo() {
  PosPrinterIO& io = Porta();
  Info.clear();
  AddInfo("Modelo", io.TxRx("\x1D\xF9\x27\x00"sv, 10, 0, false));
  AddInfo("Serial", io.TxRx("\x1D\xF9\x27\x01"sv, 255, 0, false));
  AddInfo("Firmware", io.TxRx("\x1D\xF9\x27\x03"sv, 3, 0, false));
  const std::string st = io.TxRx(kStatusBematech, 5, 0, false);
  // The cutter counts as present when bit 0x04 is clear: 0x00 gives true, 0x04 gives false. An
  // answer under three bytes leaves the entry out.
  if (st.size() > 2) AddInfo("Guilhotina", (static_cast<uint8_t>(st[2]) & 0x04) == 0);
  return InfoTexto();
}

// Sends the picture as 24-dot column bands with a line feed after each, so 48 rows make two bands.
// The builder takes the height from the raster and ignores the argument.
std::string FyxoEscBematech::ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height) {
  return ComandoImprimirImagemColumnStr(*this, raster, width, height, true);
}

std::string FyxoEscBematech::ComandoLogo() {
  const auto& l = PosPrinter.ConfigLogo;
  int n = AjustarKeyCodeUnico(l.KeyCode1);
  // A second key code makes the pair one decimal number: 0x31 and 0x32 read as "12" and select
  // picture 12. A pair that is no number falls back to 1.
  if (l.KeyCode2 != 0) {
    const auto v = platform::parseInt(std::string{static_cast<char>(l.KeyCode1), static_cast<char>(l.KeyCode2)});
    n = v ? static_cast<int>(*v) : 1;
  }
  // FatorX above 1 adds 1 and FatorY above 1 adds 2, so both together give 3. Larger factors have
  // no further effect.
  const int m = (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0);
  return "\x1C\x70"s + static_cast<char>(n) + static_cast<char>(m);
}

// Either form of the key codes passes: 1 or the character "1" for the first, 0 or the character
// "0" for the second.
void FyxoEscBematech::VerificarKeyCodesLegado() const {
  const auto& l = PosPrinter.ConfigLogo;
  if (AjustarKeyCodeUnico(l.KeyCode1) != 1 || AjustarKeyCodeUnico(l.KeyCode2) != 0)
    throw EPosPrinterException("Bematech apenas aceitas KeyCode1=1, KeyCode2=0");
}

std::string FyxoEscBematech::ComandoGravarLogoRasterStr(std::string_view raster, int width, int height) {
  VerificarKeyCodesLegado();
  return ComandoGravarLogoColumnStr(raster, width, height, 1);
}

// Erases by overwriting: with no raster and a size of 1 by 1, the builder pads to 1 * 1 * 8 = 8
// zero bytes, which replaces picture 1 with a blank one.
std::string FyxoEscBematech::ComandoApagarLogo() {
  VerificarKeyCodesLegado();
  return ComandoGravarLogoColumnStr({}, 1, 1, 1);
}

// The base constructor has already applied kBematech, so kElgin is applied on top of it.
FyxoEscElgin::FyxoEscElgin(PosPrinterContext& posPrinter, PosPrinterIO* io) : FyxoEscBematech(posPrinter, io) {
  Aplicar(kElgin);
}

std::string FyxoEscElgin::ComandoQrCode(std::string_view dados) {
  const auto& q = PosPrinter.ConfigQRCode;
  VerificarTamanhoQrCode(dados, q.ErrorLevel());
  // Two commands: the first carries module width and type, the second the level letter and the
  // data. No length is sent; a zero byte ends the data, added as a character because an appended
  // "\x00" literal would add nothing.
  return "\x1D\x6F\x00"s + static_cast<char>(q.LarguraModulo()) + '\x00' + static_cast<char>(q.Tipo()) +
         "\x1D\x6B\x0B"s + LetraNivelQrCode(q.ErrorLevel()) + "\x41\x2C" + std::string(dados) + '\x00';
}

// The drawer number is ignored, so every drawer gets the same command with the longer of the two
// times.
std::string FyxoEscElgin::ComandoGaveta(int) {
  const auto& g = PosPrinter.ConfigGaveta;
  return "\x1B\x76\x6E"s + static_cast<char>(std::max(g.TempoON, g.TempoOFF));
}

void FyxoEscElgin::LerStatus(FyxoPosPrinterStatus& status) {
  try {
    const std::string b = Porta().TxRx("\x05"sv, 1, 0, false);
    // An empty answer adds no flag; only an exception sets stErroLeitura.
    if (!b.empty()) aplicarBitsStatus(static_cast<uint8_t>(b[0]), kStatusElgin, status);
  } catch (const std::exception&) {
    status.include(stErroLeitura);
  }
}

}  // namespace fiscal::printing
