/*
 * Decides whether a note may be saved and works out the destination state's share of its items.
 * Each conferir function takes plain values and returns either nothing or a Recusa holding the
 * text to show and the caption of the box at fault; exceptions from the field reader and the
 * registration check are turned into the same form. The two share builders, montarPartilha for a
 * note being made and partilhaDeclarada for an issued one, fill one entry per item and then total
 * them through somar.
 */
#include "frontend/dados/regras_da_nota.h"

#include <cmath>
#include <stdexcept>

#include "fiscal/vocabulary/chave_acesso.h"
#include "frontend/dados/finalidade_nota.h"
#include "frontend/dados/valor_item.h"
#include "frontend/nfe/nota_em_edicao.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace frontend::regras_nota {

std::string msgDescontoFaturaAcima(double desconto, double valorNota) {
  return std::string(kLegendaDescontoFatura) + ": o desconto de R$ " + platform::formatFloat("#,##0.00", desconto) +
         " é maior que o valor da nota (R$ " + platform::formatFloat("#,##0.00", valorNota) +
         "). A nota não foi gravada.";
}

std::optional<Recusa> conferirDescontoFatura(double desconto, double valorNota) {
  desconto = centavos(desconto);
  // Both sides are compared as whole cents, so binary noise in a double cannot refuse a discount
  // equal to the note's value.
  if (std::llround(desconto * 100) <= std::llround(valorNota * 100)) return std::nullopt;
  return Recusa{msgDescontoFaturaAcima(desconto, valorNota), kLegendaDescontoFatura};
}

std::string msgDuplicatasNaoSomam(double soma, double liquido) {
  return std::string(kLegendaGerarDuplicatas) + ": as parcelas gravadas somam R$ " +
         platform::formatFloat("#,##0.00", soma) + " e o valor líquido da fatura é R$ " +
         platform::formatFloat("#,##0.00", liquido) + ". Marque \"" + kLegendaGerarDuplicatas +
         "\" para refazê-las. A nota não foi gravada.";
}

std::string msgVencimentoAnterior(int parcela, const platform::Date& vencimento, const platform::Date& emissao) {
  const std::string quando = vencimento.isNull() ? std::string("sem data") : "em " + platform::formatDate(vencimento);
  return std::string(kLegendaVencimento) + ": a parcela " + std::to_string(parcela) + " vence " + quando +
         ", antes da emissão da nota (" + platform::formatDate(emissao) + "). A nota não foi gravada.";
}

std::optional<Recusa> conferirParcelas(const Parcelamento& p, const platform::Date& emissao) {
  try {
    // Only the range check matters here, so the value read is dropped; a count outside 1 to 120
    // throws, and the exception already carries the text and caption of the refusal.
    platform::readIntegerField(kLegendaParcelas, std::to_string(p.parcelas), 1, 120);
  } catch (const platform::FieldError& e) {
    return Recusa{e.what(), e.caption()};
  }
  // Every due date is computed and tested, not just the first, because `incremento` is not checked
  // here and later dates depend on it.
  for (int k = 1; k <= p.parcelas; ++k) {
    const platform::Date v = NotaEmEdicao::vencimento(k, p.primeiroVencimento, p.incremento, p.tempo);
    // An instalment due on the emission date itself passes; a null date falls through to the
    // refusal, where the message says "sem data".
    if (!v.isNull() && !(v < emissao)) continue;
    return Recusa{msgVencimentoAnterior(k, v, emissao), kLegendaVencimento};
  }
  return std::nullopt;
}

std::optional<Recusa> conferirDuplicatasGuardadas(const std::vector<double>& guardadas, double valorLiquido) {
  if (guardadas.empty()) return std::nullopt;
  long long soma = 0;
  // Each instalment is rounded to cents before it is added: 33.33, 33.33 and 33.34 become 3333 +
  // 3333 + 3334 = 10000, which matches a net value of 100.00 exactly.
  for (double v : guardadas) soma += std::llround(v * 100);
  const long long liquido = std::llround(valorLiquido * 100);
  if (soma == liquido) return std::nullopt;
  return Recusa{msgDuplicatasNaoSomam(soma / 100.0, liquido / 100.0), kLegendaGerarDuplicatas};
}

