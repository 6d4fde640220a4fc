// Device ports against stand-ins on this machine: files, a pseudo-terminal playing a serial
// printer, a TCP printer on 127.0.0.1 and a print server that libcups is pointed at.

#include "platform/ports/device_port.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/fake_ipp_printer.h"
#include "tests/support/fake_receipt_printer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;
using platform::ports::DevicePort;
using platform::ports::PortError;
using platform::ports::PortKind;

// The time-out of a read the fake device answers at once: it costs nothing when the answer comes,
// and no load delays an answer that long.
constexpr int kAnswerMs = 60000;

TEST(DevicePort, TheKindComesFromThePortName) {
  testsupport::FakeSerialPrinter pty;
  testsupport::TempDir dir;
  // Nothing in this name points to a terminal. The link must be followed to the pseudo-terminal
  // for the port to count as serial.
  const std::string link = (dir / "impressora").string();
  std::filesystem::create_symlink(pty.path(), link);
  struct Caso {
    std::string porta;
    PortKind tipo;
  };
  // The prefixes are matched without case. COMX has no number after COM and so is taken as a file
  // name, as is a path that does not exist yet.
  for (const auto& c : std::vector<Caso>{
           {"TCP:192.0.2.10:9100", PortKind::Tcp},
           {"tcp:impressora:9100", PortKind::Tcp},
           {"RAW:Caixa", PortKind::RawPrinter},
           {"DLL", PortKind::Hook},
           {"DLL:EPSON", PortKind::Hook},
           {"COM1", PortKind::Serial},
           {"com12", PortKind::Serial},
           {"/dev/ttyUSB0", PortKind::Serial},
           {"/dev/ttyACM3", PortKind::Serial},
           {"/dev/rfcomm0", PortKind::Serial},
           {pty.path(), PortKind::Serial},
           {link, PortKind::Serial},
           {"/dev/usb/lp0", PortKind::Usb},
           {"LPT1", PortKind::Parallel},
           {"/dev/lp0", PortKind::Parallel},
           {(dir / "saida.prn").string(), PortKind::File},
           {"COMX", PortKind::File},
           {"", PortKind::None},
       }) {
    EXPECT_EQ(DevicePort::kindOf(c.porta), c.tipo) << c.porta;
  }
  // COM and LPT ports count from 1 and the Linux devices from 0, hence COM3 is ttyS2.
  EXPECT_EQ(DevicePort::devicePath("COM3"), "/dev/ttyS2");
  EXPECT_EQ(DevicePort::devicePath("LPT1"), "/dev/lp0");
}

TEST(DevicePort, AFileGetsEachSendAppendedAndCannotBeRead) {
  testsupport::TempDir dir;
  const auto arquivo = dir / "cupom.prn";
  // Text already in the file shows that opening the port neither empties it nor writes over it.
  testsupport::writeFile(arquivo, "antes|");
  DevicePort d;
  d.setPort(arquivo.string());
  d.open();
  d.send("um|");
  // The length of 6 is given because the data holds a NUL, at which a plain literal would end. The
  // 15 below is 6 + 3 + 6 bytes.
  d.send(std::string("dois\0\x1B", 6));
  EXPECT_THROW(d.read(10, 1), PortError);
  d.close();
  EXPECT_EQ(testsupport::readFile(arquivo), std::string("antes|um|dois\0\x1B", 15));
}

TEST(DevicePort, APortThatCannotBeOpenedSaysWhichAndWhy) {
  DevicePort d;
  d.setPort("/nao/existe/pasta/saida.prn");
  try {
    d.open();
    FAIL();
  } catch (const PortError& e) {
    EXPECT_EQ(std::string(e.what()), "Erro ao abrir a porta /nao/existe/pasta/saida.prn: No such file or directory");
  }
  // After a failed open the port counts as closed.
  EXPECT_FALSE(d.isOpen());
}

