/*
 * Builds the ESC/POS commands and reads back status, identification and cheque data. The
 * constructor applies the table of fixed codes; the overrides add what depends on the settings in
 * PosPrinter, and take codes from Cmd where a derived model may have its own. Command builders
 * only return bytes, while LerStatus, LerInfo and LeituraCheque talk to the port themselves. Logos
 * and pictures go two ways, chosen by UsaKeyCodes: graphics commands with two key codes, or the
 * older column format with a single one.
 */
#include "fiscal/printing/posprinter/fyxo_esc_pos_epson.h"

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

// Double width off and double height off are the same bytes, so sending either ends both.
// ComandoFonte handles these attributes through ESC ! instead, which can drop one and keep the
// other.
constexpr PosComandoValor kComandos[] = {
    {&C::Zera, "\x1B\x40"sv},
    {&C::PuloDeLinha, "\x0A"sv},
    {&C::PuloDePagina, "\x0C"sv},
    {&C::EspacoEntreLinhasPadrao, "\x1B\x32"sv},
    {&C::EspacoEntreLinhas, "\x1B\x33"sv},
    {&C::FonteNormal, "\x1B\x21\x00"sv},
    {&C::FonteA, "\x1B\x4D\x00"sv},
    {&C::FonteB, "\x1B\x4D\x01"sv},
    {&C::LigaNegrito, "\x1B\x45\x01"sv},
    {&C::DesligaNegrito, "\x1B\x45\x00"sv},
    {&C::LigaExpandido, "\x1D\x21\x10"sv},
    {&C::DesligaExpandido, "\x1D\x21\x00"sv},
    {&C::LigaAlturaDupla, "\x1D\x21\x01"sv},
    {&C::DesligaAlturaDupla, "\x1D\x21\x00"sv},
    {&C::LigaSublinhado, "\x1B\x2D\x01"sv},
    {&C::DesligaSublinhado, "\x1B\x2D\x00"sv},
    {&C::LigaInvertido, "\x1D\x42\x01"sv},
    {&C::DesligaInvertido, "\x1D\x42\x00"sv},
    {&C::LigaCondensado, "\x0F"sv},
    {&C::DesligaCondensado, "\x12"sv},
    {&C::LigaItalico, ""sv},
    {&C::DesligaItalico, ""sv},
    {&C::AlinhadoEsquerda, "\x1B\x61\x00"sv},
    {&C::AlinhadoCentro, "\x1B\x61\x01"sv},
    {&C::AlinhadoDireita, "\x1B\x61\x02"sv},
    {&C::CorteTotal, "\x1D\x56\x00"sv},
    {&C::CorteParcial, "\x1D\x56\x01"sv},
    {&C::Beep, "\x1B\x28\x41\x05\x00\x61\x64\x01\x32\x32"sv},
    {&C::LigaModoPagina, "\x1B\x4C"sv},
    {&C::DesligaModoPagina, "\x1B\x53"sv},
    {&C::ImprimePagina, "\x1B\x0C"sv},
};
constexpr std::string_view kNaoSuportadas[] = {"<msi>", "<i>", "</i>"};
const PosModeloDiferencas kDiferencas{"EscPosEpson", kComandos, kNaoSuportadas, {}};

// ESC ! n: the print-mode bit of each attribute it carries.
struct BitModo {
  FyxoPosTipoFonte tipo;
  uint8_t bit;
};
// Condensed and font B share this bit, so it stays set until both are off.
constexpr uint8_t kBitFonteB = 0x01;
constexpr BitModo kBitsModo[] = {
    {ftCondensado, kBitFonteB}, {ftNegrito, 0x08}, {ftAlturaDupla, 0x10}, {ftExpandido, 0x20}, {ftSublinhado, 0x80},
};

// Attributes outside the table, such as inverted, italic and font B itself, go to the base class.
bool ehModoImpressao(FyxoPosTipoFonte tipo) {
  return std::any_of(std::begin(kBitsModo), std::end(kBitsModo), [&](const BitModo& b) { return b.tipo == tipo; });
}

