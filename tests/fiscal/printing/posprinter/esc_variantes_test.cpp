// The command sets of the other printer families, byte by byte: one table of golden cases per
// model, their refusals, and their status and information reads through a scripted printer.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bytes_hex.h"
#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "fiscal/printing/posprinter/fyxo_esc_daruma.h"
#include "fiscal/printing/posprinter/pos_nomes.h"
#include "fiscal/printing/posprinter/pos_printer_modelos.h"

namespace {

using namespace printing_test;
using namespace fiscal::printing;
using namespace std::string_literals;

// A printer that answers each request from a table; an unknown request gets nothing, and a
// request listed in `falhas` raises, as a port that fails does.
class ImpressoraRoteirizada : public PosPrinterIO {
 public:
  // Keyed by the whole request, so unlike a script it does not depend on the order of the queries.
  std::map<std::string, std::string> respostas;
  // Looked up before the answers, so a request listed here raises even when it also has an answer.
  std::vector<std::string> falhas;
  // Lets a test show that a port was not asked at all.
  std::vector<std::string> pedidos;
  // Bytes sent without waiting for a reply, joined in the order of the calls.
  std::string enviadoDireto;
  // Decides whether a model considers the port able to answer; it has to be changed before the
  // call that looks at it.
  FyxoDeviceType tipo = dtTCP;
  int ativacoes = 0;

  // An empty string is how a printer that does not answer appears to the model, which then leaves
  // out the matching line or reports a read error.
  std::string TxRx(std::string_view cmd, uint8_t, int, bool) override {
    pedidos.emplace_back(cmd);
    for (const auto& f : falhas)
      if (f == cmd) throw EPosPrinterException("falha de leitura");
    auto it = respostas.find(std::string(cmd));
    return it == respostas.end() ? std::string() : it->second;
  }
  void Ativar() override { ++ativacoes; }
  int TemCheque() override { return 0; }
  int TimeOutMilissegundos() const override { return 100; }
  FyxoDeviceType TipoDevice() const override { return tipo; }
  void EnviarDireto(std::string_view bytes) override { enviadoDireto += bytes; }
};

// Context and port are declared before the command object because CriarComandos receives both of
// them, and members are destroyed in reverse order, so they also outlive it.
struct Modelo {
  PosPrinterContext ctx;
  ImpressoraRoteirizada io;
  std::unique_ptr<FyxoPosPrinterClass> cmd;
  explicit Modelo(FyxoPosPrinterModelo m) : cmd(CriarComandos(m, ctx, &io)) {}
};

// A golden case: prepare the context, run one operation, compare its bytes.
struct Caso {
  const char* nome;
  // Runs after the model has been built, so it shows that settings are read at the time of the
  // operation.
  std::function<void(PosPrinterContext&)> preparar;
  std::function<std::string(FyxoPosPrinterClass&)> operacao;
  std::string esperado;  // hex text, as bytes() reads it
};

// Each case gets a new model, so settings from one row cannot reach the next. ASSERT_TRUE leaves
// this function only: the remaining rows of the model are skipped, and the calling test carries
// on.
void verificar(FyxoPosPrinterModelo modelo, const std::vector<Caso>& casos) {
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(NomeModelo(modelo)) + ": " + c.nome);
    Modelo m(modelo);
    ASSERT_TRUE(m.cmd);
    if (c.preparar) c.preparar(m.ctx);
    EXPECT_EQ(hex(c.operacao(*m.cmd)), hex(bytes(c.esperado)));
  }
}

