#pragma once
// The NFC-e receipt written as tagged text for a receipt printer: the sale receipt (whole or
// without items), the event receipt (cancellation and other events) and the number-voiding
// receipt. Each operation fills the linked receipt-printer component's buffer and has the
// component print it, which translates the tags into the printer model's bytes.

#include <string>
#include <vector>

#include "fiscal/printing/danfe/fyxo_nfe_danfce_class.h"
#include "fiscal/printing/posprinter/fyxo_pos_printer.h"
#include "platform/linkable.h"

namespace fiscal::printing {

class FyxoNFeDANFeESCPOS : public FyxoNFeDANFCEClass {
 public:
  FyxoNFeDANFeESCPOS();
  std::string ClassName() const override { return "TFyxoNFeDANFeESCPOS"; }

  // The receipt-printer component, not owned; the link clears itself when the component goes.
  FyxoPosPrinter* PosPrinter() const { return posPrinter_.get(); }
  void SetPosPrinter(FyxoPosPrinter* value) { posPrinter_.set(value); }
  // Whether the printer has a condensed font: it chooses the receipt width and the condensed tag.
  bool SuportaCondensado = true;

  void ImprimirDANFE(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFECancelado(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEResumido(const nfe::NFe* nfe = nullptr) override;
  void ImprimirEVENTO(const nfe::NFe* nfe = nullptr) override;
  void ImprimirINUTILIZACAO(const nfe::NFe* nfe = nullptr) override;
  // Prints free text, optionally under the stored logo, then cuts or feeds the paper.
  void ImprimirRelatorio(const std::vector<std::string>& linhas, int copias = 1, bool comLogo = true,
                         bool cortar = true);

  // The receipt width in characters and whether the side-by-side layouts can be printed.
  int ColunasCondensado() const;
  bool FazerImpressaoLateral() const;

  // The tagged lines of a sale receipt, as the printer's buffer receives them (nothing is sent).
  std::vector<std::string> MontarDANFE(const nfe::NFe& nfe, bool resumido);

 private:
  class Montagem;
  FyxoPosPrinter& Impressora() const;
  void AtivarPosPrinter();
  const nfe::NFe& NotaInformada(const nfe::NFe* nfe) const;
  void Enviar(const std::vector<std::string>& linhas);
  void ImprimirEvento(const nfe::NFe* nfe);

  platform::Link<FyxoPosPrinter> posPrinter_;
};

}  // namespace fiscal::printing