std::optional<Recusa> conferirChaveReferenciada(int finalidade, const std::string& chaveDigitada) {
  if (finalidade != kFinalidadeDevolucao) return std::nullopt;
  const std::string chave = platform::onlyDigits(chaveDigitada);
  // The model is extracted only from a key of 44 digits; any other length leaves it empty and ends
  // in the refusal below.
  const std::string modelo = chave.size() == 44 ? fiscal::ExtrairModeloChaveAcesso(chave) : std::string();
  if (chave.size() == 44 && fiscal::ValidarChave(chave) && (modelo == "55" || modelo == "65")) return std::nullopt;
  return Recusa{kMsgChaveDevolvida, kLegendaChaveReferenciada};
}

std::optional<Recusa> conferirDestinatario(const std::optional<CamposDaOperacao::Destinatario>& d,
                                           bool consumidorFinal) {
  if (!d) return std::nullopt;
  InscricaoDestinatario inscricao;
  try {
    // This throws when the registration does not fit the recipient's data. Its text becomes the
    // refusal, with an empty caption, so no box is named.
    inscricao = inscricaoDestinatario(d->tipoPessoa, d->inscest, d->rg, d->uf, d->nome);
  } catch (const std::runtime_error& e) {
    return Recusa{e.what(), {}};
  }
  // A state that does not take a recipient exempt from registration refuses the note (805).
  if (inscricao.indIEDest == fiscal::inIsento && !ufAceitaIsento(d->uf))
    return Recusa{msgIsentoRecusado(d->nome, d->uf), {}};
  // Whoever has no state registration buys as a final consumer (the authority refuses otherwise, 696);
  // a buyer abroad is outside that rule and keeps the operator's choice.
  if (inscricao.indIEDest == fiscal::inNaoContribuinte && d->uf != "EX" && !consumidorFinal)
    return Recusa{kMsgConsumidorFinal, {}};
  return std::nullopt;
}

namespace {

void somar(PartilhaDaNota& r) {
  for (const PartilhaItem& p : r.itens) {
    // Rounding after each addition keeps the running totals on whole cents, so a long list of
    // items does not build up binary error.
    r.icms = centavos(r.icms + p.vICMSUFDest);
    r.fcp = centavos(r.fcp + p.vFCPUFDest);
  }
}

}  // namespace

bool partilhaDevidaNaNota(const OperacaoIcms& op, const std::vector<ItemNota>& itens) {
  for (const ItemNota& i : itens)
    if (partilhaDevida(op, static_cast<fiscal::TpcnCSTIcms>(i.icms_cst))) return true;
  return false;
}

PartilhaDaNota montarPartilha(const OperacaoIcms& op, const std::vector<ItemNota>& itens, double frete, double seguro,
                              double outro, const std::optional<AliquotaUF>& uf) {
  PartilhaDaNota r;
  // Sized before the early return, so callers can index the result by item even when no share is
  // due; the sums then stay 0.
  r.itens.resize(itens.size());
  // Written as a negated comparison, the rate test also turns away a rate that is not a number.
  if (itens.empty() || !uf || !(uf->interna > 0) || !partilhaDevidaNaNota(op, itens)) return r;
  std::vector<ItemDaPartilha> linhas;
  for (const ItemNota& i : itens)
    linhas.push_back({valorDaLinha(i), static_cast<fiscal::TpcnCSTIcms>(i.icms_cst), i.icms_origem});
  r.itens = partilhaDaNota(op, linhas, frete, seguro, outro, uf->interna, uf->fcp);
  somar(r);
  return r;
}

PartilhaDaNota partilhaDeclarada(const std::vector<ItemNota>& itens,
                                 const std::map<int, std::pair<double, double>>& declarada) {
  PartilhaDaNota r;
  r.itens.resize(itens.size());
  for (size_t k = 0; k < itens.size(); ++k) {
    // Stored shares are matched by the item's row id, not by its position, so the order of the
    // grid does not matter.
    const auto d = declarada.find(itens[k].nfe_produto_nota_id);
    if (d == declarada.end()) continue;
    r.itens[k].vICMSUFDest = d->second.first;
    r.itens[k].vFCPUFDest = d->second.second;
  }
  somar(r);
  return r;
}

}  // namespace frontend::regras_nota