// For cases that need the default context.
const auto nada = [](PosPrinterContext&) {};
// The helpers below return lambdas that capture by value, because they run long after the helper's
// own arguments are gone.
auto gaveta(int n) {
  return [n](FyxoPosPrinterClass& c) { return c.ComandoGaveta(n); };
}
auto qr(std::string dados) {
  return [dados](FyxoPosPrinterClass& c) { return c.ComandoQrCode(dados); };
}
// Goes through the setters of the QR code settings, so limits a model applies come on top of
// whatever the setters accept.
auto qrConfig(int largura, int nivel, int tipo = 2) {
  return [=](PosPrinterContext& x) {
    x.ConfigQRCode.SetLarguraModulo(largura);
    x.ConfigQRCode.SetErrorLevel(nivel);
    x.ConfigQRCode.SetTipo(tipo);
  };
}
auto pagina(FyxoPosPaginaCodigo p) {
  return [p](FyxoPosPrinterClass& c) { return c.ComandoPaginaCodigo(p); };
}
auto fonte(FyxoPosTipoFonte t, bool ligar) {
  return [=](FyxoPosPrinterClass& c) { return c.ComandoFonte(t, ligar); };
}
auto fontesLigadas(FyxoPosFonteStatus s) {
  return [s](PosPrinterContext& x) { x.FonteStatus = s; };
}
// Takes raw byte values: '1' is 31 hex and not 1, and several models treat the two codes as the
// digits of a number.
auto keyCodes(uint8_t k1, uint8_t k2) {
  return [=](PosPrinterContext& x) {
    x.ConfigLogo.KeyCode1 = k1;
    x.ConfigLogo.KeyCode2 = k2;
  };
}
const auto logo = [](FyxoPosPrinterClass& c) { return c.ComandoLogo(); };
const auto inicializa = [](FyxoPosPrinterClass& c) { return c.ComandoInicializa(); };

TEST(EscVariantes, EachModelNamesItsCommandSet) {
  // The enumerator and the command set differ in name for ppEscVox, whose set calls itself
  // EscElgin.
  const std::pair<FyxoPosPrinterModelo, const char*> casos[] = {
      {ppEscBematech, "EscBematech"}, {ppEscDaruma, "EscDaruma"},       {ppEscVox, "EscElgin"},
      {ppEscDiebold, "EscDiebold"},   {ppEscEpsonP2, "EscEpsonP2"},     {ppCustomPos, "EscCustomPos"},
      {ppEscPosStar, "EscPosStar"},   {ppEscZJiang, "EscZJiang"},       {ppEscGPrinter, "EscGPrinter"},
      {ppEscDatecs, "EscDatecs"},     {ppEscSunmi, "EscSunmi"},
  };
  for (const auto& [modelo, nome] : casos) {
    Modelo m(modelo);
    ASSERT_TRUE(m.cmd) << nome;
    EXPECT_EQ(m.cmd->ModeloStr, nome);
    // ModeloStrDe gives the name without building a model, so the two sources have to agree.
    EXPECT_EQ(m.cmd->ModeloStr, ModeloStrDe(modelo));
  }
}

TEST(EscVariantes, BematechBytes) {
  // The drawer command has room for one time only, so the larger of 50 and 200 is sent, C8. For
  // logos the two key codes are read as digits: '1' and '2' make 12, or 0C, while letters fall
  // back to picture 1. Unlike in the reference set, UTF-8 has a code page command here and pc1252
  // has none. Initialisation puts 1D F9 20 00 ahead of the spacing and the code page.
  verificar(ppEscBematech,
            {
                {"drawer 1 takes the longer time", nada, gaveta(1), "1B 76 C8"},
                {"drawer 2", nada, gaveta(2), "1B 80 C8"},
                {"QR code", qrConfig(4, 2), qr("abc"), "1D 6B 51 02 08 00 01 03 00 'abc'"},
                {"pc1252 has no command", nada, pagina(pc1252), ""},
                {"pc437", nada, pagina(pc437), "1B 74 03"},
                {"pcUTF8", nada, pagina(pcUTF8), "1B 74 08"},
                {"initialisation", nada, inicializa, "1D F9 20 00 1B 32 1B 74 02"},
                {"bold from the table", nada, fonte(ftNegrito, true), "1B 45"},
                {"normal font", nada, [](FyxoPosPrinterClass& c) { return c.Cmd.FonteNormal; }, "1B 21 00 1B 48 1B 35"},
                {"Code 128 without its subset selector", nada,
                 [](FyxoPosPrinterClass& c) { return c.ComandoCodBarras("<code128>", "AB"); },
                 "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 02 'AB'"},
                {"logo under one key code", keyCodes('1', 0), logo, "1C 70 01 00"},
                {"logo under two key codes read as a number", keyCodes('1', '2'), logo, "1C 70 0C 00"},
                {"logo under key codes that are no number", keyCodes('A', 'B'), logo, "1C 70 01 00"},
                {"no page mode", nada, [](FyxoPosPrinterClass& c) { return c.ComandoConfiguraModoPagina(); }, ""},
            });
}

