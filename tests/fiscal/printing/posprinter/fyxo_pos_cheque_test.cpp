// Cheques on the receipt printer: the layout table, the fields at their positions, the CMC-7 band
// choosing the bank, and the wait for the cheque, against a serial printer with a cheque station.

#include <gtest/gtest.h>

#include "fiscal/printing/posprinter/fyxo_cmc7.h"
#include "fiscal/printing/posprinter/fyxo_pos_cheques.h"
#include "fiscal/printing/posprinter/fyxo_pos_printer.h"
#include "tests/fiscal/printing/posprinter/bytes_hex.h"
#include "tests/fiscal/printing/posprinter/pos_printer_fixture.h"
#include "tests/support/fake_receipt_printer.h"
#include "tests/support/waits.h"

namespace {

using namespace fiscal::printing;
using namespace std::string_literals;
using printing_test::bytes;
using printing_test::ComponenteDeTeste;
using printing_test::hex;

std::string mensagem(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nenhum erro)";
}

TEST(FyxoPosCheques, TheBuiltInTableAndTheDefaultsOfAFileWithoutBanks) {
  testsupport::TempDir dir;
  FyxoPosCheques t;
  t.SetFileName("");
  ASSERT_NE(t.FindPosCheque(237, false), nullptr);
  EXPECT_EQ(t.BancoPadrao, 341);
  EXPECT_EQ(t.Dimensao, (FyxoPosPonto{154, 93}));
  EXPECT_EQ(t.Itens().size(), 9u);
  const FyxoPosCheque* bb = t.FindPosCheque(1, false);
  ASSERT_NE(bb, nullptr);
  EXPECT_EQ(bb->Nome, "BANCO DO BRASIL");
  EXPECT_EQ(bb->Complemento, (FyxoPosPonto{165, 10}));
  EXPECT_EQ(t.FindPosCheque(999, true)->CodBanco, 341);
  EXPECT_EQ(t.FindPosCheque(999, false), nullptr);
  EXPECT_NE(FyxoPosCheques::TextoPadrao().find("\r\n; "), std::string_view::npos);  // comments kept

  struct Caso {
    std::string texto;
    int bancoPadrao;
    int primeiro;
    std::string nome;
  };
  for (const auto& caso : std::vector<Caso>{
           {"[Cheque]\nDimensao=160,90\n", 0, 0, "PADRAO"},
           {"[Cheque]\nBancoPadrao=999\n[abc]\nNome=X\n[104]\nNome=CAIXA\nValor=1x,7\n[237]\nNome=BRADESCO\n", 104, 104,
            "CAIXA"},
       }) {
    testsupport::writeFile(dir / "FyxoPosCheque.ini", caso.texto);
    FyxoPosCheques f;
    f.SetFileName((dir / "FyxoPosCheque.ini").string());
    f.Load();
    EXPECT_EQ(f.BancoPadrao, caso.bancoPadrao);
    ASSERT_FALSE(f.Itens().empty());
    EXPECT_EQ(f.Itens().front().CodBanco, caso.primeiro);
    EXPECT_EQ(f.Itens().front().Nome, caso.nome);
  }
  FyxoPosCheques f;
  f.SetFileName((dir / "FyxoPosCheque.ini").string());
  EXPECT_EQ(f.FindPosCheque(104, false)->Valor, (FyxoPosPonto{0, 7}));  // "1x" is not a number

  EXPECT_EQ(LerPontoCheque("165"), (FyxoPosPonto{165, 0}));
  EXPECT_EQ(LerPontoCheque("a,b"), (FyxoPosPonto{0, 0}));
  EXPECT_EQ(mensagem([&] { f.SetFileName((dir / "falta.ini").string()); }),
            "Arquivo: " + (dir / "falta.ini").string() + " não encontrado");
}

// A serial printer with a cheque station and a magnetic reader; `slip` answers the cheque-station
// status requests.
struct ImpressoraDeCheques {
  testsupport::FakeSerialPrinter serial;
  ComponenteDeTeste c;
  explicit ImpressoraDeCheques(const std::string& slip) {
    auto& a = serial.answers();
    a.add(bytes("10 04 01"), bytes("16"));
    a.add(bytes("10 04 02"), bytes("12"));
    a.add(bytes("10 04 04"), bytes("00"));
    a.add(bytes("10 04 05"), slip);
    a.add(bytes("10 04 08 01"), slip);
    a.add(bytes("1D 49 42"), "_EPSON"s + '\0');
    a.add(bytes("1D 49 41"), "_1.0"s + '\0');
    a.add(bytes("1D 49 43"), "_TM-H6000"s + '\0');
    a.add(bytes("1D 49 44"), "_X1"s + '\0');
    a.add(bytes("1D 49 32"), bytes("0A"));
    c.p.SetPorta(serial.path());
    c.p.SetModelo(ppEscPosEpson);
    c.p.Device().setTimeoutMs(testsupport::kWaitMs);  // every read is answered
    c.p.Cheques().SetFileName("");
    c.p.Ativar();
  }
  // Everything up to the end of the page (form feed after standard mode).
  std::string recebido() {
    serial.waitForPart(bytes("1B 53 0C"));
    return serial.received();
  }
};

// ESC $ x, GS $ y: where page mode writes next.
std::string posicao(int x, int y) {
  return "\x1B\x24"s + static_cast<char>(x & 0xFF) + static_cast<char>(x >> 8) + "\x1D\x24" +
         static_cast<char>(y & 0xFF) + static_cast<char>(y >> 8);
}

