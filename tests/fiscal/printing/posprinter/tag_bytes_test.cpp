// Tagged text to reference ESC/POS bytes, one table per command group. Each case starts from a
// fresh printer with the component's default settings (48 columns, code page 850, 21 lines before
// a cut, QR type 2 / module 4 / level L, logo key codes 32 32).

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "bytes_hex.h"
#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "reference_printer.h"

namespace {

using namespace printing_test;
using fiscal::printing::ftNegrito;
using fiscal::printing::ftNormal;

// One row of a byte table. texto is what the printer is given; esperado is parsed by bytes, which
// reads hex pairs and single-quoted text alike, so command bytes and printed characters can mix in
// one string.
struct Caso {
  std::string texto;
  std::string esperado;  // hex, with 'quoted text'
};

// Runs the rows of a table through the tag translation alone, so no code page conversion, final
// line feed or initialisation shows in the results. The printer is built inside the loop because
// settings and font state persist in its context; a row that needs a setting must therefore carry
// the setting tag in its own text. Both sides pass through hex, so the spacing and quoting of a
// row don't matter and a mismatch is shown in hex.
void verificar(std::initializer_list<Caso> casos) {
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    ReferencePrinter p;
    EXPECT_EQ(hex(p.traduzir(c.texto)), hex(bytes(c.esperado)));
  }
}

