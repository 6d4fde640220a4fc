// The receipt printer driven through its makers' libraries, against stand-ins built by the tests
// under the libraries' file names and copied into the program's folder.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "fiscal/printing/posprinter/fyxo_pos_printer.h"
#include "tests/fiscal/printing/posprinter/bytes_hex.h"
#include "tests/fiscal/printing/posprinter/pos_printer_fixture.h"

namespace {

using namespace fiscal::printing;
using printing_test::bytes;
using printing_test::ComponenteDeTeste;
using printing_test::hex;

const std::filesystem::path kFabricantes = FAKE_MAKERS_DIR;

// A stand-in library copied into the program's folder, opened by the test to script it. The
// component opens the same file, so both share the library's state.
class Biblioteca {
 public:
  Biblioteca(const std::filesystem::path& origem, const std::filesystem::path& pasta) {
    destino_ = pasta / origem.filename();
    std::filesystem::copy_file(origem, destino_, std::filesystem::copy_options::overwrite_existing);
    handle_ = ::dlopen(destino_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(::dlerror());
  }
  // dlclose gives back only the reference taken by this object; a handle opened elsewhere on the
  // same file keeps the library loaded.
  ~Biblioteca() { ::dlclose(handle_); }
  // dlsym carries no signature, so F must be the exact pointer type of the exported function and
  // nome must be one of the library's exports.
  template <typename F>
  F funcao(const char* nome) {
    return reinterpret_cast<F>(::dlsym(handle_, nome));
  }

 private:
  std::filesystem::path destino_;
  void* handle_ = nullptr;
};

struct Epson {
  Biblioteca lib;
  // origem is relative to kFabricantes and may name a subfolder, which is how a test swaps in a
  // different build of the same library.
  explicit Epson(const std::filesystem::path& pasta, const char* origem = "InterfaceEpsonNF.dll")
      : lib(kFabricantes / origem, pasta) {}
  // Can be called again at any time: the state lives in the library, so the component's next
  // request sees the new values. The three leading arguments stay at 1 for every test.
  void configurar(int status, int gaveta, const char* slip, const char* modelo, const char* serie) {
    lib.funcao<void (*)(int, int, int, int, int, const char*, const char*, const char*)>("FakeEpson_Configurar")(
        1, 1, 1, status, gaveta, slip, modelo, serie);
  }
  // The string is built from the returned length and not from a terminator, so zero bytes in
  // printer commands are kept. The count must fit the 4096-byte buffer.
  std::string enviado() {
    char buf[4096];
    const int n = lib.funcao<int (*)(char*, int)>("FakeEpson_Enviado")(buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(n));
  }
  std::string porta() { return lib.funcao<const char* (*)()>("FakeEpson_Porta")(); }
};

struct Elgin {
  Biblioteca lib;
  // The three zeros clear any failure codes, so activation succeeds unless a test sets others
  // afterwards.
  explicit Elgin(const std::filesystem::path& pasta) : lib(kFabricantes / "HprtPrinter.dll", pasta) {
    lib.funcao<void (*)(int, int, int)>("FakeHprt_Configurar")(0, 0, 0);
  }
  std::string enviado() {
    char buf[4096];
    const int n = lib.funcao<int (*)(char*, int)>("FakeHprt_Enviado")(buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(n));
  }
  std::string porta() { return lib.funcao<const char* (*)()>("FakeHprt_Porta")(); }
  std::string modelo() { return lib.funcao<const char* (*)()>("FakeHprt_Modelo")(); }
};

// Turns the outcome into text so a test can compare the exact message; a call that does not throw
// yields a text that differs from the expected errors.
std::string mensagem(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nenhum erro)";
}

// Two separate components are used so that the second folder starts empty and only the libraries
// copied into it count.
TEST(FyxoPosPrinterHook, TheBrandIsTheFirstLibraryPresentElginBeforeEpson) {
  {
    // The component comes first because its folder is where the library is copied, and the copy
    // has to be there before Ativar searches for it.
    ComponenteDeTeste c;
    Epson epson(c.pasta.path());
    epson.configurar(0, 0, "0000", "TM-T20", "");
    c.p.SetPorta("DLL");
    c.p.Ativar();
    ASSERT_NE(c.p.Hook(), nullptr);
    EXPECT_EQ(c.p.Hook()->PrinterName, "EPSON");
    EXPECT_EQ(c.p.Modelo(), ppEscPosEpson);
    EXPECT_EQ(epson.porta(), "USB");
  }
  {
    ComponenteDeTeste c;
    Epson epson(c.pasta.path());
    // Elgin is copied after Epson and still wins, which shows the choice follows a fixed
    // preference and not the order of copying.
    Elgin elgin(c.pasta.path());
    c.p.SetPorta("DLL");
    c.p.Ativar();
    EXPECT_EQ(c.p.Hook()->PrinterName, "ELGIN");
    EXPECT_EQ(elgin.porta(), "USB");
    EXPECT_EQ(elgin.modelo(), "i7");
    c.p.ImprimirLinha("ok");
    // The library receives the same ESC/POS bytes a port would: line spacing, code page, the text
    // and its line feed.
    EXPECT_EQ(hex(elgin.enviado()), hex(bytes("1B 32 1B 74 02 'ok' 0A")));
  }
}

// With both libraries present the plain "DLL" port would pick Elgin, so getting Epson here can
// only come from the brand in the port name, which is accepted in lower case.
TEST(FyxoPosPrinterHook, ABrandAfterTheColonChoosesTheLibraryAndOpensItsUsbPort) {
  ComponenteDeTeste c;
  Epson epson(c.pasta.path());
  Elgin elgin(c.pasta.path());
  epson.configurar(0, 0, "0000", "TM-T20", "");
  c.p.SetPorta("DLL:epson");
  c.p.Ativar();
  EXPECT_EQ(c.p.Hook()->PrinterName, "EPSON");
  EXPECT_EQ(epson.porta(), "USB");
  c.p.ImprimirLinha("ok");
  EXPECT_EQ(hex(epson.enviado()), hex(bytes("1B 32 1B 74 02 'ok' 0A")));
  // The library that was not chosen must stay untouched even though it sits in the same folder.
  EXPECT_EQ(elgin.enviado(), "");
}

// The refusals differ by cause: no library found, a brand without support, or a library lacking a
// function. In the cases checked the component stays inactive.
TEST(FyxoPosPrinterHook, LibrariesThatAreMissingOrUnknownOrIncompleteAreRefused) {
  {
    ComponenteDeTeste c;
    c.p.SetPorta("DLL");
    EXPECT_EQ(mensagem([&] { c.p.Ativar(); }), "Nenhuma biblioteca de modo USB encontrada");
    c.p.SetPorta("DLL:XYZ");
    EXPECT_EQ(mensagem([&] { c.p.Ativar(); }), "Marca XYZ, não tem suporte em modo USB");
    EXPECT_FALSE(c.p.Ativo());
  }
  {
    ComponenteDeTeste c;
    // The test has already opened this copy by itself, so the error below comes from the missing
    // LeMICR export and not from a file that cannot be loaded.
    Epson incompleta(c.pasta.path(), "incompleta/InterfaceEpsonNF.dll");
    c.p.SetPorta("DLL:EPSON");
    EXPECT_EQ(mensagem([&] { c.p.Ativar(); }),
              "Erro ao carregar a função: LeMICR na Biblioteca: InterfaceEpsonNF.dll");
    EXPECT_FALSE(c.p.Ativo());
  }
}

TEST(FyxoPosPrinterHook, ALibraryThatCannotCreateItsPrinterOrOpenItsPortIsReported) {
  ComponenteDeTeste c;
  Elgin elgin(c.pasta.path());
  // The first argument is the result of creating the printer; the 7 reappears at the end of the
  // message.
  elgin.lib.funcao<void (*)(int, int, int)>("FakeHprt_Configurar")(7, 0, 0);
  c.p.SetPorta("DLL:ELGIN");
  EXPECT_EQ(mensagem([&] { c.p.Ativar(); }), "Erro ao criar instância do Objeto da impressora ELGIN: 7");
  // Creation now succeeds and the second argument makes opening the port fail, so activation gets
  // one step further before it stops.
  elgin.lib.funcao<void (*)(int, int, int)>("FakeHprt_Configurar")(0, 1, 0);
  EXPECT_EQ(mensagem([&] { c.p.Ativar(); }), "Erro ao Abrir porta USB da impressora ELGIN");
  EXPECT_FALSE(c.p.Ativo());
  elgin.lib.funcao<void (*)(int, int, int)>("FakeHprt_Configurar")(0, 0, 0);
  // The same component can be activated after two failed attempts, so a failure must not leave a
  // half-opened hook behind.
  c.p.Ativar();
  EXPECT_TRUE(c.p.Hook()->Connected());
}

TEST(FyxoPosPrinterHook, TheEpsonLibraryAnswersStatusAndIdentificationItself) {
  ComponenteDeTeste c;
  Epson epson(c.pasta.path());
  // Le_Status 5: paper low on the paper sensor; the drawer code 2: closed; the slip flags: a cheque
  // waiting ("1" first) and not yet at its top of form.
  epson.configurar(5, 2, "1011", "TM-H6000IV", "X123");
  c.p.SetPorta("DLL:EPSON");
  c.p.SetModelo(ppEscPosEpson);
  // No Ativar comes before this call; the read has to bring up the library on its own.
  EXPECT_EQ(c.p.LerInfoImpressora(),
            "Fabricante=EPSON\r\nFirmware=A\r\nModelo=TM-H6000IV\r\nSerial=X123\r\nGuilhotina=1\r\nCheque=1\r\n"
            " MICR=1\r\nAutenticacao=0\r\n");
  const FyxoPosPrinterStatus s = c.p.LerStatusImpressora();
  for (auto st : {stPoucoPapel, stAguardandoSlip}) EXPECT_TRUE(s.contains(st)) << st;
  for (auto st : {stGavetaAberta, stSemPapel, stErro, stErroLeitura}) EXPECT_FALSE(s.contains(st)) << st;
  // The requests never reached the library.
  EXPECT_EQ(epson.enviado(), "");

  // The changed codes reach the already loaded library: 32 now means no paper, and drawer code 0
  // means open where 2 meant closed.
  epson.configurar(32, 0, "0000", "TM-T20", "");
  const FyxoPosPrinterStatus semPapel = c.p.LerStatusImpressora();
  EXPECT_TRUE(semPapel.contains(stSemPapel));
  EXPECT_TRUE(semPapel.contains(stGavetaAberta));
}

}  // namespace
