// The reference command set's operations, byte by byte, and its reads through a scripted printer.

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "bytes_hex.h"
#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "fiscal/printing/posprinter/esc_pos_builders.h"
#include "fiscal/printing/posprinter/fyxo_esc_pos_epson.h"
#include "fiscal/printing/posprinter/pos_tag_translator.h"

namespace {

using namespace printing_test;
using namespace fiscal::printing;

// The tests compare the command bytes that the reference set builds with hex text written out by
// hand, and later check what it makes of a printer's replies. A command object keeps no settings
// of its own here: a test changes the shared context and the next call reads it. Hence the context
// is declared first, as members are initialised in declaration order and the command object is
// built from it. The second half swaps in a port that answers from a script, and the last test
// derives a model from the reference to check that its table of differences changes only what it
// lists.
struct Reference {
  PosPrinterContext ctx;
  FyxoEscPosEpson cmd{ctx};
};

TEST(EscPosEpson, LineSpacingFeedsAndInitialisation) {
  Reference r;
  // Zero asks for the printer's default spacing through a command of its own; another value goes
  // out as the argument of 1B 33, so 30 becomes 1E.
  EXPECT_EQ(hex(r.cmd.ComandoEspacoEntreLinhas(0)), "1B 32");
  EXPECT_EQ(hex(r.cmd.ComandoEspacoEntreLinhas(30)), "1B 33 1E");
  // A fed line is a space followed by a line feed, not a bare line feed.
  EXPECT_EQ(hex(r.cmd.ComandoPuloLinhas(3)), "20 0A 20 0A 20 0A");
  EXPECT_EQ(r.cmd.ComandoPuloLinhas(0), "");
  // Initialisation is the spacing command followed by the code page command. The untouched context
  // has spacing 0 and a page that selects table 02, which is pc850 in the next test.
  EXPECT_EQ(hex(r.cmd.ComandoInicializa()), "1B 32 1B 74 02");
  r.ctx.EspacoEntreLinhas = 30;
  // UTF-8 has no selection command in this set, so only the spacing part is left of the
  // initialisation.
  r.ctx.PaginaDeCodigo = pcUTF8;
  EXPECT_EQ(hex(r.cmd.ComandoInicializa()), "1B 33 1E");
  // A model without a line-spacing prefix sends nothing for a non-zero spacing.
  r.cmd.Cmd.EspacoEntreLinhas.clear();
  EXPECT_EQ(r.cmd.ComandoEspacoEntreLinhas(30), "");
}

TEST(EscPosEpson, CodePages) {
  Reference r;
  // The last byte is the printer's own table number and has no arithmetic link to the page name:
  // pc852 is 12 hex and pc1252 is 10 hex. Pages without a command must give an empty string, since
  // the result is joined into the initialisation as it stands.
  const std::pair<FyxoPosPaginaCodigo, std::string> casos[] = {
      {pc437, "1B 74 00"}, {pc850, "1B 74 02"}, {pc852, "1B 74 12"}, {pc860, "1B 74 03"},
      {pc1252, "1B 74 10"}, {pcUTF8, ""},       {pcNone, ""},
  };
  for (const auto& [pagina, esperado] : casos) EXPECT_EQ(hex(r.cmd.ComandoPaginaCodigo(pagina)), esperado);
}

TEST(EscPosEpson, FontCommandsWorkOnACopyOfTheFontState) {
  Reference r;
  // Bold, expanded and the like share one mode byte after 1B 21, so a change to one has to resend
  // the others. Expanded is 20 and bold 08, which makes 28; ftNormal adds no bit.
  r.ctx.FonteStatus = {ftNormal, ftExpandido};
  EXPECT_EQ(hex(r.cmd.ComandoFonte(ftNegrito, true)), "1B 21 28");
  r.ctx.FonteStatus = {ftNormal, ftExpandido, ftNegrito};
  // Switching expanded off takes 20 out of 28 and leaves 08, so bold survives.
  EXPECT_EQ(hex(r.cmd.ComandoFonte(ftExpandido, false)), "1B 21 08");
  // Building a command must not alter the context: the caller decides when the font state really
  // changes.
  EXPECT_EQ(r.ctx.FonteStatus, (FyxoPosFonteStatus{ftNormal, ftExpandido, ftNegrito}));
  // Font B and inverted printing have commands of their own and stay out of the mode byte.
  EXPECT_EQ(hex(r.cmd.ComandoFonte(ftFonteB, true)), "1B 4D 01");
  EXPECT_EQ(hex(r.cmd.ComandoFonte(ftInvertido, false)), "1D 42 00");
  // Without a command for it, a font gives an empty string and not an error.
  EXPECT_EQ(r.cmd.ComandoFonte(ftItalico, true), "");
  EXPECT_EQ(r.cmd.ComandoFonte(ftNormal, true), "");
}

TEST(EscPosEpson, BarCodeLimitsAndPacking) {
  // In the Caso rows a width or height of 0 asks for the default, 2 and 50 (32 hex). Other values
  // are held to the range: 9 becomes 4 and 300 becomes FF, while -1 and -5 both become 1.
  struct Caso {
    std::string tag, codigo;
    bool mostrar;
    int largura, altura;
    // Hex pairs mixed with quoted text, which bytes() turns into the raw string.
    std::string esperado;
  };
  // Subset C packs two digits into a byte, so an odd count gets a leading zero: 12345 becomes 01
  // 23 45, sent as 01 17 2D. The length 05 is those three bytes plus the two of the selector 7B
  // 43. With 01234 the zero already there is kept and another is added, giving 00 12 34. A tag
  // without a bar code command here, such as code11, prints its data as text.
  for (const auto& c : std::vector<Caso>{
           {"<code128c>", "12345", false, 0, 0, "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 7B 43 01 17 2D"},
           {"<code128c>", "01234", false, 0, 0, "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 7B 43 00 0C 22"},
           {"<ean13>", "123", false, 9, 300, "1D 77 04 1D 68 FF 1D 48 00 1D 6B 43 03 '123'"},
           {"<ean13>", "123", true, -1, -5, "1D 77 01 1D 68 01 1D 48 02 1D 6B 43 03 '123'"},
           {"<code11>", "123", true, 0, 0, "'123'"},
       }) {
    SCOPED_TRACE(c.tag + c.codigo);
    // Both sides pass through hex so that a mismatch prints as readable pairs, not control
    // characters.
    EXPECT_EQ(hex(ComandoCodBarrasEscPosEpson(c.tag, c.codigo, c.mostrar, c.largura, c.altura)),
              hex(bytes(c.esperado)));
  }
}

TEST(EscPosEpson, BarCodesWithoutCode128SubsetsDropTheSelector) {
  // The shared start: width 2, height 50 and no text under the bars.
  const std::string P = "1D 77 02 1D 68 32 1D 48 00 ";
  // Without the selector there is no subset C, so the digits stay unpacked and the length counts
  // four characters.
  EXPECT_EQ(hex(ComandoCodBarrasEscPosNo128ABC("<code128c>", "1234", false, 0, 0)),
            hex(bytes(P + "1D 6B 49 04 '1234'")));
  EXPECT_EQ(hex(ComandoCodBarrasEscPosNo128ABC("<code128a>", "AB", false, 0, 0)), hex(bytes(P + "1D 6B 49 02 'AB'")));
  // Symbologies other than Code 128 come out with their usual length and data.
  EXPECT_EQ(hex(ComandoCodBarrasEscPosNo128ABC("<ean8>", "1234567", false, 0, 0)),
            hex(bytes(P + "1D 6B 44 07 '1234567'")));
}

TEST(EscPosEpson, QrCodeStoresTheDataLengthPlusThree) {
  Reference r;
  const std::string out = r.cmd.ComandoQrCode(std::string(100, 'x'));
  // The commands before the data take 25 bytes: 9 for the model, 8 for the module size and 8 for
  // the error level. The length then covers the 100 characters and the three bytes 31 50 30, hence
  // 103, or 67 hex.
  EXPECT_EQ(hex(out.substr(25, 8)), "1D 28 6B 67 00 31 50 30");
}

TEST(EscPosEpson, QrCodeDataIsHeldToWhatTheLargestSymbolCarriesAtItsErrorLevel) {
  // Version 40 holds 7089 digits, 4296 characters of the alphanumeric set or 2953 bytes at level
  // L (0), less at M, Q and H; one character outside a set takes the data to the next mode.
  struct Caso {
    // 0 to 3 stand for the levels L, M, Q and H.
    int nivel;
    std::string dados;
    bool aceito;
  };
  const std::string alfa = "HTTP://A.B/C D$%*+-0";  // 20 characters, all alphanumeric
  // Repeats the sample text and cuts it to exactly n characters, so the data still holds the whole
  // variety of the alphanumeric set.
  auto alfanumerico = [&](size_t n) {
    std::string s;
    while (s.size() < n) s += alfa;
    return s.substr(0, n);
  };
  // The rows come in pairs, the last size that fits and the first that does not. A single
  // lower-case letter after 2952 digits moves the whole data to byte mode, where 2953 fits and
  // 2954 is refused, although digits alone could reach 7089. In the last row, 65533 plus 3 would
  // no longer fit the two-byte length.
  for (const auto& c : std::vector<Caso>{
           {0, std::string(2953, 'a'), true},
           {0, std::string(2954, 'a'), false},
           {1, std::string(2331, 'a'), true},
           {1, std::string(2332, 'a'), false},
           {2, std::string(1663, 'a'), true},
           {2, std::string(1664, 'a'), false},
           {3, std::string(1273, 'a'), true},
           {3, std::string(1274, 'a'), false},
           {0, std::string(7089, '7'), true},
           {0, std::string(7090, '7'), false},
           {3, std::string(3057, '7'), true},
           {3, std::string(3058, '7'), false},
           {0, alfanumerico(4296), true},
           {0, alfanumerico(4297), false},
           {1, alfanumerico(3391), true},
           {1, alfanumerico(3392), false},
           {0, std::string(2952, '7') + "a", true},
           {0, std::string(2953, '7') + "a", false},
           {0, alfanumerico(2953) + "a", false},
           {0, std::string(65533, 'a'), false},
       }) {
    // The size and the last character are enough to tell the rows apart without printing thousands
    // of characters.
    SCOPED_TRACE(std::to_string(c.nivel) + ": " + std::to_string(c.dados.size()) + " x " + c.dados.back());
    Reference r;
    r.ctx.ConfigQRCode.SetErrorLevel(c.nivel);
    if (c.aceito) {
      const std::string out = r.cmd.ComandoQrCode(c.dados);
      const size_t n = c.dados.size() + 3;
      // The length goes low byte first: 2953 + 3 = 2956 is 0B8C hex, sent as 8C 0B.
      const std::string tamanho{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
      EXPECT_EQ(hex(out.substr(25, 5)), hex("\x1D\x28\x6B" + tamanho));
      // 25 bytes of set-up, an 8-byte header, the data, and 8 bytes for the command that prints
      // the symbol.
      EXPECT_EQ(out.size(), 25u + 8u + c.dados.size() + 8u);
    } else {
      try {
        r.cmd.ComandoQrCode(c.dados);
        // ADD_FAILURE records the missing exception and lets the loop go on; FAIL would return and
        // skip the remaining rows.
        ADD_FAILURE() << "sem erro";
      } catch (const EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "QRCode muito grande");
      }
    }
  }
}

TEST(EscPosEpson, PicturesBeyondTheSizeFieldsOfTheirCommandAreRefused) {
  // Raster graphics and stored logos carry width and height in two bytes each; column bands carry
  // their column count (the width in whole bytes) in two; the legacy stored logo carries the
  // height in two bytes of eight dots.
  enum class Comando { Imprimir, GravarLogo };
  struct Caso {
    Comando comando;
    uint8_t keyCode2;  // 0: column bands and the legacy logo
    int largura, altura;
    std::string campos;  // accepted: the command with its size fields, as found in the bytes
    std::string erro;    // refused: the message
  };
  // Column bands count whole bytes of width, so 65529 dots would round up to 65536 columns; the
  // limit is therefore 65528, F8 FF with the low byte first. The legacy logo counts its height in
  // units of eight dots, so it reaches 65535 x 8 = 524280.
  for (const auto& c : std::vector<Caso>{
           {Comando::Imprimir, 32, 65535, 1, "30 70 30 01 01 31 FF FF 01 00", ""},
           {Comando::Imprimir, 32, 65536, 1, "", "Imagem muito grande: Largura [65536], máximo 65535"},
           {Comando::Imprimir, 32, 8, 65535, "30 70 30 01 01 31 08 00 FF FF", ""},
           {Comando::Imprimir, 32, 8, 65536, "", "Imagem muito grande: Altura [65536], máximo 65535"},
           {Comando::Imprimir, 0, 65528, 1, "1B 2A 21 F8 FF", ""},
           {Comando::Imprimir, 0, 65529, 1, "", "Imagem muito grande: Largura [65529], máximo 65528"},
           {Comando::GravarLogo, 32, 65535, 1, "30 43 30 20 20 01 FF FF 01 00 31", ""},
           {Comando::GravarLogo, 32, 65536, 1, "", "Imagem muito grande: Largura [65536], máximo 65535"},
           {Comando::GravarLogo, 32, 8, 65536, "", "Imagem muito grande: Altura [65536], máximo 65535"},
           {Comando::GravarLogo, 0, 65535, 1, "1C 71 01 FF FF 01 00", ""},
           {Comando::GravarLogo, 0, 65536, 1, "", "Imagem muito grande: Largura [65536], máximo 65535"},
           {Comando::GravarLogo, 0, 1, 524281, "", "Imagem muito grande: Altura [524281], máximo 524280"},
       }) {
    SCOPED_TRACE(std::to_string(c.largura) + " x " + std::to_string(c.altura) + " kc2 " + std::to_string(c.keyCode2));
    Reference r;
    r.ctx.ConfigLogo.KeyCode2 = c.keyCode2;
    // The legacy command accepts picture one only; with another number the call would fail on the
    // key code before the size is looked at.
    if (c.keyCode2 == 0) r.ctx.ConfigLogo.KeyCode1 = 1;
    // Rows are padded to whole bytes, so a width of 65529 needs 8192 bytes per row. The raster has
    // to match the declared size for the size limit to be the only reason for refusal.
    const std::string raster(static_cast<size_t>((c.largura + 7) / 8) * static_cast<size_t>(c.altura), '\x80');
    // Wrapped in a lambda so that accepted and refused rows run the same call, the latter inside
    // the try block.
    auto comando = [&] {
      return c.comando == Comando::Imprimir ? r.cmd.ComandoImprimirImagemRasterStr(raster, c.largura, c.altura)
                                             : r.cmd.ComandoGravarLogoRasterStr(raster, c.largura, c.altura);
    };
    if (c.erro.empty()) {
      // Only the command with its size fields is searched for, since the bytes around it differ
      // between the frames and bands.
      EXPECT_NE(comando().find(bytes(c.campos)), std::string::npos);
      continue;
    }
    try {
      comando();
      ADD_FAILURE() << "sem erro";
    } catch (const EPosPrinterException& e) {
      EXPECT_EQ(std::string(e.what()), c.erro);
    }
  }
}

TEST(EscPosEpson, DrawerPulse) {
  Reference r;
  // The drawer number becomes a zero-based pin, and 3 is held to the second one. The two times
  // follow, 50 (32 hex) and 200 (C8) by default.
  EXPECT_EQ(hex(r.cmd.ComandoGaveta(1)), "1B 70 00 32 C8");
  EXPECT_EQ(hex(r.cmd.ComandoGaveta(2)), "1B 70 01 32 C8");
  r.ctx.ConfigGaveta.TempoON = 10;
  EXPECT_EQ(hex(r.cmd.ComandoGaveta(3)), "1B 70 01 0A C8");
}

TEST(EscPosEpson, ChequeCommands) {
  Reference r;
  // The wait is sent in tenths of a second, so 2 becomes 20, or 14 hex.
  EXPECT_EQ(hex(r.cmd.ComandoEsperaCheque(2)), "1B 3D 01 1B 66 00 14 1B 4A 00");
  // Thirty seconds do not wrap round to 4.4 s: the wait is held at 25.5 s.
  EXPECT_EQ(hex(r.cmd.ComandoEsperaCheque(30)), "1B 3D 01 1B 66 00 FF 1B 4A 00");
  // A negative wait is held at zero.
  EXPECT_EQ(hex(r.cmd.ComandoEsperaCheque(-1)), "1B 3D 01 1B 66 00 00 1B 4A 00");
  // Reading and loading a cheque both start with the wait sequence checked above, here with one
  // second as 0A.
  EXPECT_EQ(hex(r.cmd.ComandoLerCMC7(1)),
            "1B 3D 01 1B 66 00 0A 1B 4A 00 1C 28 66 08 00 00 FF 01 01 02 01 03 00 1C 61 30 01");
  EXPECT_EQ(hex(r.cmd.ComandoCarregaCheque(false, 1)),
            "1B 3D 01 1B 66 00 0A 1B 4A 00 1D 28 47 02 00 30 04 1D 28 47 02 00 54 01");
  // Ten bytes take 29 characters of hex text. With the flag set, the wait is 00 in spite of the 9
  // passed.
  EXPECT_EQ(hex(r.cmd.ComandoCarregaCheque(true, 9)).substr(0, 29), "1B 3D 01 1B 66 00 00 1B 4A 00");
  EXPECT_EQ(hex(r.cmd.ComandoEjetarCheque()), "10 05 03 18 1B 53 1C 61 32 0C");
}

TEST(EscPosEpson, RasterGraphicsAboveTheShortLengthUseTheLongFrame) {
  Reference r;
  // 560 dots are 70 bytes per row, and 1000 rows make 70000 bytes. That is past 65535, so the
  // frame 1D 38 4C with a four-byte length is needed.
  const std::string raster(70000, '\xFF');
  const std::string out = r.cmd.ComandoImprimirImagemRasterStr(raster, 560, 1000);
  // Body: 6 bytes, width, height, raster = 70010 bytes = 0x0001117A.
  EXPECT_EQ(hex(out.substr(0, 17)), "1D 38 4C 7A 11 01 00 30 70 30 01 01 31 30 02 E8 03");
  // Printing the loaded graphics is a separate command, short enough for the two-byte length.
  EXPECT_EQ(hex(out.substr(out.size() - 7)), "1D 28 4C 02 00 30 32");
  EXPECT_EQ(out.size(), 3u + 4u + 70010u + 7u);
}

TEST(EscPosEpson, StoredLogosUnderKeyCodes) {
  Reference r;
  r.ctx.ConfigLogo.KeyCode1 = '0';
  r.ctx.ConfigLogo.KeyCode2 = '1';
  // The length 0D is 13: eleven bytes before the raster, the single raster byte 81 and a closing
  // 01.
  EXPECT_EQ(hex(r.cmd.ComandoGravarLogoRasterStr(bytes("81"), 8, 1)),
            "1D 28 4C 0D 00 30 43 30 30 31 01 08 00 01 00 31 81 01");
  EXPECT_EQ(hex(r.cmd.ComandoApagarLogo()), "1D 28 4C 04 00 30 42 30 31");
  // The frame is chosen from the length of the data passed, not from the 8 x 1 size: 65530 + 12 =
  // 65542 no longer fits two bytes.
  const std::string grande = r.cmd.ComandoGravarLogoRasterStr(std::string(65530, '\0'), 8, 1);
  EXPECT_EQ(hex(grande.substr(0, 7)), "1D 38 4C 06 00 01 00");  // 65542 bytes
  // 127 is the first value above the accepted range.
  r.ctx.ConfigLogo.KeyCode2 = 127;
  try {
    r.cmd.ComandoLogo();
    FAIL();
  } catch (const EPosPrinterException& e) {
    EXPECT_STREQ(e.what(), "KeyCode2 deve estar entre 32 a 126");
  }
}

TEST(EscPosEpson, LegacyStoredLogoOnlyTakesPictureOne) {
  Reference r;
  r.ctx.ConfigLogo.KeyCode2 = 0;
  // The character '1' is accepted as picture one; it is not taken for picture 49.
  r.ctx.ConfigLogo.KeyCode1 = '1';
  r.ctx.ConfigLogo.FatorX = 2;
  // The width factor of 2 shows up as the mode byte 01.
  EXPECT_EQ(hex(r.cmd.ComandoLogo()), "1C 70 01 01");
  // The legacy command has no deletion, so the logo is erased by storing eight blank bytes over
  // it.
  EXPECT_EQ(hex(r.cmd.ComandoApagarLogo()), "1C 71 01 01 00 01 00 00 00 00 00 00 00 00 00");
  // An 8 x 2 picture: one band of 8 rows, padded to width x 1 x 8 bytes.
  const std::string gravado = r.cmd.ComandoGravarLogoRasterStr(bytes("80 01"), 8, 2);
  EXPECT_EQ(hex(gravado.substr(0, 7)), "1C 71 01 08 00 01 00");
  // The raster runs by rows and the legacy picture by columns, top dot in the highest bit. The dot
  // at the left of row 0 gives 80 in column 0, and the one at the right of row 1 gives 40 in
  // column 7.
  EXPECT_EQ(hex(gravado.substr(7, 8)), "80 00 00 00 00 00 00 40");
  EXPECT_EQ(gravado.size(), 7u + 64u);

  r.ctx.ConfigLogo.KeyCode1 = 2;
  try {
    r.cmd.ComandoApagarLogo();
    FAIL();
  } catch (const EPosPrinterException& e) {
    EXPECT_STREQ(e.what(), "FyxoPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\"");
  }
}

TEST(EscPosEpson, PageModeRegionAndPosition) {
  Reference r;
  r.ctx.ConfigModoPagina = {540, 858, 0, 0, dirBaixoParaTopo, 0};
  // Direction, spacing and region, in that order. The region is a zero origin followed by 540 (1C
  // 02) and 858 (5A 03), low byte first.
  EXPECT_EQ(hex(r.cmd.ComandoConfiguraModoPagina()), "1B 54 01 1B 32 1B 57 00 00 00 00 1C 02 5A 03");
  r.ctx.ConfigModoPagina.Direcao = dirTopoParaBaixo;
  EXPECT_EQ(hex(r.cmd.ComandoConfiguraModoPagina().substr(0, 3)), "1B 54 03");
  // 300 is 012C hex and goes out as 2C 01.
  EXPECT_EQ(hex(r.cmd.ComandoPosicionaModoPagina(5, 300)), "1B 24 05 00 1D 24 2C 01");
}

// A printer that answers each request from a script, recording what it was asked.
class PrinterScript : public PosPrinterIO {
 public:
  // One step of the script: the request expected, the bytes to return, and whether the read fails
  // instead.
  struct Resposta {
    std::string comando;
    std::string resposta;
    bool falha = false;
  };
  // Consumed from the front, so the order of the requests is part of what a test checks.
  std::deque<Resposta> roteiro;
  std::vector<std::string> pedidos;
  // The time-out passed with each request, at the same index as in pedidos.
  std::vector<int> tempos;
  int temCheque = 0;
  int ativacoes = 0;

