#pragma once
// Daruma's command set. The printer must be told once which condensed font to use: Configurar asks
// it for its model and column count and sends the configuration; on ports that cannot be asked,
// the configuration goes in front of the first initialisation instead.

#include "fiscal/printing/posprinter/fyxo_pos_printer_class.h"

namespace fiscal::printing {

class FyxoEscDaruma : public FyxoPosPrinterClass {
 public:
  explicit FyxoEscDaruma(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);

  // Whether the configuration command was sent since the last Configurar.
  bool Configurado = false;

  std::string ComandoCodBarras(std::string_view tag, std::string_view codigo) override;
  std::string ComandoQrCode(std::string_view dados) override;
  std::string ComandoGaveta(int gaveta) override;
  std::string ComandoInicializa() override;
  void Configurar() override;
  void LerStatus(FyxoPosPrinterStatus& status) override;
  std::string LerInfo() override;
  std::string ComandoLogo() override;

  // ESC 0xC6, thirty "X", the value ("1" or "0"), nine "X".
  static std::string ComandoConfiguracao(char valor);
};

}  // namespace fiscal::printing
