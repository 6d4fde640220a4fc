/*
 * Reaches the printer through four functions looked up in the maker's library. Init loads them and
 * creates the library's printer object, whose handle printer_ goes into the later calls. Open,
 * WriteData, ReadData and Close then work on that handle, and Shutdown closes the port before it
 * unloads the library. When Init or Open fails, the state is put back, so the call can be tried
 * again.
 */
#include "fiscal/printing/posprinter/fyxo_esc_pos_hook_elgin.h"

#include "platform/text.h"

namespace fiscal::printing {

namespace {

// The library takes UTF-16 text; port names are plain ASCII, other characters pass as code units
// of their UTF-8 bytes' Latin-1 reading.
std::u16string utf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t n = 1;
    // The bytes of a character are joined into one code unit: C3 A7 gives 0xC0 | 0x27 = 0xE7. The
    // size tests stop a cut sequence from reading past the end; its bytes then pass one by one.
    // Three bytes give at most 0xFFFF, so the cast loses nothing.
    if (c >= 0xC0 && c < 0xE0 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      n = 2;
    } else if (c >= 0xE0 && c < 0xF0 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      n = 3;
    }
    out += static_cast<char16_t>(cp);
    i += n;
  }
  return out;
}

std::string erroPorta(const char* formato, const std::string& porta, const std::string& impressora) {
  return std::string(formato) + porta + " da impressora " + impressora;
}

}  // namespace

ElginUSBPrinter::ElginUSBPrinter(std::filesystem::path pasta) : FyxoPosPrinterHook(std::move(pasta)) {
  PrinterName = "ELGIN";
  LibName = "HprtPrinter.dll";
}

ElginUSBPrinter::~ElginUSBPrinter() {
  try {
    Shutdown();
  } catch (...) {
    // The library is released all the same; nobody is left to be told.
  }
}

const FyxoPosPrinterHookClasse& ElginUSBPrinter::Classe() {
  static const FyxoPosPrinterHookClasse c{"ELGIN", "HprtPrinter.dll", [](const std::filesystem::path& pasta) {
                                            return std::unique_ptr<FyxoPosPrinterHook>(new ElginUSBPrinter(pasta));
                                          }};
  return c;
}

void ElginUSBPrinter::LoadLibFunctions() {
  if (funcoes_) return;
  CarregarFuncao(xPrtPrinterCreatorW, "PrtPrinterCreatorW");
  CarregarFuncao(xPrtPortOpenW, "PrtPortOpenW");
  CarregarFuncao(xPrtPortClose, "PrtPortClose");
  CarregarFuncao(xPrtDirectIO, "PrtDirectIO");
  // Set last, so a function that fails to load leaves the set marked as not loaded.
  funcoes_ = true;
}

void ElginUSBPrinter::UnLoadLibFunctions() {
  lib_.unload();
  funcoes_ = false;
  // The addresses are invalid once the library is unloaded.
  xPrtPrinterCreatorW = nullptr;
  xPrtPortOpenW = nullptr;
  xPrtPortClose = nullptr;
  xPrtDirectIO = nullptr;
}

void ElginUSBPrinter::Init() {
  if (Initialized()) return;
  try {
    LoadLibFunctions();
    connected_ = false;
    port_.clear();
    void* printer = nullptr;
    const std::u16string modelo = u"i7";
    // A zero result with no handle also counts as a failure.
    if (const int r = xPrtPrinterCreatorW(&printer, modelo.c_str()); r != 0 || !printer)
      throw EFyxoPosPrinterHook("Erro ao criar instância do Objeto da impressora ELGIN: " + std::to_string(r));
    printer_ = printer;
    initialized_ = true;
  } catch (...) {
    printer_ = nullptr;
    initialized_ = false;
    UnLoadLibFunctions();
    throw;
  }
}

void ElginUSBPrinter::Shutdown() {
  if (!Initialized()) return;
  try {
    // Close calls into the library, so it has to come before unloading. If it throws, everything
    // is still released before the error goes on.
    Close();
  } catch (...) {
    UnLoadLibFunctions();
    printer_ = nullptr;
    initialized_ = false;
    throw;
  }
  UnLoadLibFunctions();
  printer_ = nullptr;
  initialized_ = false;
}

void ElginUSBPrinter::Open(const std::string& port) {
  if (connected_) return;
  try {
    FyxoPosPrinterHook::Open(port);
    // The base Open goes first because this call uses port_. The message is built before the
    // handler clears port_.
    if (xPrtPortOpenW(printer_, utf16(port_).c_str()) != 0)
      throw std::runtime_error(erroPorta("Erro ao Abrir porta ", port_, PrinterName));
  } catch (...) {
    connected_ = false;
    port_.clear();
    throw;
  }
}

void ElginUSBPrinter::Close() {
  if (!connected_) return;
  // On failure the base Close is not reached, so the port still counts as open.
  if (xPrtPortClose(printer_) != 0) throw std::runtime_error(erroPorta("Erro ao Fechar a porta ", port_, PrinterName));
  FyxoPosPrinterHook::Close();
}

void ElginUSBPrinter::WriteData(std::string_view bytes) {
  CheckConnected();
  xPrtDirectIO(printer_, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
               nullptr, 0, nullptr);
}

std::string ElginUSBPrinter::ReadData(int, int) {
  CheckConnected();
  uint8_t buffer[1024];
  uint32_t lidos = 0;
  xPrtDirectIO(printer_, nullptr, 0, buffer, sizeof buffer, &lidos);
  // lidos starts at 0, so a call that delivers nothing gives an empty string, and the count is
  // held to the buffer size.
  return std::string(reinterpret_cast<const char*>(buffer), std::min<uint32_t>(lidos, sizeof buffer));
}

}  // namespace fiscal::printing