  // Requests are recorded before anything can throw, so failed ones are counted too. An unexpected
  // request marks the test as failed but still gets the step's answer. Once the script runs out, a
  // further request throws like a silent printer.
  std::string TxRx(std::string_view comando, uint8_t, int timeOut, bool) override {
    pedidos.emplace_back(comando);
    tempos.push_back(timeOut);
    if (roteiro.empty()) throw std::runtime_error("sem resposta");
    Resposta r = roteiro.front();
    roteiro.pop_front();
    EXPECT_EQ(hex(comando), hex(r.comando));
    if (r.falha) throw std::runtime_error("Timeout");
    return r.resposta;
  }
  void Ativar() override { ++ativacoes; }
  int TemCheque() override { return temCheque; }
  int TimeOutMilissegundos() const override { return 300; }
};

// The port is declared before the command object, which receives its address, and so is destroyed
// after it.
struct ReferenceLida {
  PosPrinterContext ctx;
  PrinterScript porta;
  FyxoEscPosEpson cmd{ctx, &porta};
};

TEST(EscPosEpson, StatusBitsOfThePrinterAndTheChequeStation) {
  ReferenceLida r;
  // The port reports a cheque station, so the script ends with the two slip queries, 10 04 05 and
  // 10 04 08 01.
  r.porta.temCheque = 1;
  r.porta.roteiro = {
      {bytes("10 04 01"), bytes("08")},  // drawer bit clear: open; off-line
      {bytes("10 04 02"), bytes("24")},  // cover open, no paper
      {bytes("10 04 04"), bytes("0C")},  // paper low
      {bytes("10 04 05"), bytes("08")},  // waiting for a slip
      {bytes("10 04 08 01"), bytes("00")},
  };
  FyxoPosPrinterStatus s;
  r.cmd.LerStatus(s);
  // LerStatus activates the port itself, and only once for the whole series of queries.
  EXPECT_EQ(r.porta.ativacoes, 1);
  for (auto st : {stGavetaAberta, stOffLine, stTampaAberta, stSemPapel, stPoucoPapel, stSlip, stAguardandoSlip,
                  stTOF, stBOF, stMICR})
    EXPECT_TRUE(s.contains(st)) << st;
  for (auto st : {stErro, stImprimindo, stErroLeitura}) EXPECT_FALSE(s.contains(st)) << st;
}

TEST(EscPosEpson, AFailingStatusQueryKeepsWhatWasFoundAndNeverRaises) {
  ReferenceLida r;
  // The second query fails, which ends the series: the flags from 2C stay, stErroLeitura is added
  // and no third request goes out.
  r.porta.roteiro = {{bytes("10 04 01"), bytes("2C")}, {bytes("10 04 02"), "", true}};
  FyxoPosPrinterStatus s;
  r.cmd.LerStatus(s);
  EXPECT_TRUE(s.contains(stErro));
  EXPECT_TRUE(s.contains(stErroLeitura));
  EXPECT_EQ(r.porta.pedidos.size(), 2u);  // no cheque station asked about
}

TEST(EscPosEpson, PrinterInformationAsNameValueLines) {
  ReferenceLida r;
  // Text replies lose their leading underscore, and the serial number its outer spaces as well.
  // The last reply is a bit mask: 0A has bits 02 and 08 set, from which the cutter, cheque and
  // MICR lines come out as 1 and authentication as 0.
  r.porta.roteiro = {
      {bytes("1D 49 42"), "_EPSON"},
      {bytes("1D 49 41"), "_1.02 ESC/POS"},
      {bytes("1D 49 43"), "_TM-T20"},
      {bytes("1D 49 44"), "", true},      // the serial number without its terminator...
      {bytes("1D 49 44"), " X5N1234 "},   // ...is asked for again
      {bytes("1D 49 32"), bytes("0A")},
  };
  EXPECT_EQ(r.cmd.LerInfo(),
            "Fabricante=EPSON\r\nFirmware=1.02 ESC/POS\r\nModelo=TM-T20\r\nSerial=X5N1234\r\n"
            "Guilhotina=1\r\nCheque=1\r\n MICR=1\r\nAutenticacao=0\r\n");
}

TEST(EscPosEpson, ChequeLineReadFromTheMagneticReader) {
  struct Caso {
    std::string resposta, esperado;
  };
  // After an underscore comes a status byte: 00 lets the line through without its spaces, and 20
  // gives an empty result. Otherwise the text is taken from the equals sign on, dropping what
  // precedes it, and a reply with neither form gives nothing.
  for (const auto& c : std::vector<Caso>{
           {"_" + bytes("00") + " <00100000< 0000000 > 0000 :", "<00100000<0000000>0000:"},
           {"_" + bytes("20") + "<001:", ""},
           {"=abc <1 2:", "=abc<12:"},
           {"7*" + bytes("00") + "xx=1 2", "=12"},
           {"X123", ""},
       }) {
    SCOPED_TRACE(c.resposta);
    ReferenceLida r;
    r.porta.roteiro = {{bytes("1C 62"), c.resposta}};
    EXPECT_EQ(r.cmd.LeituraCheque(), c.esperado);
    // The magnetic reader gets 2000 ms, well over the 300 ms the port itself reports.
    EXPECT_EQ(r.porta.tempos.front(), 2000);
  }
}

}  // namespace

