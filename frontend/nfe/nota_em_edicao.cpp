#include "frontend/nfe/nota_em_edicao.h"

#include <cmath>

#include "frontend/dados/finalidade_nota.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/dados/valor_item.h"
#include "platform/text.h"
#include "platform/typed_field.h"
#include "fiscal/vocabulary/conversao.h"

using frontend::centavos;

namespace {

// What names the goods on an item, taken from a product or from another note's item alike.
template <class Origem>
void copiarIdentificacao(ItemNota& item, const Origem& o) {
  item.descricao = o.descricao;
  item.ncm = o.ncm;
  item.ucom = o.ucom;
  item.utrib = o.utrib;
  item.cprod = o.cprod;
  item.cean = o.cean;
  item.ceantrib = o.ceantrib;
  item.infAdProd = o.infAdProd;
}

// The item's PIS and COFINS by the situations and rates of `t`, over the line's net value.
void aplicarContribuicoes(ItemNota& i, const frontend::TributosProduto& t, bool porCSOSN, double liquido) {
  const frontend::ContribuicaoItem pis = frontend::calcularPis(t, porCSOSN, liquido);
  i.pis_cst = pis.cst;
  i.pis_valor_bc = pis.vBC;
  i.pis_ppis = pis.aliquota;
  i.pis_valor = pis.valor;
  const frontend::ContribuicaoItem cofins = frontend::calcularCofins(t, porCSOSN, liquido);
  i.cofinsnt_cst = cofins.cst;
  i.cofins_valor_bc = cofins.vBC;
  i.cofins_pcofins = cofins.aliquota;
  i.cofins_valor = cofins.valor;
}

}  // namespace

std::vector<ItemNota>& NotaEmEdicao::itensEditaveis() {
  // The list's rows are changed in place; their count only through adicionar/remover.
  return const_cast<std::vector<ItemNota>&>(itens_.linhas());
}

void NotaEmEdicao::removerCorrente() {
  if (itens_.vazio()) return;
  itens_.remover();
}

void NotaEmEdicao::carregar(std::vector<ItemNota> novos) {
  itens_.Clear();
  for (ItemNota& i : novos) itens_.append(std::move(i));
}

std::string NotaEmEdicao::textoAliquota(double v) { return platform::formatFloat("0.####", v); }

double NotaEmEdicao::aliquotaDoTexto(const char* legenda, const std::string& t) {
  return platform::readOptionalNumberField(legenda, t, platform::kPositiveAmount).value_or(0);
}

void NotaEmEdicao::recalcularContribuicoes(ItemNota& i, bool porCSOSN) {
  const double liquido = frontend::ValorItem{i.valor_total_com, i.valor_desconto}.liquido();
  frontend::TributosProduto t;
  t.cstPIS = frontend::cstContribuicao(i.pis_cst).value_or(1);
  t.cstCOFINS = frontend::cstContribuicao(i.cofinsnt_cst).value_or(1);
  t.pPIS = i.pis_ppis;
  t.pCOFINS = i.cofins_pcofins;
  aplicarContribuicoes(i, t, porCSOSN, liquido);
}

void NotaEmEdicao::recalcularItem(ItemNota& i, bool porCSOSN) {
  const frontend::ValorItem v = frontend::valorDoItem(i.quant_com, i.valor_unit_com, i.valor_desconto);
  i.valor_total_com = v.vProd;
  i.valor_desconto = v.vDesc;
  frontend::TributosProduto t;
  t.CST = static_cast<fiscal::TpcnCSTIcms>(i.icms_cst);
  t.pICMS = i.icms_aliquota;
  t.pRedBC = i.icms_predbc;
  const frontend::IcmsItem icms = frontend::calcularIcms(t, porCSOSN, v.liquido());
  i.icms_valor_bc = icms.vBC;
  i.icms_valor = icms.vICMS;
  recalcularContribuicoes(i, porCSOSN);
}

