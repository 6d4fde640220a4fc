/*
 * Checks whether a product's fiscal registration can be used for a sale, and turns its text
 * columns into typed tax values. CadastroFiscal::doProduto copies a database row into text boxes,
 * and cadastroVendavel passes them to a Leitura, which runs its checks in a fixed order and stops
 * at the first fault. The codes and rates read accumulate in one shared Tributos, handed out only
 * when no check fails. The ICMS code must be read before the checks on substitution, rates and
 * CEST, because they branch on it. conferirCadastros applies the same rule, as for saving, to the
 * active products its query selects and gathers one fault per faulty product.
 */
#include "app/cadastro_fiscal.h"

#include <QSqlRecord>
#include <QVariant>

#include <cmath>
#include <stdexcept>
#include <tuple>

#include "app/codigos_fiscais.h"
#include "app/dm_db.h"
#include "platform/db/db_session.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace cadastro_fiscal {

namespace {

// The captions of the boxes as the editor shows them, the page in brackets where a caption repeats.
constexpr const char* kAliquotaIcms = "Aliquota (ICMS)";
constexpr const char* kReducao = "ICMS perc BC";
constexpr const char* kDiferimento = "% Diferimento";
constexpr const char* kPercentualPis = "Percentual (PIS)";
constexpr const char* kPercentualCofins = "Percentual (COFINS)";
constexpr const char* kPercentualIpi = "Percentual (IPI)";

// NULL becomes an empty text, which the checks read as a box left blank.
std::string texto(const QSqlRecord& r, const char* campo) {
  const QVariant v = platform::db::valorDoCampo(r, campo);
  if (v.isNull()) return {};
  // QVariant::toString would write a floating value with a decimal point, while the rate and price
  // checks parse pt-BR numbers, so these values take the same pt-BR form a typed box has.
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
    return platform::floatToStr(v.toDouble());
  return v.toString().toStdString();
}

// A box's text without the dots a clerk types in the printed form ("28.038.00", "3403.19.00").
std::string semPontos(const std::string& t) {
  // Dots go wherever they stand, so "3403.19.00" gives "34031900" and a text of dots alone gives
  // an empty one. Other characters, inner spaces included, stay for soDigitos to refuse.
  std::string r;
  for (char c : platform::trim(t))
    if (c != '.') r += c;
  return r;
}

// The length must be exactly n and dropping non-digits must change nothing. An empty text passes
// when n is 0, so callers test for empty first.
bool soDigitos(const std::string& t, size_t n) { return t.size() == n && platform::onlyDigits(t) == t; }

// The reading of the record, fault by fault; each check returns the first fault of its boxes.
class Leitura {
 public:
  // Only crt 1 selects the CSOSN rules; any other value, 0 included, means the normal regime's
  // CST. The product and the GTIN check are kept by reference and must outlive this object. The
  // name used in messages falls back to xProd when DESCRICAO is blank.
  Leitura(const CadastroFiscal& p, int crt, Momento m, const ConferirGTIN& gtin)
      : p_(p), porCSOSN_(crt == 1), momento_(m), conferirGTIN_(gtin),
        descricao_(platform::trim(p.DESCRICAO).empty() ? platform::trim(p.xProd) : platform::trim(p.DESCRICAO)) {}

  Conferencia ler() {
    Conferencia c;
    // The order matters twice: it decides which fault the clerk sees first, and situacaoIcms must
    // fill cst_ or csosn_ before substituicaoECredito, taxasIcms and cest compare them. With those
    // codes still empty, their conditions would quietly not apply.
    for (const auto passo : {&Leitura::descricoes, &Leitura::unidades, &Leitura::preco, &Leitura::situacaoIcms,
                             &Leitura::origem, &Leitura::modalidade, &Leitura::substituicaoECredito,
                             &Leitura::taxasIcms, &Leitura::contribuicoes, &Leitura::ipi, &Leitura::cest,
                             &Leitura::ncm, &Leitura::gtins}) {
      c.falha = (this->*passo)();
      // Leaving here keeps c.tributos at its initial state, so values half read before a fault
      // don't reach the caller.
      if (c.falha) return c;
    }
    c.tributos = t_;
    return c;
  }