TEST(FyxoPosPrinterCheque, ABankWithoutLayoutPrintsWithTheDefaultBanksPositions) {
  ImpressoraDeCheques i(bytes("08"));
  i.c.p.ImprimirCheque(999, 1234.5, platform::Date(2026, 3, 7), "Fulano", "Curitiba", "Obs");
  EXPECT_TRUE(i.c.registrou("   Banco 999 nao encontrado, usando Banco: 341"));
  const std::string r = i.recebido();
  EXPECT_NE(r.find(posicao(615, 161) + "#1.234,50#\n"), std::string::npos) << hex(r);   // 341's amount
  EXPECT_NE(r.find(posicao(5, 285) + "Fulano\n"), std::string::npos) << hex(r);         // X 165 on 154 mm
  EXPECT_NE(r.find("Reais e Cinquenta Centavos#\n"), std::string::npos) << r;            // words name the currency
  EXPECT_NE(r.find("Mar\x87o\n"), std::string::npos);                                    // code page 850
  EXPECT_NE(r.find("2026\n"), std::string::npos);
  EXPECT_NE(r.find(bytes("1B 4C 1B 54 01 1B 32 1B 57 00 00 00 00 1C 02 5A 03")), std::string::npos);  // page mode
  EXPECT_NE(r.find(bytes("1B 0C 1B 53 0C")), std::string::npos);  // print the page, back to standard, eject
}

TEST(FyxoPosPrinterCheque, TheBankReadFromTheChequeBandChoosesTheLayout) {
  ImpressoraDeCheques i(bytes("08"));  // waiting, and already at its top of form
  FyxoCMC7 banda;
  banda.MontaCMC7("237", "1234", "0001234567", "000123", "018", "5");
  // "_", a status byte with bit 5 clear, the band, the terminator.
  i.serial.answers().add(bytes("1C 62"), "_\x40"s + banda.CMC7() + '\0');
  i.c.p.ImprimirCheque(341, 10, platform::Date(2026, 3, 7), "Fulano", "Curitiba", "", true, 5);
  EXPECT_TRUE(i.c.registrou("   Usando CodBanco 237, lido do CMC7"));
  const std::string r = i.recebido();
  EXPECT_NE(r.find(posicao(22, 217)), std::string::npos) << hex(r);  // 237's amount in words
  EXPECT_EQ(r.find(posicao(22, 204)), std::string::npos);            // not 341's
}

TEST(FyxoPosPrinterCheque, AChequeThatNeverReachesItsTopOfFormEndsTheWaitAsCancelled) {
  ImpressoraDeCheques i(bytes("28"));  // waiting for the cheque, never at its top of form
  std::vector<FyxoPosOperacaoCheque> eventos;
  i.c.p.OnAguardarCheque = [&](FyxoPosPrinterStatus, FyxoPosOperacaoCheque op, bool&) { eventos.push_back(op); };
  const auto inicio = i.c.tempo.agora;
  i.c.p.ImprimirCheque(341, 10, platform::Date(2026, 3, 7), "Fulano", "Curitiba", "", true, 2);
  ASSERT_FALSE(eventos.empty());
  EXPECT_EQ(eventos.front(), agcImpressao);
  EXPECT_EQ(eventos.back(), agcCancelado);
  EXPECT_EQ(std::count(eventos.begin(), eventos.end(), agcImpressao), 4);  // every half second for two seconds
  EXPECT_EQ(i.c.tempo.agora.addSeconds(-2).time.second, inicio.time.second);
  EXPECT_TRUE(i.serial.waitForPart(bytes("10 05 03 18 1B 53 1C 61 32 0C")));  // ejected
  const std::string r = i.serial.received();
  EXPECT_EQ(r.find(bytes("1B 4C")), std::string::npos);                                      // nothing printed
}

TEST(FyxoPosPrinterCheque, TheWaitEndsWhenTheHandlerCancelsAndAPrinterWithoutStationIsRefused) {
  ImpressoraDeCheques i(bytes("28"));
  int chamadas = 0;
  i.c.p.OnAguardarCheque = [&](FyxoPosPrinterStatus, FyxoPosOperacaoCheque op, bool& cancelar) {
    if (op == agcSleep && ++chamadas == 3) cancelar = true;
  };
  i.c.p.ImprimirTextoCheque(100, 50, "<n>Texto</n>", true, 0);
  EXPECT_EQ(chamadas, 3);
  EXPECT_TRUE(i.serial.waitForPart(bytes("10 05 03 18")));
  EXPECT_EQ(i.serial.received().find(bytes("1B 4C")), std::string::npos);

  testsupport::FakeSerialPrinter semCheque;
  for (const char* pedido : {"1D 49 42", "1D 49 41", "1D 49 43", "1D 49 44"})
    semCheque.answers().add(bytes(pedido), "_X"s + '\0');
  semCheque.answers().add(bytes("1D 49 32"), bytes("02"));
  ComponenteDeTeste c;
  c.p.SetPorta(semCheque.path());
  c.p.SetModelo(ppEscPosEpson);
  c.p.Device().setTimeoutMs(testsupport::kWaitMs);  // every read is answered
  c.p.Ativar();
  EXPECT_EQ(mensagem([&] { c.p.ImprimirCheque(1, 1, platform::Date(2026, 1, 1), "", "", ""); }),
            "Sem Impressora de Cheques");
  EXPECT_EQ(mensagem([&] { c.p.LerCMC7(); }), "Sem leitor MICR");
}

}  // namespace