// DLE EOT n answers, bit by bit.
constexpr PosBitStatus kStatusImpressora[] = {
    {0x04, false, stGavetaAberta}, {0x08, true, stOffLine}, {0x20, true, stErro}, {0x40, true, stImprimindo}};
constexpr PosBitStatus kStatusOffLine[] = {
    {0x04, true, stTampaAberta}, {0x08, true, stImprimindo}, {0x20, true, stSemPapel}, {0x40, true, stErro}};
// Each paper condition is reported in a pair of bits, hence the two-bit masks.
constexpr PosBitStatus kStatusPapel[] = {{0x0C, true, stPoucoPapel}, {0x60, true, stSemPapel}};
constexpr PosBitStatus kStatusSlip[] = {
    {0x04, false, stSlip}, {0x08, true, stAguardandoSlip}, {0x20, false, stTOF}, {0x40, false, stBOF}};
// Differs from the slip table only in the flag for 0x04.
constexpr PosBitStatus kStatusMICR[] = {
    {0x04, false, stMICR}, {0x08, true, stAguardandoSlip}, {0x20, false, stTOF}, {0x40, false, stBOF}};

// Some parameters travel as an ASCII digit, so 2 is sent as 0x32. Holds for 0 to 9 only.
char digito(int v) { return static_cast<char>('0' + v); }

}  // namespace

FyxoEscPosEpson::FyxoEscPosEpson(PosPrinterContext& posPrinter, PosPrinterIO* io)
    : FyxoPosPrinterClass(posPrinter, io) {
  Aplicar(kDiferencas);
}

const PosModeloDiferencas& FyxoEscPosEpson::Diferencas() { return kDiferencas; }

std::string FyxoEscPosEpson::ComandoCodBarras(std::string_view tag, std::string_view codigo) {
  const auto& b = PosPrinter.ConfigBarras;
  return ComandoCodBarrasEscPosEpson(tag, codigo, b.MostrarCodigo, b.LarguraLinha, b.Altura);
}

std::string FyxoEscPosEpson::ComandoQrCode(std::string_view dados) {
  const auto& q = PosPrinter.ConfigQRCode;
  VerificarTamanhoQrCode(dados, q.ErrorLevel());
  // Model, module size and error level are set first, then the data is stored, and the last
  // command prints what was stored. The length of the store command also counts its three bytes 31
  // 50 30: 100 bytes of data give 103, sent as 67 00.
  return "\x1D\x28\x6B\x04\x00\x31\x41"s + digito(q.Tipo()) + '\x00' +
         "\x1D\x28\x6B\x03\x00\x31\x43"s + static_cast<char>(q.LarguraModulo()) +
         "\x1D\x28\x6B\x03\x00\x31\x45"s + digito(q.ErrorLevel()) +
         "\x1D\x28\x6B"s + le16(static_cast<int64_t>(dados.size()) + 3) + "\x31\x50\x30" + std::string(dados) +
         "\x1D\x28\x6B\x03\x00\x31\x51\x30"s;
}

// A page without a table number gives an empty string, so nothing is sent and the printer keeps
// its current table.
std::string FyxoEscPosEpson::ComandoPaginaCodigo(FyxoPosPaginaCodigo pagina) {
  char n;
  switch (pagina) {
    case pc437: n = 0x00; break;
    case pc850: n = 0x02; break;
    case pc852: n = 0x12; break;
    case pc860: n = 0x03; break;
    case pc1252: n = 0x10; break;
    default: return {};  // pcNone, pcUTF8
  }
  return "\x1B\x74"s + n;
}

std::string FyxoEscPosEpson::ComandoGaveta(int gaveta) {
  const auto& g = PosPrinter.ConfigGaveta;
  // Drawers 0 and 1 use the first connector pin, 2 and above the second. The printer counts both
  // times in units of 2 ms, so 50 means 100 ms.
  return "\x1B\x70"s + static_cast<char>(gaveta >= 2 ? 1 : 0) + static_cast<char>(g.TempoON) +
         static_cast<char>(g.TempoOFF);
}