 private:
  using Passo = std::optional<Falha>;

  // The valor is the column's raw text, untrimmed, so the caller can show what was stored; checks
  // that find a blank description, unit or price leave it out.
  static Falha falha(std::string coluna, std::string texto, Motivo motivo, std::string valor = {}) {
    return Falha{std::move(coluna), std::move(texto), motivo, std::move(valor)};
  }

  // Both names are required although descricao_ can fall back from one to the other; that fallback
  // serves only the messages.
  Passo descricoes() {
    if (platform::trim(p_.xProd).empty())
      return falha("xProd", "Descrição do Produto: informe a descrição.", Motivo::semDescricao);
    if (platform::trim(p_.DESCRICAO).empty())
      return falha("DESCRICAO", "Resumido: informe o nome resumido.", Motivo::semDescricao);
    return {};
  }

  Passo unidades() {
    if (platform::trim(p_.uCom).empty())
      return falha("uCom", "Und Com: informe a unidade comercial.", Motivo::semUnidade);
    if (platform::trim(p_.uTrib).empty())
      return falha("uTrib", "Und. Trib: informe a unidade tributável.", Motivo::semUnidade);
    return {};
  }

  Passo preco() {
    // The price counts only when the product is being saved; at any other moment a missing or zero
    // price is no fault here.
    if (momento_ != Momento::salvar) return {};
    const std::string t = platform::trim(p_.PRECO);
    if (t.empty()) return falha("PRECO", "Preço de Venda: o preço deve ser maior que zero.", Motivo::preco);
    const auto v = platform::parseFloatBr(t);
    // Infinity would pass the "greater than zero" test below, so values that aren't finite are
    // refused as invalid numbers first.
    if (!v || !std::isfinite(*v))
      return falha("PRECO", platform::invalidValueMessage("Preço de Venda", t) + ".", Motivo::preco, p_.PRECO);
    if (!(*v > 0)) return falha("PRECO", "Preço de Venda: o preço deve ser maior que zero.", Motivo::preco, p_.PRECO);
    return {};
  }

  Passo situacaoIcms() {
    if (porCSOSN_) {
      const std::string t = platform::trim(p_.ICMS_CSON);
      const codigos_fiscais::Codigo* c = codigos_fiscais::porGravado(codigos_fiscais::kCSOSN, t);
      // A list entry may match and still have an empty code, which means nothing was chosen. The
      // reason is then semSituacao, as for a blank column, while a text that matches no entry
      // gives situacaoInvalida.
      if (!c || c->codigo.empty())
        return falha("ICMS_CSON", "CSOSN: escolha a situação tributária do Simples Nacional (página ICMS).",
                     t.empty() || c ? Motivo::semSituacao : Motivo::situacaoInvalida, p_.ICMS_CSON);
      // The ordinal goes to the result and the code's text is kept for the later checks, which
      // compare codes such as "500".
      t_.csosn = c->ordinal;
      csosn_ = std::string(c->codigo);
      // -1 marks that no CST applies under this regime; the normal regime's branch sets csosn to 0
      // in the same way.
      t_.cst = -1;
      return {};
    }
    const std::string t = platform::trim(p_.ICMS_CST);
    const codigos_fiscais::Codigo* c = codigos_fiscais::porGravado(codigos_fiscais::kCST, t);
    if (!c)
      return falha("ICMS_CST", "CST: escolha a situação tributária do ICMS (página ICMS).",
                   t.empty() ? Motivo::semSituacao : Motivo::situacaoInvalida, p_.ICMS_CST);
    // A code can be known to the list and yet not offered. It gets its own message and reason, so
    // the clerk learns that the code itself has to change, not that it was mistyped.
    if (!c->oferecido)
      return falha("ICMS_CST",
                   "Escolha a situação tributária: CST " + std::string(c->codigo) + " não existe no leiaute 4.00.",
                   Motivo::cstForaDoLeiaute, p_.ICMS_CST);
    t_.cst = c->ordinal;
    t_.csosn = 0;
    cst_ = std::string(c->codigo);
    return {};
  }

