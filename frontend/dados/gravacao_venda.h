#pragma once
// The rows a sale writes beside its note row, whichever road records it: the point of sale's F9 and
// the recording of an issued NFC-e from its document ("Resgatar xml", the duplicity repair). One
// writer, so a sale recorded from its document is the sale F9 wrote: its items, through the item
// rows' one writer, each with its stock movement when asked; its payments; one receivable per
// payment, received in full on the sale's date. The footer of the notes list and the NFC-e day
// report count a sale from these rows.

#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

#include "fiscal/vocabulary/conversao_nfe.h"
#include "frontend/dados/item_nota.h"
#include "platform/datetime.h"
#include "platform/currency.h"

class DmDb;

namespace frontend {

// A payment type's id is its payment code in the document (tPag), written with two digits: type 1
// is "01", 17 is "17", 99 is "99". A sale's document is built with the first, and a sale recorded
// from its document takes its types back with the second.
fiscal::TpcnFormaPagamento formaDoTipoPagamento(int tipo);
int tipoPagamentoDaForma(fiscal::TpcnFormaPagamento forma);

struct LancamentosVenda {
  long long idnfe = 0;
  long long numero = 0;        // the receivables read "NFC-e <numero>"
  QVariant cliente;            // the receivables' DE_ID: the note row's CADASTRO_ID
  QVariant informacoes;        // the receivables' DETALHES: the note row's IA_INFCPL
  int usuarioId = 0;           // the receivables' USUARIO_ID
  int empresa = 0;             // the receivables' CIAEMPRESA_ID: the note's issuer
  platform::Currency total;    // the receivables add up to it, to the cent
  platform::Date dataVenda;    // the receivables are received in full on it
  platform::Date dataEstoque;  // the stock movements' date
  const std::vector<ItemNota>* itens = nullptr;
  // One movement per item of a product, its quantity leaving the stock ("Incrementa o Estoque").
  bool movimentarEstoque = true;
  // The payments: those a till's split keeps under `chavePagamentos` become the sale's; with no
  // key, or none under it, `pagamentos` (type, value) are written.
  std::optional<long long> chavePagamentos;
  std::vector<std::pair<int, double>> pagamentos;
};

// Writes the items and their movements, the payments and the receivables of note `venda.idnfe`,
// inside the caller's transaction (refused outside one: the rows land with the note row or not at
// all). Payment rows left under the sale's id by an older version (a split written ahead of its
// sale) are no payment of it and go first. Throws the database's message.
// Returns the sale's payments (type, value) as written, in their order.
std::vector<std::pair<int, double>> gravarLancamentosDaVenda(DmDb& db, const LancamentosVenda& venda);

}  // namespace frontend
