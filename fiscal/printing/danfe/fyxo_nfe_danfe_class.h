/*
 * Holds the choices that decide which texts an A4 DANFE shows and in what form. The settings are
 * plain public fields read at the time of each call, so set them before printing. The tax
 * percentage is the exception: its two values depend on each other and change only through
 * setters. Many text methods are virtual, so a derived printer can replace one piece and the
 * methods that join the pieces will use it.
 */
#pragma once
// Settings and text rules of the A4 DANFE printers: the item details (vehicle, medicine, arms,
// fuel, traceability), referenced documents, contingency, protocol, payments and the
// additional-information block.

#include "fiscal/printing/danfe/fyxo_dfe_danfe_report.h"

#include <set>

namespace fiscal::printing {

enum TImprimirUnidQtdeValor { iuComercial, iuTributavel, iuComercialETributavel };
// idaiComValor makes the discount column depend on the value: ManterColunaDesconto shows it only
// above zero.
enum TpcnImprimeDescAcrescItem { idaiSempre, idaiNunca, idaiComValor };
enum TPosRecibo { prCabecalho, prRodape, prEsquerda };
enum TPosReciboLayout { prlPadrao, prlBarra };
// Names the base of the tax percentage: the products, the whole note, or a fixed figure given by
// the user.
enum TpcnPercentualTributos { ptValorProdutos, ptValorNF, ptPersonalizado };
// Only eipAdicionais makes ManterPagamentos write the payments into the additional information;
// the other two leave that text empty.
enum TpcnInformacoesDePagamento { eipNunca, eipAdicionais, eipQuadro };

// These values only select fields; ManterVeiculos fixes the printed order, so reordering them here
// does not move anything on paper.
enum TDetVeiculo {
  dv_tpOp, dv_chassi, dv_cCor, dv_xCor, dv_pot, dv_cilin, dv_pesoL, dv_pesoB, dv_nSerie, dv_tpComb, dv_nMotor,
  dv_CMT, dv_dist, dv_anoMod, dv_anoFab, dv_tpPint, dv_tpVeic, dv_espVeic, dv_VIN, dv_condVeic, dv_cMod,
  dv_cCorDENATRAN, dv_lota, dv_tpRest
};
// The lot, quantity and date choices apply to notes below layout 4.0; dm_vPMC applies to any
// layout.
enum TDetMedicamento { dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
enum TDetArmamento { da_tpArma, da_nSerie, da_nCano, da_descr };
enum TDetCombustivel { dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE };
enum TDetRastro { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };

class FyxoNFeDANFEClass : public FyxoDFeDANFeReport {
 public:
  std::string ClassName() const override { return "TFyxoNFeDANFEClass"; }

  TImprimirUnidQtdeValor ImprimeValor = iuComercial;
  // Makes ManterVDesc return a percentage of the gross item value in place of the amount.
  bool ImprimeDescPorPercentual = false;
  // Turning this off removes the vehicle, medicine, traceability, weapon and fuel texts together,
  // whatever the sets below contain.
  bool ImprimeDetalhamentoEspecifico = true;
  TpcnImprimeDescAcrescItem ImprimeDescAcrescItem = idaiSempre;
  TPosRecibo PosCanhoto = prCabecalho;
  TPosReciboLayout PosCanhotoLayout = prlPadrao;
  bool ExibeResumoCanhoto = true;
  std::string TextoResumoCanhoto;
  bool ExibeCampoFatura = true;
  bool ExibeDadosISSQN = false;
  bool ExibeDadosDocReferenciados = true;
  bool ExibeDadosInscricaoSuframa = true;
  // Selecting fields is not enough to print them: the item must also have a chassis number.
  std::set<TDetVeiculo> DetVeiculos{dv_chassi, dv_xCor, dv_nSerie, dv_tpComb, dv_nMotor, dv_anoMod, dv_anoFab};
  std::set<TDetMedicamento> DetMedicamentos{dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC};
  std::set<TDetArmamento> DetArmamentos{da_tpArma, da_nSerie, da_nCano, da_descr};
  std::set<TDetCombustivel> DetCombustiveis{dc_cProdANP, dc_CODIF,    dc_qTemp,      dc_UFCons,
                                            dc_CIDE,     dc_qBCProd, dc_vAliqProd, dc_vCIDE};
  // An empty set suppresses the traceability text altogether, its opening separator included.
  std::set<TDetRastro> DetRastros{dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg};
  bool ExpandirDadosAdicionaisAuto = false;
  TpcnInformacoesDePagamento ExibeCampoDePagamento = eipNunca;
  bool Etiqueta = false;
  bool FormatarNumeroDocumento = true;
  bool ExibeCampoDuplicata = true;

  // Any choice but ptPersonalizado sets the custom percentage to 0; the custom percentage is
  // stored only under ptPersonalizado.
  TpcnPercentualTributos TributosPercentual() const { return tributosPercentual_; }
  // Call this before setTributosPercentualPersonalizado, which reads the kind chosen here.
  void setTributosPercentual(TpcnPercentualTributos v);
  double TributosPercentualPersonalizado() const { return tributosPercentualPersonalizado_; }
  void setTributosPercentualPersonalizado(double v);

  std::string ManterinfAdProd(const nfe::NFe& nfe, int item) const override;
  virtual std::string ManterVeiculos(const nfe::NFe& nfe, int item) const;
  virtual std::string ManterMedicamentos(const nfe::NFe& nfe, int item) const;
  virtual std::string ManterArma(const nfe::NFe& nfe, int item) const;
  virtual std::string ManterCombustivel(const nfe::NFe& nfe, int item) const;
  virtual std::string ManterRastro(const nfe::NFe& nfe, int item) const;
  virtual double ManterVDesc(double vDesc, double vUnCom, double qCom) const;
  virtual std::string ManterDocreferenciados(const nfe::NFe& nfe) const;
  virtual std::string ManterContingencia(const nfe::NFe& nfe) const;
  // The result is already multiplied by 100: 15 means 15 percent.
  virtual double ManterVTribPerc(double vTotTrib, double vProd, double vNF) const;
  virtual std::string ManterValAprox(const nfe::NFe& nfe, int item) const;

  bool ManterColunaDesconto(double valor) const;
  std::string ManterProtocolo(const nfe::NFe& nfe) const;
  std::string ManterSuframa(const nfe::NFe& nfe) const;
  std::string ManterPagamentos(const nfe::NFe& nfe) const;
  std::string ManterInformacoesDadosAdicionais(const nfe::NFe& nfe) const;

 private:
  TpcnPercentualTributos tributosPercentual_ = ptValorProdutos;
  // Differs from 0 only while tributosPercentual_ is ptPersonalizado; writing it outside the
  // setters would break that.
  double tributosPercentualPersonalizado_ = 0;
};

}  // namespace fiscal::printing