  // The origin is required under both regimes, unlike the base mode and the ICMS rates.
  Passo origem() {
    const std::string t = platform::trim(p_.ICMS_orig);
    const codigos_fiscais::Codigo* c = codigos_fiscais::porGravado(codigos_fiscais::kOrigem, t);
    if (!c)
      return falha("ICMS_orig", "Origem: escolha a origem da mercadoria (página ICMS).",
                   t.empty() ? Motivo::semSituacao : Motivo::situacaoInvalida, p_.ICMS_orig);
    t_.origem = c->ordinal;
    return {};
  }

  Passo modalidade() {
    // The base mode is a box of the normal regime only; an empty one is the list's first item.
    if (porCSOSN_) return {};
    const std::string t = platform::trim(p_.ICMS_modBC);
    // An empty box leaves t_.modbc at its initial value.
    if (t.empty()) return {};
    const auto v = platform::parseInt(t);
    // The digits test refuses signs, so "-1" doesn't slip under the upper limit; "0" to "3" pass
    // and "4" is refused.
    if (!soDigitos(t, t.size()) || !v || *v > 3)
      return falha("ICMS_modBC", "Modalidade BC ICMS: escolha a modalidade da base de cálculo (página ICMS).",
                   Motivo::situacaoInvalida, p_.ICMS_modBC);
    t_.modbc = static_cast<int>(*v);
    return {};
  }

  Passo substituicaoECredito() {
    // These codes are refused only on saving. At another moment a product with CST 10 gets past
    // this step and goes on to the rate checks.
    if (momento_ != Momento::salvar) return {};
    if (porCSOSN_) {
      // 201, 202 and 203 need ICMS-ST data the registration doesn't hold, and 101 needs a credit
      // rate it doesn't hold either, hence the two different reasons.
      if (csosn_ == "201" || csosn_ == "202" || csosn_ == "203")
        return falha("ICMS_CSON", msgSemST(descricao_, "CSOSN " + csosn_), Motivo::substituicao, p_.ICMS_CSON);
      if (csosn_ == "101") return falha("ICMS_CSON", msgCredito(descricao_), Motivo::credito, p_.ICMS_CSON);
      return {};
    }
    if (cst_ == "10" || cst_ == "30" || cst_ == "70")
      return falha("ICMS_CST", msgSemST(descricao_, "CST " + cst_), Motivo::substituicao, p_.ICMS_CST);
    return {};
  }

  // A rate box: empty is no rate; otherwise a pt-BR number from 0 to 100.
  struct Taxa {
    // No value means the box was blank, which differs from a typed 0: CST 51 and 90 accept the 0
    // but not the blank.
    std::optional<double> valor;
    std::string texto;  // as stored: the value in pt-BR form
  };
  std::optional<Falha> lerTaxa(const char* coluna, const std::string& bruto, const char* legenda, Taxa& taxa,
                               const char* intervalo = "a alíquota vai de 0 a 100") {
    const std::string t = platform::trim(bruto);
    // Clearing first makes a blank box return with no value and an empty text, whatever the caller
    // passed in.
    taxa = {};
    if (t.empty()) return {};
    const auto v = platform::parseFloatBr(t);
    // A NaN compares false with both limits and would pass the range test, so this check has to
    // come before it. The message carries the trimmed text, the fault the raw one.
    if (!v || !std::isfinite(*v))
      return falha(coluna, platform::invalidValueMessage(legenda, t) + ".", Motivo::taxaNaoNumero, bruto);
    // Both ends are allowed: 0 and 100 pass, 100,01 is refused. Callers with a stricter rule, such
    // as the base reduction, add it themselves.
    if (*v < 0 || *v > 100)
      return falha(coluna, std::string(legenda) + ": " + intervalo + ": '" + t + "'.", Motivo::taxaForaDoIntervalo,
                   bruto);
    // A typed "-0" gets past the range test because -0.0 < 0 is false; replacing it by 0.0 keeps
    // the sign out of the stored text.
    taxa.valor = *v == 0 ? 0.0 : *v;  // no "-0"
    taxa.texto = platform::floatToStr(*taxa.valor);
    return {};
  }