std::string FyxoEscPosEpson::ComandoFonte(FyxoPosTipoFonte tipo, bool ligar) {
  if (!ehModoImpressao(tipo)) return FyxoPosPrinterClass::ComandoFonte(tipo, ligar);
  // One print-mode command carries every attribute that stays on, so switching one off re-sends
  // the others.
  FyxoPosFonteStatus fonte = PosPrinter.FonteStatus;
  // The change is made on a copy; the status kept in PosPrinter is not altered here. With bold on,
  // switching underline on gives 0x08 | 0x80 = 0x88, and switching bold off after that gives 0x80.
  fonte.set(tipo, ligar);
  uint8_t n = 0;
  for (const auto& b : kBitsModo)
    if (fonte.contains(b.tipo)) n |= b.bit;
  // Bit 0 also chooses the character font: sent clear while font B is on, it would bring font A
  // back with any other attribute.
  if (fonte.contains(ftFonteB)) n |= kBitFonteB;
  std::string out = "\x1B\x21"s + static_cast<char>(n);
  // These two have no bit in the mode byte, so their own commands follow it.
  if (fonte.contains(ftInvertido)) out += Cmd.LigaInvertido;
  if (fonte.contains(ftItalico)) out += Cmd.LigaItalico;
  return out;
}

std::string FyxoEscPosEpson::ComandoConfiguraModoPagina() {
  const auto& m = PosPrinter.ConfigModoPagina;
  char d = 0x00;
  switch (m.Direcao) {
    case dirEsquerdaParaDireita: d = 0x00; break;
    case dirTopoParaBaixo: d = 0x03; break;
    case dirDireitaParaEsquerda: d = 0x02; break;
    case dirBaixoParaTopo: d = 0x01; break;
  }
  // The print area is sent as left, top, width and height, two bytes each with the low byte first:
  // a width of 512 goes out as 00 02.
  return "\x1B\x54"s + d + ComandoEspacoEntreLinhas(m.EspacoEntreLinhas) + "\x1B\x57" + le16(m.Esquerda) +
         le16(m.Topo) + le16(m.Largura) + le16(m.Altura);
}

std::string FyxoEscPosEpson::ComandoPosicionaModoPagina(int x, int y) {
  // GS $ sets the vertical position only in page mode, so this belongs after the switch to it.
  return "\x1B\x24"s + le16(x) + "\x1D\x24" + le16(y);
}

std::string FyxoEscPosEpson::ComandoEsperaCheque(int segundos) {
  // Multiplied in 64 bits so that a huge number of seconds cannot overflow before the clamp. 3 s
  // gives 30, and a negative wait gives 0.
  const auto decimos = std::clamp<int64_t>(int64_t{segundos} * 10, 0, 255);
  return "\x1B\x3D\x01\x1B\x66\x00"s + static_cast<char>(decimos) + "\x1B\x4A\x00"s;
}

std::string FyxoEscPosEpson::ComandoCarregaCheque(bool lerCMC7, int segundosEspera) {
  // Reading the CMC7 line already includes a wait command, here with 0, so segundosEspera counts
  // only when the line is not read.
  return (lerCMC7 ? ComandoLerCMC7(0) : ComandoEsperaCheque(segundosEspera)) +
         "\x1D\x28\x47\x02\x00\x30\x04"s + "\x1D\x28\x47\x02\x00\x54\x01"s;
}

std::string FyxoEscPosEpson::ComandoEjetarCheque() {
  // Page mode is left before the form feed, because in page mode 0x0C would print the page buffer
  // instead of ejecting the sheet.
  return "\x10\x05\x03\x18"s + Cmd.DesligaModoPagina + "\x1C\x61\x32" + Cmd.PuloDePagina;
}

std::string FyxoEscPosEpson::ComandoLerCMC7(int segundosEspera) {
  // The reading options go first, then FS a starts the reading. The text itself is fetched later
  // by LeituraCheque.
  return ComandoEsperaCheque(segundosEspera) + "\x1C\x28\x66\x08\x00\x00\xFF\x01\x01\x02\x01\x03\x00"s +
         "\x1C\x61\x30\x01"s;
}

