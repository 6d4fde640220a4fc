/*
 * Builds the byte sequences for seven printer families on top of one shared command set. Each
 * constructor applies a table that swaps fixed commands, and the overrides handle what must be
 * computed from the settings in PosPrinter: QR codes, print modes, drawer pulses and logos. Those
 * methods return bytes or raise, without touching the port. The LerInfo methods clear Info, refill
 * it and return it as text, and all but Diebold's question the printer through Porta first; Star's
 * LerStatus uses the port in the same way.
 */
#include "fiscal/printing/posprinter/fyxo_esc_variantes_epson.h"

#include <algorithm>
#include <exception>

#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "fiscal/printing/posprinter/esc_pos_builders.h"
#include "fiscal/printing/posprinter/fyxo_esc_bematech.h"
#include "fiscal/printing/posprinter/little_endian.h"
#include "fiscal/printing/posprinter/pos_log_text.h"
#include "fiscal/printing/posprinter/pos_status_bits.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using C = FyxoPosComandos;

constexpr std::string_view kItalico[] = {"<i>", "</i>"};
constexpr std::string_view kModoPagina[] = {"<mp>",         "</mp>",       "</mp_imprimir>", "<mp_direcao>",
                                            "<mp_esquerda>", "<mp_topo>",  "<mp_largura>",   "<mp_altura>",
                                            "<mp_espaco>",   "</mp_configurar>"};

// The sv suffix matters in these tables: it keeps the length of the literal, so a command ending
// in 00 does not lose that byte as it would when taken as a C string.
constexpr PosComandoValor kDieboldCmd[] = {
    {&C::DesligaExpandido, "\x1B\x21\x00"sv}, {&C::LigaItalico, "\x1B\x34"sv}, {&C::DesligaItalico, "\x1B\x35"sv}};
constexpr std::string_view kDieboldNao[] = {"<code128c>"};
const PosModeloDiferencas kDiebold{"EscDiebold", kDieboldCmd, kDieboldNao, kItalico};

// Condensed and italic are blank here because ComandoFonte sends them as bits of the print mode.
// The page-mode commands are blank too, matching ComandoConfiguraModoPagina, which returns
// nothing.
constexpr PosComandoValor kCustomCmd[] = {
    {&C::CorteTotal, "\x1B\x69"sv},   {&C::CorteParcial, "\x1B\x6D"sv},   {&C::Beep, ""sv},
    {&C::ImprimePagina, ""sv},        {&C::LigaModoPagina, ""sv},         {&C::DesligaModoPagina, ""sv},
    {&C::LigaItalico, ""sv},          {&C::DesligaItalico, ""sv},         {&C::LigaCondensado, ""sv},
    {&C::DesligaCondensado, ""sv}};
constexpr std::string_view kCustomNao[] = {"</beep>",      "<mp>",      "</mp>",       "</mp_imprimir>",
                                           "<mp_direcao>", "<mp_esquerda>", "<mp_topo>", "<mp_largura>",
                                           "<mp_altura>",  "<mp_espaco>",   "</mp_configurar>"};
const PosModeloDiferencas kCustom{"EscCustomPos", kCustomCmd, kCustomNao, kItalico};

constexpr PosComandoValor kStarCmd[] = {{&C::Beep, "\x1B\x1D\x07\x01\x02\x05"sv}};
const PosModeloDiferencas kStar{"EscPosStar", kStarCmd, {}, {}};

// The three page-mode commands are blanked together with the page-mode tags listed in kModoPagina;
// the two must stay in step.
constexpr PosComandoValor kZJiangCmd[] = {{&C::CorteTotal, "\x1D\x56\x01"sv},
                                          {&C::Beep, "\x1B\x42\x01\x03"sv},
                                          {&C::LigaModoPagina, ""sv},
                                          {&C::DesligaModoPagina, ""sv},
                                          {&C::ImprimePagina, ""sv}};
const PosModeloDiferencas kZJiang{"EscZJiang", kZJiangCmd, kModoPagina, {}};

constexpr PosComandoValor kGPrinterCmd[] = {{&C::Beep, "\x1B\x42\x01\x03"sv}};
const PosModeloDiferencas kGPrinter{"EscGPrinter", kGPrinterCmd, {}, {}};

