// The other printer families' status and information reads through the component, against the
// loopback TCP printer, and Daruma's configuration when the component activates on such a port.

#include <gtest/gtest.h>

#include "fiscal/printing/posprinter/fyxo_pos_printer.h"
#include "fiscal/printing/posprinter/pos_nomes.h"
#include "tests/fiscal/printing/posprinter/bytes_hex.h"
#include "tests/fiscal/printing/posprinter/pos_printer_fixture.h"
#include "tests/support/fake_receipt_printer.h"
#include "tests/support/waits.h"

namespace {

using namespace fiscal::printing;
using namespace std::string_literals;
using printing_test::bytes;
using printing_test::ComponenteDeTeste;

TEST(EscVariantesPorta, BematechReadsItsFiveStatusBytesAndItsInformation) {
  testsupport::FakeTcpPrinter impressora;
  auto& a = impressora.answers();
  a.add(bytes("1D F8 31"), bytes("08 44 00 00 00"));
  a.add(bytes("1D F9 27 00"), "MP-4200 TH");
  a.add(bytes("1D F9 27 01"), "123");
  a.add(bytes("1D F9 27 03"), "1.0");
  ComponenteDeTeste c;
  c.p.SetPorta(impressora.portName());
  c.p.SetModelo(ppEscBematech);
  // The serial number is read as whatever arrives within the time-out (up to 255 bytes): the
  // fake's three come at once, long before it ends.
  c.p.Device().setTimeoutMs(5000);
  EXPECT_EQ(NomesStatus(c.p.LerStatusImpressora()),
            NomesStatus({stOffLine, stSemPapel, stGavetaAberta, stTampaAberta, stErro}));
  EXPECT_EQ(c.p.LerInfoImpressora(), "Modelo=MP-4200 TH\r\nSerial=123\r\nFirmware=1.0\r\nGuilhotina=1\r\n");
}

TEST(EscVariantesPorta, DarumaTakesItsColumnsFromThePrinterWhenActivated) {
  testsupport::FakeTcpPrinter impressora;
  auto& a = impressora.answers();
  a.add(bytes("1B C7"), "01.50\r");
  a.add(bytes("1B C3"), "2100\r");
  a.add(bytes("1B E5"), std::string(11, '0') + "2" + std::string(30, '0') + "\r");
  ComponenteDeTeste c;
  c.p.SetPorta(impressora.portName());
  c.p.SetModelo(ppEscDaruma);
  c.p.Device().setTimeoutMs(testsupport::kWaitMs);  // every read is answered
  c.p.Ativar();
  EXPECT_EQ(c.p.ColunasFonteNormal(), 34);
  EXPECT_EQ(c.p.ColunasFonteCondensada(), 40);  // 34 / 0.8421
  ASSERT_TRUE(impressora.waitFor([](const std::vector<std::string>& conexoes, int) {
    return !conexoes.empty() && conexoes[0].find("\x1B\xC6"s + std::string(30, 'X') + "1") != std::string::npos;
  }));
  // Configured: the first print starts with the plain initialisation.
  c.p.ImprimirLinha("ok");
  EXPECT_TRUE(impressora.waitFor([](const std::vector<std::string>& conexoes, int) {
    return !conexoes.empty() && conexoes[0].ends_with(bytes("1B 32 'ok' 0A"));
  }));
}

TEST(EscVariantesPorta, CustomNamesItsModelFromTheAnswers) {
  testsupport::FakeTcpPrinter impressora;
  auto& a = impressora.answers();
  a.add(bytes("1D 49 03"), "1.04");
  a.add(bytes("1D 49 01"), bytes("FF"));
  a.add(bytes("1D 49 FF"), bytes("02 0A"));
  a.add(bytes("1D 49 02"), bytes("00"));
  ComponenteDeTeste c;
  c.p.SetPorta(impressora.portName());
  c.p.SetModelo(ppCustomPos);
  c.p.Device().setTimeoutMs(testsupport::kWaitMs);  // every read is answered
  EXPECT_EQ(c.p.LerInfoImpressora(), "Fabricante=CUSTOM\r\nFirmware=1.04\r\nModelo=K3\r\nGuilhotina=0\r\n");
  EXPECT_EQ(c.p.TemGuilhotina(), 0);
}

}  // namespace