// Joins n copies of s; with n zero or negative the loop doesn't run and the result is empty.
std::string repetir(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The feed before a cut at the default of 21 lines, each a space and a line feed. The trailing
// space inside the repeated text separates the pairs, so a row can append "1D 56 00" directly.
const std::string kAvanco21 = repetir("20 0A ", 21);

// Follows a whole line through the pipeline: 1B 32 1B 74 02 in front, bold on (bit 08 of 1B 21), X
// as 58, bold off, then the line feed 0A. The second print must use the same printer, since the
// flag that suppresses the initialisation lives in its context.
TEST(TagBytes, BoldLineOnAFreshPrinterIsInitialisedAndEndsWithALineFeed) {
  ReferencePrinter p;
  EXPECT_EQ(hex(p.imprimirLinha("<n>X</n>")), "1B 32 1B 74 02 1B 21 08 58 1B 21 00 0A");
  // The printer now counts as initialised: the next line goes without the command.
  EXPECT_EQ(hex(p.imprimirLinha("Y")), "59 0A");
}

// The command 1B 21 carries all its modes in one byte and replaces the previous value, so each
// change has to send the sum of what is still on. In "<e><n>X</e>" the values are 20, then 20 + 08
// = 28, then 08 once expanded closes. Inverse has its own command, 1D 42, and is sent again after
// a mode change while it is on. The "<N>" row shows that tag names match in either case.
TEST(TagBytes, TextModesReSendTheAttributesThatStayOn) {
  verificar({
      {"<n>X</n>", "1B 21 08 'X' 1B 21 00"},
      {"<N>X</N>", "1B 21 08 'X' 1B 21 00"},
      {"<e>X</e>", "1B 21 20 'X' 1B 21 00"},
      {"<a>X</a>", "1B 21 10 'X' 1B 21 00"},
      {"<s>X</s>", "1B 21 80 'X' 1B 21 00"},
      {"<c>X</c>", "1B 21 01 'X' 1B 21 00"},
      {"<in>X</in>", "1D 42 01 'X' 1D 42 00"},
      {"<e><n>X</e>", "1B 21 20 1B 21 28 'X' 1B 21 08"},
      {"<in><n>X", "1D 42 01 1B 21 08 1D 42 01 'X'"},
      {"<n><e>X</fn>Y", "1B 21 08 1B 21 28 'X' 1B 21 00 'Y'"},
      {"</fb>X</fa>", "1B 4D 01 'X' 1B 4D 00"},
      // Italic is not in the reference model: the tags print nothing.
      {"<i>X</i>", "'X'"},
  });
}

// Values are the mode bits plus 01 for font B: bold gives 08 + 01 = 09, and closing it leaves 01
// instead of 00. Condensed uses the same bit 0, so under font B its opening and closing tags both
// send 01. After "</fn>" the bit is gone, and a following "<n>" sends plain 08.
TEST(TagBytes, FontBStaysOnWhileTheTextModesChange) {
  // Bit 0 of ESC ! chooses the character font: while font B is on, every print-mode command keeps
  // it set, the closing tags included; after font A (or the normal font) it is clear again.
  verificar({
      {"</fb><n>X</n>", "1B 4D 01 1B 21 09 'X' 1B 21 01"},
      {"</fb><e>X</e>", "1B 4D 01 1B 21 21 'X' 1B 21 01"},
      {"</fb><a>X</a>", "1B 4D 01 1B 21 11 'X' 1B 21 01"},
      {"</fb><s>X</s>", "1B 4D 01 1B 21 81 'X' 1B 21 01"},
      {"</fb><c>X</c>", "1B 4D 01 1B 21 01 'X' 1B 21 01"},
      {"</fb><n><e>X</n>Y</e>", "1B 4D 01 1B 21 09 1B 21 29 'X' 1B 21 21 'Y' 1B 21 01"},
      {"</fb><n>X</fa></n>", "1B 4D 01 1B 21 09 'X' 1B 4D 00 1B 21 00"},
      {"</fb>X</fa><n>Y</n>", "1B 4D 01 'X' 1B 4D 00 1B 21 08 'Y' 1B 21 00"},
      {"</fb></fn><n>X", "1B 4D 01 1B 21 00 1B 21 08 'X'"},
  });
}

// Checks the state behind the bytes, on one printer kept through the whole test, so each step
// starts from what the previous tags left.
TEST(TagBytes, FontStateFollowsTheTags) {
  ReferencePrinter p;
  p.traduzir("<n><e><c>");
  EXPECT_TRUE(p.ctx.FonteStatus.contains(ftNegrito));
  p.traduzir("</fn>");
  EXPECT_EQ(p.ctx.FonteStatus, (fiscal::printing::FyxoPosFonteStatus{ftNormal}));

  // An unsupported tag changes nothing and writes no log line.
  p.log.clear();
  // The log is emptied just before this call because the earlier tags wrote lines of their own;
  // only then does an empty log prove that "<i>" wrote none.
  p.traduzir("<i>");
  EXPECT_FALSE(p.ctx.FonteStatus.contains(fiscal::printing::ftItalico));
  EXPECT_TRUE(p.log.empty());

  // "</zera>" sends the initialisation bytes itself, after the reset, so it marks the printer as
  // initialised. The flag was still false up to here, since translating tags alone doesn't go
  // through ComInicializacao.
  p.traduzir("<n></zera>");
  EXPECT_FALSE(p.ctx.FonteStatus.contains(ftNegrito));
  EXPECT_TRUE(p.ctx.Inicializada);
  // "</reset>" sends the bare 1B 40 and clears the flag, so that a later print gets the
  // initialisation again.
  p.traduzir("</fb></ce></reset>");
  EXPECT_FALSE(p.ctx.Inicializada);
  EXPECT_TRUE(p.ctx.FonteStatus.contains(fiscal::printing::ftFonteB));  // font B and alignment stay
  EXPECT_EQ(p.ctx.Alinhamento, fiscal::printing::alCentro);
}

// The switches send a command, while the blocks pad with spaces to the columns of the current
// font. For "<ce>abc</ce>" 48 - 3 = 45 spaces are left, 22 in front and the odd one behind, 23.
// Inner tags are translated before the padding, so "<n>abc</n>" counts 3 + 6 = 9 bytes and leaves
// 39 spaces, 19 and 20. Text wider than the line is cut to 48.
TEST(TagBytes, AlignmentSwitchesAndBlocksPadToTheColumnsOfTheFont) {
  verificar({
      {"</ae>X", "1B 61 00 'X'"},
      {"</ce>X", "1B 61 01 'X'"},
      {"</ad>X", "1B 61 02 'X'"},
      {"<ce>abc</ce>", "'" + std::string(22, ' ') + "abc" + std::string(23, ' ') + "'"},
      {"<ad>abc</ad>", "'" + std::string(45, ' ') + "abc'"},
      {"<ae>abc</ae>", "'abc" + std::string(45, ' ') + "'"},
      // The command bytes of inner tags count as width.
      {"<ce><n>abc</n></ce>", "'" + std::string(19, ' ') + "' 1B 21 08 'abc' 1B 21 00 '" + std::string(20, ' ') + "'"},
      // Condensed: 48 / 0.75 = 64 columns.
      {"<c><ce>abc</ce>", "1B 21 01 '" + std::string(30, ' ') + "abc" + std::string(31, ' ') + "'"},
      {"<ad>" + std::string(50, 'x') + "</ad>", "'" + std::string(48, 'x') + "'"},
      // Without its closing tag the block vanishes and the text prints as it is.
      {"<ce>abc", "'abc'"},
  });
}

// The rules are drawn as wide as the current font allows: 48 columns normally, 48 / 0.75 = 64
// condensed and 48 / 2 = 24 expanded. With both modes on, condensed decides and the line has 64
// characters.
TEST(TagBytes, LineTagsFollowTheColumnsAndTheLinesBetweenReceipts) {
  verificar({
      {"</linha_simples>", "'" + std::string(48, '-') + "'"},
      {"<c></linha_simples>", "1B 21 01 '" + std::string(64, '-') + "'"},
      {"<e></linha_dupla>", "1B 21 20 '" + std::string(24, '=') + "'"},
      {"<c><e></linha_dupla>", "1B 21 01 1B 21 21 '" + std::string(64, '=') + "'"},
      {"</pular_linhas>", kAvanco21},
      {"</lf>", "20 0A"},
      {"</cr>", "0D"},
  });
}

// P is the width, height and text setting sent before every drawn code; then come 1D 6B, the
// symbology, the length and the data. Fixed-length codes are filled with zeros on the left or cut:
// "1234567" becomes 12 digits for EAN-13, and "123456789" keeps its first 7 for EAN-8. An odd
// count for "<inter>" gets a leading zero, and characters the symbology doesn't take are dropped.
// Code 128 data gets a subset selector, counted in the length, unless it brings one. Subset C
// packs digit pairs: 12345 becomes 01 23 45, sent as 01 17 2D.
TEST(TagBytes, BarCodesAreAdjustedPerSymbology) {
  const std::string P = "1D 77 02 1D 68 32 1D 48 00 ";
  verificar({
      {"<ean13>1234567</ean13>", P + "1D 6B 43 0C '000001234567'"},
      {"<ean8>123456789</ean8>", P + "1D 6B 44 07 '1234567'"},
      {"<upca>123</upca>", P + "1D 6B 41 0B '00000000123'"},
      {"<upce>12a3</upce>", P + "1D 6B 42 03 '123'"},
      {"<inter>123</inter>", P + "1D 6B 46 04 '0123'"},
      {"<code39>ab-12*</code39>", P + "1D 6B 45 04 '-12*'"},
      {"<code93>a\xC3\xA9</code93>", P + "1D 6B 48 01 'a'"},
      {"<codabar>A12x:</codabar>", P + "1D 6B 47 04 'A12:'"},
      {"<code128>ABC</code128>", P + "1D 6B 49 05 '{BABC'"},
      {"<code128b>ABC</code128b>", P + "1D 6B 49 05 '{BABC'"},
      {"<code128a>ABC</code128a>", P + "1D 6B 49 05 '{AABC'"},
      {"<code128>{CABC</code128>", P + "1D 6B 49 05 '{CABC'"},
      {"<code128c>12345</code128c>", P + "1D 6B 49 05 7B 43 01 17 2D"},
      // Symbologies the reference does not draw print their data as text.
      {"<msi>123</msi>", "'123'"},
      {"<code11>12a3</code11>", "'123'"},
      {"<std>12a3</std>", "'123'"},
  });
}

// Setting blocks print nothing and change the codes after them. Values above the range are brought
// down to its top: width 9 goes out as 04 and height 300 as FF. In the second row "talvez" is not
// a recognised switch value, so the TRUE before it stays in force and 1D 48 02 is sent.
TEST(TagBytes, BarCodeSettingsComeFromTheirTags) {
  verificar({
      {"<barra_largura>9</barra_largura><barra_altura>300</barra_altura><barra_mostrar>1</barra_mostrar>"
       "<ean13>1</ean13>",
       "1D 77 04 1D 68 FF 1D 48 02 1D 6B 43 0C '000000000001'"},
      {"<barra_mostrar>TRUE</barra_mostrar><barra_mostrar>talvez</barra_mostrar><ean8>1</ean8>",
       "1D 77 02 1D 68 32 1D 48 02 1D 6B 44 07 '0000001'"},
  });
}

TEST(TagBytes, ALongCode128StaysWithinItsOneByteLength) {
  // 300 letters are cut to 255, and the subset selector must not push the length past 255.
  ReferencePrinter p;
  // The output starts with 9 bytes of settings and 4 of code header, hence the offset 13. The data
  // is then 255 bytes, the two-byte selector "{B" and 253 letters, which matches the length byte
  // FF.
  const std::string out = p.traduzir("<code128>" + std::string(300, 'A') + "</code128>");
  EXPECT_EQ(hex(out.substr(0, 13)), "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 FF");
  EXPECT_EQ(out.size(), 13u + 255u);
  EXPECT_EQ(out.substr(13, 3), "{BA");
}

// The sequence is type, module size, error level, data and print command. The data command's
// length counts three bytes besides the content, so "ABC" gives 06 and "A" gives 04. Out-of-range
// numbers are limited: width 20 goes out as 10 hex, which is 16, and error level 9 as 33, the
// digit 3. fim is the print command, the same in each row.
TEST(TagBytes, QrCodeUsesTheQrSettings) {
  const std::string fim = "1D 28 6B 03 00 31 51 30";
  verificar({
      {"<qrcode>ABC</qrcode>",
       "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
       "1D 28 6B 06 00 31 50 30 'ABC' " + fim},
      {"<qrcode_largura>20</qrcode_largura><qrcode_error>2</qrcode_error><qrcode_tipo>1</qrcode_tipo>"
       "<qrcode>A</qrcode>",
       "1D 28 6B 04 00 31 41 31 00 1D 28 6B 03 00 31 43 10 1D 28 6B 03 00 31 45 32 "
       "1D 28 6B 04 00 31 50 30 'A' " + fim},
      // Not a number: the type stays 2.
      {"<qrcode_tipo>x</qrcode_tipo><qrcode_error>9</qrcode_error><qrcode>A</qrcode>",
       "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 33 "
       "1D 28 6B 04 00 31 50 30 'A' " + fim},
  });
}

TEST(TagBytes, AQrCodeTooLongForItsLengthFieldIsRefusedBeforeAnyByteOfItGoesOut) {
  // 65,536 bytes would be stored with a length of 3: the rest, a paper cut among it, would reach
  // the printer as commands.
  ReferencePrinter p;
  // The explicit size 3 is needed because the cut command ends in a zero byte, at which a plain C
  // string would stop. The block holds 65,539 bytes; with the three extra bytes the length counts,
  // that is 65,542, which a two-byte field would keep as 6.
  const std::string texto = "<qrcode>" + std::string(65536, 'A') + std::string("\x1D\x56\x00", 3) + "</qrcode>";
  try {
    p.traduzir(texto);
    // Reached only when nothing was thrown; without it the test would pass on a translation that
    // accepts the oversized block.
    FAIL() << "sem erro";
  } catch (const fiscal::printing::EPosPrinterException& e) {
    EXPECT_STREQ(e.what(), "QRCode muito grande");
  }
}

// In each row the feed comes before the cut command, and the last byte tells a total cut, 00, from
// a partial one, 01.
TEST(TagBytes, CutsFeedTheLinesBetweenReceiptsFirst) {
  verificar({
      {"</corte_total>", kAvanco21 + "1D 56 00"},
      {"</corte_parcial>", kAvanco21 + "1D 56 01"},
      {"</corte>", kAvanco21 + "1D 56 00"},
  });
  // One printer is kept here so that the settings add up. TipoCorte decides what the plain
  // "</corte>" does, and LinhasEntreCupons sets the feed, here two lines.
  ReferencePrinter p;
  p.ctx.TipoCorte = fiscal::printing::ctParcial;
  p.ctx.LinhasEntreCupons = 2;
  EXPECT_EQ(hex(p.traduzir("</corte>")), "20 0A 20 0A 1D 56 01");
  // Turning CortaPapel off suppresses the cut command but not the feed, so the two lines set above
  // still go out even for an explicit total cut.
  p.ctx.CortaPapel = false;
  EXPECT_EQ(hex(p.traduzir("</corte_total>")), "20 0A 20 0A");
}

// The drawer number goes out counted from zero: 2 gives 01, and content that isn't a number falls
// back to the first drawer, 00. "</zera>" is the reset followed by the initialisation, "</reset>"
// the reset alone.
TEST(TagBytes, DrawerBeepAndResetCommands) {
  verificar({
      {"</abre_gaveta>", "1B 70 00 32 C8"},
      {"<abre_gaveta>2</abre_gaveta>", "1B 70 01 32 C8"},
      {"<abre_gaveta>x</abre_gaveta>", "1B 70 00 32 C8"},
      {"</beep>", "1B 28 41 05 00 61 64 01 32 32"},
      {"</zera>", "1B 40 1B 32 1B 74 02"},
      {"</reset>", "1B 40"},
  });
}

// The last four bytes are the two key codes and the two scale factors, so kc1 48 and kc2 49 appear
// as 30 31. Switching the logo off makes "</logo>" yield no bytes, and a later 1 in the same text
// brings it back.
TEST(TagBytes, StoredLogoFollowsTheLogoSettings) {
  verificar({
      {"</logo>", "1D 28 4C 06 00 30 45 20 20 01 01"},
      {"<logo_imprimir>0</logo_imprimir></logo>", ""},
      {"<logo_imprimir>0</logo_imprimir><logo_imprimir>1</logo_imprimir></logo>", "1D 28 4C 06 00 30 45 20 20 01 01"},
      {"<logo_kc1>48</logo_kc1><logo_kc2>49</logo_kc2><logo_fatorx>2</logo_fatorx></logo>",
       "1D 28 4C 06 00 30 45 30 31 02 01"},
      // Key code 2 = 0 selects the legacy stored picture; the digit "1" counts as 1.
      {"<logo_kc2>0</logo_kc2><logo_kc1>49</logo_kc1><logo_fatory>2</logo_fatory></logo>", "1C 70 01 02"},
  });
  // Key code 1 has to lie between 32 and 126, so 10 ends in an exception and not in a command.
  // Unlike key code 2, it isn't tested with a special low value.
  ReferencePrinter p;
  try {
    p.traduzir("<logo_kc1>10</logo_kc1></logo>");
    FAIL() << "sem erro";
  } catch (const fiscal::printing::EPosPrinterException& e) {
    EXPECT_STREQ(e.what(), "KeyCode1 deve estar entre 32 a 126");
  }
}

// Coordinates go out as two bytes, low byte first: 540 is 2 x 256 + 28, sent as 1C 02, and 858 is
// 3 x 256 + 90, sent as 5A 03. The tag's direction number is not the byte sent: 3 goes out as 01.
// Without a line spacing the command is 1B 32, otherwise 1B 33 and the value. In "<mp_pos>" a
// missing or unreadable coordinate counts as 0.
TEST(TagBytes, PageModeTags) {
  verificar({
      {"<mp>", "1B 4C"},
      {"</mp>", "1B 0C 1B 53"},
      {"</mp_imprimir>", "1B 0C"},
      {"<mp_direcao>3</mp_direcao><mp_esquerda>10</mp_esquerda><mp_topo>20</mp_topo>"
       "<mp_largura>540</mp_largura><mp_altura>858</mp_altura><mp_espaco>30</mp_espaco></mp_configurar>",
       "1B 54 01 1B 33 1E 1B 57 0A 00 14 00 1C 02 5A 03"},
      {"<mp_direcao>x</mp_direcao></mp_configurar>", "1B 54 00 1B 32 1B 57 00 00 00 00 00 00 00 00"},
      {"<mp_pos>100</mp_pos>", "1B 24 64 00 1D 24 00 00"},
      {"<mp_pos>100,300</mp_pos>", "1B 24 64 00 1D 24 2C 01"},
      {"<mp_pos>a,b</mp_pos>", "1B 24 00 00 1D 24 00 00"},
  });
  // Page mode is also kept as a flag in the context, which must follow the opening and closing
  // tags.
  ReferencePrinter p;
  p.traduzir("<mp>");
  EXPECT_TRUE(p.ctx.ModoPagina);
  p.traduzir("</mp>");
  EXPECT_FALSE(p.ctx.ModoPagina);
}

// A simple tag is logged by name, a block with its content as well, one line for each. Bold
// doesn't change the column count, so the "a" has 47 spaces around it, 23 and 24.
TEST(TagBytes, TranslationsAreLoggedWithControlBytesNamed) {
  ReferencePrinter p;
  p.traduzir("<n><ce>a</ce>");
  // Stops the test on a wrong count, since the next lines index both entries.
  ASSERT_EQ(p.log.size(), 2u);
  EXPECT_EQ(p.log[0], "TraduzirTag(<n>) -> [ESC]![BS]");
  EXPECT_EQ(p.log[1], "TraduzirTagBloco(<ce>, a) -> " + std::string(23, ' ') + "a" + std::string(24, ' '));
}

}  // namespace

