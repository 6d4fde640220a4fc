/*
 * Turns the tax data of a product, or of an item already recorded, into typed codes and the
 * amounts in cents a document declares. On the product's path, doProduto collects the texts and
 * lerTributosProduto has the cadastro_fiscal rule check them, throwing TributoInvalido with a text
 * for the sale; the calculations then take the typed result. On the row's path, icmsDoItem reads
 * and checks the columns itself, then shares calcularIcms and diferir, in that order, since
 * diferir splits what calcularIcms found. The interstate share and PIS/COFINS have calculations of
 * their own.
 */
#include "frontend/dados/tributos_produto.h"

#include <QVariant>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "app/cadastro_fiscal.h"
#include "app/codigos_fiscais.h"
#include "app/dm_db.h"
#include "fiscal/component/rules/icms_interestadual.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "frontend/dados/aliquota_interestadual.h"
#include "frontend/dados/rateio_despesas.h"
#include "frontend/dados/tributos_aproximados.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

namespace frontend {

namespace {

std::string texto(const QSqlRecord& r, const char* campo) {
  const QVariant v = platform::db::valorDoCampo(r, campo);
  return v.isNull() ? std::string() : v.toString().toStdString();
}

// The rule's record of the product's texts.
cadastro_fiscal::CadastroFiscal cadastroDe(const RegistroTributos& r) {
  cadastro_fiscal::CadastroFiscal c;
  c.DESCRICAO = r.DESCRICAO;
  c.xProd = r.xProd;
  c.uCom = r.uCom;
  c.uTrib = r.uTrib;
  c.ICMS_CSON = r.ICMS_CSON;
  c.ICMS_CST = r.ICMS_CST;
  c.ICMS_orig = r.ICMS_orig;
  c.ICMS_modBC = r.ICMS_modBC;
  c.ICMS_pICMS = r.ICMS_pICMS;
  c.ICMS_pRedBC = r.ICMS_pRedBC;
  c.ICMS_pDif = r.ICMS_pDif;
  c.PIS_CST = r.PIS_CST;
  c.PIS_pPIS = r.PIS_pPIS;
  // The rule calls this column COFINSNT_CST, and its faults come back under that name, which is
  // why textoNaVenda tests for it. doProduto makes the opposite crossing.
  c.COFINSNT_CST = r.COFINS_CST;
  c.COFINS_pCOFINS = r.COFINS_pCOFINS;
  c.IPI_pIPI = r.IPI_pIPI;
  c.NCM = r.NCM;
  c.CEST = r.CEST;
  c.cEAN = r.cEAN;
  c.cEANTrib = r.cEANTrib;
  return c;
}

// A fault of the rule as the sale roads show it: the texts they have always shown where they had
// one, the rule's own text in the sale's words otherwise.
std::string textoNaVenda(const cadastro_fiscal::Falha& f, const std::string& descricao) {
  using cadastro_fiscal::Motivo;
  const std::string& c = f.coluna;
  const std::string produto = " do produto " + descricao;
  // Empty for a column that is not one of these three rates, which sends the fault on to the next
  // test or the general text.
  const auto imposto = [&]() -> std::string {
    if (c == "ICMS_pICMS") return "ICMS";
    if (c == "PIS_pPIS") return "PIS";
    if (c == "COFINS_pCOFINS") return "COFINS";
    return {};
  };
  switch (f.motivo) {
    case Motivo::taxaNaoNumero:
      if (!imposto().empty()) return "A alíquota de " + imposto() + produto + " não é um número: '" + f.valor + "'";
      if (c == "ICMS_pRedBC") return "A redução da base de ICMS" + produto + " não é um número: '" + f.valor + "'";
      break;
    case Motivo::taxaForaDoIntervalo:
      // Only a reduction above 100 has a text of its own here; another rate out of range, or a
      // negative reduction, breaks out to the general text.
      if (c == "ICMS_pRedBC" && platform::parseFloatBr(f.valor).value_or(0) > 100)
        return "A redução da base de ICMS" + produto + " passa de 100%: '" + f.valor + "'";
      break;
    case Motivo::situacaoInvalida:
      if (c == "PIS_CST") return "A situação de PIS" + produto + " não é válida: '" + f.valor + "'";
      if (c == "COFINSNT_CST") return "A situação de COFINS" + produto + " não é válida: '" + f.valor + "'";
      return "A situação tributária" + produto + " não é válida: '" + f.valor + "'";
    case Motivo::cstForaDoLeiaute: {
      // 45 and 80 were in the editor's list, and the clerk is told the code; 81 never was.
      const auto* cst = codigos_fiscais::porGravado(codigos_fiscais::kCST, f.valor);
      if (cst && cst->codigo != "81")
        return "O produto " + descricao + " tem CST " + std::string(cst->codigo) +
               ", que não existe no leiaute 4.00: corrija o cadastro do produto.";
      return "A situação tributária" + produto + " não é válida: '" + f.valor + "'";
    }
    case Motivo::semSituacao:
      if (c == "PIS_CST" || c == "COFINSNT_CST") return msgSemSituacaoContribuicao(descricao);
      break;
    default:
      break;
  }
  return cadastro_fiscal::msgNaVenda(descricao, f);
}

}  // namespace

RegistroTributos RegistroTributos::doProduto(const QSqlRecord& p) {
  const cadastro_fiscal::CadastroFiscal c = cadastro_fiscal::CadastroFiscal::doProduto(p);
  RegistroTributos r;
  r.ICMS_CSON = c.ICMS_CSON;
  r.ICMS_CST = c.ICMS_CST;
  r.ICMS_orig = c.ICMS_orig;
  r.ICMS_modBC = c.ICMS_modBC;
  r.ICMS_pICMS = c.ICMS_pICMS;
  r.ICMS_pRedBC = c.ICMS_pRedBC;
  r.ICMS_pDif = c.ICMS_pDif;
  r.PIS_pPIS = c.PIS_pPIS;
  r.COFINS_pCOFINS = c.COFINS_pCOFINS;
  r.PIS_CST = c.PIS_CST;
  r.COFINS_CST = c.COFINSNT_CST;
  r.DESCRICAO = c.DESCRICAO;
  r.xProd = c.xProd;
  r.uCom = c.uCom;
  r.uTrib = c.uTrib;
  r.IPI_pIPI = c.IPI_pIPI;
  r.NCM = c.NCM;
  r.CEST = c.CEST;
  r.cEAN = c.cEAN;
  r.cEANTrib = c.cEANTrib;
  return r;
}

std::string msgSemSituacaoContribuicao(const std::string& descricao) {
  return "O produto " + descricao +
         " não tem situação tributária de PIS/COFINS: corrija o cadastro do produto (páginas PIS e COFINS).";
}

TributosProduto lerTributosProduto(const RegistroTributos& r, const std::string& descricao, bool porCSOSN) {
  const auto conferencia = cadastro_fiscal::cadastroVendavel(
      cadastroDe(r), porCSOSN ? 1 : 3, cadastro_fiscal::Momento::venda,
      [](const std::string& gtin) { return fiscal::FalhaGTIN(gtin); });
  // The rule reports a fault as data; it becomes an exception here, before any of the parsed
  // values is used.
  if (conferencia.falha) throw TributoInvalido(textoNaVenda(*conferencia.falha, descricao));
  const cadastro_fiscal::Tributos& lido = conferencia.tributos;
  TributosProduto t;
  t.origem = lido.origem;
  // The casts take the rule's numbers as enumerator values, so the tables behind them and the
  // fiscal enumerations must agree number by number.
  t.orig = static_cast<fiscal::TpcnOrigemMercadoria>(lido.origem);
  t.pPIS = lido.pPIS;
  t.pCOFINS = lido.pCOFINS;
  t.cstPIS = lido.cstPIS;
  t.cstCOFINS = lido.cstCOFINS;
  // Under CSOSN the CST, base mode and ICMS rates stay at their defaults; a calculation must
  // therefore be told porCSOSN, as calcularIcms is, and not judge by t.CST.
  if (porCSOSN) {
    t.csosn = lido.csosn;
    t.CSOSN = static_cast<fiscal::TpcnCSOSNIcms>(lido.csosn);
    return t;
  }
  t.cst = lido.cst;
  t.CST = static_cast<fiscal::TpcnCSTIcms>(lido.cst);
  t.modbc = lido.modbc;
  t.modBC = static_cast<fiscal::TpcnDeterminacaoBaseIcms>(lido.modbc);
  t.pICMS = lido.pICMS;
  t.pRedBC = lido.pRedBC;
  t.pDif = lido.pDif;
  return t;
}

bool icmsProprio(fiscal::TpcnCSTIcms cst) { return fiscal::cobraIcmsProprio(cst); }

bool baseReduzida(fiscal::TpcnCSTIcms cst) { return cst == fiscal::cst20 || cst == fiscal::cst70; }

// Base first, then tax on the rounded base. With a value of 100,00, a reduction of 33,33 and a
// rate of 18, vBC is 66,67 and vICMS is 12,0006 taken to 12,00. A CSOSN item, or a CST without own
// ICMS, returns the default item.
IcmsItem calcularIcms(const TributosProduto& t, bool porCSOSN, double valorItem) {
  IcmsItem i;
  if (porCSOSN || !icmsProprio(t.CST)) return i;
  // A reduction left in the record of a product with another CST is ignored, so it cannot shrink
  // the base.
  i.pRedBC = baseReduzida(t.CST) ? t.pRedBC : 0;
  // Each product first taken to 10 places, so a binary tail (8,20 × 7,5 % = 0,61499…) does not
  // decide the cent.
  i.vBC = platform::roundHalfAway(platform::roundHalfAway(valorItem * (100 - i.pRedBC) / 100, 10), 2);
  i.pICMS = t.pICMS;
  i.vICMS = platform::roundHalfAway(platform::roundHalfAway(i.vBC * i.pICMS / 100, 10), 2);
  return i;
}

// Must run once, after calcularIcms: a second call would take the reduced vICMS for the
// operation's tax. With vICMS 18,00 and pDif 33,33, 5,9994 becomes 6,00 deferred and 12,00 stays
// due.
void diferir(IcmsItem& i, double pDif) {
  i.vICMSOp = i.vICMS;
  i.pDif = std::clamp(pDif, 0.0, 100.0);
  i.vICMSDif = platform::roundHalfAway(platform::roundHalfAway(i.vICMSOp * i.pDif / 100, 10), 2);
  // Both in cents, so what is left is a whole number of cents.
  i.vICMS = platform::roundHalfAway(i.vICMSOp - i.vICMSDif, 2);
}

namespace {
// An amount of cents from a product first taken to 10 places, as calcularIcms rounds.
double emCentavos(double v) { return platform::roundHalfAway(platform::roundHalfAway(v, 10), 2); }
}  // namespace

// All four must hold: a regime under the normal rules, an outgoing note, an interstate destination
// and a CST with own ICMS. When one fails, aliquotaIcmsDoItem falls back to the product's own
// rate, unless it has already returned 0.
bool aliquotaInterestadualDevida(const OperacaoIcms& op, fiscal::TpcnCSTIcms cst) {
  return fiscal::icmsPelasRegrasNormais(fiscal::crtDoCodigo(op.crt)) && op.tpNF == fiscal::tnSaida && op.idDest == fiscal::doInterestadual && icmsProprio(cst);
}

double aliquotaIcmsDoItem(const TributosProduto& t, const OperacaoIcms& op) {
  if (declaraPorCSOSN(op.crt) || !icmsProprio(t.CST)) return 0;
  if (!aliquotaInterestadualDevida(op, t.CST)) return t.pICMS;
  return aliquotaInterestadual(op.ufEmitente, op.ufDestinatario, t.origem);
}

bool partilhaDevida(const OperacaoIcms& op, fiscal::TpcnCSTIcms cst) {
  return fiscal::partilhaDevida(fiscal::crtDoCodigo(op.crt), op.tpNF, op.idDest, op.indFinal, op.indIEDest, cst);
}

// For 1000,00 with an internal rate of 18, FCP 2 and an interstate rate of 12, vFCPUFDest is 20,00
// and vICMSUFDest is 1000,00 × 6 / 100 = 60,00. Both use the same rounded base.
PartilhaItem calcularPartilha(double valorOperacao, double aliquotaInterna, double aliquotaFcp,
                              double aliquotaInterestadual) {
  PartilhaItem p;
  p.vBCUFDest = p.vBCFCPUFDest = platform::roundHalfAway(valorOperacao, 2);
  p.pFCPUFDest = aliquotaFcp;
  p.pICMSUFDest = aliquotaInterna;
  p.pICMSInter = aliquotaInterestadual;
  // Since 2019 the whole difference belongs to the destination state.
  p.pICMSInterPart = 100;
  p.vFCPUFDest = emCentavos(p.vBCFCPUFDest * aliquotaFcp / 100);
  // An interstate rate above the internal one would give a negative tax; max turns that into 0.
  p.vICMSUFDest = emCentavos(p.vBCUFDest * std::max(aliquotaInterna - aliquotaInterestadual, 0.0) / 100);
  p.vICMSUFRemet = 0;
  return p;
}

std::vector<PartilhaItem> partilhaDaNota(const OperacaoIcms& op, const std::vector<ItemDaPartilha>& itens,
                                         double frete, double seguro, double outro, double interna, double fcp) {
  // One entry for each item, in the same order; an item that owes no share keeps the default
  // entry, so callers can go by index.
  std::vector<PartilhaItem> partes(itens.size());
  std::vector<platform::Currency> valores;
  for (const ItemDaPartilha& i : itens) valores.push_back(platform::Currency::fromDouble(i.linha.vProd));
  // The expenses are spread over the whole list before items are skipped: leaving out those
  // without a share would move their part of the freight onto the others.
  const auto despesas = ratearDespesas(DespesasDaNota::emCentavos(frete, seguro, outro), valores);
  for (size_t k = 0; k < itens.size(); ++k) {
    const ItemDaPartilha& i = itens[k];
    if (!partilhaDevida(op, i.cst)) continue;
    // The operation's value as the builder adds it up in cents (the NF-e's items carry no IPI value).
    const platform::Currency valor = platform::Currency::fromDouble(i.linha.vProd) -
                                     platform::Currency::fromDouble(i.linha.vDesc) + despesas[k].frete + despesas[k].seguro +
                                     despesas[k].outro;
    partes[k] = calcularPartilha(valor.toDouble(), interna, fcp,
                                 aliquotaInterestadual(op.ufEmitente, op.ufDestinatario, i.origem));
  }
  return partes;
}

std::optional<int> cstContribuicao(const std::string& bruto) {
  if (const auto* c = codigos_fiscais::porGravado(codigos_fiscais::kContribuicao, bruto)) return c->ordinal;
  return std::nullopt;
}

ContribuicaoItem calcularContribuicao(int cst, double aliquota, bool porCSOSN, double valorLiquido) {
  ContribuicaoItem c;
  // The code is declared with two digits: 7 gives "07".
  c.cst = (cst < 10 ? "0" : "") + std::to_string(cst);
  // Codes 4 to 9 return with the code alone; base, rate and value stay at their defaults whatever
  // aliquota holds.
  if (cst >= 4 && cst <= 9) return c;
  // 49 and 99 do the same only for an issuer under CSOSN; otherwise they are calculated like the
  // rest.
  if ((cst == 49 || cst == 99) && porCSOSN) return c;
  c.vBC = platform::roundHalfAway(valorLiquido, 2);
  c.aliquota = aliquota;
  // On 19,90 at 1,65 %, 0,32835 becomes 0,33.
  c.valor = platform::roundHalfAway(platform::roundHalfAway(c.vBC * aliquota / 100, 10), 2);
  return c;
}

void icmsDoItem(const QSqlRecord& l, bool porCSOSN, bool emitida, const fiscal::nfe::Prod& p,
                fiscal::nfe::ICMS& icms) {
  // The row holds what the window read from the product when the item went in: the codes as the
  // table's ordinals and the rates as numbers (no text to parse). Its codes are checked against the
  // table as the product's were.
  const std::string descricao = texto(l, "prod_desc");
  // Quotes the row's stored text, not the default that codigo puts in place of an empty one.
  const auto invalida = [&](const char* campo) {
    return TributoInvalido("A situação tributária do produto " + descricao + " não é válida: '" + texto(l, campo) +
                           "'");
  };
  // A row's code left empty is the list's first item, as rows have always been read.
  const auto codigo = [&](const char* campo) {
    const std::string v = platform::trim(texto(l, campo));
    return v.empty() ? std::string("0") : v;
  };
  TributosProduto t;
  const auto* origem = codigos_fiscais::porGravado(codigos_fiscais::kOrigem, codigo("icms_origem"));
  if (!origem) throw invalida("icms_origem");
  t.origem = origem->ordinal;
  t.orig = static_cast<fiscal::TpcnOrigemMercadoria>(origem->ordinal);
  if (porCSOSN) {
    const auto* csosn = codigos_fiscais::porGravado(codigos_fiscais::kCSOSN, codigo("icms_csosn"));
    if (!csosn) throw invalida("icms_csosn");
    // "Vazio" declares a code nobody chose: a note not yet issued stops here; one already issued
    // declared 103, as the versions that stored it read it.
    if (csosn->codigo.empty() && emitida) csosn = codigos_fiscais::porCodigo(codigos_fiscais::kCSOSN, "103");
    if (!csosn) throw invalida("icms_csosn");
    if (csosn->codigo.empty())
      throw TributoInvalido(cadastro_fiscal::msgNaVenda(
          descricao, {"ICMS_CSON", "CSOSN: escolha a situação tributária do Simples Nacional (página ICMS).",
                      cadastro_fiscal::Motivo::semSituacao, texto(l, "icms_csosn")}));
    t.csosn = csosn->ordinal;
    t.CSOSN = static_cast<fiscal::TpcnCSOSNIcms>(csosn->ordinal);
  } else {
    const auto* cst = codigos_fiscais::porGravado(codigos_fiscais::kCST, codigo("icms_cst"));
    // 81 is refused with the same text as an unknown code, ahead of the oferecido test, whose text
    // names the code.
    if (!cst || cst->codigo == "81") throw invalida("icms_cst");
    // CST 45 and 80 were in the editor's list, but layout 4.00 has no ICMS group for them.
    if (!cst->oferecido)
      throw TributoInvalido("O produto " + descricao + " tem CST " + std::string(cst->codigo) +
                            ", que não existe no leiaute 4.00: corrija o cadastro do produto.");
    t.cst = cst->ordinal;
    t.CST = static_cast<fiscal::TpcnCSTIcms>(cst->ordinal);
    const std::string modbc = platform::trim(texto(l, "icms_modbc"));
    // Empty counts as 0. The range is tested before the cast, so modBC cannot receive a number
    // below 0 or above dbiValorOperacao.
    const auto modo = modbc.empty() ? std::optional<int64_t>(0) : platform::parseInt(modbc);
    if (!modo || *modo < 0 || *modo > fiscal::dbiValorOperacao) throw invalida("icms_modbc");
    t.modbc = static_cast<int>(*modo);
    t.modBC = static_cast<fiscal::TpcnDeterminacaoBaseIcms>(*modo);
    t.pICMS = platform::db::valorDoCampo(l, "icms_aliquota").toDouble();
    t.pRedBC = platform::db::valorDoCampo(l, "icms_predbc").toDouble();
    // Above 100 the base would turn negative: a reduction of 120 leaves 100 - 120 = -20 % of the
    // value.
    if (t.pRedBC > 100)
      throw TributoInvalido("A redução da base de ICMS do produto " + descricao + " passa de 100%: '" +
                            texto(l, "icms_predbc") + "'");
    // Only CST 51 reads the deferral, so a bad text in prod_pdif does not stop an item of another
    // CST.
    if (t.CST == fiscal::cst51) {
      // The product's "% Diferimento", as the editor keeps it (empty: nothing deferred).
      const std::string dif = platform::trim(texto(l, "prod_pdif"));
      // This column is the product's text, unlike the numeric rates above, so it has to be parsed;
      // text that is not a number is refused like one out of range.
      const auto v = dif.empty() ? std::optional<double>(0) : platform::parseFloatBr(dif);
      if (!v || !std::isfinite(*v) || *v < 0 || *v > 100)
        throw TributoInvalido(cadastro_fiscal::msgNaVenda(
            descricao, {"ICMS_pDif", "% Diferimento: o percentual vai de 0 a 100: '" + dif + "'.",
                        cadastro_fiscal::Motivo::taxaForaDoIntervalo, dif}));
      t.pDif = *v;
    }
  }
  using fiscal::nfe::Currency;
  icms.orig = t.orig;
  if (porCSOSN) {
    icms.CSOSN = t.CSOSN;
    // With CSOSN only the origin and the code are filled; no base or value is calculated.
    return;
  }
  icms.CST = t.CST;
  icms.modBC = t.modBC;
  icms.modBCST = fiscal::dbisMargemValorAgregado;
  // The value is added up in Currency and becomes a double only for the calculation, so binary
  // errors do not build up in the sum.
  IcmsItem v = calcularIcms(t, false, (p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro).toDouble());
  // Comes before the copies below so that vICMS goes out as what is left after the deferral, not
  // the full tax.
  if (t.CST == fiscal::cst51) diferir(v, t.pDif);
  icms.pRedBC = Currency::fromDouble(v.pRedBC);
  icms.vBC = Currency::fromDouble(v.vBC);
  icms.pICMS = Currency::fromDouble(v.pICMS);
  icms.vICMS = Currency::fromDouble(v.vICMS);
  // A deferral (CST 51): the operation's ICMS, the share deferred and its value; the ICMS due is
  // what is left.
  if (t.CST == fiscal::cst51) {
    icms.vICMSOp = Currency::fromDouble(v.vICMSOp);
    icms.pDif = Currency::fromDouble(v.pDif);
    icms.vICMSDif = Currency::fromDouble(v.vICMSDif);
  }
}

}  // namespace frontend
