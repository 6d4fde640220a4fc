// The receipt-printer component printing: activation, the line buffer, copies and initialisation,
// line ends, the send event, commands, layout calculations, models and the log file.

#include "fiscal/printing/posprinter/fyxo_pos_printer.h"

#include <gtest/gtest.h>

#include "fiscal/printing/posprinter/e_pos_printer_exception.h"
#include "fiscal/printing/posprinter/fyxo_esc_pos_epson.h"
#include "tests/fiscal/printing/posprinter/bytes_hex.h"
#include "tests/fiscal/printing/posprinter/pos_printer_fixture.h"
#include "tests/support/fake_receipt_printer.h"

namespace {

using namespace fiscal::printing;
using printing_test::bytes;
using printing_test::ComponenteDeTeste;
using printing_test::hex;
using testsupport::readFile;

// The reference model's initialisation with the default settings: default spacing, code page 850.
const std::string kInicializa = "1B 32 1B 74 02";

// Returns the message of a std::exception, or a fixed text when nothing was thrown, so an
// unexpected success shows up as a readable mismatch.
std::string mensagem(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nenhum erro)";
}

// The same component is tried twice: first the print is refused because nobody activated it, then
// ControlePorta lets the print activate it.
TEST(FyxoPosPrinter, PrintingWhileInactiveFailsAndEmptiesTheBufferUnlessItControlsThePort) {
  ComponenteDeTeste c;
  const std::string arquivo = c.usarArquivo();
  c.p.SetModelo(ppEscPosEpson);
  c.p.Buffer().Add("pendente");
  EXPECT_EQ(mensagem([&] { c.p.ImprimirLinha("abc"); }), "Não está Ativo");
  // The buffer is emptied even though nothing was printed; this is why "pendente" is absent from
  // the file at the end.
  EXPECT_EQ(c.p.Buffer().Count(), 0u);

  c.p.ControlePorta = true;
  c.p.ImprimirLinha("abc");
  EXPECT_TRUE(c.p.Ativo());
  EXPECT_FALSE(c.p.Device().isOpen());  // opened for the send and closed after it
  EXPECT_EQ(hex(readFile(arquivo)), hex(bytes(kInicializa + " 'abc' 0A")));
}

TEST(FyxoPosPrinter, BufferLinesComeFirstJoinedByLineFeedsWithTheTextRightAfterThem) {
  ComponenteDeTeste c;
  const std::string arquivo = c.usarArquivo();
  c.p.SetModelo(ppEscPosEpson);
  c.p.Ativar();
  c.p.Buffer().Add("linha 1");
  c.p.Buffer().Add("linha 2");
  c.p.Imprimir("abc");
  // Imprimir adds no line feed of its own: the feed stands between the two buffer lines, and "abc"
  // continues the last one.
  EXPECT_EQ(hex(readFile(arquivo)), hex(bytes(kInicializa + " 'linha 1' 0A 'linha 2abc'")));
  EXPECT_EQ(c.p.Buffer().Count(), 0u);
}

// CR LF, a lone CR and a lone LF each count as one line end. So "\r\r\n\n" is CR, CR LF and LF,
// giving three feeds and not four. No initialisation bytes are expected, since neither plain text
// nor the bare model class sends any.
TEST(FyxoPosPrinter, LineEndsBecomeTheModelsLineFeedOnceEach) {
  // A model whose line feed is CR LF must not get it doubled.
  class CrLf : public FyxoPosPrinterClass {
   public:
    using FyxoPosPrinterClass::FyxoPosPrinterClass;
  };
  struct Caso {
    bool crlf;
    std::string texto, esperado;
  };
  for (const auto& caso : std::vector<Caso>{
           {false, "a\r\nb\rc\nd", "'a' 0A 'b' 0A 'c' 0A 'd'"},
           {false, "\r\r\n\n", "0A 0A 0A"},
           {true, "a\r\nb\rc\nd", "'a' 0D 0A 'b' 0D 0A 'c' 0D 0A 'd'"},
       }) {
    ComponenteDeTeste c;
    const std::string arquivo = c.usarArquivo();
    CrLf externo(c.p.Contexto(), &c.p);
    if (caso.crlf) {
      // Set before the model is handed over, so the component already finds CR LF as its line feed
      // when it converts the text.
      externo.Cmd.PuloDeLinha = "\r\n";
      c.p.SetModeloExterno(&externo);
    }
    c.p.Ativar();
    c.p.Imprimir(caso.texto);
    EXPECT_EQ(hex(readFile(arquivo)), hex(bytes(caso.esperado))) << caso.texto;
  }
}