ItemNota NotaEmEdicao::itemDoProduto(const Produto& p, const frontend::TributosProduto& t, bool porCSOSN,
                                     double quant, double unit, double descontoPct, const std::string& cfop) {
  ItemNota item;
  item.nfe_produto_nota_id = kIdProvisorio;
  item.produto_id = p.id;
  item.quant_tribut = quant;
  item.valor_und_tribut = unit;
  item.quant_com = quant;
  item.valor_unit_com = unit;
  // The line in cents: vProd and the discount the percentage gives.
  const frontend::ValorItem valor = frontend::valorDoItem(quant, unit, descontoPct / 100 * quant * unit);
  item.valor_total_com = valor.vProd;
  item.valor_desconto = valor.vDesc;
  copiarIdentificacao(item, p);
  item.cfop = cfop;

  item.icms_origem = t.origem;
  item.icms_cst = t.cst;
  // None ("Vazio") when the issuer declares by CST: the row says what the document declares.
  item.icms_cson = porCSOSN ? std::to_string(t.csosn) : "0";
  item.icms_modbc = t.modbc;
  // The ICMS over the item's value; the freight spread over the items when the note is built
  // joins the base then, and the rows take what the document declares.
  const frontend::IcmsItem icms = frontend::calcularIcms(t, porCSOSN, valor.liquido());
  item.icms_aliquota = icms.pICMS;
  item.icms_predbc = icms.pRedBC;
  item.icms_valor_bc = icms.vBC;
  item.icms_valor = icms.vICMS;
  // PIS and COFINS by the product's own situations, in both regimes, over the net value.
  aplicarContribuicoes(item, t, porCSOSN, valor.liquido());
  return item;
}

std::string NotaEmEdicao::codigoRecusado(const std::string& cstGravado, const frontend::TributosProduto* t,
                                         const std::string& descricao, bool porCSOSN) {
  if (!porCSOSN && !t) {
    // Layout 4.00 has no ICMS group for CST 45 and 80 (ordinals 6 and 11 of the editor's list).
    const auto ordinal = platform::parseInt(platform::trim(cstGravado));
    if (ordinal && (*ordinal == fiscal::cst45 || *ordinal == fiscal::cst80))
      return "O produto " + descricao + " tem CST " + fiscal::CSTICMSToStr(static_cast<fiscal::TpcnCSTIcms>(*ordinal)) +
             ", que não existe no leiaute 4.00: corrija o cadastro do produto.";
    return {};
  }
  if (!t) return {};
  // Substitution needs the MVA and the ST rate, a credit the Simples credit rate: the record holds
  // neither, and the note would declare them as zero.
  const auto semST = [&](const std::string& codigo) {
    return "O produto " + descricao + " tem " + codigo +
           " (ICMS por substituição tributária), mas o cadastro não tem MVA nem alíquota do ICMS-ST: a nota "
           "declararia ST zerada. Use outra situação tributária.";
  };
  if (porCSOSN) {
    switch (t->CSOSN) {
      case fiscal::csosn201:
      case fiscal::csosn202:
      case fiscal::csosn203:
        return semST("CSOSN " + fiscal::CSOSNIcmsToStr(t->CSOSN));
      case fiscal::csosn101:
        return "O produto " + descricao +
               " tem CSOSN 101 (permite crédito), mas o cadastro não tem a alíquota de crédito do Simples Nacional. "
               "Use CSOSN 102.";
      default:
        return {};
    }
  }
  switch (t->CST) {
    case fiscal::cst10:
    case fiscal::cst30:
    case fiscal::cst70:
      return semST("CST " + fiscal::CSTICMSToStr(t->CST));
    default:
      return {};
  }
}

void NotaEmEdicao::recalcularIcmsPelaAliquota(ItemNota& i) {
  i.icms_valor = centavos(i.icms_aliquota * i.icms_valor_bc / 100);
}

NotaEmEdicao::Totais NotaEmEdicao::totais() const { return totais(Despesas{}); }

NotaEmEdicao::Totais NotaEmEdicao::totais(const Despesas& despesas) const {
  Totais t;
  t.frete = centavos(despesas.frete);
  t.seguro = centavos(despesas.seguro);
  t.outro = centavos(despesas.outro);
  for (const ItemNota& i : itens_.linhas()) {
    t.produtos += centavos(i.valor_total_com);
    t.baseIcms += centavos(i.icms_valor_bc);
    t.icms += centavos(i.icms_valor);
    t.pis += centavos(i.pis_valor);
    t.cofins += centavos(i.cofins_valor);
    t.desconto += centavos(i.valor_desconto);
  }
  t.produtos = centavos(t.produtos);
  t.baseIcms = centavos(t.baseIcms);
  t.icms = centavos(t.icms);
  t.pis = centavos(t.pis);
  t.cofins = centavos(t.cofins);
  t.desconto = centavos(t.desconto);
  return t;
}

std::string NotaEmEdicao::especie() const { return itens_.vazio() ? std::string() : itens_.linhas().back().ucom; }