TEST(DevicePort, ASerialPrinterIsWrittenAndAnswersWithinTheTimeOut) {
  testsupport::FakeSerialPrinter pty;
  // The fake printer replies when it meets these request bytes, so the answers are set up before
  // anything is sent.
  pty.answers().add("\x10\x04\x01", "\x16");
  pty.answers().add("\x1D\x49\x42", "_EPSON"s + '\0');
  DevicePort d;
  d.setPort(pty.path());
  d.serial.baud = 19200;
  d.open();
  // Only the speed was set above; 8 data bits, no parity, one stop bit and no handshake are the
  // defaults.
  EXPECT_EQ(d.paramsToString(), "Baud:19200 Data:8 Parity:N Stop:1 Handshake:Nenhum");
  d.send("\x10\x04\x01");
  // The second argument is the number of bytes to wait for. In the later read it is 0, and the
  // third argument, the byte 0, marks the end instead.
  EXPECT_EQ(d.read(kAnswerMs, 1), "\x16");
  d.send("\x1D\x49\x42");
  EXPECT_EQ(d.read(kAnswerMs, 0, 0), "_EPSON");  // the terminator ends the answer and is not part of it
  d.send("abc");
  // Three sends of 3 bytes each make 9. They reach the other end in their own time, so the test
  // waits before comparing.
  ASSERT_TRUE(pty.waitForBytes(9));
  // The literal is split because "abc" are hex digits too and would be read as part of \x42.
  EXPECT_EQ(pty.received(), "\x10\x04\x01\x1D\x49\x42" "abc");
}

TEST(DevicePort, ASilentPrinterIsATimeOutNotAHang) {
  testsupport::FakeSerialPrinter pty;
  DevicePort d;
  d.setPort(pty.path());
  d.open();
  d.send("\x10\x04\x01");
  const auto t0 = std::chrono::steady_clock::now();
  try {
    d.read(50, 1);
    FAIL() << "a silent printer answered";
  } catch (const PortError& e) {
    EXPECT_EQ(std::string(e.what()), "Tempo esgotado aguardando resposta da porta " + pty.path());
  }
  // Ended by its time-out, not waiting on (no load comes near this bound).
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(120));
}

TEST(DevicePort, ATcpPrinterGetsTheBytesAndAnswersARequest) {
  testsupport::FakeTcpPrinter printer;
  printer.answers().add("\x1D\x49\x32", "\x02");
  DevicePort d;
  d.setPort(printer.portName());
  d.open();
  d.send("Ola\n");
  d.send("\x1D\x49\x32");
  EXPECT_EQ(d.read(kAnswerMs, 1), "\x02");
  d.close();
  // Once the connection has been closed nothing more can arrive, and the record is complete. The
  // single entry below shows that both sends used one connection.
  ASSERT_TRUE(printer.waitFor([](const auto& c, int fechadas) { return fechadas == 1 && !c.empty(); }));
  EXPECT_EQ(printer.connections(), std::vector<std::string>{"Ola\n\x1D\x49\x32"});
}

TEST(DevicePort, ATcpPrinterThatRefusesOrStaysSilentIsNamedInTheError) {
  // A port nobody listens on: take one and let it go.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which lets the system choose a free one; getsockname then tells which it
  // took.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  const int livre = ntohs(a.sin_port);
  ::close(s);

  DevicePort d;
  d.setPort("TCP:127.0.0.1:" + std::to_string(livre));
  try {
    d.open();
    FAIL();
  } catch (const PortError& e) {
    // A failed connection is reported by host and port, without the "TCP:" that the time-out
    // message further down carries as part of the port name.
    EXPECT_EQ(std::string(e.what()), "Erro ao conectar com 127.0.0.1:" + std::to_string(livre) + ": Connection refused");
  }

  testsupport::FakeTcpPrinter silenciosa;
  // The same object is used again after its failed open, now with a port that accepts but never
  // answers.
  d.setPort(silenciosa.portName());
  d.open();
  d.send("\x10\x04\x01");
  try {
    d.read(100, 1);
    FAIL();
  } catch (const PortError& e) {
    EXPECT_EQ(std::string(e.what()), "Tempo esgotado aguardando resposta da porta " + silenciosa.portName());
  }
}

