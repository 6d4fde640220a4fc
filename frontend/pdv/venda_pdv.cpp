/*
 * Holds the items of a sale being rung up, works out each line's value and taxes as it is added or
 * altered, and sums the lines into totals. The item list and two maps keyed by item id (tax data
 * and unit discounts) form the shared state, so an item's id must stay the same while it is in the
 * list. Adding stores the tax data that a later alteration reads back to recompute the taxes.
 * Other methods check the quantity, customer document, product codes and payments, handing back
 * texts for the operator. The closing function turns the items into document rows, builds a note
 * from them and copies the declared taxes back onto the items.
 */
#include "frontend/pdv/venda_pdv.h"

#include <QSqlField>

#include <algorithm>
#include <cmath>

#include "app/documento_pessoa.h"
#include "fiscal/component/rules/codigos_nfce.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "frontend/pdv/frm_cad_nfe_pagamento.h"
#include "platform/db/db_session.h"
#include "platform/text.h"
#include "platform/typed_field.h"

using platform::Currency;

// ultimoId_ is left as it is, so an id handed out before the clearing is not given again to a
// later item.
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
  // Kept under the item's id so that alterarCorrente can tax the line again without the caller
  // passing the product's data a second time.
  tributos_[item.nfe_produto_nota_id] = t;
  itens_.append(std::move(item));
  return ultimoId_;
}

// Expects a current item in the list. Commercial and taxable quantity and price are set to the
// same figures, and the line is taxed again last, once its new values are in place.
void VendaPdv::alterarCorrente(double quantidade, double descontoUnitario, double precoUnitario, bool porCSOSN) {
  ItemNota& alvo = itens_.corrente();
  alvo.quant_com = alvo.quant_tribut = quantidade;
  alvo.valor_unit_com = alvo.valor_und_tribut = precoUnitario;
  descontosUnitarios_[alvo.nfe_produto_nota_id] = descontoUnitario;
  // The discount is per unit and its sign is dropped: 3 units with a discount of -0.50 each give a
  // line discount of 1.50.
  const frontend::ValorItem linha =
      frontend::valorDoItem(quantidade, precoUnitario, quantidade * std::fabs(descontoUnitario));
  alvo.valor_total_com = linha.vProd;
  alvo.valor_desconto = linha.vDesc;
  // An item with no stored tax data keeps the tax values it already has.
  if (const auto t = tributos_.find(alvo.nfe_produto_nota_id); t != tributos_.end())
    tributarItem(alvo, t->second, porCSOSN);
}

void VendaPdv::excluirCorrente() {
  if (itens_.vazio()) return;
  // Both map entries go before the row does, because their key is read from the current item,
  // which remover takes out of the list.
  tributos_.erase(itens_.corrente().nfe_produto_nota_id);
  descontosUnitarios_.erase(itens_.corrente().nfe_produto_nota_id);
  itens_.remover();
}

VendaPdv::Totais VendaPdv::totais() const {
  Totais t;
  // The amount is in currency units, rounded to two places before it is added, so the total equals
  // the sum of the rounded lines: two taxes of 0.334 give 0.66, not 0.67. The quantity below is
  // summed unrounded.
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

// An item whose discount was never set through alterarCorrente has no entry and reads as 0.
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

// Only the default 5102 is replaced, and only for goods whose tax was already collected by
// substitution: CSOSN 500 or CST 60, depending on the regime. With CSOSN 500, 5102 becomes 5405
// while 5101 stays 5101.
std::string VendaPdv::cfopDoItem(const std::string& padrao, const frontend::TributosProduto& t, bool porCSOSN) {
  const bool jaSubstituido = porCSOSN ? t.CSOSN == fiscal::csosn500 : t.CST == fiscal::cst60;
  return jaSubstituido && padrao == "5102" ? "5405" : padrao;
}

// An empty result means the code is accepted. Only the code of the issuer's regime is looked at,
// so a refused CST does not matter when porCSOSN is true.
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
  // Only the payments' sum is rounded; the total is compared as given and so has to be in whole
  // cents, as totais() yields it.
  const Currency arredondada = soma.rounded(2);
  if (arredondada == total) return std::nullopt;
  return FrmCadNfePagamento::somaDifere(arredondada, total);
}

double VendaPdv::lerQuantidade(const char* legenda, const std::string& digitado) {
  const double q = platform::readNumberField(legenda, digitado);
  const std::string t = platform::trim(digitado);
  // Decimal places are counted on the typed text, not on the parsed number. Trailing zeros are
  // dropped first, so "1,2500" counts as two places; text without a comma has none to count.
  if (const auto virgula = t.find(','); virgula != std::string::npos) {
    std::string casas = t.substr(virgula + 1);
    while (!casas.empty() && casas.back() == '0') casas.pop_back();
    if (casas.size() > static_cast<size_t>(kCasasQuantidade))
      throw platform::FieldError(legenda, platform::invalidValueMessage(legenda, digitado));
  }
  return q;
}

// The first payment carries the kPagamentoDividido prefix and the later ones are joined with " +
// "; an empty list gives an empty text.
std::string VendaPdv::textoDosPagamentos(const std::vector<std::pair<std::string, double>>& pagamentos) {
  std::string r;
  for (size_t i = 0; i < pagamentos.size(); ++i)
    r += (i == 0 ? kPagamentoDividido : " + ") + pagamentos[i].first + " " +
         platform::formatFloat("#,##0.00", Currency::fromDouble(pagamentos[i].second).toDouble());
  return r;
}