constexpr PosComandoValor kDatecsCmd[] = {{&C::Beep, "\x07"sv}};
const PosModeloDiferencas kDatecs{"EscDatecs", kDatecsCmd, {}, {}};

// The reset command ends with the same bytes as FonteA, so every reset also selects font A.
// Condensed is blank because ComandoFonte carries it in the print mode byte.
constexpr PosComandoValor kSunmiCmd[] = {{&C::FonteA, "\x1B\x4D\x00"sv},
                                         {&C::Zera, "\x1B\x40\x1B\x4D\x00"sv},
                                         {&C::Beep, "\x1B\x1D\x07\x31\x02\x05"sv},
                                         {&C::LigaCondensado, ""sv},
                                         {&C::DesligaCondensado, ""sv}};
constexpr std::string_view kSunmiNao[] = {"</logo>", "<logo_kc1>", "<logo_kc2>", "<logo_fatorx>", "<logo_fatory>"};
const PosModeloDiferencas kSunmi{"EscSunmi", kSunmiCmd, kSunmiNao, {}};

// ESC ! n with italic as bit 6: the print mode of Custom and Sunmi printers.
struct BitModo {
  FyxoPosTipoFonte tipo;
  uint8_t bit;
};
// Condensed and font B share bit 0, so switching one off leaves the bit set while the other is
// still active.
constexpr BitModo kBitsModo[] = {{ftCondensado, 0x01}, {ftFonteB, 0x01},    {ftNegrito, 0x08}, {ftAlturaDupla, 0x10},
                                 {ftExpandido, 0x20},  {ftItalico, 0x40},   {ftSublinhado, 0x80}};

// ESC ! sets all modes at once, so the byte is rebuilt from the active fonts plus the requested
// change; sending one bit alone would switch the others off. With bold active, turning double
// height on gives 0x08|0x10 = 0x18, and turning bold off afterwards gives 0x10. The change is made
// on a copy, so FonteStatus itself is not updated here.
std::string modoImpressao(const FyxoPosPrinterClass& c, FyxoPosTipoFonte tipo, bool ligar) {
  FyxoPosFonteStatus fonte = c.PosPrinter.FonteStatus;
  fonte.set(tipo, ligar);
  uint8_t n = 0;
  for (const auto& b : kBitsModo)
    if (fonte.contains(b.tipo)) n |= b.bit;
  std::string out = "\x1B\x21"s + static_cast<char>(n);
  // Inverse has no bit in n, so its own command follows for as long as it is active.
  if (fonte.contains(ftInvertido)) out += c.Cmd.LigaInvertido;
  return out;
}

// The reference's QR sequence with its model command replaced.
std::string qrCodeReferencia(const FyxoConfigQRCode& q, std::string_view modelo, std::string_view dados) {
  VerificarTamanhoQrCode(dados, q.ErrorLevel());
  // The order is model, module width, error level as an ASCII digit, stored data, print. The
  // stored length counts the three bytes 31 50 30 besides the data, low byte first: 100 bytes of
  // data give 103, sent as 67 00.
  return std::string(modelo) + "\x1D\x28\x6B\x03\x00\x31\x43"s + static_cast<char>(q.LarguraModulo()) +
         "\x1D\x28\x6B\x03\x00\x31\x45"s + static_cast<char>('0' + q.ErrorLevel()) + "\x1D\x28\x6B"s +
         le16(static_cast<int64_t>(dados.size()) + 3) + "\x31\x50\x30" + std::string(dados) +
         "\x1D\x28\x6B\x03\x00\x31\x51\x30"s;
}

// Models using this check accept a single logo position: after adjustment the first code must be 1
// and the second 0, and anything else raises with the name given in quem.
void exigirKeyCodesLegado(const FyxoPosPrinterClass& c, const std::string& quem) {
  const auto& l = c.PosPrinter.ConfigLogo;
  if (AjustarKeyCodeUnico(l.KeyCode1) != 1 || AjustarKeyCodeUnico(l.KeyCode2) != 0)
    throw EPosPrinterException(quem + " apenas aceitas KeyCode1=1, KeyCode2=0");
}

// The two key-code characters read as a decimal number.
std::optional<int64_t> keyCodesDecimal(const FyxoConfigLogo& l) {
  return platform::parseInt(std::string{static_cast<char>(l.KeyCode1), static_cast<char>(l.KeyCode2)});
}

