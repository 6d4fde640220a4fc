#include "frontend/pdv/venda_pdv.h"

#include <cmath>

#include "fiscal/component/rules/codigos_nfce.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/pdv/frm_cad_nfe_pagamento.h"
#include "platform/text.h"

using platform::Currency;

void VendaPdv::limpar() {
  itens_.Clear();
  tributos_.clear();
  descontosUnitarios_.clear();
}

int VendaPdv::adicionar(ItemNota item, const frontend::TributosProduto& t, bool porCSOSN) {
  item.nfe_produto_nota_id = ++ultimoId_;
  const frontend::ValorItem linha = valorDaLinha(item);
  item.valor_total_com = linha.vProd;
  item.valor_desconto = linha.vDesc;
  tributarItem(item, t, porCSOSN);
  tributos_[item.nfe_produto_nota_id] = t;
  itens_.append(std::move(item));
  return ultimoId_;
}

void VendaPdv::alterarCorrente(double quantidade, double descontoUnitario, double precoUnitario, bool porCSOSN) {
  ItemNota& alvo = itens_.corrente();
  alvo.quant_com = alvo.quant_tribut = quantidade;
  alvo.valor_unit_com = alvo.valor_und_tribut = precoUnitario;
  descontosUnitarios_[alvo.nfe_produto_nota_id] = descontoUnitario;
  const frontend::ValorItem linha =
      frontend::valorDoItem(quantidade, precoUnitario, quantidade * std::fabs(descontoUnitario));
  alvo.valor_total_com = linha.vProd;
  alvo.valor_desconto = linha.vDesc;
  if (const auto t = tributos_.find(alvo.nfe_produto_nota_id); t != tributos_.end())
    tributarItem(alvo, t->second, porCSOSN);
}

void VendaPdv::excluirCorrente() {
  if (itens_.vazio()) return;
  tributos_.erase(itens_.corrente().nfe_produto_nota_id);
  descontosUnitarios_.erase(itens_.corrente().nfe_produto_nota_id);
  itens_.remover();
}

VendaPdv::Totais VendaPdv::totais() const {
  Totais t;
  const auto soma = [](Currency& s, double centavos) { s += Currency::fromDouble(centavos).rounded(2); };
  for (const ItemNota& it : itens_.linhas()) {
    ++t.itens;
    const frontend::ValorItem v = valorDaLinha(it);
    soma(t.produtos, v.vProd);
    soma(t.descontos, v.vDesc);
    soma(t.total, v.liquido());
    soma(t.icms, it.icms_valor);
    soma(t.bc, it.icms_valor_bc);
    soma(t.pis, it.pis_valor);
    soma(t.cofins, it.cofins_valor);
    t.quantidade += it.quant_com;
  }
  return t;
}

double VendaPdv::descontoUnitario(int id) const {
  const auto d = descontosUnitarios_.find(id);
  return d == descontosUnitarios_.end() ? 0 : d->second;
}

void VendaPdv::tributarItem(ItemNota& it, const frontend::TributosProduto& t, bool porCSOSN) {
  // Every tax of the item over its line's net value, in cents, as the document carries it.
  const double liquido = valorDaLinha(it).liquido();
  const frontend::IcmsItem icms = frontend::calcularIcms(t, porCSOSN, liquido);
  it.icms_valor_bc = icms.vBC;
  it.icms_aliquota = icms.pICMS;
  it.icms_predbc = icms.pRedBC;
  it.icms_valor = icms.vICMS;
  const frontend::ContribuicaoItem pis = frontend::calcularPis(t, porCSOSN, liquido);
  it.pis_cst = pis.cst;
  it.pis_ppis = pis.aliquota;
  it.pis_valor_bc = pis.vBC;
  it.pis_valor = pis.valor;
  const frontend::ContribuicaoItem cofins = frontend::calcularCofins(t, porCSOSN, liquido);
  it.cofinsnt_cst = cofins.cst;
  it.cofins_pcofins = cofins.aliquota;
  it.cofins_valor_bc = cofins.vBC;
  it.cofins_valor = cofins.valor;
}

std::string VendaPdv::cfopDoItem(const std::string& padrao, const frontend::TributosProduto& t, bool porCSOSN) {
  const bool jaSubstituido = porCSOSN ? t.CSOSN == fiscal::csosn500 : t.CST == fiscal::cst60;
  return jaSubstituido && padrao == "5102" ? "5405" : padrao;
}

std::optional<std::string> VendaPdv::codigoRecusadoNaNFCe(const frontend::TributosProduto& t, bool porCSOSN,
                                                          const std::string& descricao) {
  // The authority's 766, 740 and 383, in the clerk's words.
  std::string codigo;
  if (porCSOSN && fiscal::regras::csosnRecusadoNaNFCe(t.CSOSN))
    codigo = "CSOSN " + fiscal::CSOSNIcmsToStr(t.CSOSN);
  else if (!porCSOSN && fiscal::regras::cstRecusadoNaNFCe(t.CST))
    codigo = "CST " + fiscal::CSTICMSToStr(t.CST);
  else
    return std::nullopt;
  return codigo + " não é permitido na NFC-e (produto " + descricao +
         "). Venda-o por NF-e ou corrija o cadastro do produto.";
}

std::optional<std::string> VendaPdv::conferirPagamentos(int quantidade, Currency soma, Currency total) {
  // A split made before the items changed no longer covers the sale; the authority would refuse
  // the note, so the operator splits again first.
  if (quantidade <= 0) return std::nullopt;
  const Currency arredondada = soma.rounded(2);
  if (arredondada == total) return std::nullopt;
  return FrmCadNfePagamento::somaDifere(arredondada, total);
}