namespace {

// A model described as differences over the reference, as the printer families are: another beep,
// a tag it cannot print, one it can, and a hook that sees each outermost piece of a print.
class ModeloDeTeste : public FyxoEscPosEpson {
 public:
  // The base constructor fills in the reference's commands first; Aplicar then overwrites the
  // listed fields and edits the tag list. The arrays are static, so they stay valid after the
  // constructor returns.
  explicit ModeloDeTeste(PosPrinterContext& ctx) : FyxoEscPosEpson(ctx) {
    static constexpr PosComandoValor comandos[] = {{&FyxoPosComandos::Beep, "\x07"},
                                                   {&FyxoPosComandos::LigaItalico, "\x1B\x34"}};
    static constexpr std::string_view semSuporte[] = {"<code128c>"};
    static constexpr std::string_view comSuporte[] = {"<i>"};
    Aplicar({"EscTeste", comandos, semSuporte, comSuporte});
  }
  void AdicionarBlocoResposta(std::string_view bloco) override { blocos.emplace_back(bloco); }
  std::vector<std::string> blocos;
};

TEST(EscPosEpson, AModelIsATableOfDifferencesOverTheReference) {
  PosPrinterContext ctx;
  ModeloDeTeste m(ctx);
  EXPECT_EQ(m.ModeloStr, "EscTeste");
  EXPECT_EQ(hex(m.Cmd.Beep), "07");
  EXPECT_EQ(hex(m.Cmd.CorteTotal), "1D 56 00");  // the rest is the reference's
  // Removing a tag affects that exact text only, so the closing italic tag stays unsupported, and
  // a new entry goes to the end.
  EXPECT_EQ(m.TagsNaoSuportadas, (std::vector<std::string>{"<msi>", "</i>", "<code128c>"}));

  PosTagTranslator t(ctx, m);
  // The unsupported bar code tag vanishes and its content is printed as the text 12, that is 31
  // 32.
  EXPECT_EQ(hex(t.TagProcessor().DecodificarTagsFormatacao("</beep><i>x<code128c>12</code128c>")),
            "07 1B 34 78 31 32");
  EXPECT_EQ(m.blocos.size(), 4u);
}

}  // namespace
