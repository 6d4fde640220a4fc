#pragma once
// Elgin receipt printers on USB through the maker's library "HprtPrinter.dll" (UTF-16 strings).

#include <cstdint>

#include "fiscal/printing/posprinter/fyxo_pos_printer_hook.h"

namespace fiscal::printing {

class ElginUSBPrinter final : public FyxoPosPrinterHook {
 public:
  explicit ElginUSBPrinter(std::filesystem::path pasta);
  ~ElginUSBPrinter() override;

  static const FyxoPosPrinterHookClasse& Classe();

  // Loads the functions and creates the library's printer ("i7").
  void Init() override;
  void Shutdown() override;
  void Open(const std::string& port) override;
  void Close() override;
  void WriteData(std::string_view bytes) override;
  // What the library has to read (up to 1024 bytes); the count and the time-out are its own.
  std::string ReadData(int count, int timeOutMs) override;

 protected:
  bool GetInitialized() const override { return printer_ != nullptr; }
  void LoadLibFunctions() override;
  void UnLoadLibFunctions() override;
  std::string_view NomeClasse() const override { return "ElginUSBPrinter"; }

 private:
  using PrtPrinterCreatorW = int (*)(void** printer, const char16_t* model);
  using PrtPortOpenW = int (*)(void* printer, const char16_t* port);
  using PrtPortClose = int (*)(void* printer);
  using PrtDirectIO = int (*)(void* printer, const uint8_t* writeData, uint32_t writeNum, uint8_t* readData,
                              uint32_t readNum, uint32_t* readedNum);

  void* printer_ = nullptr;
  bool funcoes_ = false;
  PrtPrinterCreatorW xPrtPrinterCreatorW = nullptr;
  PrtPortOpenW xPrtPortOpenW = nullptr;
  PrtPortClose xPrtPortClose = nullptr;
  PrtDirectIO xPrtDirectIO = nullptr;
};

}  // namespace fiscal::printing
