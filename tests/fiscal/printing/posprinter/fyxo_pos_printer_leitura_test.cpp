// The receipt-printer component reading its printer: status, information, device features and the
// direct exchange, against a pseudo-terminal serial printer, a loopback TCP printer and a spooler.

#include <gtest/gtest.h>

#include <chrono>

#include "fiscal/printing/posprinter/fyxo_pos_printer.h"
#include "fiscal/printing/posprinter/pos_nomes.h"
#include "tests/fiscal/printing/posprinter/bytes_hex.h"
#include "tests/fiscal/printing/posprinter/pos_printer_fixture.h"
#include "tests/support/fake_ipp_printer.h"
#include "tests/support/fake_receipt_printer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/waits.h"

namespace {

using namespace fiscal::printing;
using namespace std::string_literals;
using printing_test::bytes;
using printing_test::ComponenteDeTeste;

// Moves on one byte after each match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t vezes(const std::string& em, const std::string& pedido) {
  size_t n = 0;
  for (size_t p = em.find(pedido); p != std::string::npos; p = em.find(pedido, p + 1)) ++n;
  return n;
}

// The answers of a reference printer without a cheque station.
void responderComoReferencia(testsupport::ScriptedAnswers& a, const std::string& gaveta) {
  // Only the first answer varies, as it carries the drawer signal. The identification texts start
  // with "_" and end with a zero byte, which the component strips; the last answer, 02, reports a
  // cutter but no cheque station or magnetic reader.
  a.add(bytes("10 04 01"), gaveta);
  a.add(bytes("10 04 02"), bytes("12"));
  a.add(bytes("10 04 04"), bytes("00"));
  a.add(bytes("1D 49 42"), "_EPSON"s + '\0');
  a.add(bytes("1D 49 41"), "_1.05"s + '\0');
  a.add(bytes("1D 49 43"), "_TM-T20"s + '\0');
  a.add(bytes("1D 49 44"), "_X5N1"s + '\0');
  a.add(bytes("1D 49 32"), bytes("02"));
}

// VerificarImpressora is on, so the print below goes through the status check and shows that a
// write-only result is let through.
TEST(FyxoPosPrinterLeitura, ASpoolerPortIsWriteOnlyAndNothingIsAskedOfIt) {
  testsupport::FakeIppPrinter servidor;
  testsupport::ScopedEnv env("CUPS_SERVER", servidor.server().c_str());
  ComponenteDeTeste c;
  c.p.SetPorta("RAW:Caixa");
  c.p.SetModelo(ppEscPosEpson);
  c.p.VerificarImpressora = true;
  c.p.Ativar();
  EXPECT_EQ(c.p.LerStatusImpressora(), FyxoPosPrinterStatus{stApenasEscrita});
  EXPECT_TRUE(c.registrou("   stApenasEscrita, "));
  // -1 means the answer is unknown, as opposed to 0 for a printer that says it has no cheque
  // station.
  EXPECT_EQ(c.p.TemCheque(), -1);
  EXPECT_FALSE(c.p.PodeLerDaPorta());
  try {
    c.p.LerInfoImpressora();
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Leitura de Informações não disponível na porta: dtRawPrinter");
  }
  c.p.ImprimirLinha("ok");  // a write-only status never blocks a print
  ASSERT_EQ(servidor.documents().size(), 1u);
  EXPECT_EQ(servidor.documents()[0].data, bytes("1B 32 1B 74 02 'ok' 0A"));
}

TEST(FyxoPosPrinterLeitura, TheDrawerSignalCanBeInverted) {
  struct Caso {
    std::string gaveta;  // answer to 10 04 01
    bool invertido;
    bool aberta;
  };
  // The two answers differ only in bit 2: 12 has it clear and reads as open, 16 has it set and
  // reads as closed. SinalInvertido swaps the meaning, so 16 with inversion reads as open.
  for (const auto& caso : std::vector<Caso>{{bytes("12"), false, true},
                                            {bytes("16"), false, false},
                                            {bytes("12"), true, false},
                                            {bytes("16"), true, true}}) {
    testsupport::FakeSerialPrinter impressora;
    responderComoReferencia(impressora.answers(), caso.gaveta);
    ComponenteDeTeste c;
    c.p.SetPorta(impressora.path());
    c.p.SetModelo(ppEscPosEpson);
    c.p.Device().setTimeoutMs(testsupport::kWaitMs);  // every read is answered
    c.p.ConfigGaveta().SinalInvertido = caso.invertido;
    const FyxoPosPrinterStatus s = c.p.LerStatusImpressora();
    EXPECT_EQ(s.contains(stGavetaAberta), caso.aberta) << printing_test::hex(caso.gaveta) << caso.invertido;
    // Guards the closed cases: a failed read would also lack stGavetaAberta and could pass for a
    // closed drawer.
    EXPECT_FALSE(s.contains(stErroLeitura));
    EXPECT_FALSE(c.p.Ativo());  // activated for the read and put back
  }
}

