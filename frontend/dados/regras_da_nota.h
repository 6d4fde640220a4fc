#pragma once
// What the NF-e window refuses at "Gravar", and the destination state's share it shows: the
// instalments of a new or a saved note, the referenced key of a return, the recipient's
// registration with the final-consumer box, and the share's assembly. Values in, a refusal (its
// text and the caption of the box it names) or nothing out: the window gathers its fields, asks
// here and shows the text. No widget, no edit set, no database, so each rule reads as the rows of
// its table test.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/dados/aliquota_interestadual.h"
#include "frontend/dados/item_nota.h"
#include "frontend/dados/operacao_da_nota.h"
#include "frontend/dados/tributos_produto.h"
#include "platform/datetime.h"

namespace frontend::regras_nota {

// A refusal: the message the window shows and the caption of the box it names (empty when none;
// the window gives that box the focus).
struct Recusa {
  std::string texto;
  std::string legenda;
  bool operator==(const Recusa&) const = default;
};

// The invoice page's boxes, as refusals name them.
inline constexpr const char* kLegendaParcelas = "Parcelas";
inline constexpr const char* kLegendaVencimento = "1º Vencimento";
inline constexpr const char* kLegendaGerarDuplicatas = "Gerar Duplicatas";
// The caption of the referenced key's box (CH_NFE_REF, beside "Finalidade" in the header).
inline constexpr const char* kLegendaChaveReferenciada = "Chave referenciada";
inline constexpr const char* kMsgChaveDevolvida =
    "Informe a chave de acesso da nota devolvida (44 dígitos) em \"Chave referenciada\".";
inline constexpr const char* kMsgConsumidorFinal =
    "Consumidor final: um destinatário não contribuinte (sem inscrição estadual) é sempre consumidor final.";

// The group "Fatura"'s "Desconto": the discount the invoice grants on the note's value.
inline constexpr const char* kLegendaDescontoFatura = "Desconto da Fatura";
// An invoice discount above the note's value (the authority refuses it, 895).
std::string msgDescontoFaturaAcima(double desconto, double valorNota);
// The invoice's discount, to the cent, is at most the note's value `valorNota`.
std::optional<Recusa> conferirDescontoFatura(double desconto, double valorNota);

// A changed note whose stored instalments no longer add up to the invoice's net value.
std::string msgDuplicatasNaoSomam(double soma, double liquido);
// An instalment due before the note's emission (the authority refuses it, 894).
std::string msgVencimentoAnterior(int parcela, const platform::Date& vencimento, const platform::Date& emissao);

// The schedule "Gerar Duplicatas" writes: "Parcelas", "1º Vencimento", "Incremento a cada" and its
// unit ("Dia", "Mês" or "Ano").
struct Parcelamento {
  int parcelas = 1;
  platform::Date primeiroVencimento;
  int incremento = 1;
  std::string tempo = "Mês";
};
// A new note's instalments (the box ticked): 1 to 120 of them (else the count's refusal naming
// "Parcelas"), none without a date or due before `emissao` (else the first such, naming
// "1º Vencimento").
std::optional<Recusa> conferirParcelas(const Parcelamento& p, const platform::Date& emissao);
// A saved note saved without the box keeps its stored instalments `guardadas` only while they add
// up, in cents, to the invoice's net value `valorLiquido`; none stored refuses nothing.
std::optional<Recusa> conferirDuplicatasGuardadas(const std::vector<double>& guardadas, double valorLiquido);

// A return (`finalidade` kFinalidadeDevolucao) names the note it returns by its access key, as typed
// with or without the spaces of its printed form: 44 digits with their check digit, of an NF-e (55)
// or an NFC-e (65). Any other purpose refuses nothing. The window stores the key as its digits.
std::optional<Recusa> conferirChaveReferenciada(int finalidade, const std::string& chaveDigitada);

// The recipient's state registration is valid for its state (or none, or "ISENTO" where the state
// takes it, 805); a recipient without registration buys as a final consumer (696), except one
// abroad (UF "EX"), who keeps the operator's choice. None while the note has no recipient.
std::optional<Recusa> conferirDestinatario(const std::optional<CamposDaOperacao::Destinatario>& d,
                                           bool consumidorFinal);

// The destination state's share of each item of a note (in the grid's order) and its sums, as the
// document will declare them.
struct PartilhaDaNota {
  std::vector<PartilhaItem> itens;
  double icms = 0, fcp = 0;
};
// Some item of `itens` owes the share on `op`: only then is the destination state's rate needed.
bool partilhaDevidaNaNota(const OperacaoIcms& op, const std::vector<ItemNota>& itens);
// The share of a note in the making on `op`, with its freight, insurance and other expenses spread
// over the items, at the destination state's rates `uf`: 0,00 where the sale owes none, and while
// the state has no internal rate (none, or 0) in the table (the sending then names the state).
PartilhaDaNota montarPartilha(const OperacaoIcms& op, const std::vector<ItemNota>& itens, double frete, double seguro,
                              double outro, const std::optional<AliquotaUF>& uf);
// What an issued note declared (ICMS, FCP by item row id): its items' shares as stored, 0,00 for an
// item with none.
PartilhaDaNota partilhaDeclarada(const std::vector<ItemNota>& itens,
                                 const std::map<int, std::pair<double, double>>& declarada);

}  // namespace frontend::regras_nota
