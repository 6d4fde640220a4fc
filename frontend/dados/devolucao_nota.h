#pragma once
// A return ("Devolução") tied to the note it returns. The NF-e window asks here, before a return is
// numbered or sent, whether the key it references may be returned by this note's person, and what
// of that note is left to return; and it takes each returned item's values from that note, so the
// credit a return declares never exceeds what the note declared.
//
// - Goods a customer brings back (an entry return, TIPONF 0) reference a sale of the shop: a row
//   of `nfe_dados` authorised and not cancelled ('S'), of model 55 or 65, whose key carries the
//   shop's CNPJ, made for this note's person (the same CPF/CNPJ); an NFC-e sold to nobody named may
//   be returned by anyone.
// - Goods sent back to a supplier (an exit return, TIPONF 1) reference a note of that supplier: one
//   imported from its XML (`import_nfe_dados`, its goods taken in) or the shop's own authorised
//   entry note made for that person.
// - Each product returned must be on that note, and its quantity at most what the note holds less
//   what the authorised, uncancelled returns of the same key took before.
//
// A product's lines on the referenced note are taken together: their quantity, value, discount and
// shares of the note's freight, insurance and other expenses (spread over the items as the
// document builder spread them). A return of q of the Q units takes q/Q of each amount, and the
// returns of one key add up to whole cents the note's amount once everything is returned: each
// takes the note's amount for everything returned so far less what the earlier returns took.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frontend/dados/item_nota.h"

class DmDb;

namespace frontend::devolucao {

// One product of the referenced note, its lines taken together.
struct ItemReferenciado {
  int produto = 0;
  std::string descricao;
  double quantidade = 0;  // what the note holds
  double devolvida = 0;   // what earlier authorised, uncancelled returns of the key took
  double valorUnit = 0;   // the unit value the note carried (its lines' value over their quantity)
  // The lines' amounts, each in cents: their value (vProd), discount and shares of the expenses.
  double valor = 0, desconto = 0, frete = 0, seguro = 0, outro = 0;
  // The ICMS the note carried: its code, base reduction and rate (the first line's); the PIS and
  // COFINS of a note of the shop too. `tributos` says whether the note gave them (always for the
  // shop's own note; the rate alone, from an imported note).
  ItemNota linha;
  bool daEmpresa = false;
  double restante() const;
};

struct NotaReferenciada {
  std::string chave;
  long long numero = 0;
  bool daEmpresa = false;  // issued by the shop (else a supplier's note imported)
  std::vector<ItemReferenciado> itens;
  std::map<int, size_t> indice;  // product → its position in `itens`
  const ItemReferenciado* item(int produto) const;
};

// What the return being written says of itself.
struct Devolucao {
  int tipoNF = 0;         // 0 an entry (a customer's goods back), 1 an exit (back to a supplier)
  std::string chave;      // the referenced key as typed
  int emitente = 0;       // NFE_EMITENTE_ID of the note
  long long pessoa = 0;   // CADASTRO_ID of the note
  long long idnfe = 0;    // this note's row (0 before its first save): never an earlier return
};

// The referenced note, or why it cannot be returned (the text the window shows).
struct Leitura {
  std::optional<NotaReferenciada> nota;
  std::string recusa;
};
Leitura lerNotaReferenciada(DmDb& db, const Devolucao& d);

// The refusals.
std::string msgChaveNaoAutorizada(const std::string& chave);
std::string msgOutraPessoa(const std::string& chave, const std::string& nomeDaNota, const std::string& nomeDaDevolucao);
std::string msgChaveNaoRecebida(const std::string& chave);
std::string msgOutroFornecedor(const std::string& chave, const std::string& emitente, const std::string& nomeDaDevolucao);
std::string msgQuantidade(const std::string& produto, long long numero, double vendida, double devolvida,
                          double restante);
std::string msgForaDaNota(const std::string& produto, long long numero);
std::string msgQuantidadeZero(const std::string& produto);

// The first item the note cannot return (its text); empty when every item can: a quantity of 0 or
// below, a product not on the note, or more of a product than is left of it.
std::string conferirItens(const NotaReferenciada& n, const std::vector<ItemNota>& itens);

// Gives each item of a product of the note the note's values for its quantity: unit value, discount
// in proportion, and (a note of the shop) its ICMS code, reduction and rate and its PIS and COFINS;
// (an imported note) its ICMS rate where the item charges its own ICMS. Items of other products stay
// as they are. Quantities are taken in the items' order, after those of earlier returns.
void precificar(const NotaReferenciada& n, std::vector<ItemNota>& itens, bool porCSOSN);

// The return's shares of the note's freight, insurance and other expenses (cents), item by item in
// proportion as above.
struct Despesas {
  double frete = 0, seguro = 0, outro = 0;
};
Despesas despesas(const NotaReferenciada& n, const std::vector<ItemNota>& itens);

// The note's part of an amount `total` of Q units for q more units when `antes` were taken before,
// in cents: the amount of (antes + q) units less that of `antes`.
double parte(double total, double Q, double antes, double q);

}  // namespace frontend::devolucao