TEST(FyxoPosPrinterLeitura, AStatusReadTriesAgainWhileThePrinterStaysSilent) {
  // No answers are scripted, so every request runs into the time-out.
  testsupport::FakeSerialPrinter impressora;
  ComponenteDeTeste c;
  c.p.SetPorta(impressora.path());
  c.p.SetModelo(ppEscPosEpson);
  // Kept short because silence is the expected result here and each try has to wait it out.
  c.p.Device().setTimeoutMs(20);
  const FyxoPosPrinterStatus s = c.p.LerStatusImpressora(3);
  EXPECT_EQ(s, FyxoPosPrinterStatus{stErroLeitura});
  // Three tries of a three-byte request make nine bytes; waiting for them keeps the count below
  // from running before the last try has arrived.
  ASSERT_TRUE(impressora.waitForBytes(9));
  EXPECT_EQ(vezes(impressora.received(), bytes("10 04 01")), 3u);
  EXPECT_TRUE(c.registrou("LerStatusImpressora( 3 )"));
  EXPECT_TRUE(c.registrou("   stErroLeitura, "));
}

TEST(FyxoPosPrinterLeitura, AStatusThatStopsAPrintNamesTheReason) {
  testsupport::FakeSerialPrinter impressora;
  impressora.answers().add(bytes("10 04 01"), bytes("16"));
  // The healthy answer used elsewhere is 12; 16 adds bit 2, which is read as the open cover.
  // Drawer and paper answers stay normal so that the cover is the only reason to stop.
  impressora.answers().add(bytes("10 04 02"), bytes("16"));  // cover open
  impressora.answers().add(bytes("10 04 04"), bytes("00"));
  for (const char* pedido : {"1D 49 42", "1D 49 41", "1D 49 43", "1D 49 44"})
    impressora.answers().add(bytes(pedido), "_X"s + '\0');
  impressora.answers().add(bytes("1D 49 32"), bytes("02"));
  ComponenteDeTeste c;
  c.p.SetPorta(impressora.path());
  c.p.SetModelo(ppEscPosEpson);
  // Without this flag the print would not ask for the status and would not be refused.
  c.p.VerificarImpressora = true;
  c.p.Ativar();
  c.p.Device().setTimeoutMs(testsupport::kWaitMs);  // every read is answered
  // A line left waiting shows that a refused print drops the buffer too, so old text cannot turn
  // up on the next receipt.
  c.p.Buffer().Add("pendente");
  try {
    c.p.ImprimirLinha("x");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Impressora com Tampa Aberta");
  }
  EXPECT_EQ(c.p.Buffer().Count(), 0u);
}

// The number of 1D 49 42 requests tells how often the printer was really asked: LerInfoImpressora
// asks when called, while the Tem... methods share one remembered read.
TEST(FyxoPosPrinterLeitura, InformationAndDeviceFeaturesAreReadOnceUntilTheNextActivation) {
  testsupport::FakeSerialPrinter impressora;
  responderComoReferencia(impressora.answers(), bytes("16"));
  ComponenteDeTeste c;
  c.p.SetPorta(impressora.path());
  c.p.SetModelo(ppEscPosEpson);
  c.p.Device().setTimeoutMs(testsupport::kWaitMs);  // every read is answered
  EXPECT_EQ(c.p.LerInfoImpressora(),
            "Fabricante=EPSON\r\nFirmware=1.05\r\nModelo=TM-T20\r\nSerial=X5N1\r\nGuilhotina=1\r\nCheque=0\r\n"
            " MICR=0\r\nAutenticacao=0\r\n");
  EXPECT_TRUE(c.registrou("TX -> [GS]IB"));
  EXPECT_TRUE(c.registrou("RX <- _EPSON"));

  EXPECT_EQ(c.p.TemCheque(), 0);  // activates for the read and puts the component back
  EXPECT_FALSE(c.p.Ativo());
  EXPECT_EQ(c.p.TemGuilhotina(), 1);
  EXPECT_EQ(c.p.TemMICR(), 0);
  EXPECT_EQ(c.p.TemAutenticacao(), 0);
  // One information read sends five requests of three bytes, 15 in all; two reads are expected,
  // the explicit one and the first Tem... call.
  ASSERT_TRUE(impressora.waitForBytes(2 * 15));
  EXPECT_EQ(vezes(impressora.received(), bytes("1D 49 42")), 2u);  // the explicit read and one for the features

  c.p.Ativar();  // forgets them
  EXPECT_EQ(c.p.TemCheque(), 0);
  // The third request proves that Ativar discarded the remembered features, as another printer may
  // be connected by then.
  EXPECT_EQ(vezes(impressora.received(), bytes("1D 49 42")), 3u);
}

// The connection is accepted but nothing is answered, so TxRx has to run to the end of its wait
// before it throws.
TEST(FyxoPosPrinterLeitura, TxRxOnTcpWaitsAtLeastOneAndAHalfSecondsWhenGivenNoTimeOut) {
  testsupport::FakeTcpPrinter silenciosa;
  ComponenteDeTeste c;
  c.p.SetPorta(silenciosa.portName());
  c.p.Ativar();
  ASSERT_EQ(c.p.Device().timeoutMs(), 300);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_THROW(c.p.TxRx(bytes("10 04 01"), 1, 0, false), std::exception);
  // Measured in real time, with a margin of 50 ms below the 1500 expected so that timer rounding
  // does not fail the test.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1450));
  EXPECT_EQ(c.p.Device().timeoutMs(), 300);  // restored after the exchange
  // The only pause taken through the component's own clock is one of 10; the long wait happens in
  // the device's read.
  EXPECT_EQ(c.tempo.esperas, std::vector<int>{10});
}

}  // namespace