namespace {

// The unregistered "<x>" stays in the output in the first case because only known tags are
// recognised.
TEST(TagBytes, SwitchesOfTheTagTranslation) {
  ReferencePrinter p;
  p.tradutor.TagProcessor().IgnorarTags = true;
  // Simple tags vanish; blocks keep their content as written, unpadded, without bar codes.
  EXPECT_EQ(p.traduzir("<n>a<ce>b<n>c</ce><ean13>12</ean13><x>"), "ab<n>c12<x>");
  // IgnorarTags is put back first, so that the second case shows the effect of TraduzirTags alone:
  // known tags then come out unchanged, as text.
  p.tradutor.TagProcessor().IgnorarTags = false;
  p.tradutor.TagProcessor().TraduzirTags = false;
  EXPECT_EQ(p.traduzir("<n>a<ce>b</ce>"), "<n>a<ce>b</ce>");
}

// The two font methods derive their widths from the 48 default columns. Colunas picks by the
// current font state, and condensed takes precedence when expanded is on too.
TEST(TagBytes, ColumnsOfEachFont) {
  ReferencePrinter p;
  EXPECT_EQ(p.tradutor.ColunasFonteCondensada(), 64);
  EXPECT_EQ(p.tradutor.ColunasFonteExpandida(), 24);
  p.ctx.FonteStatus = {ftNormal, fiscal::printing::ftExpandido};
  EXPECT_EQ(p.tradutor.Colunas(), 24);
  p.ctx.FonteStatus.include(fiscal::printing::ftCondensado);
  EXPECT_EQ(p.tradutor.Colunas(), 64);
}

}  // namespace

