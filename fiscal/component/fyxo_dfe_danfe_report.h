#pragma once
// The DANFE printer as the NF-e component sees it: the printing operations the component and its
// notes call, the PDF the last PDF operation wrote, the printer's layout kind, and the link back
// to the component. The printers live with the printing side, whose DANFE base implements these
// operations; a null note stands for every note of the linked component (or its event batch or
// voiding result). Both halves of the two-way link (this class's SetFyxoNFE and the component's
// SetDANFE) live with the component, so the printing side never keeps a link of its own.

#include <iosfwd>
#include <string>

#include "fiscal/vocabulary/conversao.h"
#include "platform/linkable.h"

namespace fiscal {

namespace nfe {
class NFe;
}
class FyxoDFe;
class FyxoNFe;

class FyxoDFeDANFeReport : public platform::Linkable {
 public:
  FyxoDFeDANFeReport();
  ~FyxoDFeDANFeReport() override;

  virtual void ImprimirDANFE(const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirDANFECancelado(const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirDANFEResumido(const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirDANFEPDF(const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirDANFEPDF(std::ostream& AStream, const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirDANFEResumidoPDF(const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirDANFEResumidoPDF(std::ostream& AStream, const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirEVENTO(const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirEVENTOPDF(const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirEVENTOPDF(std::ostream& AStream, const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirINUTILIZACAO(const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirINUTILIZACAOPDF(const nfe::NFe* NFe = nullptr) = 0;
  virtual void ImprimirINUTILIZACAOPDF(std::ostream& AStream, const nfe::NFe* NFe = nullptr) = 0;

  // Full path of the PDF the last PDF operation wrote.
  virtual std::string ArquivoPDF() const = 0;
  // The layout kind a new note copies into Ide.tpImp.
  virtual TpcnTipoImpressao TipoDANFE() const = 0;

  FyxoNFe* FyxoNFE() const;
  // Links the printer to a component, and the component to the printer. A component of another
  // kind than the NF-e one raises EFyxoNFeException "FyxoDANFE.NFE deve ser do tipo TFyxoNFe".
  void SetFyxoNFE(FyxoDFe* Value);

 private:
  struct LinkNFe;
  LinkNFe* fyxoNFe_;
};

}  // namespace fiscal
