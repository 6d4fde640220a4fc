/*
 * Writes the text passages of the A4 DANFE: the details under an item and the
 * additional-information block of the note. ManterinfAdProd joins the item texts, and
 * ManterInformacoesDadosAdicionais joins the note texts and settles their line breaks. Each piece
 * returns an empty string when it does not apply, so the two can concatenate without testing. The
 * item details open with SeparadorDetalhamentos and repeat it after each field, and the Det sets
 * in the settings choose the fields. The remaining methods work out discount and tax figures from
 * the same settings.
 */
#include "fiscal/printing/danfe/fyxo_nfe_danfe_class.h"

#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/descricoes_nfe.h"
#include "fiscal/vocabulary/formatadores.h"
#include "fiscal/vocabulary/state_table.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

std::string data(const platform::DateTime& d) { return platform::formatDateTime("dd/mm/yyyy", d); }
// The minutes are "nn" because "mm" already stands for the month.
std::string dataHora(const platform::DateTime& d) { return platform::formatDateTime("dd/mm/yyyy hh:nn:ss", d); }
std::string decimais(double v, int casas) { return platform::formatFloat(mascaraDecimais(casas), v); }

// Places one referenced document beside the ones already written.
std::string ladoALado(bool mostrar, const std::string& texto, const std::string& rotulo, const std::string& valor) {
  // The callers' value is built before this test, so the flag hides a value but does not spare its
  // formatting.
  if (!mostrar) return texto;
  if (texto.empty()) return rotulo + "(" + valor + ")";
  // A label already present is not written again: two NF-e references A and B read "NFe Ref.:(A),
  // (B)".
  if (texto.find(rotulo) != std::string::npos) return texto + ", " + "(" + valor + ")";
  return texto + ", " + rotulo + "(" + valor + ")";
}

}  // namespace

void FyxoNFeDANFEClass::setTributosPercentual(TpcnPercentualTributos v) {
  tributosPercentual_ = v;
  // Leaving ptPersonalizado drops the custom percentage, so returning to it starts from 0.
  if (v != ptPersonalizado) tributosPercentualPersonalizado_ = 0;
}

// The kind must be chosen first: 12.5 is stored once ptPersonalizado is set, but set before it the
// value becomes 0.
void FyxoNFeDANFEClass::setTributosPercentualPersonalizado(double v) {
  tributosPercentualPersonalizado_ = tributosPercentual_ == ptPersonalizado ? v : 0;
}

// The item index is checked before anything reads nfe.Det, here and in each detail method, since
// those can also be called on their own. An index itemValido refuses gives an empty text.
std::string FyxoNFeDANFEClass::ManterinfAdProd(const nfe::NFe& nfe, int item) const {
  if (!itemValido(nfe, item)) return {};
  std::string out = FyxoDFeDANFeReport::ManterinfAdProd(nfe, item) + ManterValAprox(nfe, item);
  // This switch governs the five product details only; the approximate tax text above is ruled by
  // ExibeTotalTributosItem.
  if (ImprimeDetalhamentoEspecifico) {
    out += ManterVeiculos(nfe, item) + ManterMedicamentos(nfe, item) + ManterRastro(nfe, item) +
           ManterArma(nfe, item) + ManterCombustivel(nfe, item);
  }
  return out;
}

std::string FyxoNFeDANFEClass::ManterValAprox(const nfe::NFe& nfe, int item) const {
  if (!itemValido(nfe, item)) return {};
  const nfe::DetCollectionItem& d = nfe.Det[item];
  if (!ExibeTotalTributosItem || d.Imposto.vTotTrib.raw() == 0) return {};
  std::string out = SeparadorDetalhamentos() + "Val Aprox Tributos: " + textoMonetario(d.Imposto.vTotTrib);
  // The percentage is taken over the product value unless the setting is ptValorNF. With tax 15
  // and product 100 it is 15 percent; under ptValorNF with freight 20 and the other charges at
  // zero, the base is 120 and it is 12.5 percent. ptPersonalizado uses the product value here too.
  platform::Currency base = d.Prod.vProd;
  if (tributosPercentual_ == ptValorNF)
    base += d.Prod.vFrete + d.Prod.vOutro + d.Prod.vSeg + d.Imposto.IPI.vIPI + d.Imposto.ICMS.vICMSST;
  // A zero base leaves the percentage out and avoids the division; the amount is still printed.
  if (base.raw() != 0) out += " (" + textoMonetario(d.Imposto.vTotTrib.toDouble() * 100 / base.toDouble()) + "%)";
  return out;
}