// Closing a file port ends what the initialisation applied to, so with ControlePorta the bytes go
// out again before every copy; with the port left open they go out once.
TEST(FyxoPosPrinter, CopiesAreInitialisedOnceOrBeforeEachWhenTheFilePortIsClosedBetween) {
  for (bool controle : {false, true}) {
    ComponenteDeTeste c;
    const std::string arquivo = c.usarArquivo();
    c.p.SetModelo(ppEscPosEpson);
    c.p.ControlePorta = controle;
    c.p.Ativar();
    // The first flag leaves out the final line feed, the next two decode and translate the tags,
    // and 3 is the number of copies.
    c.p.Imprimir("<n>x</n>", false, true, true, 3);
    // The bold tags become 1B 21 08 and 1B 21 00, so each copy switches bold off again before the
    // next one starts.
    const std::string copia = " 1B 21 08 'x' 1B 21 00";
    const std::string esperado = controle ? kInicializa + copia + " " + kInicializa + copia + " " + kInicializa + copia
                                          : kInicializa + copia + copia + copia;
    EXPECT_EQ(hex(readFile(arquivo)), hex(bytes(esperado))) << "ControlePorta " << controle;
  }
}

// The counterpart of the file port: the printer behind a serial port keeps its settings while the
// port is closed, so the second copy is sent without a new initialisation.
TEST(FyxoPosPrinter, ASerialPortKeepsItsInitialisationBetweenControlledSends) {
  testsupport::FakeSerialPrinter impressora;
  ComponenteDeTeste c;
  c.p.SetPorta(impressora.path());
  c.p.SetModelo(ppEscPosEpson);
  c.p.ControlePorta = true;
  c.p.Imprimir("x", false, true, true, 2);
  // Five initialisation bytes and one "x" for each of the two copies make seven.
  ASSERT_TRUE(impressora.waitForBytes(7));
  EXPECT_EQ(hex(impressora.received()), hex(bytes(kInicializa + " 'xx'")));
}

TEST(FyxoPosPrinter, AHandledSendEventGetsTheBytesAndTheDeviceNothing) {
  ComponenteDeTeste c;
  const std::string arquivo = c.usarArquivo();
  c.p.SetModelo(ppEscPosEpson);
  std::vector<std::string> enviados;
  c.p.OnEnviarStringDevice = [&](const std::string& b, bool& tratado) {
    enviados.push_back(b);
    // Marking the bytes as handled is what keeps them from the device; the file stays empty for
    // that reason.
    tratado = true;
  };
  c.p.Ativar();
  c.p.ImprimirLinha("ok");
  // The handler gets the initialisation and the text in a single call, exactly as the device would
  // have received them.
  EXPECT_EQ(enviados, std::vector<std::string>{bytes(kInicializa + " 'ok' 0A")});
  EXPECT_EQ(readFile(arquivo), "");
  EXPECT_TRUE(c.registrou("OnEnviarStringDevice([ESC]2[ESC]t[STX]ok[LF])"));
}

TEST(FyxoPosPrinter, ABufferOverItsLimitIsPrintedAtOnce) {
  ComponenteDeTeste c;
  const std::string arquivo = c.usarArquivo();
  // The limit is the number of lines that may wait: two stay in the buffer, and the third triggers
  // the print of all three.
  c.p.LinhasBuffer = 2;
  c.p.Ativar();
  c.p.Buffer().Add("1");
  c.p.Buffer().Add("2");
  EXPECT_EQ(readFile(arquivo), "");
  c.p.Buffer().Add("3");
  // No model is set, so plain text goes out without initialisation, and the last line has no feed
  // after it.
  EXPECT_EQ(readFile(arquivo), "1\n2\n3");
  EXPECT_EQ(c.p.Buffer().Count(), 0u);
  EXPECT_TRUE(c.registrou("Esvaziando Buffer: 3 linhas"));
}

