#pragma once
// A receipt printer driven through its maker's library instead of a port: the base of every
// connection, and the list of connection classes the component chooses from (by brand, or the
// first whose library file stands in the program's folder).

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ports/shared_library.h"

namespace fiscal::printing {

// The connection's error (library and handle errors).
class EFyxoPosPrinterHook : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FyxoPosPrinterHook {
 public:
  // `pasta` is the folder the maker's library is loaded from.
  explicit FyxoPosPrinterHook(std::filesystem::path pasta);
  virtual ~FyxoPosPrinterHook();
  FyxoPosPrinterHook(const FyxoPosPrinterHook&) = delete;
  FyxoPosPrinterHook& operator=(const FyxoPosPrinterHook&) = delete;

  bool Initialized() const { return GetInitialized(); }
  bool Connected() const { return connected_; }
  const std::string& Port() const { return port_; }

  std::string PrinterName = "NONE";
  std::string LibName;
  int PosPrinterModel = 1;  // the FyxoPosPrinterModelo the component selects: ppEscPosEpson

  // Loads the library's functions (once).
  virtual void Init();
  // Closes the port and unloads the library.
  virtual void Shutdown();
  // A name beginning with "USB" or "DLL" opens the library's port "USB"; others open as given.
  virtual void Open(const std::string& port);
  virtual void Close();
  virtual void WriteData(std::string_view bytes);
  virtual std::string ReadData(int count, int timeOutMs);

 protected:
  virtual bool GetInitialized() const { return initialized_; }
  virtual void LoadLibFunctions() {}
  virtual void UnLoadLibFunctions();
  void CheckInitialized() const;
  void CheckConnected() const;
  // The function of that name in the library; a missing library or function raises
  // "Erro ao carregar a função: <name> na Biblioteca: <library>".
  template <typename F>
  void CarregarFuncao(F& funcao, const char* nome) {
    funcao = reinterpret_cast<F>(enderecoFuncao(nome));
  }
  // The class name in messages ("ElginUSBPrinter não foi inicializada").
  virtual std::string_view NomeClasse() const { return "FyxoPosPrinterHook"; }

  std::filesystem::path pasta_;
  platform::ports::SharedLibrary lib_;
  bool initialized_ = false;
  bool connected_ = false;
  std::string port_;

 private:
  void* enderecoFuncao(const char* nome);
};

// One connection class: its brand, its library's file, and how to make one.
struct FyxoPosPrinterHookClasse {
  std::string_view Brand;
  std::string_view LibName;
  std::unique_ptr<FyxoPosPrinterHook> (*Criar)(const std::filesystem::path& pasta);
  // The connection can start on this machine: its library file is in the folder.
  bool CanInitilize(const std::filesystem::path& pasta) const;
};

// The connection classes in registration order, without repeats.
class FyxoPosPrinterHooks {
 public:
  void RegisterHook(const FyxoPosPrinterHookClasse& classe);
  const std::vector<FyxoPosPrinterHookClasse>& Classes() const { return classes_; }
  void Clear() { classes_.clear(); }

 private:
  std::vector<FyxoPosPrinterHookClasse> classes_;
};

// The classes every receipt printer chooses from unless it is given others: Elgin, then Epson.
const FyxoPosPrinterHooks& HooksPadrao();

}  // namespace fiscal::printing