TEST(EscVariantes, ElginBytes) {
  // Both drawer numbers give the same bytes. The QR code is set up first, with width 5 and type 2
  // in 1D 6F 00 05 00 02, and then sent with its level as a letter, 51 for Q and 4C for L. The
  // data ends with a zero byte instead of being preceded by a length. The code page numbers are
  // shared with Bematech, so pc860 is 04 and not the reference's 03.
  verificar(ppEscVox, {
                          {"drawer 1", nada, gaveta(1), "1B 76 6E C8"},
                          {"drawer 2", nada, gaveta(2), "1B 76 6E C8"},
                          {"QR code level Q", qrConfig(5, 2), qr("ab"), "1D 6F 00 05 00 02 1D 6B 0B 51 41 2C 'ab' 00"},
                          {"QR code level L", qrConfig(3, 0, 1), qr("ab"), "1D 6F 00 03 00 01 1D 6B 0B 4C 41 2C 'ab' 00"},
                          {"code page from Bematech", nada, pagina(pc860), "1B 74 04"},
                      });
}

TEST(EscVariantes, DarumaBytes) {
  // Long enough to pass the 256-byte limit at which the QR code settings are changed.
  const std::string dados300(300, 'x');
  // The QR length counts the data plus the width and level bytes: 300 + 2 = 302 is 012E hex, sent
  // as 2E 01, and two characters give 04 00. A width of 12 is held to 7. Level 0 goes out as 00,
  // which leaves the choice to the printer, and level 3 as the letter H, 48. The configuration is
  // 1B C6 and forty characters, of which X takes up all places but one.
  verificar(ppEscDaruma,
            {
                {"bar code limits", [](PosPrinterContext& x) {
                   // Both values lie outside Daruma's limits: the width 1 is raised to 2 and the
                   // height 300 lowered to 200, C8.
                   x.ConfigBarras.LarguraLinha = 1;
                   x.ConfigBarras.Altura = 300;
                   x.ConfigBarras.MostrarCodigo = true;
                 },
                 [](FyxoPosPrinterClass& c) { return c.ComandoCodBarras("<ean13>", "789"); },
                 "1B 62 01 02 C8 01 '789' 00"},
                {"bar code defaults", nada, [](FyxoPosPrinterClass& c) { return c.ComandoCodBarras("<code11>", "1"); },
                 "1B 62 0B 02 32 00 '1' 00"},
                {"UPC-E is printed as text", nada,
                 [](FyxoPosPrinterClass& c) { return c.ComandoCodBarras("<upce>", "123"); }, "'123'"},
                {"a QR code past 256 bytes takes level M and a module of 4", qrConfig(3, 0), qr(dados300),
                 "1B 81 2E 01 04 4D '" + dados300 + "'"},
                {"a short QR code keeps automatic level and the width within 3..7", qrConfig(12, 0), qr("ab"),
                 "1B 81 04 00 07 00 'ab'"},
                {"QR level H", qrConfig(3, 3), qr("ab"), "1B 81 04 00 03 48 'ab'"},
                {"drawer", nada, gaveta(2), "1B 70"},
                {"no code page command", nada, pagina(pc850), ""},
                {"logo", nada, logo, "16 08 16 09"},
                {"initialisation before configuring sends the configuration",
                 nada, inicializa,
                 "1B C6 'XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX' '1' 'XXXXXXXXX' 1B 32"},
            });
  Modelo m(ppEscDaruma);
  m.ctx.ConfigQRCode.SetLarguraModulo(3);
  // Called for its side effect: a long QR code that raises the module width writes the new value
  // back to the context, so later codes use it too.
  m.cmd->ComandoQrCode(dados300);
  EXPECT_EQ(m.ctx.ConfigQRCode.LarguraModulo(), 4);
  // The ratio before any printer has been asked; configuring can replace it.
  EXPECT_DOUBLE_EQ(m.cmd->RazaoColunaFonte.Condensada, 0.8421);
}