// The commands run on an active component and their bytes are compared as one stream, so their
// order matters.
TEST(FyxoPosPrinter, CommandsSendTheirBytesAndWaitAfterACutOrTheDrawer) {
  ComponenteDeTeste c;
  const std::string arquivo = c.usarArquivo();
  c.p.SetModelo(ppEscPosEpson);
  c.p.LinhasEntreCupons() = 3;
  c.p.Ativar();
  c.p.Zerar();        // reset, then the initialisation it already carries
  c.p.PularLinhas(0);  // LinhasEntreCupons lines
  c.p.CortarPapel(true);
  c.p.AbrirGaveta(2);
  // Zerar sends 1B 40 with the initialisation, and no second one follows. PularLinhas(0) falls
  // back to the three lines set above, each a space and a feed. The partial cut ends in 01, and
  // drawer 2 goes out counted from zero, as 01.
  EXPECT_EQ(hex(readFile(arquivo)),
            hex(bytes("1B 40 " + kInicializa + " 20 0A 20 0A 20 0A 1D 56 01 1B 70 01 32 C8")));
  // One pause of 500 after the cut and one after the drawer; resetting and feeding lines add none.
  EXPECT_EQ(c.tempo.esperas, (std::vector<int>{500, 500}));
  EXPECT_TRUE(c.registrou("PularLinhas(0)"));
  EXPECT_TRUE(c.registrou("CortarPapel(Parcial)"));
  EXPECT_TRUE(c.p.Inicializada());
}

// The calls build on each other: the spacing set here is still in force for the line count and for
// the page region.
TEST(FyxoPosPrinter, LayoutCalculationsOfTheReceiptText) {
  ComponenteDeTeste c;
  // Each line takes its spacing plus 2 dots: 3 x (60 + 2) = 186, and with spacing 30, 3 x (30 + 2)
  // = 96.
  EXPECT_EQ(c.p.CalcularAlturaTexto(3), 186);  // spacing 0 counts as 60
  c.p.EspacoEntreLinhas() = 30;
  EXPECT_EQ(c.p.CalcularAlturaTexto(3), 96);
  // The division drops the remainder: 100 / 32 leaves room for 3 whole lines.
  EXPECT_EQ(c.p.CalcularLinhasAltura(100), 3);
  EXPECT_EQ(c.p.CalcularAlturaQRCodeAlfaNumM(std::string(20, 'x')), 280);
  EXPECT_EQ(c.p.CalcularAlturaQRCodeAlfaNumM(std::string(599, 'x')), 696);
  // 599 characters are still accepted, 600 are already too many.
  EXPECT_EQ(mensagem([&] { c.p.CalcularAlturaQRCodeAlfaNumM(std::string(600, 'x')); }), "QRCode muito grande");
  EXPECT_EQ(c.p.ConfigurarRegiaoModoPagina(10, 20, 300, 400, dirBaixoParaTopo),
            "<mp_direcao>3</mp_direcao><mp_esquerda>10</mp_esquerda><mp_topo>20</mp_topo><mp_altura>300</mp_altura>"
            "<mp_largura>400</mp_largura><mp_espaco>30</mp_espaco></mp_configurar>");

  c.p.SetModelo(ppEscPosEpson);
  // The widths come from the model: 48 columns, 64 condensed and half of 48 expanded.
  EXPECT_EQ(c.p.Colunas(), 48);
  EXPECT_EQ(c.p.ColunasFonteCondensada(), 64);
  EXPECT_EQ(c.p.ColunasFonteExpandida(), 24);
  // Decoding the tags changes the current font state, and Colunas follows it. With expanded and
  // condensed both on, the condensed width counts.
  c.p.TagProcessor().DecodificarTagsFormatacao("<e><c>");
  EXPECT_EQ(c.p.Colunas(), 64);
  c.p.SetModelo(ppTexto);
  // Plain text has no condensed font, so the width stays at the normal 48 columns.
  EXPECT_EQ(c.p.ColunasFonteCondensada(), 48);
}

