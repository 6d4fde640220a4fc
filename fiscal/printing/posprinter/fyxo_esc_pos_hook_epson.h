#pragma once
// Epson receipt printers on USB through the maker's library "InterfaceEpsonNF.dll". The library
// has no raw read: the connection recognises the status and identification requests in what is
// sent and answers the following read itself from the library's status functions.

#include "fiscal/printing/posprinter/fyxo_pos_printer_hook.h"

namespace fiscal::printing {

class EpsonUSBPrinter final : public FyxoPosPrinterHook {
 public:
  explicit EpsonUSBPrinter(std::filesystem::path pasta);
  ~EpsonUSBPrinter() override;

  static const FyxoPosPrinterHookClasse& Classe();

  void Init() override;
  void Open(const std::string& port) override;
  void Close() override;
  void WriteData(std::string_view bytes) override;
  std::string ReadData(int count, int timeOutMs) override;

 protected:
  void LoadLibFunctions() override;
  void UnLoadLibFunctions() override;
  std::string_view NomeClasse() const override { return "EpsonUSBPrinter"; }

 private:
  using FuncaoTexto = int (*)(const char*);
  using FuncaoVazia = int (*)();
  using FuncaoEnvio = int (*)(const char*, int);
  using FuncaoBuffer = int (*)(char*);

  uint8_t statusDoPedido(int pedido);
  const std::string& modelo();

  bool funcoes_ = false;
  FuncaoTexto xIniciaPorta = nullptr;
  FuncaoVazia xFechaPorta = nullptr;
  FuncaoEnvio xComandoTX = nullptr;
  FuncaoVazia xLe_Status = nullptr;
  FuncaoBuffer xLe_Status_Slip = nullptr;
  FuncaoVazia xLe_Status_Gaveta = nullptr;
  FuncaoBuffer xLeModelo = nullptr;
  FuncaoBuffer xLeNumeroSerie = nullptr;
  FuncaoBuffer xLeMICR = nullptr;

  int pedidoStatus_ = 0;   // 0 = none
  char pedidoInfo_ = ' ';  // ' ' = none
  bool modeloLido_ = false;
  std::string modelo_;
};

}  // namespace fiscal::printing