  Passo taxasIcms() {
    // The ICMS rate and reduction are boxes of the normal regime: a Simples Nacional item declares
    // no ICMS of its own, and the editor empties and disables them.
    if (porCSOSN_) return {};
    Taxa aliquota, reducao;
    if (auto f = lerTaxa("ICMS_pICMS", p_.ICMS_pICMS, kAliquotaIcms, aliquota)) return f;
    // These CSTs demand a rate above 0. On saving, 10 and 70 have already been refused by
    // substituicaoECredito, so they reach this point only at another moment.
    const bool cobra = cst_ == "00" || cst_ == "10" || cst_ == "20" || cst_ == "70";
    // 51 and 90 declare the rate typed, which may be 0; none typed is no declaration at all.
    const bool declara = cst_ == "51" || cst_ == "90";
    // With a typed "0", CST 00 is refused and CST 51 passes. With a blank box both are refused,
    // while a code in neither group passes with rate 0.
    if ((cobra && !(aliquota.valor.value_or(0) > 0)) || (declara && !aliquota.valor))
      return falha("ICMS_pICMS", std::string(kAliquotaIcms) + ": o CST " + cst_ + " cobra ICMS: informe a alíquota.",
                   Motivo::taxaExigida, p_.ICMS_pICMS);
    if (auto f = lerTaxa("ICMS_pRedBC", p_.ICMS_pRedBC, kReducao, reducao, "o percentual vai de 0 a 100")) return f;
    // Both limits are excluded here: 100 passes lerTaxa but would leave no base to tax, and 0
    // would reduce nothing. The dereference is reached only after value_or(0) > 0 has shown that a
    // value exists.
    if ((cst_ == "20" || cst_ == "70") && !(reducao.valor.value_or(0) > 0 && *reducao.valor < 100))
      return falha("ICMS_pRedBC",
                   std::string(kReducao) + ": o CST " + cst_ +
                       " reduz a base: informe um percentual maior que 0 e menor que 100.",
                   Motivo::reducaoExigida, p_.ICMS_pRedBC);
    // The deferred share of a CST 51 item: empty is nothing deferred.
    Taxa diferimento;
    // The box is read whatever the CST, so an invalid text is a fault even where the deferral
    // isn't used.
    if (auto f = lerTaxa("ICMS_pDif", p_.ICMS_pDif, kDiferimento, diferimento, "o percentual vai de 0 a 100"))
      return f;
    t_.pICMS = aliquota.valor.value_or(0);
    t_.pRedBC = reducao.valor.value_or(0);
    // The number counts only for CST 51; for other codes it is 0, though textoPDif still keeps
    // what was typed.
    t_.pDif = cst_ == "51" ? diferimento.valor.value_or(0) : 0;
    t_.textoPICMS = aliquota.texto;
    t_.textoPRedBC = reducao.texto;
    t_.textoPDif = diferimento.texto;
    return {};
  }

  // Shared by PIS and COFINS, which differ in columns, captions and the fields of t_ the results
  // go to. Those fields are references, so cst may already be written when the rate then fails;
  // ler discards t_ in that case.
  std::optional<Falha> contribuicao(const char* colunaCst, const std::string& cstBruto, const char* colunaTaxa,
                                    const std::string& taxaBruta, const char* imposto, const char* doImposto,
                                    const char* legenda, int& cst, double& aliquota, std::string& textoTaxa) {
    const std::string t = platform::trim(cstBruto);
    const codigos_fiscais::Codigo* c = codigos_fiscais::porGravado(codigos_fiscais::kContribuicao, t);
    // A blank code is accepted only under the Simples Nacional; an unknown code is refused under
    // both regimes.
    if (!c && !(t.empty() && porCSOSN_))
      return falha(colunaCst,
                   std::string("CST ") + imposto + ": escolha a situação tributária " + doImposto + " (página " +
                       imposto + ").",
                   t.empty() ? Motivo::semSituacao : Motivo::situacaoInvalida, cstBruto);
    // Under the Simples Nacional an empty list reads as its first item, as it always has.
    cst = c ? c->ordinal : 1;
    Taxa taxa;
    if (auto f = lerTaxa(colunaTaxa, taxaBruta, legenda, taxa)) return f;
    // The first two codes of the list demand a rate above 0. Testing c as well exempts the blank
    // code of the Simples Nacional: it is recorded as 1 but doesn't demand a rate.
    if (c && (c->ordinal == 1 || c->ordinal == 2) && !(taxa.valor.value_or(0) > 0))
      return falha(colunaTaxa,
                   std::string(legenda) + ": a situação " + std::string(c->codigo) + " cobra " + imposto +
                       ": informe a alíquota.",
                   Motivo::taxaExigida, taxaBruta);
    aliquota = taxa.valor.value_or(0);
    textoTaxa = taxa.texto;
    return {};
  }

