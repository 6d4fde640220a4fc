#pragma once
// Where a stock movement (`movimento_estoque`) or a finance entry (`financeiro`) comes from, as
// their ORIGEM column keeps it. Every writer and reader names an origin by this enumeration and
// binds its text; the texts are those the rows have always held, each within the column's ten
// characters. An origin read from a row that this list does not know (an older version's, another
// program's) is shown as stored and never rewritten.

#include <optional>
#include <string>
#include <string_view>

enum class OrigemLancamento {
  ItemNota,            // "NFE_PRODUT": an item of an NF-e or NFC-e; ORIGEM_ID the item row's id
  VendaNfce,           // "NFSE": a receivable of a till's sale; ORIGEM_ID the note row's id
  CancelamentoVenda,   // "NFSE_CANC": the reversal of a voided sale's receivable
  CancelamentoNfe,     // "CANC_NFE": the reversal of a voided note's item movement
  ImportacaoNfe,       // "IMPORT_NFE": the goods of a supplier's note taken in, or of a redirected note
  NotaFornecedor,      // "NNF": a payable of a supplier's note
  NotaSaida,           // "NOTA_SAIDA": the note entry's sale (stock and receivables)
  NotaEntrada,         // "NOTA_ENTRA": the note entry's purchase (stock)
  ProdutoNota,         // "PRODUTO_NO": the product editor's movement of a note's product
  MovimentoProduto,    // "MOV_PRODUT": goods moved from one product to another
  MovimentoCaixa,      // "MOV. CAIXA": a quick cash entry
};

// The column's text of an origin.
constexpr const char* textoDaOrigem(OrigemLancamento o) {
  switch (o) {
    case OrigemLancamento::ItemNota: return "NFE_PRODUT";
    case OrigemLancamento::VendaNfce: return "NFSE";
    case OrigemLancamento::CancelamentoVenda: return "NFSE_CANC";
    case OrigemLancamento::CancelamentoNfe: return "CANC_NFE";
    case OrigemLancamento::ImportacaoNfe: return "IMPORT_NFE";
    case OrigemLancamento::NotaFornecedor: return "NNF";
    case OrigemLancamento::NotaSaida: return "NOTA_SAIDA";
    case OrigemLancamento::NotaEntrada: return "NOTA_ENTRA";
    case OrigemLancamento::ProdutoNota: return "PRODUTO_NO";
    case OrigemLancamento::MovimentoProduto: return "MOV_PRODUT";
    case OrigemLancamento::MovimentoCaixa: return "MOV. CAIXA";
  }
  return "";
}

inline constexpr OrigemLancamento kOrigensLancamento[] = {
    OrigemLancamento::ItemNota,          OrigemLancamento::VendaNfce,      OrigemLancamento::CancelamentoVenda,
    OrigemLancamento::CancelamentoNfe,   OrigemLancamento::ImportacaoNfe,  OrigemLancamento::NotaFornecedor,
    OrigemLancamento::NotaSaida,         OrigemLancamento::NotaEntrada,    OrigemLancamento::ProdutoNota,
    OrigemLancamento::MovimentoProduto,  OrigemLancamento::MovimentoCaixa};

// The origin a stored text names, exactly as stored; none for a text this list does not know.
inline std::optional<OrigemLancamento> origemDoTexto(std::string_view texto) {
  for (const OrigemLancamento o : kOrigensLancamento)
    if (texto == textoDaOrigem(o)) return o;
  return std::nullopt;
}

// Every text fits the ORIGEM columns' ten characters whole: a text that did not would be stored
// cut, and no reader binding the enumeration's text would find its rows.
constexpr bool cabeNaColuna() {
  for (const OrigemLancamento o : kOrigensLancamento)
    if (std::string_view(textoDaOrigem(o)).size() > 10) return false;
  return true;
}
static_assert(cabeNaColuna());