std::string NotaEmEdicao::cfopProposto(int finalidade, int direcao, bool mesmoEstado,
                                       fiscal::TpcnDestinoOperacao idDest) {
  // The first digit says where the goods come from or go to: 1, 2, 3 in, 5, 6, 7 out.
  const char destino = idDest == fiscal::doExterior ? 2 : (mesmoEstado ? 0 : 1);
  const char primeiro = static_cast<char>((direcao == 0 ? '1' : '5') + destino);
  return std::string(1, primeiro) + (finalidade == kFinalidadeDevolucao ? "202" : "102");
}

std::string NotaEmEdicao::cfopDoItem(const DestinoCfop& d, bool substituicao) {
  const std::string proposto = cfopProposto(d.finalidade, d.direcao, d.mesmoEstado, d.idDest);
  if (d.idDest == fiscal::doExterior) return proposto;
  if (d.finalidade == kFinalidadeDevolucao) {
    if (!substituicao) return proposto;
    // The goods the shop sold under 5405/6404 come and go back as substituted goods.
    if (d.direcao == 0) return d.mesmoEstado ? "1411" : "2411";
    return d.mesmoEstado ? "5411" : "6411";
  }
  if (d.direcao == 0) return proposto;
  if (d.mesmoEstado) return substituicao ? "5405" : "5102";
  if (d.naoContribuinte) return "6108";
  return substituicao ? "6404" : "6102";
}

std::optional<std::string> NotaEmEdicao::cfopInvalido() const {
  int n = 0;
  for (const ItemNota& i : itens_.linhas()) {
    ++n;
    const std::string cfop = platform::trim(i.cfop);
    if (cfop.empty() || platform::onlyDigits(cfop) != cfop || cfop.size() > 9)
      return "O CFOP do item " + std::to_string(n) + " (" + i.descricao + ") não é um número: '" + i.cfop +
             "'. A nota não foi gravada.";
  }
  return std::nullopt;
}

std::vector<double> NotaEmEdicao::parcelas(int n, double valor) {
  if (n <= 0) return {};
  const long long total = std::llround(valor * 100);
  const long long parte = total / n;
  std::vector<double> r(static_cast<size_t>(n), static_cast<double>(parte) / 100);
  r[0] = static_cast<double>(total - parte * (n - 1)) / 100;
  return r;
}

platform::Date NotaEmEdicao::vencimento(int i, const platform::Date& primeiro, int incremento,
                                        const std::string& unidade) {
  const int passo = (i - 1) * incremento;
  if (unidade == "Dia") return primeiro.addDays(passo);
  if (unidade == "Mês") return primeiro.addMonths(passo);
  if (unidade == "Ano") return primeiro.addMonths(passo * 12);
  return {};
}

std::vector<NotaEmEdicao::Parcela> NotaEmEdicao::duplicatas(int n, double valor, const platform::Date& primeiro,
                                                           int incremento, const std::string& unidade) {
  std::vector<Parcela> r;
  const std::vector<double> valores = parcelas(n, valor);
  for (size_t k = 0; k < valores.size(); ++k)
    r.push_back({vencimento(static_cast<int>(k) + 1, primeiro, incremento, unidade), valores[k]});
  return r;
}

void NotaEmEdicao::redirecionar(const std::vector<ItemNota>& origem, const std::string& cfop, int idnfe) {
  itens_.Clear();
  for (const ItemNota& o : origem) {
    ItemNota i;
    i.nfe_dados_id = idnfe;
    copiarIdentificacao(i, o);
    i.cfop = cfop;
    i.produto_id = o.produto_id;
    i.quant_com = o.quant_com;
    i.quant_tribut = i.quant_com;
    // At the recorded unit price less the unit's share of the line's recorded discount.
    i.valor_unit_com = o.valor_unit_com - (o.quant_com != 0 ? std::fabs(o.valor_desconto) / o.quant_com : 0);
    i.valor_und_tribut = i.valor_unit_com;
    i.valor_total_com = frontend::valorDoItem(i.quant_com, i.valor_unit_com, 0).vProd;
    // The taxes are the operator's to set for the new note.
    i.icms_cson = "0";
    i.pis_cst = "0";
    i.cofinsnt_cst = "0";
    i.pis_ppis = 0;
    i.cofins_pcofins = 0;
    i.nfe_produto_nota_id = kIdProvisorio;
    itens_.append(std::move(i));
  }
}