std::string FyxoNFeDANFEClass::ManterVeiculos(const nfe::NFe& nfe, int item) const {
  if (!itemValido(nfe, item)) return {};
  const nfe::veicProd& v = nfe.Det[item].Prod.veicProd;
  // The chassis marks the item as a vehicle: without it no field is printed, whatever DetVeiculos
  // selects.
  if (v.chassi.empty()) return {};
  const std::string s = SeparadorDetalhamentos();
  std::string out = s;
  // Appends a field only if DetVeiculos holds it. The value is an argument and so is computed
  // either way, which means an exception from one of the code converters would surface even for a
  // field that is not selected.
  auto add = [&](TDetVeiculo m, const char* rotulo, const std::string& valor) {
    if (DetVeiculos.count(m)) out += rotulo + valor + s;
  };
  // The fields print in the order of these calls; the order inside DetVeiculos has no effect.
  add(dv_tpOp, "TIPO DA OPERAÇÃO: ", VeiculosTipoOperStr(v.tpOP));
  add(dv_chassi, "CHASSI: ", v.chassi);
  add(dv_cCor, "CÓDIGO DA COR: ", v.cCor);
  add(dv_xCor, "NOME DA COR: ", v.xCor);
  add(dv_pot, "POTÊNCIA DO MOTOR: ", v.pot);
  add(dv_cilin, "CILINDRADAS: ", v.Cilin);
  add(dv_pesoL, "PESO LÍQUIDO: ", v.pesoL);
  add(dv_pesoB, "PESO BRUTO: ", v.pesoB);
  add(dv_nSerie, "NÚMERO DE SÉRIE: ", v.nSerie);
  add(dv_tpComb, "COMBUSTÍVEL: ", VeiculosCombustivelStr(v.tpComb));
  add(dv_nMotor, "NÚMERO DO MOTOR: ", v.nMotor);
  add(dv_CMT, "CAP. MÁX. TRAÇÃO: ", v.CMT);
  add(dv_dist, "DISTÂNCIA ENTRE EIXOS: ", v.dist);
  add(dv_anoMod, "ANO DO MODELO: ", std::to_string(v.anoMod));
  add(dv_anoFab, "ANO DE FABRICAÇÃO: ", std::to_string(v.anoFab));
  add(dv_tpPint, "TIPO DE PINTURA: ", v.tpPint);
  add(dv_tpVeic, "TIPO DE VEÍCULO: ", VeiculosTipoStr(v.tpVeic));
  add(dv_espVeic, "ESPÉCIE DO VEÍCULO: ", VeiculosEspecieStr(v.espVeic));
  add(dv_VIN, "VIN (CHASSI): ", VeiculosVinStr(v.VIN));
  add(dv_condVeic, "CONDIÇÃO DO VEÍCULO: ", VeiculosCondicaoStr(v.condVeic));
  add(dv_cMod, "CÓDIGO MARCA MODELO: ", v.cMod);
  add(dv_cCorDENATRAN, "CÓDIGO COR DENATRAN: ", VeiculosCorDENATRANStr(v.cCorDENATRAN));
  add(dv_lota, "CAPACIDADE MÁXIMA DE LOTAÇÃO: ", std::to_string(v.lota));
  add(dv_tpRest, "RESTRIÇÃO: ", VeiculosRestricaoStr(v.tpRest));
  return out;
}

std::string FyxoNFeDANFEClass::ManterMedicamentos(const nfe::NFe& nfe, int item) const {
  if (!itemValido(nfe, item)) return {};
  const auto& meds = nfe.Det[item].Prod.med;
  if (meds.Count() == 0) return {};
  const std::string s = SeparadorDetalhamentos();
  std::string out = s;
  for (const auto& m : meds) {
    // From layout 4.0 on, the medicine gives its ANVISA registration, which no setting switches
    // off, and the lot data come from ManterRastro. Older layouts carry the lot, quantity and
    // dates in the medicine itself.
    if (nfe.infNFe.Versao >= 4.0) {
      out += "Registro ANVISA " + m.cProdANVISA + s;
    } else {
      if (DetMedicamentos.count(dm_nLote)) out += "LOTE: " + m.nLote + s;
      if (DetMedicamentos.count(dm_qLote)) out += "QTD: " + decimais(m.qLote.toDouble(), 3) + s;
      if (DetMedicamentos.count(dm_dFab)) out += "FAB: " + data(m.dFab) + s;
      if (DetMedicamentos.count(dm_dVal)) out += "VAL: " + data(m.dVal) + s;
    }
    // Outside the version test, so the price prints for old and new layouts alike, provided it is
    // above zero.
    if (DetMedicamentos.count(dm_vPMC) && m.vPMC.raw() > 0) out += "PMC: R$" + textoMonetario(m.vPMC) + s;
  }
  return out;
}