void FyxoEscPosEpson::LerStatus(FyxoPosPrinterStatus& status) {
  // Never raises: a query that fails marks the reading as failed and keeps what was found.
  try {
    PosPrinterIO& io = Porta();
    io.Ativar();
    auto consulta = [&](std::string_view cmd, std::span<const PosBitStatus> regras) {
      // One byte is expected per query. An empty answer changes nothing and the next query still
      // runs.
      const std::string b = io.TxRx(cmd, 1, 0, false);
      if (!b.empty()) aplicarBitsStatus(static_cast<uint8_t>(b[0]), regras, status);
    };
    consulta("\x10\x04\x01"sv, kStatusImpressora);
    consulta("\x10\x04\x02"sv, kStatusOffLine);
    consulta("\x10\x04\x04"sv, kStatusPapel);
    // The slip and MICR queries are sent only when the port setting says that there is a cheque
    // station.
    if (io.TemCheque() == 1) {
      consulta("\x10\x04\x05"sv, kStatusSlip);
      consulta("\x10\x04\x08\x01"sv, kStatusMICR);
    }
  } catch (const std::exception&) {
    status.include(stErroLeitura);
  }
}

std::string FyxoEscPosEpson::LerInfo() {
  PosPrinterIO& io = Porta();
  Info.clear();
  auto ateTerminador = [&](std::string_view cmd) { return io.TxRx(cmd, kPosTerminador, 0, true); };
  AddInfo("Fabricante", ateTerminador("\x1D\x49\x42"sv));
  AddInfo("Firmware", ateTerminador("\x1D\x49\x41"sv));
  AddInfo("Modelo", ateTerminador("\x1D\x49\x43"sv));

  // Some printers do not end the serial number with the terminator: when nothing came, ask again
  // and take whatever arrives.
  std::string serial;
  try {
    serial = ateTerminador("\x1D\x49\x44"sv);
  } catch (const std::exception&) {
    // A failed read counts as an empty one, so the second query still runs. An exception from that
    // one, or from the earlier queries, reaches the caller.
    serial.clear();
  }
  // With false at the end, 255 is a byte count and not a terminator.
  if (serial.empty()) serial = io.TxRx("\x1D\x49\x44"sv, 255, 0, false);
  AddInfo("Serial", serial);

  const std::string tipo = io.TxRx("\x1D\x49\x32"sv, 1, 0, false);
  if (!tipo.empty()) {
    // Cheque and MICR are read from the same bit. A type byte of 0x0A gives cutter, cheque and
    // MICR, without authentication.
    const auto b = static_cast<uint8_t>(tipo[0]);
    AddInfo("Guilhotina", (b & 0x02) != 0);
    AddInfo("Cheque", (b & 0x08) != 0);
    AddInfo(" MICR", (b & 0x08) != 0);
    AddInfo("Autenticacao", (b & 0x40) != 0);
  }
  return InfoTexto();
}

std::string FyxoEscPosEpson::LeituraCheque() {
  PosPrinterIO& io = Porta();
  // Waits at least 2 s, even when the port's own time-out is shorter.
  const std::string resposta = io.TxRx("\x1C\x62"sv, kPosTerminador, std::max(io.TimeOutMilissegundos(), 2000), true);
  // b is where the line starts, with a status byte just before it: index 1 after "_", index 2
  // after "7*". An answer that starts with "=" has no status byte and is the line itself; 1 only
  // marks that case.
  size_t b = 0;
  if (resposta.starts_with('_'))
    b = 2;
  else if (resposta.starts_with("7*"))
    b = 3;
  else if (resposta.starts_with('='))
    b = 1;
  // An unknown start, or a prefix without its status byte, gives an empty result; the size test
  // also keeps resposta[b - 1] in range.
  if (b == 0 || resposta.size() < b) return {};

  std::string linha;
  if (b == 1)
    linha = platform::trim(resposta);
  else if ((static_cast<uint8_t>(resposta[b - 1]) & 0x20) == 0)
    linha = platform::trim(std::string_view(resposta).substr(b));
  if (linha.empty()) return {};
  std::erase(linha, ' ');
  // Whatever stands before the first "=" is dropped: " 1 =23 4" becomes "1=234" without spaces and
  // then "=234". A line without "=" stays whole.
  if (const auto igual = linha.find('='); igual != std::string::npos) linha.erase(0, igual);
  return linha;
}