VendaPdv::Identificacao VendaPdv::identificarCliente(const std::string& documento) {
  Identificacao r;
  if (documento.empty()) return r;
  // Length alone picks the kind: up to 11 characters is checked as a CPF, anything longer as a
  // CNPJ. Text holding anything but digits skips the check-digit test and is refused with
  // erroDoDocumento left empty.
  const bool cpf = documento.size() <= 11;
  if (platform::onlyDigits(documento) == documento)
    r.erroDoDocumento = cpf ? FunctionsU::ErroCPF(documento) : FunctionsU::ErroCGC(documento);
  r.valido = platform::onlyDigits(documento) == documento && r.erroDoDocumento.empty();
  if (!r.valido) r.recusa = cpf ? kMsgCpfInvalido : kMsgCnpjInvalido;
  return r;
}

// Returns the marked ids that have no answer yet, in their original order; answered ids that are
// not marked are ignored.
std::vector<long long> VendaPdv::incertasAPerguntar(const std::vector<long long>& marcadas,
                                                    const std::vector<long long>& respondidas) {
  std::vector<long long> r;
  for (const long long id : marcadas)
    if (std::find(respondidas.begin(), respondidas.end(), id) == respondidas.end()) r.push_back(id);
  return r;
}

std::string VendaPdv::textoVendasSemConfirmacao(const std::vector<std::string>& numeros) {
  std::string r;
  for (const std::string& n : numeros) r += (r.empty() ? "" : ", ") + n;
  return kMsgVendasSemConfirmacao + r + kMsgVendasSemConfirmacaoFim;
}

namespace frontend {

namespace {

// A row as the document's reader returns it, field by field (names as the reader's query gives
// them).
class Registro {
 public:
  // The field takes its type from the value, and returning the object lets the calls be chained,
  // one per column.
  Registro& operator()(const char* nome, const QVariant& valor) {
    QSqlField f(QString::fromLatin1(nome), valor.metaType());
    f.setValue(valor);
    r_.append(f);
    return *this;
  }
  QSqlRecord registro() const { return r_; }

 private:
  QSqlRecord r_;
};

QVariant texto(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// All or nothing: itens is replaced only once every line has been declared, and each empty result
// leaves it untouched.
std::optional<TributosDeclarados> declararNaVenda(std::vector<ItemNota>& itens, const QSqlRecord& emitente, int crt,
                                                  const DmDb::Row& nota) {
  if (itens.empty()) return std::nullopt;
  // Column names match regardless of case, and a column the note lacks gives an invalid QVariant.
  const auto daNota = [&](const char* coluna) {
    for (const auto& [c, v] : nota)
      if (platform::equalsIgnoreCase(c, coluna)) return v;
    return QVariant();
  };
  const auto doEmitente = [&](const char* coluna) { return platform::db::valorDoCampo(emitente, coluna); };
  std::vector<QSqlRecord> linhas;
  for (const ItemNota& i : itens) {
    Registro r;
    // What the items' taxes read from the note and its issuer, as every row repeats it. Only the
    // items and their taxes of this document are used: its identification and parties are left
    // empty, but for the issuer's postal code its build asks for.
    r("emi_cep", QString("00000000"))("emi_crt", crt)("emi_uf", doEmitente("UF"))("dest_uf", QString())("trib_fed", doEmitente("TRIB_FED"))(
        "trib_est", doEmitente("TRIB_EST"))("tot_vfrete", daNota("VALOR_FRETE"))("tot_vseg", daNota("VALOR_SEGURO"))(
        "tot_voutro", daNota("VALOR_OUTRO"));
    // The item as its row keeps it: amounts in cents, the codes as the lists' ordinals.
    r("prod_desc", texto(i.descricao))("prod_cod", texto(i.cprod))("prod_ncm", texto(i.ncm))(
        "prod_cfop", texto(i.cfop))("prod_ucom", texto(i.ucom))("prod_qcom", i.quant_com)(
        "prod_vuncom", i.valor_unit_com)("prod_vdesc", centavos(i.valor_desconto))("prod_qtrib", i.quant_tribut)(
        "prod_vuntrib", i.valor_und_tribut)("icms_cst", i.icms_cst)("icms_origem", i.icms_origem)(
        "icms_modbc", i.icms_modbc)("icms_aliquota", i.icms_aliquota)("icms_predbc", i.icms_predbc)(
        "icms_csosn", texto(i.icms_cson))("pis_cst", texto(i.pis_cst))("pis_aliquota", i.pis_ppis)(
        "cofins_cst", texto(i.cofinsnt_cst))("cofins_aliquota", i.cofins_pcofins);
    linhas.push_back(r.registro());
  }
  TributosDeclarados t;
  try {
    fiscal::nfe::NFe documento;
    OpcoesMontagem o;
    o.modelo = kModeloNFCe;
    o.notaEmitida = false;
    o.pagamentos = {{1, 0}};
    montarNFe(linhas, std::nullopt, documento, o);
    t = tributosDeclarados(documento);
  } catch (const std::exception&) {
    // A note that cannot be built is reported as an empty result, without the reason.
    return std::nullopt;
  }
  // Items and declared taxes are paired by position below, so the counts must agree before any
  // index is used.
  if (t.itens.size() != itens.size()) return std::nullopt;
  // Works on a copy, so a refusal at the third line does not leave the first two already changed
  // in the caller's list.
  std::vector<ItemNota> declarados = itens;
  for (size_t k = 0; k < declarados.size(); ++k)
    if (!declararNaLinha(declarados[k], t.itens[k])) return std::nullopt;
  itens = std::move(declarados);
  return t;
}

}  // namespace frontend