TEST(EscVariantes, EpsonP2Bytes) {
  // Bold is switched by a pair of commands and not by the mode byte. Operations this model lacks
  // give an empty string, so a receipt made for another model still prints, and a QR code is
  // reduced to its data as text.
  verificar(ppEscEpsonP2, {
                              {"bold on", nada, fonte(ftNegrito, true), "1B 47"},
                              {"bold off", nada, fonte(ftNegrito, false), "1B 48"},
                              {"no drawer", nada, gaveta(1), ""},
                              {"no code page", nada, pagina(pc850), ""},
                              {"QR codes print their data", nada, qr("ab"), "'ab'"},
                          });
  Modelo m(ppEscEpsonP2);
  // These tags have to be listed as unsupported as well, so that the tag translator does not treat
  // them as commands.
  for (const char* tag : {"<qrcode>", "<ce>", "</corte_total>", "<mp>", "<ean13>", "</abre_gaveta>"})
    EXPECT_TRUE(m.cmd->TagNaoSuportada(tag)) << tag;
}

TEST(EscVariantes, DieboldBytes) {
  // The logo number is read from the key codes as digits and held to one digit: 15 becomes 9.
  // Blanks give 0, where Bematech falls back to 1. The QR commands start with 1B 28 6B, and their
  // first one carries the alignment, 30 for left and 31 for centre, taken from the context. The
  // data length is again three more than the text, 05 for two characters.
  verificar(ppEscDiebold,
            {
                {"logo key codes 1 and 5 held to 9", keyCodes('1', '5'), logo, "1D 30 39 09"},
                {"logo key codes that are no number", keyCodes(' ', ' '), logo, "1D 30 39 00"},
                {"QR code aligned left", qrConfig(4, 1), qr("ab"),
                 "1B 28 6B 03 00 31 42 30 1B 28 6B 03 00 31 43 04 1B 28 6B 03 00 31 45 31 1B 28 6B 05 00 31 50 30 'ab' "
                 "1B 28 6B 03 00 31 51 30"},
                {"QR code centred",
                 [](PosPrinterContext& x) { x.Alinhamento = alCentro; }, qr("a"),
                 "1B 28 6B 03 00 31 42 31 1B 28 6B 03 00 31 43 04 1B 28 6B 03 00 31 45 30 1B 28 6B 04 00 31 50 30 'a' "
                 "1B 28 6B 03 00 31 51 30"},
                {"italic", nada, fonte(ftItalico, true), "1B 34"},
                {"expanded off", nada, [](FyxoPosPrinterClass& c) { return c.Cmd.DesligaExpandido; }, "1B 21 00"},
            });
  Modelo m(ppEscDiebold);
  // The model adds italic to what the reference prints, so the tag has to leave the unsupported
  // list.
  EXPECT_FALSE(m.cmd->TagNaoSuportada("<i>"));
  // Added by this model, whereas the msi tag is refused by the reference already.
  EXPECT_TRUE(m.cmd->TagNaoSuportada("<code128c>"));
  EXPECT_TRUE(m.cmd->TagNaoSuportada("<msi>"));
}

TEST(EscVariantes, CustomPosBytes) {
  // Italic is 40 in the mode byte, so with bold, 08, it makes 48. Inverted printing has its own
  // command, which is sent again after the mode byte: with inversion on, asking for condensed
  // gives 1B 21 01 and then 1D 42 01. The error level goes out as the plain number 03, not as the
  // character 33.
  verificar(ppCustomPos,
            {
                {"QR code", qrConfig(1, 3, 2), qr("ab"),
                 "1D 28 6B 03 00 31 41 00 1D 28 6B 03 00 31 42 02 1D 28 6B 03 00 31 45 03 1D 28 6B 05 00 31 50 31 'ab' "
                 "1D 28 6B 03 00 31 51 31"},
                {"italic is bit 6 of the print mode", fontesLigadas({ftNegrito}), fonte(ftItalico, true), "1B 21 48"},
                {"inverted printing follows the print mode", fontesLigadas({ftInvertido}), fonte(ftCondensado, true),
                 "1B 21 01 1D 42 01"},
                {"no page mode", nada, [](FyxoPosPrinterClass& c) { return c.ComandoConfiguraModoPagina(); }, ""},
                {"total cut", nada, [](FyxoPosPrinterClass& c) { return c.Cmd.CorteTotal; }, "1B 69"},
            });
  Modelo m(ppCustomPos);
  EXPECT_TRUE(m.cmd->TagNaoSuportada("</mp_configurar>"));
  EXPECT_TRUE(m.cmd->TagNaoSuportada("</beep>"));
  // The closing tag has to be supported along with italic, or the style could be switched on and
  // not off.
  EXPECT_FALSE(m.cmd->TagNaoSuportada("</i>"));
}