TEST(FyxoPosPrinter, ClearingTheExternalModelLeavesPlainTextAndNoExternalModel) {
  ComponenteDeTeste c;
  FyxoEscPosEpson externo(c.p.Contexto(), &c.p);
  externo.ModeloStr = "MeuModelo";
  // Assigning an external model also selects ppExterno; no separate SetModel call is needed.
  c.p.SetModeloExterno(&externo);
  EXPECT_EQ(c.p.Modelo(), ppExterno);
  EXPECT_EQ(c.p.PosPrinter().ModeloStr, "MeuModelo");
  // Clearing must fall back to a built-in model, as the component would otherwise keep using an
  // object that its owner may destroy.
  c.p.SetModeloExterno(nullptr);
  EXPECT_EQ(c.p.Modelo(), ppTexto);
  EXPECT_EQ(c.p.ModeloExterno(), nullptr);
  EXPECT_EQ(c.p.PosPrinter().ModeloStr, "Texto");
  EXPECT_EQ(mensagem([&] { c.p.SetModelo(ppExterno); }), "Nenhum Modelo Externo atribuído");
  // The refused change leaves the previous model in place.
  EXPECT_EQ(c.p.Modelo(), ppTexto);
}

// The initialisation bytes belong to a model, so a change while active closes the component, and
// the caller has to activate it again.
TEST(FyxoPosPrinter, ChangingTheModelWhileActiveDeactivatesFirst) {
  ComponenteDeTeste c;
  c.usarArquivo();
  c.p.Ativar();
  c.p.SetModelo(ppEscPosEpson);
  EXPECT_FALSE(c.p.Ativo());
  EXPECT_TRUE(c.registrou("SetModelo(ppEscPosEpson)"));
}

