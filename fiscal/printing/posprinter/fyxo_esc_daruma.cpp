/*
 * Builds Daruma's command strings and asks the printer for its model, layout and status. The
 * constructor applies the table of fixed codes, and the overrides build the commands that depend
 * on settings or data. Configurar calls LerInfo, takes the column count and model from the Info
 * list it fills, picks the condensed font and sends the configuration. Configurado records that
 * this was done, and ComandoInicializa reads it to decide whether the configuration still has to
 * go out in front of the reset.
 */
#include "fiscal/printing/posprinter/fyxo_esc_daruma.h"

#include <algorithm>
#include <exception>

#include "fiscal/printing/posprinter/esc_pos_builders.h"
#include "fiscal/printing/posprinter/fyxo_esc_bematech.h"
#include "fiscal/printing/posprinter/little_endian.h"
#include "fiscal/printing/posprinter/pos_status_bits.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using C = FyxoPosComandos;

// The sv suffix takes the length from the literal, so codes that end in 0x00 keep that byte; read
// as C strings they would lose it. The normal font ends with 0x12, the condensed-off code, so
// going back to it ends condensed print as well. Full and partial cut share one command.
constexpr PosComandoValor kComandos[] = {
    {&C::Zera, "\x1B\x40"sv},
    {&C::PuloDeLinha, "\x0A"sv},
    {&C::EspacoEntreLinhasPadrao, "\x1B\x32"sv},
    {&C::EspacoEntreLinhas, "\x1B\x33"sv},
    {&C::FonteNormal, "\x1B\x21\x00\x12"sv},
    {&C::FonteA, "\x14"sv},
    {&C::FonteB, "\x1B\x0F"sv},
    {&C::LigaNegrito, "\x1B\x45"sv},
    {&C::DesligaNegrito, "\x1B\x46"sv},
    {&C::LigaExpandido, "\x1B\x57\x01"sv},
    {&C::DesligaExpandido, "\x1B\x57\x00"sv},
    {&C::LigaAlturaDupla, "\x1B\x77\x01"sv},
    {&C::DesligaAlturaDupla, "\x1B\x77\x00"sv},
    {&C::LigaSublinhado, "\x1B\x2D\x01"sv},
    {&C::DesligaSublinhado, "\x1B\x2D\x00"sv},
    {&C::LigaItalico, "\x1B\x34\x01"sv},
    {&C::DesligaItalico, "\x1B\x34\x00"sv},
    {&C::LigaCondensado, "\x1B\x0F"sv},
    {&C::DesligaCondensado, "\x12"sv},
    {&C::AlinhadoEsquerda, "\x1B\x6A\x00"sv},
    {&C::AlinhadoCentro, "\x1B\x6A\x01"sv},
    {&C::AlinhadoDireita, "\x1B\x6A\x02"sv},
    {&C::CorteTotal, "\x1B\x6D"sv},
    {&C::CorteParcial, "\x1B\x6D"sv},
    {&C::Beep, "\x07"sv},
};
constexpr std::string_view kNaoSuportadas[] = {"<code128c>", "<mp>"};
const PosModeloDiferencas kDaruma{"EscDaruma", kComandos, kNaoSuportadas, {}};

struct Simbologia {
  std::string_view tag;
  char k;
};
// The byte k follows ESC b in ComandoCodBarras. The Code 128 tags share 0x05.
constexpr Simbologia kSimbologias[] = {
    {"<ean13>", 0x01},     {"<ean8>", 0x02},      {"<std>", 0x03},       {"<inter>", 0x04},
    {"<code128>", 0x05},   {"<code128a>", 0x05},  {"<code128b>", 0x05},  {"<code128c>", 0x05},
    {"<code39>", 0x06},    {"<code93>", 0x07},    {"<upca>", 0x08},      {"<codabar>", 0x09},
    {"<msi>", 0x0A},       {"<code11>", 0x0B},
};

