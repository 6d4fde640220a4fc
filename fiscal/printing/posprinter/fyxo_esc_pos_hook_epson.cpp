/*
 * Drives a USB receipt printer through function pointers resolved from the vendor library, turning
 * any result other than 1 from opening, closing or sending into a runtime_error. WriteData holds
 * back the status and identification requests it recognises, keeping them in pedidoStatus_ or
 * pedidoInfo_, and the next ReadData consumes one and composes the reply from library calls. Other
 * bytes go straight out. A reply therefore exists only after its request was written, and both
 * calls need an open connection.
 */
#include "fiscal/printing/posprinter/fyxo_esc_pos_hook_epson.h"

#include "platform/text.h"

namespace fiscal::printing {

namespace {

std::string erroPorta(const char* formato, const std::string& porta, const std::string& impressora) {
  return std::string(formato) + porta + " da impressora " + impressora;
}

// A text the library fills into `tamanho` blanks, trimmed.
template <typename F>
std::string lerTexto(F funcao, size_t tamanho, bool& ok) {
  std::string buffer(tamanho, ' ');
  // The extra NUL bounds the text even if the library fills all the blanks; the cut at the first
  // NUL then drops the padding after a shorter answer.
  buffer.push_back('\0');
  ok = funcao(buffer.data()) == 1;
  buffer.resize(tamanho);
  if (const auto nul = buffer.find('\0'); nul != std::string::npos) buffer.erase(nul);
  return platform::trim(buffer);
}

uint8_t bit(int n) { return static_cast<uint8_t>(1u << n); }

}  // namespace

EpsonUSBPrinter::EpsonUSBPrinter(std::filesystem::path pasta) : FyxoPosPrinterHook(std::move(pasta)) {
  PrinterName = "EPSON";
  LibName = "InterfaceEpsonNF.dll";
}

EpsonUSBPrinter::~EpsonUSBPrinter() {
  try {
    Shutdown();
  } catch (...) {
    // The library is released all the same; nobody is left to be told.
  }
}

const FyxoPosPrinterHookClasse& EpsonUSBPrinter::Classe() {
  static const FyxoPosPrinterHookClasse c{"EPSON", "InterfaceEpsonNF.dll", [](const std::filesystem::path& pasta) {
                                            return std::unique_ptr<FyxoPosPrinterHook>(new EpsonUSBPrinter(pasta));
                                          }};
  return c;
}

void EpsonUSBPrinter::LoadLibFunctions() {
  if (funcoes_) return;
  CarregarFuncao(xIniciaPorta, "IniciaPorta");
  CarregarFuncao(xFechaPorta, "FechaPorta");
  CarregarFuncao(xComandoTX, "ComandoTX");
  CarregarFuncao(xLe_Status, "Le_Status");
  CarregarFuncao(xLe_Status_Slip, "Le_Status_Slip");
  CarregarFuncao(xLe_Status_Gaveta, "Le_Status_Gaveta");
  CarregarFuncao(xLeModelo, "LeModelo");
  CarregarFuncao(xLeNumeroSerie, "LeNumeroSerie");
  CarregarFuncao(xLeMICR, "LeMICR");
  // Set last, so a lookup that throws partway leaves it false and the next call resolves every
  // function again.
  funcoes_ = true;
}

void EpsonUSBPrinter::UnLoadLibFunctions() {
  lib_.unload();
  funcoes_ = false;
  xIniciaPorta = nullptr;
  xFechaPorta = nullptr;
  xComandoTX = nullptr;
  xLe_Status = nullptr;
  xLe_Status_Slip = nullptr;
  xLe_Status_Gaveta = nullptr;
  xLeModelo = nullptr;
  xLeNumeroSerie = nullptr;
  xLeMICR = nullptr;
}

void EpsonUSBPrinter::Init() {
  if (Initialized()) return;
  FyxoPosPrinterHook::Init();
  pedidoStatus_ = 0;
  pedidoInfo_ = ' ';
  modeloLido_ = false;
  modelo_.clear();
}

void EpsonUSBPrinter::Open(const std::string& port) {
  if (connected_) return;
  try {
    FyxoPosPrinterHook::Open(port);
    if (xIniciaPorta(port_.c_str()) != 1)
      throw std::runtime_error(erroPorta("Erro ao Abrir porta ", port_, PrinterName));
  } catch (...) {
    // The base Open may already have marked the connection as open; without this reset a retry
    // would return at the first test. The message was built before port_ is emptied, so it still
    // names the port.
    connected_ = false;
    port_.clear();
    throw;
  }
}

void EpsonUSBPrinter::Close() {
  if (!connected_) return;
  if (xFechaPorta() != 1) throw std::runtime_error(erroPorta("Erro ao Fechar a porta ", port_, PrinterName));
  FyxoPosPrinterHook::Close();
}

void EpsonUSBPrinter::WriteData(std::string_view bytes) {
  CheckConnected();
  // Reading past the end gives 0, so a bare 10 04 stores 0, which means no request pending.
  const auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : uint8_t{0}; };
  if (bytes.size() >= 2 && byte(0) == 0x10 && byte(1) == 0x04) {
    pedidoStatus_ = byte(2);
    return;
  }
  if (bytes.size() >= 2 && byte(0) == 0x1D && byte(1) == 0x49) {
    pedidoInfo_ = bytes.size() > 2 ? bytes[2] : ' ';
    return;
  }
  if (bytes.size() >= 2 && byte(0) == 0x1C && byte(1) == 0x62) {
    // ReadData has no case for 'b', so the read that follows returns an empty string.
    pedidoInfo_ = 'b';
    return;
  }
  if (xComandoTX(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error(erroPorta("Erro ao Enviar Dados para porta ", port_, PrinterName));
}

// Composes the status byte for one request. For request 4, library status 5 gives 0x04|0x08 = 0x0C
// and 32 gives 0x20|0x40 = 0x60; for request 2 the same 32 gives only 0x20. Requests and statuses
// not listed leave the byte at 0.
uint8_t EpsonUSBPrinter::statusDoPedido(int pedido) {
  uint8_t b = 0;
  switch (pedido) {
    case 1:
      if (xLe_Status_Gaveta() == 2) b |= bit(2);
      break;
    case 2:
      switch (xLe_Status()) {
        case 0: b |= bit(6); break;
        case 9: b |= bit(2); break;
        case 32: b |= bit(5); break;
        default: break;
      }
      break;
    case 4:
      // The paper sensor's answer carries each state in a pair of bits (2 and 3: paper low; 5 and
      // 6: no paper), and the status reading looks for both of the pair.
      switch (xLe_Status()) {
        case 5: b |= bit(2) | bit(3); break;
        case 32: b |= bit(5) | bit(6); break;
        default: break;
      }
      break;
    case 5: {
      b = 0x06;
      // Blanks count as not '1': if the library writes nothing the result is 0x06|0x20|0x40 =
      // 0x66, while three '1's give 0x0E.
      std::string flags(4, ' ');
      flags.push_back('\0');
      xLe_Status_Slip(flags.data());
      if (flags[0] == '1') b |= bit(3);
      if (flags[1] != '1') b |= bit(5);
      if (flags[2] != '1') b |= bit(6);
      break;
    }
    default:
      break;
  }
  return b;
}

const std::string& EpsonUSBPrinter::modelo() {
  // Asked once per Init; a failed reading is cached too, as an empty model.
  if (!modeloLido_) {
    bool ok = false;
    std::string m = lerTexto(xLeModelo, 32, ok);
    modelo_ = ok ? m : std::string();
    modeloLido_ = true;
  }
  return modelo_;
}

std::string EpsonUSBPrinter::ReadData(int, int) {
  CheckConnected();
  // A pending status goes first, and an identification request also waiting is answered by the
  // next read. Each is cleared before it is answered, so reading again without a new request
  // returns empty.
  if (pedidoStatus_ != 0) {
    const int pedido = pedidoStatus_;
    pedidoStatus_ = 0;
    return std::string(1, static_cast<char>(statusDoPedido(pedido)));
  }
  if (pedidoInfo_ == ' ') return {};
  const char pedido = pedidoInfo_;
  pedidoInfo_ = ' ';
  switch (pedido) {
    case '2':
      return std::string(1, modelo().find("H6000") != std::string::npos ? '\x0A' : '\x02');
    case 'A':
      return "A";
    case 'B':
      return "_EPSON";
    case 'C':
      return modelo();
    case 'D': {
      bool ok = false;
      std::string serie = lerTexto(xLeNumeroSerie, 32, ok);
      return ok ? serie : std::string();
    }
    default:
      return {};
  }
}

}  // namespace fiscal::printing