TEST(DevicePort, APrinterThatHangsUpMakesTheSendFailInsteadOfEndingTheProgram) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(s, 1), 0);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  DevicePort d;
  d.setPort("TCP:127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  // The system completes the connection as soon as the socket listens, so open() returns although
  // accept is called only afterwards, on this same thread.
  d.open();
  ::close(::accept(s, nullptr, nullptr));
  ::close(s);
  bool falhou = false;
  // The first sends may still succeed, since they only fill the system's buffer; the failure comes
  // once the other end's refusal has arrived. By default a write to a closed connection raises
  // SIGPIPE, which would end the test program instead of throwing.
  for (int i = 0; i < 50 && !falhou; ++i) {
    try {
      d.send(std::string(4096, 'x'));
    } catch (const PortError& e) {
      falhou = true;
      EXPECT_NE(std::string(e.what()).find("Erro ao enviar dados para a porta TCP:127.0.0.1:"), std::string::npos);
    }
  }
  EXPECT_TRUE(falhou);
}

TEST(DevicePort, AnAnswerThatNeverEndsIsCutOff) {
  testsupport::FakeTcpPrinter printer;
  // 71680 bytes with no zero among them, so the terminator that the read below waits for never
  // comes.
  printer.answers().add("?", std::string(70 * 1024, 'x'));
  DevicePort d;
  d.setPort(printer.portName());
  d.open();
  d.send("?");
  // Cut off by its size, long before the time-out: what arrived before a time-out would be the answer.
  try {
    d.read(kAnswerMs, 0, 0);
    FAIL() << "an answer of 70 KiB without its terminator was taken";
  } catch (const PortError& e) {
    EXPECT_EQ(std::string(e.what()), "Resposta grande demais da porta " + printer.portName());
  }
}

TEST(DevicePort, ARawQueueSendsEachSendAsOneUnfilteredJob) {
  testsupport::FakeIppPrinter servidor;
  // libcups takes its server from this variable, so it is set before the port is opened.
  testsupport::ScopedEnv env("CUPS_SERVER", servidor.server().c_str());
  DevicePort d;
  d.setPort("RAW:Caixa");
  d.open();
  d.send("\x1B@Ola\n");
  // The s suffix keeps the closing NUL, which is part of the command: 3 bytes are sent, and 3 must
  // reach the queue.
  d.send("\x1DV\x00"s);
  EXPECT_THROW(d.read(10, 1), PortError);
  d.close();
  const auto docs = servidor.documents();
  // Each send becomes a document of its own, and the raw format tells CUPS to pass the bytes on
  // without filtering.
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].resource, "/printers/Caixa");
  EXPECT_EQ(docs[0].format, "application/vnd.cups-raw");
  EXPECT_EQ(docs[0].data, "\x1B@Ola\n");
  EXPECT_EQ(docs[1].data, "\x1DV\x00"s);
}

TEST(DevicePort, APauseBetweenBytesGoesThroughTheSleeper) {
  // Notes the pauses asked for instead of waiting, so the test can check them exactly and takes no
  // time over them.
  struct Contador : platform::ports::Sleeper {
    std::vector<int> pausas;
    void sleepMs(int ms) override { pausas.push_back(ms); }
  } sono;
  testsupport::TempDir dir;
  DevicePort d(sono);
  d.setPort((dir / "x.prn").string());
  d.setSendBytesInterval(20);
  d.open();
  d.send("abc");
  // Three bytes have two gaps between them: there is no pause before the first byte or after the
  // last.
  EXPECT_EQ(sono.pausas, (std::vector<int>{20, 20}));
  d.close();
  EXPECT_EQ(testsupport::readFile(dir / "x.prn"), "abc");
}

}  // namespace