std::string FyxoNFeDANFEClass::ManterArma(const nfe::NFe& nfe, int item) const {
  if (!itemValido(nfe, item)) return {};
  const auto& armas = nfe.Det[item].Prod.arma;
  if (armas.Count() == 0) return {};
  const std::string s = SeparadorDetalhamentos();
  std::string out = s;
  // An item may list several weapons; their fields follow one another with no heading between
  // weapons.
  for (const auto& a : armas) {
    if (DetArmamentos.count(da_tpArma)) out += "TIPO DE ARMA: " + ArmaTipoStr(a.tpArma) + s;
    if (DetArmamentos.count(da_nSerie)) out += "No. SÉRIE ARMA: " + a.nSerie + s;
    if (DetArmamentos.count(da_nCano)) out += "No. SÉRIE CANO: " + a.nCano + s;
    if (DetArmamentos.count(da_descr)) out += "DESCRIÇÃO ARMA: " + a.descr + s;
  }
  return out;
}

std::string FyxoNFeDANFEClass::ManterCombustivel(const nfe::NFe& nfe, int item) const {
  if (!itemValido(nfe, item)) return {};
  const nfe::Comb& c = nfe.Det[item].Prod.comb;
  // A positive ANP product code is what marks the item as fuel; zero or less prints nothing.
  if (c.cProdANP <= 0) return {};
  const std::string s = SeparadorDetalhamentos();
  std::string out = s;
  if (DetCombustiveis.count(dc_cProdANP)) out += "CÓD. PRODUTO ANP: " + std::to_string(c.cProdANP) + s;
  if (DetCombustiveis.count(dc_CODIF) && !c.CODIF.empty()) out += "AUTORIZAÇÃO/CODIF: " + c.CODIF + s;
  if (DetCombustiveis.count(dc_qTemp) && c.qTemp.raw() > 0)
    out += "QTD. FATURADA TEMP. AMBIENTE: " + decimais(c.qTemp.toDouble(), 4) + s;
  if (DetCombustiveis.count(dc_UFCons)) out += "UF DE CONSUMO: " + c.UFcons + s;
  // The CIDE fields depend on a positive base as well as on their own settings, so an item without
  // that base shows no row of zeros.
  if (c.CIDE.qBCProd.raw() > 0) {
    if (DetCombustiveis.count(dc_qBCProd))
      out += "BASE DE CÁLCULO CIDE: " + decimais(c.CIDE.qBCProd.toDouble(), 4) + s;
    if (DetCombustiveis.count(dc_vAliqProd))
      out += "ALÍQUOTA CIDE: " + decimais(c.CIDE.vAliqProd.toDouble(), 4) + s;
    if (DetCombustiveis.count(dc_vCIDE)) out += "VALOR CIDE: " + textoMonetario(c.CIDE.vCIDE) + s;
  }
  const nfe::encerrante& e = c.encerrante;
  // The pump readings have no setting of their own: a nozzle number above zero prints them. The
  // pump number is left out when it is not positive, while the tank and both readings are always
  // written.
  if (e.nBico > 0) {
    out += "ENCERRANTE" + s + "BICO: " + std::to_string(e.nBico) + s;
    if (e.nBomba > 0) out += "BOMBA: " + std::to_string(e.nBomba) + s;
    out += "TANQUE: " + std::to_string(e.nTanque) + s;
    out += "NO INÍCIO: " + decimais(e.vEncIni.toDouble(), 3) + s;
    out += "NO FINAL: " + decimais(e.vEncFin.toDouble(), 3) + s;
  }
  return out;
}