namespace {

// Works in both directions: every registered name needs a row that translates correctly, and every
// row needs a registered name. Adding or removing a tag therefore means changing the table with
// it.
TEST(TagBytes, EveryRegisteredTagTranslates) {
  // One sample per registered name, with the bytes it must give; a setting tag is followed by the
  // command that shows it took effect. The names are walked from the registered list, so a tag
  // added later without its row here fails.
  const std::string P = "1D 77 02 1D 68 32 1D 48 00 ";
  // Q holds the default QR settings and Q1 the data and print commands for the content "1", whose
  // length is 1 + 3 = 04. L stops before the key codes and MP before the region, so that rows can
  // append the bytes their setting changes.
  const std::string Q = "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 ";
  const std::string Q1 = "1D 28 6B 04 00 31 50 30 '1' 1D 28 6B 03 00 31 51 30";
  const std::string L = "1D 28 4C 06 00 30 45 ";
  const std::string MP = "1B 54 00 1B 32 1B 57 ";
  struct Linha {
    std::string tag, texto, esperado;
  };
  // tag must equal the registered name exactly, as the lookup below compares it so; a block is
  // listed by its opening tag, and texto adds the content and closing tag. "<qrcode>" needs one
  // row although it is registered twice, because both entries find the same row. In the "<bmp>"
  // row ten ones make a picture 10 wide and 1 high (0A 00 01 00); its bits fill FF and the top of
  // C0, the rest of the second byte being zero.
  const std::vector<Linha> tabela = {
      {"<e>", "<e>", "1B 21 20"},
      {"</e>", "</e>", "1B 21 00"},
      {"<a>", "<a>", "1B 21 10"},
      {"</a>", "</a>", "1B 21 00"},
      {"<n>", "<n>", "1B 21 08"},
      {"</n>", "</n>", "1B 21 00"},
      {"<s>", "<s>", "1B 21 80"},
      {"</s>", "</s>", "1B 21 00"},
      {"<c>", "<c>", "1B 21 01"},
      {"</c>", "</c>", "1B 21 00"},
      {"<i>", "<i>", ""},  // no italic in the reference model
      {"</i>", "</i>", ""},
      {"</fn>", "</fn>", "1B 21 00"},
      {"</fa>", "</fa>", "1B 4D 00"},
      {"</fb>", "</fb>", "1B 4D 01"},
      {"<in>", "<in>", "1D 42 01"},
      {"</in>", "</in>", "1D 42 00"},
      {"</ae>", "</ae>", "1B 61 00"},
      {"</ce>", "</ce>", "1B 61 01"},
      {"</ad>", "</ad>", "1B 61 02"},
      {"</linha_simples>", "</linha_simples>", "'" + std::string(48, '-') + "'"},
      {"</linha_dupla>", "</linha_dupla>", "'" + std::string(48, '=') + "'"},
      {"</pular_linhas>", "</pular_linhas>", kAvanco21},
      {"</logo>", "</logo>", L + "20 20 01 01"},
      {"</corte>", "</corte>", kAvanco21 + "1D 56 00"},
      {"</corte_parcial>", "</corte_parcial>", kAvanco21 + "1D 56 01"},
      {"</corte_total>", "</corte_total>", kAvanco21 + "1D 56 00"},
      {"</abre_gaveta>", "</abre_gaveta>", "1B 70 00 32 C8"},
      {"</beep>", "</beep>", "1B 28 41 05 00 61 64 01 32 32"},
      {"</zera>", "</zera>", "1B 40 1B 32 1B 74 02"},
      {"</lf>", "</lf>", "20 0A"},
      {"</cr>", "</cr>", "0D"},
      {"</reset>", "</reset>", "1B 40"},
      {"<ad>", "<ad>ab</ad>", "'" + std::string(46, ' ') + "ab'"},
      {"<ae>", "<ae>ab</ae>", "'ab" + std::string(46, ' ') + "'"},
      {"<ce>", "<ce>ab</ce>", "'" + std::string(23, ' ') + "ab" + std::string(23, ' ') + "'"},
      {"<ean8>", "<ean8>12</ean8>", P + "1D 6B 44 07 '0000012'"},
      {"<ean13>", "<ean13>12</ean13>", P + "1D 6B 43 0C '000000000012'"},
      {"<std>", "<std>1x2</std>", "'12'"},  // the reference draws no Standard 2 of 5
      {"<inter>", "<inter>12</inter>", P + "1D 6B 46 02 '12'"},
      {"<code11>", "<code11>1x2</code11>", "'12'"},  // nor Code 11
      {"<code39>", "<code39>a12</code39>", P + "1D 6B 45 02 '12'"},
      {"<code93>", "<code93>12</code93>", P + "1D 6B 48 02 '12'"},
      {"<code128>", "<code128>12</code128>", P + "1D 6B 49 04 '{B12'"},
      {"<upca>", "<upca>12</upca>", P + "1D 6B 41 0B '00000000012'"},
      {"<upce>", "<upce>12</upce>", P + "1D 6B 42 02 '12'"},
      {"<codabar>", "<codabar>12</codabar>", P + "1D 6B 47 02 '12'"},
      {"<msi>", "<msi>1x2</msi>", "'1x2'"},  // not supported: the content as it is
      {"<code128a>", "<code128a>12</code128a>", P + "1D 6B 49 04 '{A12'"},
      {"<code128b>", "<code128b>12</code128b>", P + "1D 6B 49 04 '{B12'"},
      {"<code128c>", "<code128c>12</code128c>", P + "1D 6B 49 03 '{C' 0C"},
      {"<qrcode>", "<qrcode>1</qrcode>", Q + Q1},
      {"<abre_gaveta>", "<abre_gaveta>2</abre_gaveta>", "1B 70 01 32 C8"},
      {"<barra_mostrar>", "<barra_mostrar>1</barra_mostrar><ean8>1</ean8>",
       "1D 77 02 1D 68 32 1D 48 02 1D 6B 44 07 '0000001'"},
      {"<barra_largura>", "<barra_largura>3</barra_largura><ean8>1</ean8>",
       "1D 77 03 1D 68 32 1D 48 00 1D 6B 44 07 '0000001'"},
      {"<barra_altura>", "<barra_altura>80</barra_altura><ean8>1</ean8>",
       "1D 77 02 1D 68 50 1D 48 00 1D 6B 44 07 '0000001'"},
      {"<qrcode_tipo>", "<qrcode_tipo>1</qrcode_tipo><qrcode>1</qrcode>",
       "1D 28 6B 04 00 31 41 31 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 " + Q1},
      {"<qrcode_largura>", "<qrcode_largura>6</qrcode_largura><qrcode>1</qrcode>",
       "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 30 " + Q1},
      {"<qrcode_error>", "<qrcode_error>3</qrcode_error><qrcode>1</qrcode>",
       "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 33 " + Q1},
      {"<bmp>", "<bmp>1111111111</bmp>", "1D 28 4C 0C 00 30 70 30 01 01 31 0A 00 01 00 FF C0 1D 28 4C 02 00 30 32"},
      {"<mp>", "<mp>", "1B 4C"},
      {"</mp>", "</mp>", "1B 0C 1B 53"},
      {"</mp_imprimir>", "</mp_imprimir>", "1B 0C"},
      {"<mp_direcao>", "<mp_direcao>1</mp_direcao></mp_configurar>", "1B 54 03 1B 32 1B 57 00 00 00 00 00 00 00 00"},
      {"<mp_esquerda>", "<mp_esquerda>1</mp_esquerda></mp_configurar>", MP + "01 00 00 00 00 00 00 00"},
      {"<mp_topo>", "<mp_topo>2</mp_topo></mp_configurar>", MP + "00 00 02 00 00 00 00 00"},
      {"<mp_largura>", "<mp_largura>3</mp_largura></mp_configurar>", MP + "00 00 00 00 03 00 00 00"},
      {"<mp_altura>", "<mp_altura>4</mp_altura></mp_configurar>", MP + "00 00 00 00 00 00 04 00"},
      {"<mp_espaco>", "<mp_espaco>30</mp_espaco></mp_configurar>",
       "1B 54 00 1B 33 1E 1B 57 00 00 00 00 00 00 00 00"},
      {"</mp_configurar>", "</mp_configurar>", MP + "00 00 00 00 00 00 00 00"},
      {"<mp_pos>", "<mp_pos>1,2</mp_pos>", "1B 24 01 00 1D 24 02 00"},
      {"<logo_imprimir>", "<logo_imprimir>0</logo_imprimir></logo>", ""},
      {"<logo_kc1>", "<logo_kc1>48</logo_kc1></logo>", L + "30 20 01 01"},
      {"<logo_kc2>", "<logo_kc2>49</logo_kc2></logo>", L + "20 31 01 01"},
      {"<logo_fatorx>", "<logo_fatorx>2</logo_fatorx></logo>", L + "20 20 02 01"},
      {"<logo_fatory>", "<logo_fatory>3</logo_fatory></logo>", L + "20 20 01 03"},
      {"<ignorar_tags>", "<ignorar_tags><n>1</ignorar_tags>", "'<n>1'"},
      {"<lt>", "<lt>/corte>", "'</corte>'"},
  };

  // Used only for its list of names; the samples run on other printers, so nothing they set can
  // alter it.
  ReferencePrinter registradas;
  const auto& tags = registradas.tradutor.TagProcessor().Tags;
  // With an empty list the loop below would check nothing.
  ASSERT_GT(tags.Count(), 0u);
  for (size_t i = 0; i < tags.Count(); ++i) {
    const std::string nome = tags[i].Nome();
    SCOPED_TRACE(nome);
    const auto linha =
        std::find_if(tabela.begin(), tabela.end(), [&](const Linha& l) { return l.tag == nome; });
    // Must stop the test and not just record a failure, because linha is dereferenced right after.
    ASSERT_NE(linha, tabela.end()) << "sem amostra";
    // A new printer for each tag, since a sample such as "<logo_imprimir>0" would otherwise change
    // the bytes of the samples after it.
    ReferencePrinter p;
    std::string out;
    ASSERT_NO_THROW(out = p.traduzir(linha->texto)) << linha->texto;
    EXPECT_EQ(hex(out), hex(bytes(linha->esperado))) << linha->texto;
  }
  // Every row is a registered name, so the table stays the list of the tags the printer knows.
  for (const auto& l : tabela) EXPECT_NE(tags.AcharTag(l.tag), nullptr) << l.tag;
}

}  // namespace