std::string FyxoEscPosEpson::ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height) {
  if (!UsaKeyCodes()) return ComandoImprimirImagemColumnStr(*this, raster, width, height, true);
  // Raster into the graphics buffer, then print the buffer.
  VerificarTamanhoImagem("Largura", width, kMaximoCampo16);
  VerificarTamanhoImagem("Altura", height, kMaximoCampo16);
  // Each size travels in 16 bits, which is why both are checked before le16 packs them.
  const std::string corpo = "\x30\x70\x30\x01\x01\x31"s + le16(width) + le16(height) + std::string(raster);
  return EmbrulharComandoGrafico(corpo) + "\x1D\x28\x4C\x02\x00\x30\x32"s;
}

// Called before a key-code logo is printed, stored or deleted, so a bad code throws before a
// command is built. Being virtual, it lets a derived model set its own rule.
void FyxoEscPosEpson::VerificarKeyCodes() {
  auto verificar = [](uint8_t kc, const char* nome) {
    if (kc < 32 || kc > 126) throw EPosPrinterException(std::string(nome) + " deve estar entre 32 a 126");
  };
  verificar(PosPrinter.ConfigLogo.KeyCode1, "KeyCode1");
  verificar(PosPrinter.ConfigLogo.KeyCode2, "KeyCode2");
}

std::string FyxoEscPosEpson::ComandoLogo() {
  const auto& l = PosPrinter.ConfigLogo;
  if (UsaKeyCodes()) {
    VerificarKeyCodes();
    return "\x1D\x28\x4C\x06\x00\x30\x45"s + static_cast<char>(l.KeyCode1) + static_cast<char>(l.KeyCode2) +
           static_cast<char>(l.FatorX) + static_cast<char>(l.FatorY);
  }
  // The older command has only a mode number: 1 doubles the width, 2 the height, 3 both. Factors 2
  // and 3 give 3, and a factor above 2 has no further effect.
  const int m = (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0);
  return "\x1C\x70"s + static_cast<char>(AjustarKeyCodeUnico(l.KeyCode1)) + static_cast<char>(m);
}

std::string FyxoEscPosEpson::ComandoGravarLogoRasterStr(std::string_view raster, int width, int height) {
  const auto& l = PosPrinter.ConfigLogo;
  // The older way takes one key code and column data, so the raster goes to the column builder.
  if (!UsaKeyCodes()) return ComandoGravarLogoColumnStr(raster, width, height, AjustarKeyCodeUnico(l.KeyCode1));
  VerificarKeyCodes();
  VerificarTamanhoImagem("Largura", width, kMaximoCampo16);
  VerificarTamanhoImagem("Altura", height, kMaximoCampo16);
  const std::string corpo = "\x30\x43\x30"s + static_cast<char>(l.KeyCode1) + static_cast<char>(l.KeyCode2) +
                            '\x01' + le16(width) + le16(height) + '\x31' + std::string(raster) + '\x01';
  return EmbrulharComandoGrafico(corpo);
}

std::string FyxoEscPosEpson::ComandoApagarLogo() {
  const auto& l = PosPrinter.ConfigLogo;
  // Without key codes, deleting goes through the storing command with an empty 1 by 1 picture.
  if (!UsaKeyCodes()) return ComandoGravarLogoColumnStr({}, 1, 1, AjustarKeyCodeUnico(l.KeyCode1));
  VerificarKeyCodes();
  // The length 04 00 covers the two function bytes and the two key codes.
  return "\x1D\x28\x4C\x04\x00\x30\x42"s + static_cast<char>(l.KeyCode1) + static_cast<char>(l.KeyCode2);
}

}  // namespace fiscal::printing
