#pragma once
// The DANFE printer base: the DANFE options, the printing operations through which the fiscal
// component prints (each refused here; the concrete printers answer theirs), and the text rules
// the layouts ask for item, detail and additional-information texts. It is the printing side of
// the component's view of a DANFE printer (fiscal::FyxoDFeDANFeReport), which also holds the
// two-way link to the component.

#include "fiscal/component/fyxo_dfe_danfe_report.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/printing/danfe/fyxo_dfe_report.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"

#include <ostream>
#include <string>

namespace fiscal::printing {

enum TpcnTributos { trbNenhum, trbNormal, trbSeparadamente };
enum TinfAdcProd { infNenhum, infDescricao, infSeparadamente };

// The parts a net item value takes into account (a set of TValorLiquido bits).
enum TValorLiquido : unsigned { TVLFrete = 1, TVLDesconto = 2, TVLOutros = 4, TVLSeguros = 8 };
inline constexpr unsigned kValorLiquidoTodos = TVLFrete | TVLDesconto | TVLOutros | TVLSeguros;

// Money text: decimal comma, thousands point, two decimals.
std::string textoMonetario(double value);
std::string textoMonetario(platform::Currency value);

class FyxoDFeDANFeReport : public FyxoDFeReport, public fiscal::FyxoDFeDANFeReport {
 public:
  std::string ClassName() const override { return "TFyxoDFeDANFeReport"; }

  std::string ArquivoPDF() const override { return FyxoDFeReport::ArquivoPDF(); }
  TpcnTipoImpressao TipoDANFE() const override { return tipoDANFE_; }
  virtual void SetTipoDANFE(TpcnTipoImpressao value) { tipoDANFE_ = value; }

  bool QuebraLinhaEmDetalhamentos = true;
  bool ImprimeTotalLiquido = false;
  TpcnTributos ImprimeTributos = trbNormal;
  bool ExibeICMSDesoneradoComoDesconto = false;
  bool ExibeTotalTributosItem = false;
  TinfAdcProd ExibeInforAdicProduto = infDescricao;
  bool ImprimeCodigoEan = false;
  bool ImprimeInfContr = true;
  bool ImprimeNomeFantasia = false;
  bool ImprimeXPedNItemPed = false;
  std::string Protocolo;
  bool Cancelada = false;
  platform::Currency vTribFed, vTribEst, vTribMun;
  std::string FonteTributos, ChaveTributos;

  // Printing operations; a null note stands for every note of the linked component.
  void ImprimirDANFE(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFECancelado(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEResumido(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEPDF(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEPDF(std::ostream& stream, const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEResumidoPDF(const nfe::NFe* nfe = nullptr) override;
  void ImprimirDANFEResumidoPDF(std::ostream& stream, const nfe::NFe* nfe = nullptr) override;
  void ImprimirEVENTO(const nfe::NFe* nfe = nullptr) override;
  void ImprimirEVENTOPDF(const nfe::NFe* nfe = nullptr) override;
  void ImprimirEVENTOPDF(std::ostream& stream, const nfe::NFe* nfe = nullptr) override;
  void ImprimirINUTILIZACAO(const nfe::NFe* nfe = nullptr) override;
  void ImprimirINUTILIZACAOPDF(const nfe::NFe* nfe = nullptr) override;
  void ImprimirINUTILIZACAOPDF(std::ostream& stream, const nfe::NFe* nfe = nullptr) override;

  // The document sub-folder of the note being written, when the component holds notes.
  std::string GetSeparadorPathPDF(const std::string& folder) override;

  // "|", or the linked component's line-break mark.
  std::string CaractereQuebraDeLinha() const;

  // Text rules (item is the zero-based index of the note's Det).
  virtual std::string SeparadorDetalhamentos() const;
  virtual std::string ManterCodigo(const std::string& ean, const std::string& codigo) const;
  virtual std::string ManterNomeImpresso(const std::string& nome, const std::string& fantasia) const;
  virtual std::string ManterUnidades(const std::string& uCom, const std::string& uTrib) const;
  virtual std::string ManterQuantidades(double qCom, double qTrib) const;
  virtual std::string ManterValoresUnitarios(double vUnCom, double vUnTrib) const;
  virtual std::string ManterInfAdFisco(const nfe::NFe& nfe) const;
  virtual std::string TrataDocumento(const std::string& documento) const;
  virtual std::string ManterinfAdProd(const nfe::NFe& nfe, int item) const;
  virtual std::string ManterXPedNItemPed(const nfe::NFe& nfe, int item) const;
  virtual std::string ManterInfCompl(const nfe::NFe& nfe) const;
  virtual std::string ManterInfContr(const nfe::NFe& nfe) const;
  virtual std::string ManterObsFisco(const nfe::NFe& nfe) const;
  virtual std::string ManterProcreferenciado(const nfe::NFe& nfe) const;
  virtual std::string ManterVprod(double vProd, double vDesc) const;
  virtual std::string ManterCst(TpcnCRT crt, TpcnCSOSNIcms csosn, TpcnCSTIcms cst) const;
  virtual std::string ManterdvTotTrib(double vTotTrib) const;

  std::string ManterXProd(const nfe::NFe& nfe, int item) const;
  double CalcularValorLiquidoItem(const nfe::NFe& nfe, int item, unsigned partes) const;
  double CalcularValorLiquidoItem(const nfe::NFe& nfe, int item) const {
    return CalcularValorLiquidoItem(nfe, item, kValorLiquidoTodos);
  }
  double CalcularValorDescontoItem(const nfe::NFe& nfe, int item) const;
  double CalcularValorDescontoTotal(const nfe::NFe& nfe) const;

 protected:
  // Raises the refusal of an operation this class does not supply.
  [[noreturn]] void ErroAbstract(const std::string& operacao) const;
  // The notes the linked component holds (none without a component), and one of them by position.
  int NotasCarregadasCount() const;
  const nfe::NFe& NotaCarregada(int index) const;
  static bool itemValido(const nfe::NFe& nfe, int item) { return item >= 0 && item < nfe.Det.Count(); }

 private:
  TpcnTipoImpressao tipoDANFE_ = tiRetrato;
};

}  // namespace fiscal::printing