TEST(EscVariantes, StarBytes) {
  // Code pages start with 1C 2E, and for UTF-8 that is the whole command, with no table selected.
  // The drawer's last byte is a reduced time: 06 with the default times and 03 once the off time
  // is lowered to 100.
  verificar(ppEscPosStar,
            {
                {"drawer", nada, gaveta(1), "10 14 01 00 06"},
                {"drawer with the signal inverted",
                 [](PosPrinterContext& x) {
                   // Changes the fourth byte of the drawer command from 00 to 01.
                   x.ConfigGaveta.SinalInvertido = true;
                   x.ConfigGaveta.TempoOFF = 100;
                 },
                 gaveta(1), "10 14 01 01 03"},
                {"pc850", nada, pagina(pc850), "1C 2E 1B 74 02"},
                {"pcUTF8", nada, pagina(pcUTF8), "1C 2E"},
                {"QR code as the reference", qrConfig(4, 0), qr("a"),
                 "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 04 00 31 50 30 'a' "
                 "1D 28 6B 03 00 31 51 30"},
            });
}

TEST(EscVariantes, ZJiangGPrinterDatecsAndSunmiBytes) {
  // The width 12 is held to 8, and the level is sent as the letter L, 4C. The length 02 00 counts
  // the data alone, without the three extra bytes of the reference.
  verificar(ppEscZJiang, {
                             {"QR code width held to 8", qrConfig(12, 0), qr("ab"), "1B 5A 00 4C 08 02 00 'ab'"},
                             {"total cut", nada, [](FyxoPosPrinterClass& c) { return c.Cmd.CorteTotal; }, "1D 56 01"},
                         });
  verificar(ppEscGPrinter, {{"beep", nada, [](FyxoPosPrinterClass& c) { return c.Cmd.Beep; }, "1B 42 01 03"}});
  // The width 16 is held to 14, 0E.
  verificar(ppEscDatecs, {{"QR code", qrConfig(16, 1), qr("ab"), "1D 53 00 1D 51 06 0E 02 02 00 'ab'"}});
  // Font B is bit 0 of the mode byte here, so with bold it makes 01 + 08 = 09 in one command,
  // where the reference uses a separate one. Reset therefore ends with 1B 4D 00 to go back to font
  // A. There is no stored logo, so ComandoLogo gives an empty string whatever the key codes.
  verificar(ppEscSunmi,
            {
                {"font B with bold", fontesLigadas({ftFonteB}), fonte(ftNegrito, true), "1B 21 09"},
                {"condensed sets bit 0", nada, fonte(ftCondensado, true), "1B 21 01"},
                {"pc1252", nada, pagina(pc1252), "1C 2E 1B 74 10"},
                {"QR model command", qrConfig(4, 0, 1), qr("a"),
                 "1D 28 6B 04 00 31 41 00 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 04 00 31 50 30 'a' "
                 "1D 28 6B 03 00 31 51 30"},
                {"no stored logo", keyCodes('1', 0), logo, ""},
                {"reset selects font A", nada, [](FyxoPosPrinterClass& c) { return c.Cmd.Zera; }, "1B 40 1B 4D 00"},
            });
  Modelo m(ppEscZJiang);
  EXPECT_TRUE(m.cmd->TagNaoSuportada("<mp>"));
  EXPECT_FALSE(m.cmd->TagNaoSuportada("</beep>"));
}