// ENQ, then GS ENQ: one byte each.
constexpr PosBitStatus kStatusEnq[] = {{0x01, true, stImprimindo}, {0x08, true, stErro}, {0x10, false, stOffLine},
                                       {0x20, true, stSemPapel},   {0x80, true, stTampaAberta}};
// Error, off-line, no paper and cover open appear in both tables, so either answer can report
// them.
constexpr PosBitStatus kStatusGsEnq[] = {{0x01, true, stPoucoPapel},   {0x02, true, stSemPapel},
                                         {0x08, true, stOffLine},      {0x10, false, stTampaAberta},
                                         {0x40, true, stErro},         {0x80, true, stGavetaAberta}};

// Daruma's identification answers end with a carriage return.
constexpr uint8_t kTerminadorDaruma = 0x0D;

constexpr double kRazaoCondensadaAte20000 = 0.8421;
constexpr double kRazaoCondensadaAcima = 0.75;

// The position counts from 1, as in "ABC" with 2 giving "B". Position 0 or one past the end gives
// an empty string, so a short answer from the printer is harmless to LerInfo.
std::string caractere(std::string_view s, size_t posicao) {
  return posicao <= s.size() && posicao > 0 ? std::string(1, s[posicao - 1]) : std::string();
}

}  // namespace

FyxoEscDaruma::FyxoEscDaruma(PosPrinterContext& posPrinter, PosPrinterIO* io) : FyxoPosPrinterClass(posPrinter, io) {
  Aplicar(kDaruma);
  // Matches the value '1' that ComandoInicializa sends when Configurar has not run.
  RazaoColunaFonte.Condensada = kRazaoCondensadaAte20000;
}

std::string FyxoEscDaruma::ComandoConfiguracao(char valor) {
  // The value lands in place 31 of a 40-character field, which makes 42 bytes with the two command
  // bytes.
  return "\x1B\xC6"s + std::string(30, 'X') + valor + std::string(9, 'X');
}

std::string FyxoEscDaruma::ComandoCodBarras(std::string_view tag, std::string_view codigo) {
  const auto s = std::find_if(std::begin(kSimbologias), std::end(kSimbologias),
                              [&](const Simbologia& x) { return x.tag == tag; });
  // A tag without a symbology leaves the data to be printed as plain text.
  if (s == std::end(kSimbologias)) return std::string(codigo);
  const auto& b = PosPrinter.ConfigBarras;
  // A setting of 0 means the default, 2 wide and 50 high; other values are held to the range. A
  // width of 7 becomes 5 and a height of 30 becomes 50.
  const int w = b.LarguraLinha == 0 ? 2 : std::clamp(b.LarguraLinha, 2, 5);
  const int h = b.Altura == 0 ? 50 : std::clamp(b.Altura, 50, 200);
  // The data has no length field; the closing 0x00 marks its end.
  return "\x1B\x62"s + s->k + static_cast<char>(w) + static_cast<char>(h) + static_cast<char>(b.MostrarCodigo ? 1 : 0) +
         std::string(codigo) + '\x00';
}

std::string FyxoEscDaruma::ComandoQrCode(std::string_view dados) {
  auto& q = PosPrinter.ConfigQRCode;
  VerificarTamanhoQrCode(dados, q.ErrorLevel());
  char nivel = 0x00;  // automatic
  if (q.ErrorLevel() >= 1 && q.ErrorLevel() <= 3) nivel = LetraNivelQrCode(q.ErrorLevel());
  if (dados.size() > 256) {
    // A long code needs level M at least and a module of 4 dots: the setting is raised for the
    // codes that follow, and this code is built with the raised width too.
    if (nivel == 0x00) nivel = 0x4D;
    if (q.LarguraModulo() < 4) q.SetLarguraModulo(4);
  }
  const int m = std::clamp(q.LarguraModulo(), 3, 7);
  // The length also counts the module and level bytes: 300 bytes of data give 302, sent as 2E 01.
  return "\x1B\x81"s + le16(static_cast<int64_t>(dados.size()) + 2) + static_cast<char>(m) + nivel + std::string(dados);
}

