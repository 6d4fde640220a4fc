// One print from UTF-8 text to bytes: code page, line ends, final line feed, initialisation.

#include <gtest/gtest.h>

#include "bytes_hex.h"
#include "fiscal/printing/posprinter/pos_code_page.h"
#include "fiscal/printing/posprinter/pos_log_text.h"
#include "reference_printer.h"

namespace {

using namespace printing_test;
using namespace fiscal::printing;

TEST(PosTextPipeline, TextGoesToThePrinterCodePageOnceBeforeTheTags) {
  struct Caso {
    FyxoPosPaginaCodigo pagina;
    std::string esperado;
  };
  // "Ação" with the width of a centred block counted in printer bytes (4, not 6 UTF-8 bytes).
  for (const auto& c : std::vector<Caso>{
           {pc850, "41 87 C6 6F"},
           {pc437, "41 87 3F 6F"},  // no "ã" in 437
           {pc860, "41 87 84 6F"},
           {pc1252, "41 E7 E3 6F"},
           {pcUTF8, "41 C3 A7 C3 A3 6F"},
           {pcNone, "41 63 61 6F"},
       }) {
    SCOPED_TRACE(c.pagina);
    ReferencePrinter p;
    p.ctx.PaginaDeCodigo = c.pagina;
    EXPECT_EQ(hex(p.pipeline.Traduzir("A\xC3\xA7\xC3\xA3o", false, true, true)), c.esperado);
  }
  ReferencePrinter p;
  p.ctx.ColunasFonteNormal = 8;
  EXPECT_EQ(hex(p.pipeline.Traduzir("<ce>A\xC3\xA7\xC3\xA3o</ce>", false, true, true)), "20 20 41 87 C6 6F 20 20");
}

TEST(PosTextPipeline, TextInsideIgnoredTagsIsStillConverted) {
  ReferencePrinter p;
  EXPECT_EQ(hex(p.pipeline.Traduzir("<ignorar_tags><bmp>\xC3\xA7</bmp></ignorar_tags>", false, true, true)),
            hex("<bmp>\x87</bmp>"));
  // Printed as text (tags not translated), a picture tag's content is text too.
  p.tradutor.TagProcessor().TraduzirTags = false;
  EXPECT_EQ(hex(p.pipeline.Traduzir("<bmp>\xC3\xA7</bmp>", false, true, true)), hex("<bmp>\x87</bmp>"));
}

TEST(PosTextPipeline, PictureTagsLeftOpenAreReadInOnePass) {
  // 50,000 picture and ignored-tags blocks without their closing tag: searched to the end of the
  // text once per block, this would take many minutes. Their text is converted like the rest.
  const int n = 50000;
  std::string texto, convertido, impresso;
  for (int i = 0; i < n; ++i) {
    texto += i % 2 ? "<bmp>\xC3\xA7" : "<ignorar_tags>\xC3\xA7";
    convertido += i % 2 ? "<bmp>\x87" : "<ignorar_tags>\x87";
    impresso += '\x87';
  }
  ReferencePrinter p;
  EXPECT_EQ(p.pipeline.CodificarPaginaCodigo(texto, true), convertido);
  EXPECT_EQ(p.pipeline.Traduzir(texto, false, true, true), impresso);
}

TEST(PosTextPipeline, LineEndsBecomeTheModelLineFeed) {
  ReferencePrinter p;
  EXPECT_EQ(hex(p.pipeline.Traduzir("a\r\nb\rc\nd", true, false, false)), hex("a\nb\nc\nd\n"));
  p.cmd.Cmd.PuloDeLinha = "\r\n";
  EXPECT_EQ(hex(p.pipeline.Traduzir("a\nb", true, false, false)), hex("a\r\nb\r\n"));
}

TEST(PosTextPipeline, WithoutDecodingTheTagsPrintAsText) {
  ReferencePrinter p;
  EXPECT_EQ(p.pipeline.Traduzir("<N>x", false, false, false), "<N>x");
}

TEST(PosTextPipeline, InitialisationGoesInFrontOnceAfterAStartOrAReset) {
  ReferencePrinter p;
  EXPECT_EQ(p.pipeline.ComInicializacao(""), "");
  EXPECT_FALSE(p.ctx.Inicializada);
  // The reset command alone is sent bare; the printer still needs its initialisation afterwards.
  EXPECT_EQ(hex(p.pipeline.ComInicializacao(bytes("1B 40"))), "1B 40");
  EXPECT_FALSE(p.ctx.Inicializada);
  // Bytes that already carry it are sent as they are.
  EXPECT_EQ(hex(p.pipeline.ComInicializacao(bytes("'a' 1B 32 1B 74 02"))), "61 1B 32 1B 74 02");
  EXPECT_TRUE(p.ctx.Inicializada);

  ReferencePrinter q;
  // "</reset>" clears the flag while the text is translated, so the print that carries it is
  // initialised in front (before the reset, as the component sends it).
  EXPECT_EQ(hex(q.imprimirLinha("</reset>a")), "1B 32 1B 74 02 1B 40 61 0A");
  EXPECT_TRUE(q.ctx.Inicializada);
  EXPECT_EQ(hex(q.imprimirLinha("b")), "62 0A");
  q.ctx.Inicializada = false;
  EXPECT_EQ(hex(q.imprimirLinha("</zera>c")), "1B 40 1B 32 1B 74 02 63 0A");
}

TEST(PosLogText, ControlBytesAreNamedAndOthersNumbered) {
  EXPECT_EQ(TraduzirNaoImprimiveis(bytes("00 01 02 03 05 06 08 09 0A 0C 0D 11 15 1B 1C 1D")),
            "[NUL][SOH][STX][ETX][ENQ][ACK][BS][TAB][LF][FF][CR][WAK][NAK][ESC][FS][GS]");
  EXPECT_EQ(TraduzirNaoImprimiveis(bytes("04 7F 87 'a~'")), "[4][127][135]a~");
}

TEST(PosCodePage, AccentsComeOffTheLetters) {
  EXPECT_EQ(RemoverAcentos("\xC3\x81gua \xC3\xA7\xC3\xA3o \xC3\x9C\xC3\xB1\xC3\xBF \xC3\x86"), "Agua cao Uny \xC3\x86");
}

}  // namespace
