#pragma once
// The NFC-e receipt report: the sale, summary and cancellation receipts drawn by the band engine,
// printed on a printer by name, previewed, or written as PDF to a file or a stream.

#include "fiscal/printing/danfe/fyxo_nfe_danfce_class.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/report/prepared_report.h"

#include <memory>

namespace platform::report {
class PreviewPort;
}

namespace fiscal::printing {

enum TFyxoNFeDANFCeFiltro { fiNenhum, fiPDF, fiHTML };

class FyxoNFeDANFCeFortes : public FyxoNFeDANFCEClass {
 public:
  // Fonts, printers and the preview come from outside; without them the receipt uses a font
  // table of its own, the printers of the environment, and cannot preview.
  FyxoNFeDANFCeFortes();
  explicit FyxoNFeDANFCeFortes(std::shared_ptr<platform::report::FontTable> fonts);
  ~FyxoNFeDANFCeFortes() override;

  std::string ClassName() const override { return "TFyxoNFeDANFCeFortes"; }

  int TamanhoLogoHeight = 50;
  int TamanhoLogoWidth = 77;
  platform::report::FontSpec FonteLinhaItem{"Lucida Console", 7};

  void setPreviewPort(platform::report::PreviewPort* port) { preview_ = port; }
  void setPrinters(platform::printers::Printers printers) { printers_ = std::move(printers); }
  const platform::report::FontTable& fonts() const { return *fonts_; }

  void ImprimirDANFE(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEResumido(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEPDF(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEPDF(std::ostream& stream, const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEResumidoPDF(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEResumidoPDF(std::ostream& stream, const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFECancelado(const nfe::NFe* nfe = nullptr) override;
  void ImprimirEVENTO(const nfe::NFe* nfe = nullptr) override;
  void ImprimirEVENTOPDF(const nfe::NFe* nfe = nullptr) override;
  void ImprimirEVENTOPDF(std::ostream& stream, const nfe::NFe* nfe = nullptr) override;

  // The receipt as the engine prepares it, for the given note or the first loaded one.
  platform::report::PreparedReport Preparar(const nfe::NFe* nfe, bool cancelado, bool resumido);

  // The sale's receipt in two halves, ImprimirDANFE(nfe) being ImprimirPreparado(PrepararDANFE(nfe)):
  // its pages may be laid out on another thread while the caller's goes on, as long as nothing
  // else uses this receipt, its fonts or the note meanwhile.
  struct ReciboPreparado {
    platform::report::PreparedReport paginas;
    std::string titulo;
  };
  ReciboPreparado PrepararDANFE(const nfe::NFe* nfe = nullptr);
  void ImprimirPreparado(const ReciboPreparado& recibo);

 protected:
  const nfe::NFe* FpNFe = nullptr;

 private:
  void AtribuirNFe(const nfe::NFe* nfe);
  void ImprimirInterno(bool cancelado, bool resumido, TFyxoNFeDANFCeFiltro filtro, std::ostream* stream);
  platform::report::PreparedReport prepararInterno(bool cancelado, bool resumido, std::string& titulo);

  std::shared_ptr<platform::report::FontTable> fonts_;
  platform::printers::Printers printers_;
  platform::report::PreviewPort* preview_ = nullptr;
};

}  // namespace fiscal::printing