// Firmware, maker, model and serial number of printers answering GS I 'A'..'D'; false when the
// printer gave no firmware.
bool lerIdentificacao(FyxoPosPrinterClass& c, PosPrinterIO& io) {
  auto ler = [&](std::string_view cmd) { return io.TxRx(cmd, kPosTerminador, 0, true); };
  // The firmware question doubles as a probe: when it brings nothing, the other three are not sent
  // and Info gains no entry.
  const std::string firmware = ler("\x1D\x49\x41"sv);
  if (firmware.empty()) return false;
  c.AddInfo("Firmware", firmware);
  c.AddInfo("Fabricante", ler("\x1D\x49\x42"sv));
  c.AddInfo("Modelo", ler("\x1D\x49\x43"sv));
  c.AddInfo("Serial", ler("\x1D\x49\x44"sv));
  return true;
}

// Returns the first entry of that name, or an empty string when there is none.
std::string valorInfo(const FyxoPosPrinterClass& c, std::string_view nome) {
  for (const auto& [n, v] : c.Info)
    if (n == nome) return v;
  return {};
}

}  // namespace

// --- Diebold ---

FyxoEscDiebold::FyxoEscDiebold(PosPrinterContext& p, PosPrinterIO* io) : FyxoEscPosEpson(p, io) { Aplicar(kDiebold); }

std::string FyxoEscDiebold::ComandoCodBarras(std::string_view tag, std::string_view codigo) {
  const auto& b = PosPrinter.ConfigBarras;
  return ComandoCodBarrasEscPosNo128ABC(tag, codigo, b.MostrarCodigo, b.LarguraLinha, b.Altura);
}

std::string FyxoEscDiebold::ComandoQrCode(std::string_view dados) {
  const auto& q = PosPrinter.ConfigQRCode;
  VerificarTamanhoQrCode(dados, q.ErrorLevel());
  // Left alignment sends '0'; every other alignment sends '1'.
  const char alinhamento = PosPrinter.Alinhamento == alEsquerda ? '0' : '1';
  // The QR functions here start with ESC (1B) where the other ( k sequences in these classes use
  // GS (1D). The stored length is again the data size plus the three bytes 31 50 30.
  return "\x1B\x28\x6B\x03\x00\x31\x42"s + alinhamento + "\x1B\x28\x6B\x03\x00\x31\x43"s +
         static_cast<char>(q.LarguraModulo()) + "\x1B\x28\x6B\x03\x00\x31\x45"s +
         static_cast<char>('0' + q.ErrorLevel()) + "\x1B\x28\x6B"s + le16(static_cast<int64_t>(dados.size()) + 3) +
         "\x31\x50\x30" + std::string(dados) + "\x1B\x28\x6B\x03\x00\x31\x51\x30"s;
}

std::string FyxoEscDiebold::LerInfo() {
  Info.clear();
  AddInfo("Fabricante", std::string_view("Diebold"));
  return InfoTexto();
}

std::string FyxoEscDiebold::ComandoLogo() {
  // The codes '0' and '5' select 5, '1' and '2' read as 12 and are limited to 9, and a pair that
  // gives no number selects 0. The result is sent as a byte value, not as a digit character.
  const int64_t n = std::clamp<int64_t>(keyCodesDecimal(PosPrinter.ConfigLogo).value_or(0), 0, 9);
  return "\x1D\x30\x39"s + static_cast<char>(n);
}

// --- Custom ---

FyxoEscCustomPos::FyxoEscCustomPos(PosPrinterContext& p, PosPrinterIO* io) : FyxoEscPosEpson(p, io) { Aplicar(kCustom); }

std::string FyxoEscCustomPos::ComandoQrCode(std::string_view dados) {
  const auto& q = PosPrinter.ConfigQRCode;
  VerificarTamanhoQrCode(dados, q.ErrorLevel());
  // Differs from the Diebold and Sunmi sequences in several bytes: the module width never goes
  // below 2, the error level is sent as a raw value (level 1 is 01, not '1'), and the store and
  // print functions end in 31 instead of 30.
  return "\x1D\x28\x6B\x03\x00\x31\x41"s + static_cast<char>(q.Tipo() == 2 ? 0 : 1) +
         "\x1D\x28\x6B\x03\x00\x31\x42"s + static_cast<char>(std::max(q.LarguraModulo(), 2)) +
         "\x1D\x28\x6B\x03\x00\x31\x45"s + static_cast<char>(q.ErrorLevel()) + "\x1D\x28\x6B"s +
         le16(static_cast<int64_t>(dados.size()) + 3) + "\x31\x50\x31" + std::string(dados) +
         "\x1D\x28\x6B\x03\x00\x31\x51\x31"s;
}