std::string FyxoNFeDANFEClass::ManterRastro(const nfe::NFe& nfe, int item) const {
  if (!itemValido(nfe, item)) return {};
  const auto& rastros = nfe.Det[item].Prod.rastro;
  // Testing the settings as well keeps a lone separator from being printed when no field is
  // selected.
  if (DetRastros.empty() || rastros.Count() == 0) return {};
  const std::string s = SeparadorDetalhamentos();
  std::string out = s;
  for (const auto& r : rastros) {
    if (DetRastros.count(dr_nLote)) out += "LOTE: " + r.nLote + s;
    if (DetRastros.count(dr_qLote)) out += "QTD: " + textoMonetario(r.qLote) + s;
    if (DetRastros.count(dr_dFab)) out += "FAB: " + data(r.dFab) + s;
    if (DetRastros.count(dr_dVal)) out += "VAL: " + data(r.dVal) + s;
    // The aggregation code is skipped when empty, so its label does not appear without a value.
    if (DetRastros.count(dr_cAgreg) && !r.cAgreg.empty()) out += "C.AGREGAÇÃO: " + r.cAgreg + s;
  }
  return out;
}

// Returns an amount or a percentage depending on ImprimeDescPorPercentual, so the caller must
// label the result by the same setting. A discount of 5 on 4 units at 10 gives 500 / 40 = 12.5. In
// percentage mode, any argument that is zero or negative gives 0, which also avoids dividing by
// zero.
double FyxoNFeDANFEClass::ManterVDesc(double vDesc, double vUnCom, double qCom) const {
  if (!ImprimeDescPorPercentual) return vDesc;
  if (vDesc > 0 && vUnCom > 0 && qCom > 0) return vDesc * 100 / (vUnCom * qCom);
  return 0;
}

// Tax of 30 over products of 200 gives 15. A base that is not positive gives 0, and the custom
// percentage is returned as stored, without looking at the amounts.
double FyxoNFeDANFEClass::ManterVTribPerc(double vTotTrib, double vProd, double vNF) const {
  switch (tributosPercentual_) {
    case ptValorProdutos: return vProd > 0 ? vTotTrib * 100 / vProd : 0;
    case ptValorNF: return vNF > 0 ? vTotTrib * 100 / vNF : 0;
    default: return tributosPercentualPersonalizado_;
  }
}

bool FyxoNFeDANFEClass::ManterColunaDesconto(double valor) const {
  switch (ImprimeDescAcrescItem) {
    case idaiSempre: return true;
    case idaiNunca: return false;
    // This is idaiComValor: the column shows only for a value above zero.
    default: return valor > 0;
  }
}

std::string FyxoNFeDANFEClass::ManterProtocolo(const nfe::NFe& nfe) const {
  // Both conditions must hold: one of these two emission types, and a protocol status of exactly
  // 100. Other emission types print no protocol here, even with that status.
  if ((nfe.Ide.tpEmis == teContingencia || nfe.Ide.tpEmis == teFSDA) && nfe.procNFe.cStat == 100)
    return "PROTOCOLO DE AUTORIZAÇÃO DE USO: " + nfe.procNFe.nProt + " " +
           dataHora(nfe::HoraDoEmitente(nfe, nfe.procNFe.dhRecbto)) + CaractereQuebraDeLinha();
  return {};
}

std::string FyxoNFeDANFEClass::ManterSuframa(const nfe::NFe& nfe) const {
  if (nfe.Dest.ISUF.empty() || !ExibeDadosInscricaoSuframa) return {};
  return "INSCRIÇÃO SUFRAMA: " + nfe.Dest.ISUF + CaractereQuebraDeLinha();
}

std::string FyxoNFeDANFEClass::ManterPagamentos(const nfe::NFe& nfe) const {
  // Payments enter this text only under eipAdicionais. Having at least one payment also ensures
  // that the parenthesis closed after the loop was opened.
  if (ExibeCampoDePagamento != eipAdicionais || nfe.pag.Count() == 0) return {};
  std::string out;
  for (const auto& p : nfe.pag) {
    const std::string texto = FormaPagamentoToDescricao(p.tPag, p.xPag) + " R$" + textoMonetario(p.vPag);
    // An empty out marks the first payment, which brings the heading and the opening parenthesis:
    // "Pagamento(s): (A R$x, B R$y)".
    out += out.empty() ? "Pagamento(s): (" + texto : ", " + texto;
  }
  return out + ")" + SeparadorDetalhamentos();
}