  Passo contribuicoes() {
    // PIS is checked first, so when both are wrong the clerk is told of COFINS only after PIS is
    // corrected.
    if (auto f = contribuicao("PIS_CST", p_.PIS_CST, "PIS_pPIS", p_.PIS_pPIS, "PIS", "do PIS", kPercentualPis, t_.cstPIS,
                              t_.pPIS, t_.textoPPIS))
      return f;
    return contribuicao("COFINSNT_CST", p_.COFINSNT_CST, "COFINS_pCOFINS", p_.COFINS_pCOFINS, "COFINS", "da COFINS",
                        kPercentualCofins, t_.cstCOFINS, t_.pCOFINS, t_.textoPCOFINS);
  }

  // No situation code is involved: a blank box is a rate of 0 under either regime.
  Passo ipi() {
    Taxa taxa;
    if (auto f = lerTaxa("IPI_pIPI", p_.IPI_pIPI, kPercentualIpi, taxa)) return f;
    t_.pIPI = taxa.valor.value_or(0);
    t_.textoPIPI = taxa.texto;
    return {};
  }

  Passo cest() {
    // 7 digits (the dots of its printed form dropped) or none; a substitution item must carry it
    // (the authority's 806).
    const std::string digitado = platform::trim(p_.CEST);
    const std::string cest = semPontos(digitado);
    // "28.038.00" becomes "2803800", 7 digits, and passes. The message quotes the text as typed,
    // dots included, so the clerk recognises it.
    if (!cest.empty() && !soDigitos(cest, 7)) return falha("CEST", msgCestInvalido(digitado), Motivo::cest, p_.CEST);
    std::string substituicao;
    if (porCSOSN_ && csosn_ == "500") substituicao = "CSOSN 500";
    if (!porCSOSN_ && cst_ == "60") substituicao = "CST 60";
    // Only CSOSN 500 and CST 60 make the CEST compulsory; for other codes an empty one passes and
    // is stored empty.
    if (cest.empty() && !substituicao.empty())
      return falha("CEST", msgSemCest(descricao_, substituicao), Motivo::cest, p_.CEST);
    t_.CEST = cest;
    return {};
  }

  Passo ncm() {
    // The 8 digits of the classification (the dots of its printed form dropped), in a chapter of
    // the nomenclature: 01 to 97, 77 being reserved. An empty one the authority refuses (777).
    const std::string digitado = platform::trim(p_.NCM);
    const std::string ncm = semPontos(digitado);
    if (ncm.empty()) return falha("NCM", "NCM: informe o NCM da mercadoria (8 dígitos).", Motivo::ncm, p_.NCM);
    // This must come before the chapter is computed: it guarantees that the first two characters
    // exist and are digits.
    if (!soDigitos(ncm, 8))
      return falha("NCM", "NCM inválido: '" + digitado + "' (são 8 dígitos).", Motivo::ncm, p_.NCM);
    // The chapter test would refuse this one too, as chapter 00; caught here, it gets a message
    // saying that it is no goods' NCM.
    if (ncm == "00000000")
      return falha("NCM", "NCM inválido: '" + digitado + "' (não é NCM de mercadoria).", Motivo::ncm, p_.NCM);
    // The chapter is the first two digits as a number: "34031900" gives 3 * 10 + 4 = 34, which is
    // accepted, while "77010000" gives 77 and is refused.
    const int capitulo = (ncm[0] - '0') * 10 + (ncm[1] - '0');
    if (capitulo < 1 || capitulo > 97 || capitulo == 77)
      return falha("NCM", "NCM inválido: '" + digitado + "' (capítulo " + ncm.substr(0, 2) + " não existe).",
                   Motivo::ncm, p_.NCM);
    t_.NCM = ncm;
    return {};
  }