// These six fonts live in the print mode byte and must be sent together. The others go to the base
// command, although an active font B still contributes its bit whenever the byte is rebuilt.
std::string FyxoEscCustomPos::ComandoFonte(FyxoPosTipoFonte tipo, bool ligar) {
  switch (tipo) {
    case ftCondensado:
    case ftExpandido:
    case ftNegrito:
    case ftSublinhado:
    case ftItalico:
    case ftAlturaDupla: return modoImpressao(*this, tipo, ligar);
    default: return FyxoEscPosEpson::ComandoFonte(tipo, ligar);
  }
}

std::string FyxoEscCustomPos::ComandoConfiguraModoPagina() { return {}; }

std::string FyxoEscCustomPos::LerInfo() {
  PosPrinterIO& io = Porta();
  Info.clear();
  AddInfo("Fabricante", std::string_view("CUSTOM"));
  AddInfo("Firmware", io.TxRx("\x1D\x49\x03"sv, 4, 0, false));
  // The replies are short binary values, read by fixed size (4, 1 or 2 bytes) instead of up to a
  // terminator. This first byte decides which question identifies the model: 8E or FF leads to a
  // two-byte answer, '_' or 'e' to a one-byte answer.
  std::string resposta = io.TxRx("\x1D\x49\x01"sv, 1, 0, false);
  std::string modelo;
  // A silent printer counts as type 0, which matches neither branch and skips the second question.
  const uint8_t tipo = resposta.empty() ? 0 : static_cast<uint8_t>(resposta[0]);
  if (tipo == 0x8E || tipo == 0xFF) {
    resposta = io.TxRx("\x1D\x49\xFF"sv, 2, 0, false);
    if (resposta == "\x02\x0A"sv) modelo = "K3";
    else if (resposta == "\x02\x29"sv) modelo = "Q3X";
    else if (resposta == "\x02\x4F"sv) modelo = "Q3X ETH";
  } else if (tipo == '_' || tipo == 'e') {
    resposta = io.TxRx("\x1D\x49\x05"sv, 1, 0, false);
    if (resposta == "\xBC"sv) modelo = "KUBE II";
    else if (resposta == "\xA6"sv) modelo = "KUBE II ETH";
  }
  // An unlisted model is reported as the last reply made printable: the second answer if that
  // question was asked, otherwise the type byte.
  if (modelo.empty()) modelo = TraduzirNaoImprimiveis(resposta);
  AddInfo("Modelo", modelo);
  const std::string guilhotina = io.TxRx("\x1D\x49\x02"sv, 1, 0, false);
  // Bit 1 tells of the cutter, so 0x42 reports one and 0x40 does not. Without a reply the entry is
  // left out rather than reported as false.
  if (!guilhotina.empty()) AddInfo("Guilhotina", (static_cast<uint8_t>(guilhotina[0]) & 0x02) != 0);
  return InfoTexto();
}

// Hands the raster to the column-image builder instead of the base raster command. The last
// argument is true here, while Star and Sunmi pass false.
std::string FyxoEscCustomPos::ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height) {
  return ComandoImprimirImagemColumnStr(*this, raster, width, height, true);
}

std::string FyxoEscCustomPos::ComandoGravarLogoRasterStr(std::string_view, int, int) {
  throw EPosPrinterException("Comando GravarLogoRasterStr ainda não suportado na CustomPos");
}

std::string FyxoEscCustomPos::ComandoApagarLogo() {
  throw EPosPrinterException("Comando ApagarLogo ainda não suportado na CustomPos");
}

void FyxoEscCustomPos::VerificarKeyCodes() { exigirKeyCodesLegado(*this, "Custom"); }

// --- Star ---

FyxoEscPosStar::FyxoEscPosStar(PosPrinterContext& p, PosPrinterIO* io) : FyxoEscPosEpson(p, io) { Aplicar(kStar); }

