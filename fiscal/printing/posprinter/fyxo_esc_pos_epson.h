#pragma once
// The reference command set: ESC/POS as Epson defines it. Seven other models derive from it and
// change only what their table of differences and their overrides say.

#include "fiscal/printing/posprinter/fyxo_pos_printer_class.h"

namespace fiscal::printing {

class FyxoEscPosEpson : public FyxoPosPrinterClass {
 public:
  explicit FyxoEscPosEpson(PosPrinterContext& posPrinter, PosPrinterIO* io = nullptr);

  // The reference model's own table, for models that describe themselves against it.
  static const PosModeloDiferencas& Diferencas();

  std::string ComandoCodBarras(std::string_view tag, std::string_view codigo) override;
  std::string ComandoQrCode(std::string_view dados) override;
  std::string ComandoPaginaCodigo(FyxoPosPaginaCodigo pagina) override;
  std::string ComandoGaveta(int gaveta) override;
  std::string ComandoFonte(FyxoPosTipoFonte tipo, bool ligar) override;
  std::string ComandoConfiguraModoPagina() override;
  std::string ComandoPosicionaModoPagina(int x, int y) override;
  std::string ComandoCarregaCheque(bool lerCMC7, int segundosEspera) override;
  std::string ComandoEjetarCheque() override;
  void LerStatus(FyxoPosPrinterStatus& status) override;
  std::string LerInfo() override;
  std::string ComandoLerCMC7(int segundosEspera) override;
  std::string LeituraCheque() override;
  std::string ComandoImprimirImagemRasterStr(std::string_view raster, int width, int height) override;
  std::string ComandoLogo() override;
  std::string ComandoGravarLogoRasterStr(std::string_view raster, int width, int height) override;
  std::string ComandoApagarLogo() override;

  // Stored logos under two key codes need each within 32..126.
  virtual void VerificarKeyCodes();

  // ESC = / ESC f / ESC J: wait for the cheque. The wait byte is the seconds in tenths, held at FF
  // (25.5 s) for longer waits instead of wrapping round to a short one.
  std::string ComandoEsperaCheque(int segundos);

 protected:
  // Whether the non-volatile key-code method is in use (KeyCode2 not 0) rather than the legacy one.
  bool UsaKeyCodes() const { return PosPrinter.ConfigLogo.KeyCode2 != 0; }
};

}  // namespace fiscal::printing
