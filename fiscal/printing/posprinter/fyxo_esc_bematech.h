#pragma once
// Bematech's command set, and Elgin's (the ppEscVox model), which changes Bematech's QR code,
// drawer and status reading. Neither has page mode or cheque commands.

#include "fiscal/printing/posprinter/fyxo_pos_printer_class.h"

namespace fiscal::printing {

class FyxoEscBematech : public FyxoPosPrinterClass {
 public:
  explicit FyxoEscBematech(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);

  std::string ComandoCodBarras(std::string_view tag, std::string_view codigo) override;
  std::string ComandoQrCode(std::string_view dados) override;
  std::string ComandoPaginaCodigo(FyxoPosPaginaCodigo pagina) override;
  std::string ComandoGaveta(int gaveta) override;
  std::string ComandoInicializa() override;
  void LerStatus(FyxoPosPrinterStatus& status) override;
  std::string LerInfo() override;
  std::string ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height) override;
  std::string ComandoLogo() override;
  std::string ComandoGravarLogoRasterStr(std::string_view raster, int width, int height) override;
  std::string ComandoApagarLogo() override;

 private:
  void VerificarKeyCodesLegado() const;
};

class FyxoEscElgin : public FyxoEscBematech {
 public:
  explicit FyxoEscElgin(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);

  std::string ComandoQrCode(std::string_view dados) override;
  std::string ComandoGaveta(int gaveta) override;
  void LerStatus(FyxoPosPrinterStatus& status) override;
};

// The error-correction letter of the QR commands that take one: M, Q, H for levels 1..3, L else.
char LetraNivelQrCode(int errorLevel);

}  // namespace fiscal::printing