std::string FyxoEscPosStar::ComandoPaginaCodigo(FyxoPosPaginaCodigo pagina) {
  // FS . cancels Kanji mode before the code page is chosen; otherwise bytes of accented letters
  // could be taken as halves of double-byte characters.
  return "\x1C\x2E"s + FyxoEscPosEpson::ComandoPaginaCodigo(pagina);
}

std::string FyxoEscPosStar::ComandoGaveta(int) {
  const auto& g = PosPrinter.ConfigGaveta;
  // The drawer number is ignored: the same pulse is sent for any drawer. The time is an integer
  // division, so a TempoOFF of 200 is sent as 200 / 31 = 6.
  return "\x10\x14\x01"s + static_cast<char>(g.SinalInvertido ? 1 : 0) + static_cast<char>(g.TempoOFF / 31);
}

// Asks two one-byte questions, paper first and drawer second. In the paper byte either of bits 0
// and 1 means low and either of bits 2 and 3 means none, so 0x03 adds stPoucoPapel and 0x0F adds
// both flags. A missing reply adds nothing. A standard exception becomes stErroLeitura instead of
// leaving the method, and flags already added stay.
void FyxoEscPosStar::LerStatus(FyxoPosPrinterStatus& status) {
  try {
    PosPrinterIO& io = Porta();
    io.Ativar();
    std::string b = io.TxRx("\x1D\x72\x01"sv, 1, 0, false);
    if (!b.empty()) {
      const auto v = static_cast<uint8_t>(b[0]);
      if (v & 0x03) status.include(stPoucoPapel);
      if (v & 0x0C) status.include(stSemPapel);
    }
    b = io.TxRx("\x1D\x72\x02"sv, 1, 0, false);
    if (!b.empty() && (static_cast<uint8_t>(b[0]) & 0x01)) status.include(stGavetaAberta);
  } catch (const std::exception&) {
    status.include(stErroLeitura);
  }
}

std::string FyxoEscPosStar::LerInfo() {
  PosPrinterIO& io = Porta();
  Info.clear();
  // Without a firmware reply the result is empty and Info stays cleared.
  if (!lerIdentificacao(*this, io)) return {};
  const std::string tipo = io.TxRx("\x1D\x49\x32"sv, 1, 0, false);
  if (!tipo.empty()) {
    // Bit 1 is the cutter, while bit 3 answers for both the cheque and the MICR entries: 0x0A
    // reports all three as present.
    const auto b = static_cast<uint8_t>(tipo[0]);
    AddInfo("Guilhotina", (b & 0x02) != 0);
    AddInfo("Cheque", (b & 0x08) != 0);
    AddInfo(" MICR", (b & 0x08) != 0);
  }
  return InfoTexto();
}

std::string FyxoEscPosStar::ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height) {
  return ComandoImprimirImagemColumnStr(*this, raster, width, height, false);
}

// --- ZJiang ---

FyxoEscZJiang::FyxoEscZJiang(PosPrinterContext& p, PosPrinterIO* io) : FyxoEscPosEpson(p, io) { Aplicar(kZJiang); }

std::string FyxoEscZJiang::ComandoQrCode(std::string_view dados) {
  const auto& q = PosPrinter.ConfigQRCode;
  VerificarTamanhoQrCode(dados, q.ErrorLevel());
  // Everything fits in one command: level letter, module width limited to 8, length and data. The
  // length here is the data alone, with no three bytes added: 300 bytes are sent as 2C 01.
  return "\x1B\x5A\x00"s + LetraNivelQrCode(q.ErrorLevel()) + static_cast<char>(std::min(q.LarguraModulo(), 8)) +
         le16(static_cast<int64_t>(dados.size())) + std::string(dados);
}

void FyxoEscZJiang::VerificarKeyCodes() { exigirKeyCodesLegado(*this, ModeloStr); }

// --- GPrinter ---

FyxoEscGPrinter::FyxoEscGPrinter(PosPrinterContext& p, PosPrinterIO* io) : FyxoEscPosEpson(p, io) {
  Aplicar(kGPrinter);
}

// --- Datecs ---

FyxoEscDatecs::FyxoEscDatecs(PosPrinterContext& p, PosPrinterIO* io) : FyxoEscPosEpson(p, io) { Aplicar(kDatecs); }

