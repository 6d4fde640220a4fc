#include "frontend/dados/tributos_produto.h"

#include <QVariant>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "app/dm_db.h"
#include "fiscal/component/rules/icms_interestadual.h"
#include "frontend/dados/aliquota_interestadual.h"
#include "frontend/dados/tributos_aproximados.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

namespace frontend {

namespace {

std::string texto(const QSqlRecord& r, const char* campo) {
  const QVariant v = platform::db::valorDoCampo(r, campo);
  return v.isNull() ? std::string() : v.toString().toStdString();
}

// A rate box as typed: digits with at most one decimal separator (',' or '.'); empty is 0.
std::optional<double> taxa(const std::string& bruto) {
  const std::string t = platform::trim(bruto);
  if (t.empty()) return 0.0;
  int separadores = 0, digitos = 0;
  std::string normal;
  for (char c : t) {
    if (c == ',' || c == '.') {
      ++separadores;
      normal += '.';
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digitos;
      normal += c;
    } else {
      return std::nullopt;
    }
  }
  if (separadores > 1 || digitos == 0 || digitos > 15) return std::nullopt;
  const double v = std::stod(normal);
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// A list's stored ordinal; empty is the list's first item.
std::optional<int> ordinal(const std::string& bruto, int maximo) {
  const std::string t = platform::trim(bruto);
  if (t.empty()) return 0;
  if (t.size() > 2 || platform::onlyDigits(t) != t) return std::nullopt;
  const int v = std::stoi(t);
  return v <= maximo ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

RegistroTributos RegistroTributos::doProduto(const QSqlRecord& p) {
  return {texto(p, "ICMS_CSON"),  texto(p, "ICMS_CST"),    texto(p, "ICMS_orig"), texto(p, "ICMS_modBC"),
          texto(p, "ICMS_pICMS"), texto(p, "ICMS_pRedBC"), texto(p, "PIS_pPIS"),  texto(p, "COFINS_pCOFINS"),
          texto(p, "PIS_CST"),    texto(p, "COFINSNT_CST")};
}

std::string msgSemSituacaoContribuicao(const std::string& descricao) {
  return "O produto " + descricao +
         " não tem situação tributária de PIS/COFINS: corrija o cadastro do produto (páginas PIS e COFINS).";
}

TributosProduto lerTributosProduto(const RegistroTributos& r, const std::string& descricao, bool porCSOSN) {
  const auto situacaoInvalida = [&](const std::string& lido) {
    return TributoInvalido("A situação tributária do produto " + descricao + " não é válida: '" + lido + "'");
  };
  const auto lerTaxa = [&](const std::string& lido, const std::string& imposto) {
    const auto v = taxa(lido);
    if (!v)
      throw TributoInvalido("A alíquota de " + imposto + " do produto " + descricao + " não é um número: '" + lido +
                            "'");
    return *v;
  };

  TributosProduto t;
  const auto origem = ordinal(r.ICMS_orig, fiscal::oeNacionalConteudoImportacaoSuperior70);
  if (!origem) throw situacaoInvalida(r.ICMS_orig);
  t.origem = *origem;
  t.orig = static_cast<fiscal::TpcnOrigemMercadoria>(*origem);
  t.pPIS = lerTaxa(r.PIS_pPIS, "PIS");
  t.pCOFINS = lerTaxa(r.COFINS_pCOFINS, "COFINS");
  const auto lerSituacao = [&](const std::string& lido, const std::string& imposto) {
    if (platform::trim(lido).empty()) return 1;
    const auto c = cstContribuicao(lido);
    if (!c)
      throw TributoInvalido("A situação de " + imposto + " do produto " + descricao + " não é válida: '" + lido + "'");
    return *c;
  };
  t.cstPIS = lerSituacao(r.PIS_CST, "PIS");
  t.cstCOFINS = lerSituacao(r.COFINS_CST, "COFINS");

  if (porCSOSN) {
    // A Simples Nacional item declares no ICMS of its own: the rate and base mode boxes are
    // disabled in the editor and not read.
    const auto csosn = ordinal(r.ICMS_CSON, fiscal::csosn900);
    if (!csosn) throw situacaoInvalida(r.ICMS_CSON);
    t.csosn = *csosn;
    t.CSOSN = *csosn == fiscal::csosnVazio ? fiscal::csosn103 : static_cast<fiscal::TpcnCSOSNIcms>(*csosn);
    return t;
  }

  const auto cst = ordinal(r.ICMS_CST, fiscal::cst90);
  // CST 45 and 80 were in the editor's list, but layout 4.00 has no ICMS group for them: the
  // clerk is told the code, not the list's ordinal. Nor has it one for 81, never offered.
  if (cst && (*cst == fiscal::cst45 || *cst == fiscal::cst80))
    throw TributoInvalido("O produto " + descricao + " tem CST " +
                          fiscal::CSTICMSToStr(static_cast<fiscal::TpcnCSTIcms>(*cst)) +
                          ", que não existe no leiaute 4.00: corrija o cadastro do produto.");
  if (!cst || *cst == fiscal::cst81) throw situacaoInvalida(r.ICMS_CST);
  t.cst = *cst;
  t.CST = static_cast<fiscal::TpcnCSTIcms>(*cst);
  const auto modbc = ordinal(r.ICMS_modBC, fiscal::dbiValorOperacao);
  if (!modbc) throw situacaoInvalida(r.ICMS_modBC);
  t.modbc = *modbc;
  t.modBC = static_cast<fiscal::TpcnDeterminacaoBaseIcms>(*modbc);
  t.pICMS = lerTaxa(r.ICMS_pICMS, "ICMS");
  const auto reducao = taxa(r.ICMS_pRedBC);
  if (!reducao)
    throw TributoInvalido("A redução da base de ICMS do produto " + descricao + " não é um número: '" +
                          r.ICMS_pRedBC + "'");
  if (*reducao > 100)
    throw TributoInvalido("A redução da base de ICMS do produto " + descricao + " passa de 100%: '" +
                          r.ICMS_pRedBC + "'");
  t.pRedBC = *reducao;
  // A normal-regime item declares its own PIS and COFINS: a record without a situation would go
  // out as 01 at 0 %, a tax the shop owes declared as nothing. (Under the Simples Nacional the
  // empty list keeps reading as its first item.)
  if (platform::trim(r.PIS_CST).empty() || platform::trim(r.COFINS_CST).empty())
    throw TributoInvalido(msgSemSituacaoContribuicao(descricao));
  return t;
}

bool icmsProprio(fiscal::TpcnCSTIcms cst) { return fiscal::cobraIcmsProprio(cst); }

bool baseReduzida(fiscal::TpcnCSTIcms cst) { return cst == fiscal::cst20 || cst == fiscal::cst70; }

IcmsItem calcularIcms(const TributosProduto& t, bool porCSOSN, double valorItem) {
  IcmsItem i;
  if (porCSOSN || !icmsProprio(t.CST)) return i;
  i.pRedBC = baseReduzida(t.CST) ? t.pRedBC : 0;
  // Each product first taken to 10 places, so a binary tail (8,20 × 7,5 % = 0,61499…) does not
  // decide the cent.
  i.vBC = platform::roundHalfAway(platform::roundHalfAway(valorItem * (100 - i.pRedBC) / 100, 10), 2);
  i.pICMS = t.pICMS;
  i.vICMS = platform::roundHalfAway(platform::roundHalfAway(i.vBC * i.pICMS / 100, 10), 2);
  return i;
}

namespace {
// An amount of cents from a product first taken to 10 places, as calcularIcms rounds.
double emCentavos(double v) { return platform::roundHalfAway(platform::roundHalfAway(v, 10), 2); }
}  // namespace

bool aliquotaInterestadualDevida(const OperacaoIcms& op, fiscal::TpcnCSTIcms cst) {
  return op.crt == 3 && op.tpNF == fiscal::tnSaida && op.idDest == fiscal::doInterestadual && icmsProprio(cst);
}

double aliquotaIcmsDoItem(const TributosProduto& t, const OperacaoIcms& op) {
  if (declaraPorCSOSN(op.crt) || !icmsProprio(t.CST)) return 0;
  if (!aliquotaInterestadualDevida(op, t.CST)) return t.pICMS;
  return aliquotaInterestadual(op.ufEmitente, op.ufDestinatario, t.origem);
}

bool partilhaDevida(const OperacaoIcms& op, fiscal::TpcnCSTIcms cst) {
  return fiscal::partilhaDevida(fiscal::crtDoCodigo(op.crt), op.tpNF, op.idDest, op.indFinal, op.indIEDest, cst);
}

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
  p.vICMSUFDest = emCentavos(p.vBCUFDest * std::max(aliquotaInterna - aliquotaInterestadual, 0.0) / 100);
  p.vICMSUFRemet = 0;
  return p;
}

std::vector<PartilhaItem> partilhaDaNota(const OperacaoIcms& op, const std::vector<ItemDaPartilha>& itens,
                                         double frete, double seguro, double outro, double interna, double fcp) {
  std::vector<PartilhaItem> partes(itens.size());
  std::vector<platform::Currency> valores;
  for (const ItemDaPartilha& i : itens) valores.push_back(platform::Currency::fromDouble(i.linha.vProd));
  const auto espalhar = [&](double total) {
    return ratearPeloValor(platform::Currency::fromDouble(centavos(total)), valores);
  };
  const auto fretes = espalhar(frete), seguros = espalhar(seguro), outros = espalhar(outro);
  for (size_t k = 0; k < itens.size(); ++k) {
    const ItemDaPartilha& i = itens[k];
    if (!partilhaDevida(op, i.cst)) continue;
    // The operation's value as the builder adds it up in cents (the NF-e's items carry no IPI value).
    const platform::Currency valor = platform::Currency::fromDouble(i.linha.vProd) -
                                     platform::Currency::fromDouble(i.linha.vDesc) + fretes[k] + seguros[k] + outros[k];
    partes[k] = calcularPartilha(valor.toDouble(), interna, fcp,
                                 aliquotaInterestadual(op.ufEmitente, op.ufDestinatario, i.origem));
  }
  return partes;
}

std::optional<int> cstContribuicao(const std::string& bruto) {
  const std::string t = platform::trim(bruto);
  if (t.empty() || t.size() > 2 || platform::onlyDigits(t) != t) return std::nullopt;
  const int c = std::stoi(t);
  if (c == 1 || c == 6 || c == 8 || c == 9 || c == 99) return c;
  return std::nullopt;
}

ContribuicaoItem calcularContribuicao(int cst, double aliquota, bool porCSOSN, double valorLiquido) {
  ContribuicaoItem c;
  c.cst = (cst < 10 ? "0" : "") + std::to_string(cst);
  if (cst == 6 || cst == 8 || cst == 9) return c;
  if (cst == 99 && porCSOSN) return c;
  c.vBC = platform::roundHalfAway(valorLiquido, 2);
  c.aliquota = aliquota;
  c.valor = platform::roundHalfAway(platform::roundHalfAway(c.vBC * aliquota / 100, 10), 2);
  return c;
}

void icmsDoItem(const QSqlRecord& l, bool porCSOSN, const fiscal::nfe::Prod& p, fiscal::nfe::ICMS& icms) {
  RegistroTributos registro;
  registro.ICMS_CSON = texto(l, "icms_csosn");
  registro.ICMS_CST = texto(l, "icms_cst");
  registro.ICMS_orig = texto(l, "icms_origem");
  registro.ICMS_modBC = texto(l, "icms_modbc");
  registro.ICMS_pICMS = texto(l, "icms_aliquota");
  registro.ICMS_pRedBC = texto(l, "icms_predbc");
  // Only the ICMS is read here; the row's PIS and COFINS situations are read (and a missing one
  // refused) by the builder's own reading of the row.
  registro.PIS_CST = registro.COFINS_CST = "99";
  const TributosProduto t = lerTributosProduto(registro, texto(l, "prod_desc"), porCSOSN);
  using fiscal::nfe::Currency;
  icms.orig = t.orig;
  if (porCSOSN) {
    icms.CSOSN = t.CSOSN;
    return;
  }
  icms.CST = t.CST;
  icms.modBC = t.modBC;
  icms.modBCST = fiscal::dbisMargemValorAgregado;
  const IcmsItem v = calcularIcms(t, false, (p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro).toDouble());
  icms.pRedBC = Currency::fromDouble(v.pRedBC);
  icms.vBC = Currency::fromDouble(v.vBC);
  icms.pICMS = Currency::fromDouble(v.pICMS);
  icms.vICMS = Currency::fromDouble(v.vICMS);
  // A deferral (CST 51) without a deferred share: the operation's ICMS is the ICMS due.
  if (t.CST == fiscal::cst51) icms.vICMSOp = icms.vICMS;
}

}  // namespace frontend