std::string FyxoEscDaruma::ComandoGaveta(int) { return "\x1B\x70"s; }

std::string FyxoEscDaruma::ComandoInicializa() {
  // The flag is not set here, so the configuration is repeated on each call until Configurar has
  // succeeded.
  return (Configurado ? std::string() : ComandoConfiguracao('1')) + FyxoPosPrinterClass::ComandoInicializa();
}

void FyxoEscDaruma::Configurar() {
  // Cleared first, so if LerInfo or the sending throws, the next initialisation still carries the
  // configuration.
  Configurado = false;
  if (!IO) return;  // a command set without a printer to ask configures itself on initialisation
  PosPrinterIO& io = *IO;
  const FyxoDeviceType tipo = io.TipoDevice();
  if (tipo != dtSerial && tipo != dtTCP && tipo != dtHook) return;
  LerInfo();
  auto info = [&](std::string_view nome) {
    for (const auto& [n, v] : Info)
      if (n == nome) return v;
    return std::string();
  };
  if (const auto colunas = platform::parseInt(info("Colunas")); colunas && *colunas > 0 && *colunas < 1000)
    PosPrinter.ColunasFonteNormal = static_cast<int>(*colunas);
  // A model that is not a number counts as 0 and takes the first branch. The column ratio and the
  // value sent must change together, or the layout would not fit the font in the printer.
  const auto modelo = platform::parseInt(info("Modelo")).value_or(0);
  char valor;
  if (modelo <= 20000) {
    RazaoColunaFonte.Condensada = kRazaoCondensadaAte20000;
    valor = '1';
  } else {
    RazaoColunaFonte.Condensada = kRazaoCondensadaAcima;
    valor = '0';
  }
  io.EnviarDireto(ComandoConfiguracao(valor));
  Configurado = true;
}

void FyxoEscDaruma::LerStatus(FyxoPosPrinterStatus& status) {
  try {
    PosPrinterIO& io = Porta();
    // With false as the last argument the second one is a byte count; with true, as in LerInfo, it
    // is the terminator byte.
    std::string b = io.TxRx("\x05"sv, 1, 0, false);
    if (!b.empty()) aplicarBitsStatus(static_cast<uint8_t>(b[0]), kStatusEnq, status);
    b = io.TxRx("\x1D\x05"sv, 1, 0, false);
    if (!b.empty()) aplicarBitsStatus(static_cast<uint8_t>(b[0]), kStatusGsEnq, status);
  } catch (const std::exception&) {
    status.include(stErroLeitura);
  }
}

std::string FyxoEscDaruma::LerInfo() {
  PosPrinterIO& io = Porta();
  Info.clear();
  AddInfo("Fabricante", std::string_view("Daruma"));
  auto ler = [&](std::string_view cmd) { return io.TxRx(cmd, kTerminadorDaruma, 0, true); };
  AddInfo("Firmware", ler("\x1B\xC7"sv));
  AddInfo("Modelo", ler("\x1B\xC3"sv));
  const std::string c = ler("\x1B\xE5"sv);
  AddInfo("Guilhotina", caractere(c, 9));
  const std::string colunas = caractere(c, 12);
  // "1" gives 52 columns, "2" gives 34, and anything else, even a missing character, gives 48.
  // Configurar therefore gets a usable number from a short answer too.
  AddInfo("Colunas", std::string_view(colunas == "1" ? "52" : colunas == "2" ? "34" : "48"));
  AddInfo("CodPage", caractere(c, 40));
  return InfoTexto();
}

std::string FyxoEscDaruma::ComandoLogo() { return "\x16\x08\x16\x09"s; }

}  // namespace fiscal::printing
