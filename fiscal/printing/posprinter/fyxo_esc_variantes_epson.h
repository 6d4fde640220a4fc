/*
 * Declares seven sibling classes that hold no fields of their own: their settings, command table
 * and port come through FyxoEscPosEpson. An operation not declared in a class runs the base
 * version, with the commands its constructor replaced. LerInfo and LerStatus are the operations
 * that may converse with the printer; the others return bytes to be sent or check the settings.
 */
#pragma once
// The command sets that speak the reference ESC/POS and differ from it in a few commands each:
// Diebold, Custom, Star, ZJiang, GPrinter, Datecs and Sunmi. Each is its table of differences plus
// the operations it replaces.

#include "fiscal/printing/posprinter/fyxo_esc_pos_epson.h"

namespace fiscal::printing {

// The logo is picked by a single number from 0 to 9, and LerInfo reports a fixed maker without
// questioning the printer.
class FyxoEscDiebold : public FyxoEscPosEpson {
 public:
  explicit FyxoEscDiebold(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);
  std::string ComandoCodBarras(std::string_view tag, std::string_view codigo) override;
  std::string ComandoQrCode(std::string_view dados) override;
  std::string LerInfo() override;
  std::string ComandoLogo() override;
};

// A font change resends the whole print mode, so it depends on FonteStatus being current.
// Recording or erasing a logo raises EPosPrinterException.
class FyxoEscCustomPos : public FyxoEscPosEpson {
 public:
  explicit FyxoEscCustomPos(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);
  std::string ComandoQrCode(std::string_view dados) override;
  std::string ComandoFonte(FyxoPosTipoFonte tipo, bool ligar) override;
  std::string ComandoConfiguraModoPagina() override;
  std::string LerInfo() override;
  std::string ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height) override;
  std::string ComandoGravarLogoRasterStr(std::string_view raster, int width, int height) override;
  std::string ComandoApagarLogo() override;
  void VerificarKeyCodes() override;
};

// The one class here with its own LerStatus, which reports a reading failure as a status flag
// instead of raising.
class FyxoEscPosStar : public FyxoEscPosEpson {
 public:
  explicit FyxoEscPosStar(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);
  std::string ComandoPaginaCodigo(FyxoPosPaginaCodigo pagina) override;
  std::string ComandoGaveta(int gaveta) override;
  void LerStatus(FyxoPosPrinterStatus& status) override;
  std::string LerInfo() override;
  std::string ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height) override;
};

// Sends a QR code as one command and accepts only the logo codes 1 and 0.
class FyxoEscZJiang : public FyxoEscPosEpson {
 public:
  explicit FyxoEscZJiang(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);
  std::string ComandoQrCode(std::string_view dados) override;
  void VerificarKeyCodes() override;
};

// Changes only the beep command; there is nothing to override.
class FyxoEscGPrinter : public FyxoEscPosEpson {
 public:
  explicit FyxoEscGPrinter(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);
};

// Takes model and firmware from one fixed-column reply and accepts only the logo codes 1 and 0.
class FyxoEscDatecs : public FyxoEscPosEpson {
 public:
  explicit FyxoEscDatecs(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);
  std::string ComandoQrCode(std::string_view dados) override;
  std::string LerInfo() override;
  void VerificarKeyCodes() override;
};

// Fonts other than normal and inverse depend on FonteStatus, as in Custom. Logo operations yield
// empty strings.
class FyxoEscSunmi : public FyxoEscPosEpson {
 public:
  explicit FyxoEscSunmi(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);
  std::string ComandoQrCode(std::string_view dados) override;
  std::string ComandoPaginaCodigo(FyxoPosPaginaCodigo pagina) override;
  std::string ComandoFonte(FyxoPosTipoFonte tipo, bool ligar) override;
  std::string LerInfo() override;
  std::string ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height) override;
  std::string ComandoLogo() override;
  std::string ComandoGravarLogoRasterStr(std::string_view raster, int width, int height) override;
  std::string ComandoApagarLogo() override;
};

}  // namespace fiscal::printing