TEST(EscVariantes, LogoKeyCodesAModelRefusesGiveItsMessage) {
  // The context accepts these key codes as they are set; it is the operation that raises, and with
  // the text of its own model.
  struct Recusa {
    FyxoPosPrinterModelo modelo;
    uint8_t k1, k2;
    std::function<std::string(FyxoPosPrinterClass&)> operacao;
    std::string mensagem;
  };
  // A valid picture of 8 x 8 dots, one byte per row, so the size cannot be the reason for the
  // refusal.
  const auto gravar = [](FyxoPosPrinterClass& c) { return c.ComandoGravarLogoRasterStr(std::string(8, '\xFF'), 8, 8); };
  const auto apagar = [](FyxoPosPrinterClass& c) { return c.ComandoApagarLogo(); };
  // Elgin answers with Bematech's message because it shares that model's logo handling. CustomPos
  // refuses to store or erase even with key codes 1 and 0, since it has no such operation.
  const std::vector<Recusa> casos{
      {ppEscBematech, '2', 0, gravar, "Bematech apenas aceitas KeyCode1=1, KeyCode2=0"},
      {ppEscVox, '1', '1', apagar, "Bematech apenas aceitas KeyCode1=1, KeyCode2=0"},
      {ppCustomPos, 'A', 'B', logo, "Custom apenas aceitas KeyCode1=1, KeyCode2=0"},
      {ppCustomPos, 1, 0, gravar, "Comando GravarLogoRasterStr ainda não suportado na CustomPos"},
      {ppCustomPos, 1, 0, apagar, "Comando ApagarLogo ainda não suportado na CustomPos"},
      {ppEscZJiang, 'A', 'B', logo, "EscZJiang apenas aceitas KeyCode1=1, KeyCode2=0"},
      {ppEscDatecs, 'A', 'B', apagar, "EscDatecs apenas aceitas KeyCode1=1, KeyCode2=0"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    Modelo m(c.modelo);
    m.ctx.ConfigLogo.KeyCode1 = c.k1;
    m.ctx.ConfigLogo.KeyCode2 = c.k2;
    try {
      c.operacao(*m.cmd);
      // Records the failure without leaving the loop, so the other models are still checked.
      ADD_FAILURE() << "no refusal";
    } catch (const EPosPrinterException& e) {
      EXPECT_EQ(std::string(e.what()), c.mensagem);
    }
  }
  // With the key codes it accepts, Bematech stores through the legacy command.
  Modelo m(ppEscBematech);
  m.ctx.ConfigLogo.KeyCode1 = '1';
  // Here the second key code is the character '0' and not the number 0; both count as zero.
  m.ctx.ConfigLogo.KeyCode2 = '0';
  // Erasing works by storing a blank picture, hence the store command 1C 71 for picture 01.
  EXPECT_EQ(hex(m.cmd->ComandoApagarLogo().substr(0, 3)), "1C 71 01");
}

TEST(EscVariantes, StatusBitsOfEachModel) {
  struct CasoStatus {
    FyxoPosPrinterModelo modelo;
    std::map<std::string, std::string> respostas;
    FyxoPosPrinterStatus esperado;
  };
  // A Bematech reply shorter than five bytes counts as a read error, as the row with a single 00
  // shows. For Elgin, 09 reports nothing: some of its bits mean trouble when clear and others when
  // set, and 16, which differs from it in the five lowest bits, gives five states. Daruma and Star
  // merge two replies into one set, so a state found in both appears once. EpsonP2 has no status
  // to read and reports nothing.
  const std::vector<CasoStatus> casos{
      // Byte 1: printing and off line; byte 2: little paper, drawer closed (bit 4 set), cover shut (bit 7 set).
      {ppEscBematech, {{bytes("1D F8 31"), bytes("0C 92 00 00 00")}}, {stImprimindo, stOffLine, stPoucoPapel}},
      // Drawer open, cover open, error.
      {ppEscBematech, {{bytes("1D F8 31"), bytes("00 40 00 00 00")}}, {stGavetaAberta, stTampaAberta, stErro}},
      {ppEscBematech, {{bytes("1D F8 31"), bytes("00")}}, {stErroLeitura}},
      {ppEscVox, {{bytes("05"), bytes("16")}}, {stOffLine, stSemPapel, stGavetaAberta, stTampaAberta, stPoucoPapel}},
      {ppEscVox, {{bytes("05"), bytes("09")}}, {}},
      {ppEscDaruma, {{bytes("05"), bytes("A9")}, {bytes("1D 05"), bytes("90")}},
       {stImprimindo, stErro, stSemPapel, stTampaAberta, stOffLine, stGavetaAberta}},
      {ppEscDaruma, {{bytes("05"), bytes("10")}, {bytes("1D 05"), bytes("4B")}},
       {stPoucoPapel, stSemPapel, stOffLine, stErro, stTampaAberta}},
      {ppEscPosStar, {{bytes("1D 72 01"), bytes("04")}, {bytes("1D 72 02"), bytes("01")}}, {stSemPapel, stGavetaAberta}},
      {ppEscPosStar, {{bytes("1D 72 01"), bytes("02")}, {bytes("1D 72 02"), bytes("00")}}, {stPoucoPapel}},
      {ppEscEpsonP2, {}, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(NomeModelo(c.modelo)) + " " + NomesStatus(c.esperado));
    Modelo m(c.modelo);
    m.io.respostas = c.respostas;
    // Starts empty and is filled in place, which is what lets a failed read keep the earlier
    // states.
    FyxoPosPrinterStatus s;
    m.cmd->LerStatus(s);
    // Compared as lists of names, so a failure shows which states differ.
    EXPECT_EQ(NomesStatus(s), NomesStatus(c.esperado));
  }
  // A read that fails keeps what was found before it.
  Modelo m(ppEscDaruma);
  // The first query is answered with 01, which means printing and off line; the second raises, so
  // stErroLeitura joins those two.
  m.io.respostas = {{bytes("05"), bytes("01")}};
  m.io.falhas = {bytes("1D 05")};
  FyxoPosPrinterStatus s;
  m.cmd->LerStatus(s);
  EXPECT_EQ(NomesStatus(s), NomesStatus({stImprimindo, stOffLine, stErroLeitura}));
}

TEST(EscVariantes, PrinterInformationOfEachModel) {
  struct CasoInfo {
    FyxoPosPrinterModelo modelo;
    std::map<std::string, std::string> respostas;
    std::string esperado;
  };
  // A settings reply in which only three positions matter: index 8 is the cutter, index 11 the
  // column setting, where 2 means 34 columns, and index 39 the code page. The fillers differ from
  // those digits, so reading a neighbouring position would show up.
  const std::string configDaruma = "12345678" "1" "XX" "2" + std::string(27, '.') + "3";
  // A leading underscore is removed where present, and an unanswered query leaves out its line.
  // CustomPos names its model in two steps: the first reply, such as 8E or e, decides which second
  // query is sent. A second reply it does not know is shown with its bytes made readable, as
  // [STX][7]. Datecs packs name and version into one reply, the version starting at position 22.
  // Sunmi gets no answer about a cutter and goes by the model name, which gives 1 for NT311 and 0
  // for V2.
  const std::vector<CasoInfo> casos{
      {ppEscBematech,
       {{bytes("1D F9 27 00"), "MP-4200 TH"}, {bytes("1D F9 27 01"), "_4200123"}, {bytes("1D F9 27 03"), "1.2"},
        {bytes("1D F8 31"), bytes("00 00 00 00 00")}},
       "Modelo=MP-4200 TH\r\nSerial=4200123\r\nFirmware=1.2\r\nGuilhotina=1\r\n"},
      {ppEscDaruma,
       {{bytes("1B C7"), "01.50\r"}, {bytes("1B C3"), "700\r"}, {bytes("1B E5"), configDaruma + "\r"}},
       "Fabricante=Daruma\r\nFirmware=01.50\r\nModelo=700\r\nGuilhotina=1\r\nColunas=34\r\nCodPage=3\r\n"},
      {ppEscDiebold, {}, "Fabricante=Diebold\r\n"},
      {ppCustomPos,
       {{bytes("1D 49 03"), "1.04"}, {bytes("1D 49 01"), bytes("8E")}, {bytes("1D 49 FF"), bytes("02 29")},
        {bytes("1D 49 02"), bytes("02")}},
       "Fabricante=CUSTOM\r\nFirmware=1.04\r\nModelo=Q3X\r\nGuilhotina=1\r\n"},
      {ppCustomPos,
       {{bytes("1D 49 03"), "2.00"}, {bytes("1D 49 01"), "e"}, {bytes("1D 49 05"), bytes("A6")},
        {bytes("1D 49 02"), bytes("00")}},
       "Fabricante=CUSTOM\r\nFirmware=2.00\r\nModelo=KUBE II ETH\r\nGuilhotina=0\r\n"},
      {ppCustomPos,
       {{bytes("1D 49 03"), "2.00"}, {bytes("1D 49 01"), bytes("8E")}, {bytes("1D 49 FF"), bytes("02 07")}},
       "Fabricante=CUSTOM\r\nFirmware=2.00\r\nModelo=[STX][7]\r\n"},
      {ppEscPosStar,
       {{bytes("1D 49 41"), "_3.1"}, {bytes("1D 49 42"), "_STAR"}, {bytes("1D 49 43"), "_TSP100"},
        {bytes("1D 49 44"), "_99"}, {bytes("1D 49 32"), bytes("0A")}},
       "Firmware=3.1\r\nFabricante=STAR\r\nModelo=TSP100\r\nSerial=99\r\nGuilhotina=1\r\nCheque=1\r\n MICR=1\r\n"},
      {ppEscPosStar, {}, ""},
      {ppEscDatecs,
       {{bytes("1B 5A"), "DATECS EP-300" + std::string(9, ' ') + "1.0"}, {bytes("1B 4E"), " DT123 "}},
       "Fabricante=Datecs\r\nFirmware=1.0\r\nModelo=DATECS EP-300\r\nSerial=DT123\r\nGuilhotina=0\r\n"},
      {ppEscSunmi,
       {{bytes("1D 49 41"), "_1.0"}, {bytes("1D 49 42"), "_SUNMI"}, {bytes("1D 49 43"), "_NT311"}},
       "Firmware=1.0\r\nFabricante=SUNMI\r\nModelo=NT311\r\nGuilhotina=1\r\n"},
      {ppEscSunmi,
       {{bytes("1D 49 41"), "_1.0"}, {bytes("1D 49 42"), "_SUNMI"}, {bytes("1D 49 43"), "_V2"}},
       "Firmware=1.0\r\nFabricante=SUNMI\r\nModelo=V2\r\nGuilhotina=0\r\n"},
      {ppEscEpsonP2, {}, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(NomeModelo(c.modelo)) + " " + c.esperado);
    Modelo m(c.modelo);
    m.io.respostas = c.respostas;
    EXPECT_EQ(m.cmd->LerInfo(), c.esperado);
  }
}

TEST(EscVariantes, DarumaConfiguresItselfOnlyOnPortsItCanAsk) {
  // The same layout as in the test above: the 2 at index 11 stands for 34 columns.
  const std::string config = std::string(11, '0') + "2" + std::string(30, '0');
  {
    Modelo m(ppEscDaruma);
    // The replies end with a carriage return, which is not part of the value.
    m.io.respostas = {{bytes("1B C3"), "21000\r"}, {bytes("1B E5"), config + "\r"}};
    // The cast relies on CriarComandos building a FyxoEscDaruma for this model; Configurar and
    // Configurado are reached through that type.
    auto& daruma = static_cast<FyxoEscDaruma&>(*m.cmd);
    daruma.Configurar();
    EXPECT_TRUE(daruma.Configurado);
    // Configuring writes the printer's column count into the shared context, where other code
    // finds it.
    EXPECT_EQ(m.ctx.ColunasFonteNormal, 34);
    // Model 21000 replaces the starting ratio of 0.8421.
    EXPECT_DOUBLE_EQ(daruma.RazaoColunaFonte.Condensada, 0.75);
    // The configuration goes out through EnviarDireto as part of configuring, with '0' as its one
    // setting for this printer.
    EXPECT_EQ(m.io.enviadoDireto, FyxoEscDaruma::ComandoConfiguracao('0'));
    EXPECT_EQ(m.io.enviadoDireto.size(), 42u);
    // Once configured, initialisation no longer repeats the 42-byte configuration and sends only
    // the spacing.
    EXPECT_EQ(hex(daruma.ComandoInicializa()), "1B 32");
  }
  {
    Modelo m(ppEscDaruma);
    // A file cannot reply, so configuring has to give up before the first request and leave the
    // context as it was.
    m.io.tipo = dtFile;
    auto& daruma = static_cast<FyxoEscDaruma&>(*m.cmd);
    daruma.Configurar();
    EXPECT_FALSE(daruma.Configurado);
    EXPECT_TRUE(m.io.pedidos.empty());
    // The default number of columns, untouched.
    EXPECT_EQ(m.ctx.ColunasFonteNormal, 48);
    // The configuration is still owed to the printer, so it leads the initialisation: two command
    // bytes and forty characters, with the default '1'.
    EXPECT_EQ(daruma.ComandoInicializa().substr(0, 42), FyxoEscDaruma::ComandoConfiguracao('1'));
  }
}

}  // namespace