  Passo gtins() {
    // The bar code, checked by the business rules' own check (their 611/612 and 882/884), so the
    // editor never saves one a sale would be refused for.
    for (const auto& [coluna, bruto, destino] :
         {std::tuple{"cEAN", &p_.cEAN, &t_.cEAN}, std::tuple{"cEANTrib", &p_.cEANTrib, &t_.cEANTrib}}) {
      std::string gtin = platform::trim(*bruto);
      // Any letter case of the words is stored in one spelling, which the next test relies on.
      if (platform::equalsIgnoreCase(gtin, "SEM GTIN")) gtin = "SEM GTIN";
      *destino = gtin;
      // A product without a bar code passes, and the check function isn't needed for it.
      if (gtin.empty() || gtin == "SEM GTIN") continue;
      // A missing check function is a programming error, not a fault of the product, so it throws
      // instead of letting an unchecked code through. It shows only when there is a code to check.
      if (!conferirGTIN_) throw std::logic_error("Validação de código de barras não disponível.");
      // The function returns the reason for refusal, empty when the code is accepted.
      if (const std::string f = conferirGTIN_(gtin); !f.empty())
        return falha(coluna, msgGtinInvalido(gtin, f), Motivo::gtin, *bruto);
    }
    return {};
  }

  const CadastroFiscal& p_;
  const bool porCSOSN_;
  const Momento momento_;
  const ConferirGTIN& conferirGTIN_;
  const std::string descricao_;
  // Only the code of the regime in force is filled; the other stays empty.
  std::string cst_, csosn_;  // the codes read ("00", "101")
  // Filled step by step by the checks and incomplete until the last one passes.
  Tributos t_;
};

}  // namespace

// Each column name is paired with the member that receives its text. A column added here must also
// join the select in conferirCadastros, which lists the same ones.
CadastroFiscal CadastroFiscal::doProduto(const QSqlRecord& r) {
  CadastroFiscal p;
  for (const auto& [campo, destino] : std::initializer_list<std::pair<const char*, std::string CadastroFiscal::*>>{
           {"DESCRICAO", &CadastroFiscal::DESCRICAO},   {"xProd", &CadastroFiscal::xProd},
           {"uCom", &CadastroFiscal::uCom},             {"uTrib", &CadastroFiscal::uTrib},
           {"PRECO", &CadastroFiscal::PRECO},           {"ICMS_CSON", &CadastroFiscal::ICMS_CSON},
           {"ICMS_CST", &CadastroFiscal::ICMS_CST},     {"ICMS_orig", &CadastroFiscal::ICMS_orig},
           {"ICMS_modBC", &CadastroFiscal::ICMS_modBC}, {"ICMS_pICMS", &CadastroFiscal::ICMS_pICMS},
           {"ICMS_pRedBC", &CadastroFiscal::ICMS_pRedBC}, {"ICMS_pDif", &CadastroFiscal::ICMS_pDif},
           {"PIS_CST", &CadastroFiscal::PIS_CST},
           {"PIS_pPIS", &CadastroFiscal::PIS_pPIS},     {"COFINSNT_CST", &CadastroFiscal::COFINSNT_CST},
           {"COFINS_pCOFINS", &CadastroFiscal::COFINS_pCOFINS}, {"IPI_pIPI", &CadastroFiscal::IPI_pIPI},
           {"NCM", &CadastroFiscal::NCM},               {"CEST", &CadastroFiscal::CEST},
           {"cEAN", &CadastroFiscal::cEAN},             {"cEANTrib", &CadastroFiscal::cEANTrib}})
    p.*destino = texto(r, campo);
  return p;
}