std::string FyxoEscDatecs::ComandoQrCode(std::string_view dados) {
  const auto& q = PosPrinter.ConfigQRCode;
  VerificarTamanhoQrCode(dados, q.ErrorLevel());
  // Module width is limited to 14 and the error level is shifted by one, so level 0 goes out as 1.
  // The length counts only the data.
  return "\x1D\x53\x00\x1D\x51\x06"s + static_cast<char>(std::min(q.LarguraModulo(), 14)) +
         static_cast<char>(q.ErrorLevel() + 1) + le16(static_cast<int64_t>(dados.size())) + std::string(dados);
}

std::string FyxoEscDatecs::LerInfo() {
  PosPrinterIO& io = Porta();
  Info.clear();
  AddInfo("Fabricante", std::string_view("Datecs"));
  const std::string r = io.TxRx("\x1B\x5A"sv, 255, 0, false);
  // The reply has fixed columns: 22 characters of model, then 3 of firmware. The size test is
  // needed because substr raises when its start lies past the end, so a shorter reply gives an
  // empty firmware.
  AddInfo("Firmware", platform::trim(r.size() > 22 ? std::string_view(r).substr(22, 3) : std::string_view()));
  AddInfo("Modelo", platform::trim(std::string_view(r).substr(0, std::min<size_t>(22, r.size()))));
  std::string serial;
  // Only the serial number is optional: a failure here leaves it blank and keeps what was already
  // read, while a failure of the first question leaves the method.
  try {
    serial = platform::trim(io.TxRx("\x1B\x4E"sv, 255, 0, false));
  } catch (const std::exception&) {
    serial.clear();
  }
  AddInfo("Serial", serial);
  AddInfo("Guilhotina", false);
  return InfoTexto();
}

void FyxoEscDatecs::VerificarKeyCodes() { exigirKeyCodesLegado(*this, ModeloStr); }

// --- Sunmi ---

FyxoEscSunmi::FyxoEscSunmi(PosPrinterContext& p, PosPrinterIO* io) : FyxoEscPosEpson(p, io) { Aplicar(kSunmi); }

std::string FyxoEscSunmi::ComandoQrCode(std::string_view dados) {
  // The model is fixed by the last two bytes, 00 00, and the configured type is not consulted. The
  // length 04 00 covers 31 41 and those two bytes.
  return qrCodeReferencia(PosPrinter.ConfigQRCode, "\x1D\x28\x6B\x04\x00\x31\x41\x00\x00"sv, dados);
}

std::string FyxoEscSunmi::ComandoPaginaCodigo(FyxoPosPaginaCodigo pagina) {
  return "\x1C\x2E"s + FyxoEscPosEpson::ComandoPaginaCodigo(pagina);
}

std::string FyxoEscSunmi::ComandoFonte(FyxoPosTipoFonte tipo, bool ligar) {
  // Normal and inverse have no bit in the print mode byte, so they take the base command; every
  // other font rebuilds the byte.
  if (tipo == ftNormal || tipo == ftInvertido) return FyxoEscPosEpson::ComandoFonte(tipo, ligar);
  return modoImpressao(*this, tipo, ligar);
}

std::string FyxoEscSunmi::LerInfo() {
  PosPrinterIO& io = Porta();
  Info.clear();
  if (!lerIdentificacao(*this, io)) return {};
  // The cutter is deduced from the names rather than asked for: the maker must contain "sunmi" and
  // the model "nt", in either case. This reads back what lerIdentificacao stored in Info, so it
  // must run after it.
  const bool guilhotina = platform::lower(valorInfo(*this, "Fabricante")).find("sunmi") != std::string::npos &&
                          platform::lower(valorInfo(*this, "Modelo")).find("nt") != std::string::npos;
  AddInfo("Guilhotina", guilhotina);
  return InfoTexto();
}

std::string FyxoEscSunmi::ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height) {
  return ComandoImprimirImagemColumnStr(*this, raster, width, height, false);
}

// The logo operations return empty strings, so a caller gets nothing to send and no exception,
// unlike Custom, which raises when a logo is recorded or erased.
std::string FyxoEscSunmi::ComandoLogo() { return {}; }
std::string FyxoEscSunmi::ComandoGravarLogoRasterStr(std::string_view, int, int) { return {}; }
std::string FyxoEscSunmi::ComandoApagarLogo() { return {}; }

}  // namespace fiscal::printing