std::string FyxoNFeDANFEClass::ManterContingencia(const nfe::NFe& nfe) const {
  const std::string b = CaractereQuebraDeLinha();
  switch (nfe.Ide.tpEmis) {
    case teNormal: return {};
    case teDPEC:
      // DPEC states its start and reason; a missing date or reason becomes a blank so that the
      // label keeps its line.
      return "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL" + b +
             "DATA/HORA INÍCIO: " + (nfe.Ide.dhCont.isNull() ? std::string(" ") : dataHora(nfe.Ide.dhCont)) + b +
             "MOTIVO CONTINGÊNCIA: " + (nfe.Ide.xJust.empty() ? std::string(" ") : nfe.Ide.xJust) + b;
    default: return "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS" + b;
  }
}

std::string FyxoNFeDANFEClass::ManterDocreferenciados(const nfe::NFe& nfe) const {
  if (!ExibeDadosDocReferenciados || nfe.Ide.NFref.Count() == 0) return {};
  std::string out;
  for (const auto& r : nfe.Ide.NFref) {
    std::string rotuloNFe = "NFe Ref.:";
    // The access key opens with state (2 digits), year and month (4) and CNPJ (14), so the model
    // sits at positions 20 and 21. The length test keeps substr in range; a shorter key keeps the
    // NFe label.
    if (r.refNFe.size() >= 22) {
      const std::string modelo = r.refNFe.substr(20, 2);
      if (modelo == "65") rotuloNFe = "NFCe Ref.:";
      else if (modelo == "59") rotuloNFe = "CFe-SAT Ref.:";
    }
    out = ladoALado(!r.refNFe.empty(), out, rotuloNFe, FormatarChaveAcesso(r.refNFe));
    out = ladoALado(!r.refCTe.empty(), out, "CTe Ref.:", FormatarChaveAcesso(r.refCTe));
    // An if is used here, not the flag of ladoALado, because the arguments are evaluated before
    // the call: ECFModRefToStr must run only for a filled model.
    if (r.RefECF.modelo != ECFModRefVazio)
      out = ladoALado(true, out, "ECF Ref.:",
                      "modelo: " + ECFModRefToStr(r.RefECF.modelo) + " ECF: " + r.RefECF.nECF +
                          " COO: " + r.RefECF.nCOO);
    out = ladoALado(!r.RefNF.CNPJ.empty(), out, "NF Ref.:",
                    "série: " + std::to_string(r.RefNF.serie) + " número: " + std::to_string(r.RefNF.nNF) +
                        " emit: " + FormatarCNPJouCPF(r.RefNF.CNPJ) + " modelo: " + std::to_string(r.RefNF.modelo));
    // Guarded in the same way, so CUFtoUF is not called for a reference that has no producer's
    // note.
    if (r.RefNFP.nNF > 0)
      out = ladoALado(true, out, "NFP Ref.:",
                      "série: " + std::to_string(r.RefNFP.serie) + " número: " + std::to_string(r.RefNFP.nNF) +
                          " modelo: " + r.RefNFP.modelo + " emit: " + FormatarCNPJouCPF(r.RefNFP.CNPJCPF) +
                          " IE: " + r.RefNFP.IE + " UF: " + CUFtoUF(r.RefNFP.cUF));
  }
  // References that are all blank leave out empty, and then no separator is added.
  if (!out.empty()) out += SeparadorDetalhamentos();
  return out;
}

std::string FyxoNFeDANFEClass::ManterInformacoesDadosAdicionais(const nfe::NFe& nfe) const {
  // The order of this sum is the printed order, with the contingency notice last.
  const std::string texto = ManterProtocolo(nfe) + ManterSuframa(nfe) + ManterPagamentos(nfe) +
                            ManterDocreferenciados(nfe) + ManterInfAdFisco(nfe) + ManterObsFisco(nfe) +
                            ManterProcreferenciado(nfe) + ManterInfContr(nfe) + ManterInfCompl(nfe) +
                            ManterContingencia(nfe);
  // The break character is replaced once, on the joined text, so the pieces must use
  // CaractereQuebraDeLinha and not write their own. That character inside text taken from the note
  // becomes a line break too.
  return platform::replaceAll(texto, CaractereQuebraDeLinha(), "\r\n");
}

}  // namespace fiscal::printing
