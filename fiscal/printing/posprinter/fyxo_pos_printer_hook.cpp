/*
 * Keeps the life cycle of a printer connection made through a maker's library. Init loads the
 * functions, Open records the port and marks the connection, and Shutdown undoes both in reverse
 * order. The base moves no data: its read and write only check the connection, and subclasses add
 * the real exchange. The registry part lists the connection classes and tests whether a library
 * file is present.
 */
#include "fiscal/printing/posprinter/fyxo_pos_printer_hook.h"

#include <algorithm>

#include "fiscal/printing/posprinter/fyxo_esc_pos_hook_elgin.h"
#include "fiscal/printing/posprinter/fyxo_esc_pos_hook_epson.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

// The library's file as Windows would find it in the folder, letter case aside.
std::filesystem::path arquivoBiblioteca(const std::filesystem::path& pasta, std::string_view nome) {
  return platform::paths::findAnyCase(pasta / std::string(nome));
}

}  // namespace

FyxoPosPrinterHook::FyxoPosPrinterHook(std::filesystem::path pasta) : pasta_(std::move(pasta)) {}

// Shutdown is not called here because virtual calls in a destructor no longer reach the subclass.
FyxoPosPrinterHook::~FyxoPosPrinterHook() {
  // A subclass shuts its own connection down in its destructor; what is left is the library.
  lib_.unload();
}

void FyxoPosPrinterHook::Init() {
  if (Initialized()) return;
  try {
    LoadLibFunctions();
  } catch (...) {
    // A load that fails halfway is undone, and initialized_ stays false, so a later Init starts
    // afresh.
    lib_.unload();
    throw;
  }
  initialized_ = true;
  connected_ = false;
  port_.clear();
}

void FyxoPosPrinterHook::Shutdown() {
  if (!Initialized()) return;
  // The port closes while the library is still loaded, since a subclass may need its functions to
  // close. The flag is cleared last because UnLoadLibFunctions does nothing once it is false.
  Close();
  UnLoadLibFunctions();
  initialized_ = false;
}

void FyxoPosPrinterHook::Open(const std::string& port) {
  // A second Open is ignored even for another port; Close must come first.
  if (connected_) return;
  const std::string tres = platform::upper(std::string_view(port).substr(0, std::min<size_t>(3, port.size())));
  // "usb001" and "DLL" both become "USB", while "COM1" stays as given. The empty test matters
  // because find locates an empty string at position 0.
  port_ = (!tres.empty() && std::string_view("USB|DLL").find(tres) != std::string_view::npos) ? "USB" : port;
  CheckInitialized();
  connected_ = true;
}

void FyxoPosPrinterHook::Close() {
  if (!connected_) return;
  port_.clear();
  connected_ = false;
}

void FyxoPosPrinterHook::WriteData(std::string_view) { CheckConnected(); }

std::string FyxoPosPrinterHook::ReadData(int, int) {
  CheckConnected();
  return {};
}

void FyxoPosPrinterHook::UnLoadLibFunctions() {
  if (Initialized()) lib_.unload();
}

void FyxoPosPrinterHook::CheckInitialized() const {
  if (!Initialized()) throw EFyxoPosPrinterHook(std::string(NomeClasse()) + " não foi inicializada");
}

void FyxoPosPrinterHook::CheckConnected() const {
  if (!connected_) throw EFyxoPosPrinterHook("Não conectado a impressora " + PrinterName);
}

void* FyxoPosPrinterHook::enderecoFuncao(const char* nome) {
  void* f = nullptr;
  if (lib_.load(arquivoBiblioteca(pasta_, LibName))) f = lib_.symbol(nome);
  if (!f)
    throw EFyxoPosPrinterHook(std::string("Erro ao carregar a função: ") + nome + " na Biblioteca: " + LibName);
  return f;
}

bool FyxoPosPrinterHookClasse::CanInitilize(const std::filesystem::path& pasta) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(arquivoBiblioteca(pasta, LibName), ec);
}

void FyxoPosPrinterHooks::RegisterHook(const FyxoPosPrinterHookClasse& classe) {
  // The first registration of a brand wins.
  for (const auto& c : classes_)
    if (c.Brand == classe.Brand) return;
  classes_.push_back(classe);
}

const FyxoPosPrinterHooks& HooksPadrao() {
  static const FyxoPosPrinterHooks hooks = [] {
    FyxoPosPrinterHooks h;
    h.RegisterHook(ElginUSBPrinter::Classe());
    h.RegisterHook(EpsonUSBPrinter::Classe());
    return h;
  }();
  return hooks;
}

}  // namespace fiscal::printing