// The Leitura is a temporary that ends with this expression, so its references to the arguments
// don't outlive the call, and the result is returned by value. A std::logic_error from the bar
// code step passes through to the caller.
Conferencia cadastroVendavel(const CadastroFiscal& produto, int crt, Momento momento,
                             const ConferirGTIN& conferirGTIN) {
  return Leitura(produto, crt, momento, conferirGTIN).ler();
}

std::string msgSemST(const std::string& descricao, const std::string& codigo) {
  // The advice names the code of goods whose ST was retained before, in the list the clerk sees.
  const bool csosn = codigo.rfind("CSOSN", 0) == 0;
  // The prefix of codigo picks the advice: "CSOSN 201" suggests 500, "CST 10" suggests 60. Callers
  // must therefore pass the code with its list's name in front.
  return "O produto " + descricao + " tem " + codigo +
         " (ICMS por substituição tributária), mas o cadastro não tem MVA nem alíquota do ICMS-ST: nenhuma venda "
         "(NFC-e ou NF-e) aceitaria este produto. Escolha outra situação tributária (" +
         (csosn ? "500" : "60") + " se o ICMS-ST já foi retido na compra).";
}

std::string msgCredito(const std::string& descricao) {
  return "O produto " + descricao +
         " tem CSOSN 101 (permite crédito), mas o cadastro não tem a alíquota de crédito do Simples Nacional. "
         "Use CSOSN 102.";
}

std::string msgSemCest(const std::string& descricao, const std::string& codigo) {
  return "O produto " + descricao + " tem " + codigo + " (substituição tributária): informe o CEST do produto.";
}

std::string msgCestInvalido(const std::string& texto) { return "CEST inválido: '" + texto + "' (são 7 dígitos)."; }

std::string msgGtinInvalido(const std::string& codigo, const std::string& falha) {
  return "Código de barras inválido: " + codigo + " (" + falha + ").";
}

// Another sentence follows falha.texto directly, so each fault's text has to be a full sentence
// with its closing full stop.
std::string msgNaVenda(const std::string& descricao, const Falha& falha) {
  return "O produto " + descricao + " não pode ser vendido como está cadastrado: " + falha.texto +
         " Corrija o cadastro do produto.";
}

ConferenciaDosCadastros conferirCadastros(DmDb& db, const ConferirGTIN& conferirGTIN) {
  // A missing or unreadable CRT becomes 0, and the products are then checked by the normal
  // regime's rules.
  const int crt = static_cast<int>(
      platform::parseInt(db.getCampoTabela("select CRT from emitente where nfe_emitente_id = 1")).value_or(0));
  ConferenciaDosCadastros r;
  // One pass over the rows (a shop may hold tens of thousands), only the columns the rule reads.
  QSqlQuery q = db.session().query(
      "select produto_id, DESCRICAO, xProd, uCom, uTrib, PRECO, ICMS_CSON, ICMS_CST, ICMS_orig, ICMS_modBC, "
      "ICMS_pICMS, ICMS_pRedBC, ICMS_pDif, PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS, IPI_pIPI, NCM, CEST, cEAN, cEANTrib "
      "from produto where produto_id > 5 and ativo = 'S' order by produto_id");
  const platform::db::LeitorDeRegistros leitor(q);
  while (q.next()) {
    const QSqlRecord linha = leitor.registro(q);
    const CadastroFiscal cadastro = CadastroFiscal::doProduto(linha);
    // Counts each row read, faulty or not, so the caller can set the number of faults against the
    // total.
    ++r.conferidos;
    // Checking as for saving includes the price, substitution and credit rules, so the list shows
    // what the editor would refuse. Only the first fault of a product is known, and correcting it
    // may reveal another at the next run.
    Conferencia c = cadastroVendavel(cadastro, crt, Momento::salvar, conferirGTIN);
    // The entry takes produto_id from column 0, so it must stay first in the select. The name
    // follows the same fallback to xProd as the messages.
    if (c.falha)
      r.aCorrigir.push_back({linha.value(0).toLongLong(),
                             platform::trim(cadastro.DESCRICAO).empty() ? platform::trim(cadastro.xProd)
                                                                      : platform::trim(cadastro.DESCRICAO),
                             std::move(*c.falha)});
  }
  return r;
}

}  // namespace cadastro_fiscal