TEST(FyxoPosPrinter, TheLogFileHasTheActivationBlockAndTimedLinesWithControlBytesNamed) {
  ComponenteDeTeste c;
  // Takes away the fixture's handler, which collects the entries in memory for the other tests, so
  // that this test exercises the file.
  c.p.OnGravarLog = nullptr;
  const std::string arquivo = c.usarArquivo();
  c.p.ArqLOG = (c.pasta / "pos.log").string();
  c.p.SetModelo(ppEscPosEpson);
  c.p.Ativar();
  c.p.ImprimirLinha("ok");
  const std::string log = readFile(c.p.ArqLOG);
  const std::string tracos(80, '-');
  // The date and time are fixed by the fixture's clock, which allows the block to be compared as a
  // whole, CR LF line ends included.
  const std::string bloco = "\r\n" + tracos + "\r\nATIVAR - 07/03/26 14:05:09:042\r\n  - Modelo.: EscPosEpson\r\n" +
                            "  - TimeOut: 300 milissegundos\r\n  - Porta..: " + arquivo + "\r\n  - Tipo...: File\r\n" +
                            tracos + "\r\n\r\n";
  EXPECT_NE(log.find(bloco), std::string::npos) << log;
  EXPECT_NE(log.find("-- 07/03 14:05:09:042 - SetModelo(ppEscPosEpson)\r\n"), std::string::npos);
  EXPECT_NE(log.find("-- 07/03 14:05:09:042 - Imprimir, Copias:1, DecodificarTags:SIM, TraduzirTags:SIM\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("-- 07/03 14:05:09:042 - EnviarStringDevice - Inicializando: [ESC]2[ESC]t[STX]\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("-- 07/03 14:05:09:042 - EnviarStringDevice([ESC]2[ESC]t[STX]ok[LF])\r\n"), std::string::npos);

  // A log that cannot be written does not stop the printing.
  c.p.ArqLOG = (c.pasta / "nao" / "existe" / "pos.log").string();
  // The folder of the new log file does not exist, so the entry is lost while the text still has
  // to reach the printer.
  c.p.ImprimirLinha("segue");
  EXPECT_NE(readFile(arquivo).find("segue"), std::string::npos);
}

TEST(FyxoPosPrinter, TheSerialParametersAreLoggedForASerialPort) {
  testsupport::FakeSerialPrinter impressora;
  ComponenteDeTeste c;
  c.p.SetPorta(impressora.path());
  c.p.Ativar();
  ASSERT_FALSE(c.log.empty());
  // The activation block is the first entry logged; the serial parameters appear in it right after
  // the port type.
  EXPECT_NE(c.log.front().find("  - Tipo...: Serial\r\n  - Params.: Baud:9600 Data:8 Parity:N Stop:1 Handshake:Nenhum\r\n"),
            std::string::npos);
  c.p.Desativar();
  // 96 characters cover the line end, the 80 dashes, another line end and "DESATIVAR - " (2 + 80 +
  // 2 + 12), stopping just before the date.
  EXPECT_EQ(c.log.back().substr(0, 96), "\r\n" + std::string(80, '-') + "\r\nDESATIVAR - ");
}

// The port is a file in a folder that does not exist; the system's own error text is appended to
// the port name.
TEST(FyxoPosPrinter, APortThatCannotBeOpenedLeavesTheComponentInactive) {
  ComponenteDeTeste c;
  c.p.SetPorta((c.pasta / "falta" / "x.prn").string());
  EXPECT_EQ(mensagem([&] { c.p.Ativar(); }),
            "Erro ao abrir a porta " + (c.pasta / "falta" / "x.prn").string() + ": No such file or directory");
  EXPECT_FALSE(c.p.Ativo());
}

TEST(FyxoPosPrinter, ImprimirTagsPrintsTheHelpCondensedAndLiterallyThenCuts) {
  ComponenteDeTeste c;
  const std::string arquivo = c.usarArquivo();
  c.p.SetModelo(ppEscPosEpson);
  c.p.Ativar();
  c.p.ImprimirTags();
  const std::string saida = readFile(arquivo);
  // The tags must reach the paper as text: if they were decoded, the help would switch fonts
  // instead of showing their names.
  EXPECT_NE(saida.find("<e> - Liga Expandido\n</e> - Desliga Expandido"), std::string::npos);
  EXPECT_NE(saida.find("<ce> - Bloco - Texto Centralizado"), std::string::npos);
  // The output ends with a full cut, 00, where a partial one would end in 01.
  EXPECT_EQ(hex(saida.substr(saida.size() - 3)), "1D 56 00");
}

TEST(FyxoPosPrinter, PicturesAndStoredLogosAreLoggedAndSent) {
  ComponenteDeTeste c;
  const std::string arquivo = c.usarArquivo();
  c.p.SetModelo(ppEscPosEpson);
  c.p.Ativar();
  // Sends the initialisation ahead of the cases, so that the bytes compared for each one are its
  // own alone.
  c.p.Inicializar();
  std::string antes = readFile(arquivo);
  struct Caso {
    std::function<void()> operacao;
    std::string log, bytes;
  };
  // A single key of 49, the digit "1", becomes logo number 1 in the short command; two keys use
  // the longer one. -1 takes the configured value, here keys 30 31 and factors 02 01. In the
  // picture command 08 00 and 01 00 are width and height, low byte first, and the length 0B counts
  // the 11 bytes after it.
  for (const auto& caso : std::vector<Caso>{
           {[&] { c.p.ImprimirLogo(49, 0, 2, 1); }, "ImprimirLogo( 49, 0, 2, 1 )", "1C 70 01 01"},
           {[&] { c.p.ImprimirLogo(48, 49, -1, -1); }, "ImprimirLogo( 48, 49, -1, -1 )",
            "1D 28 4C 06 00 30 45 30 31 02 01"},
           {[&] { c.p.ApagarLogo(); }, "ApagarLogo( -1, -1 )", "1D 28 4C 04 00 30 42 30 31"},
           {[&] { c.p.ImprimirImagemRasterStr(bytes("81"), 8, 1); }, "ImprimirImagemRasterStr( 1 bytes, 8, 1 )",
            "1D 28 4C 0B 00 30 70 30 01 01 31 08 00 01 00 81 1D 28 4C 02 00 30 32"},
       }) {
    caso.operacao();
    EXPECT_TRUE(c.registrou(caso.log)) << caso.log;
    const std::string agora = readFile(arquivo);
    // The file only grows, so whatever lies beyond the previous length was sent by this case.
    EXPECT_EQ(hex(agora.substr(antes.size())), hex(bytes(caso.bytes))) << caso.log;
    antes = agora;
  }
}

// The content decides, not the extension: a text file named as a bitmap is reported in the log, no
// exception reaches the caller, and nothing is sent.
TEST(FyxoPosPrinter, AnInvalidPictureFileIsOnlyLogged) {
  ComponenteDeTeste c;
  const std::string arquivo = c.usarArquivo();
  testsupport::writeFile(c.pasta / "nao_bmp.bmp", "texto qualquer");
  c.p.Ativar();
  c.p.ImprimirImagemArquivo((c.pasta / "nao_bmp.bmp").string());
  EXPECT_TRUE(c.registrou("ImprimirImagemArquivo( " + (c.pasta / "nao_bmp.bmp").string() + " ) é inválido"));
  EXPECT_EQ(readFile(arquivo), "");
}

}  // namespace
