#pragma once
// Settings of the NFC-e receipt printers and the receipt's payment line.

#include "fiscal/printing/danfe/fyxo_dfe_danfe_report.h"

#include <set>

namespace fiscal::printing {

enum TDescricaoPagamento { icaTipo, icaBandeira, icaAutorizacao };

class FyxoNFeDANFCEClass : public FyxoDFeDANFeReport {
 public:
  std::string ClassName() const override { return "TFyxoNFeDANFCEClass"; }

  int LarguraBobina = 302;
  bool ImprimeDescAcrescItem = true;
  bool ImprimeItens = true;
  bool ImprimeQRCodeLateral = false;
  bool ImprimeLogoLateral = false;
  int EspacoFinal = 38;
  std::set<TDescricaoPagamento> DescricaoPagamentos{icaTipo, icaBandeira};
  bool FormatarNumeroDocumento = true;
  platform::Currency vTroco;
  bool ViaConsumidor = false;

  // The two item layouts exclude each other: switching one on switches the other off.
  bool ImprimeEmUmaLinha() const { return umaLinha_; }
  void setImprimeEmUmaLinha(bool v) {
    umaLinha_ = v;
    if (v) duasLinhas_ = false;
  }
  bool ImprimeEmDuasLinhas() const { return duasLinhas_; }
  void setImprimeEmDuasLinhas(bool v) {
    duasLinhas_ = v;
    if (v) umaLinha_ = false;
  }

  virtual std::string ManterDescricaoPagamentos(const nfe::pagCollectionItem& pagamento) const;

  // An item's quantity on the receipt, so its line multiplies out: a whole quantity as
  // FormatarQuantidade prints it ("2"); a fraction with the decimals the document carries, up to
  // its 4 ("0,3456"), never fewer than the configured ones ("1,50").
  std::string FormatarQuantidadeDoItem(platform::Currency quantidade) const;

 private:
  bool umaLinha_ = false;
  bool duasLinhas_ = false;
};

}  // namespace fiscal::printing
