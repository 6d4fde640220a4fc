#pragma once
// The point of sale's sale being rung up, as plain data and rules: its items (the fiscal data
// module's MemProdutos, which the item grid shows), the tax record each item was rung up with, the
// totals the note row and the document carry, and the rule a pending payment split must meet
// against the total. No widgets, no database, no operator dialogue: the point of sale's controller
// reads the boxes and the products, asks this model, and hands its rows to VendasNfce::gravarVenda.

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QSqlRecord>

#include "frontend/dados/gravacao_item.h"
#include "frontend/dados/item_nota.h"
#include "frontend/dados/mem_produtos.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/dados/valor_item.h"
#include "platform/currency.h"

class VendaPdv {
 public:
  // The items live in `itens` (the grid's model); this model keeps the taxes and ids beside them.
  explicit VendaPdv(MemProdutos& itens) : itens_(itens) {}
  VendaPdv(const VendaPdv&) = delete;
  VendaPdv& operator=(const VendaPdv&) = delete;

  MemProdutos& itens() { return itens_; }
  const std::vector<ItemNota>& linhas() const { return itens_.linhas(); }
  bool vazia() const { return itens_.vazio(); }

  // A new sale: no item. Provisional item ids keep counting, so they stay unique for the till's life.
  void limpar();

  // Adds `item` rung up with tax record `t`: its provisional id, its line value and every tax of
  // the line (over its net value, in cents) set here; the new item is the current one. Returns its id.
  int adicionar(ItemNota item, const frontend::TributosProduto& t, bool porCSOSN);
  // The current item's quantity, per-unit discount (its sign ignored when the line is valued) and
  // unit price changed: the item keeps the line's discount (quantity × the unit's, in cents), this
  // model the unit's as the item dialog typed it; its taxes again at the rates and codes it was
  // rung up with.
  void alterarCorrente(double quantidade, double descontoUnitario, double precoUnitario, bool porCSOSN);
  // The per-unit discount the item dialog last gave the item of provisional id `id`, as typed; 0
  // for an item never changed or not of this sale.
  double descontoUnitario(int id) const;
  // Removes the current item (nothing when the sale has none).
  void excluirCorrente();
  // The tax record the item of provisional id `id` was rung up with; throws std::out_of_range for
  // an id the sale does not hold.
  const frontend::TributosProduto& tributosDoItem(int id) const { return tributos_.at(id); }
  int ultimoId() const { return ultimoId_; }

  // Each figure the sum of the items' cents, as the document adds them up: the products' gross
  // value, the discounts, the net total (the note's value), the ICMS base and value, PIS, COFINS;
  // and the number of items and the sum of their quantities.
  struct Totais {
    platform::Currency produtos, descontos, total, icms, bc, pis, cofins;
    double quantidade = 0;
    int itens = 0;
  };
  Totais totais() const;

  // The line of an item as the document carries it (frontend::valorDaLinha).
  static frontend::ValorItem valorDaLinha(const ItemNota& it) { return frontend::valorDaLinha(it); }
  // The item's ICMS, PIS and COFINS over its line's net value.
  static void tributarItem(ItemNota& it, const frontend::TributosProduto& t, bool porCSOSN);
  // The item's CFOP: goods whose ICMS was already charged by substitution (CST 60, CSOSN 500)
  // leave under 5405 when the default is the sale's 5102; every other item keeps the default.
  static std::string cfopDoItem(const std::string& padrao, const frontend::TributosProduto& t, bool porCSOSN);
  // The refusal of a product whose ICMS code an NFC-e cannot carry (CST 10, 30, 50, 51, 70; CSOSN
  // 101, 201, 202, 203), naming it and its code; nothing when the code is allowed.
  static std::optional<std::string> codigoRecusadoNaNFCe(const frontend::TributosProduto& t, bool porCSOSN,
                                                         const std::string& descricao);

  // The pending split against the sale's total: with `quantidade` payments summing `soma`, the
  // refusal F9 shows when they do not cover the total to the cent; nothing when there is no split
  // or it matches.
  static std::optional<std::string> conferirPagamentos(int quantidade, platform::Currency soma,
                                                       platform::Currency total);
  // A quantity typed into `legenda` (pt-BR), with at most kCasasQuantidade decimals (the layout's
  // qCom; trailing zeros aside): more are refused with the box's text (platform::FieldError), never
  // rounded away.
  static constexpr int kCasasQuantidade = 4;
  static double lerQuantidade(const char* legenda, const std::string& digitado);

  // The split's box text while the sale has payments: kPagamentoDividido, then each payment (its
  // type's description and amount) in the order entered, its description, a blank and its amount
  // ("#,##0.00"), joined by " + ". Empty without payments.
  static constexpr const char* kPagamentoDividido = "Pagamento dividido: ";
  static std::string textoDosPagamentos(const std::vector<std::pair<std::string, double>>& pagamentos);

  // The customer named in "CPF/CNPJ" (edtCpf): up to 11 characters a CPF, more a CNPJ. A document
  // of digits only is checked by its length and check digits; one with punctuation (as the person
  // search may set it) is no typed document to check and is refused. `erroDoDocumento` is the
  // check's own text (an error the till shows first), `recusa` kMsgCpfInvalido or kMsgCnpjInvalido.
  static constexpr const char* kMsgCpfInvalido = "CPF inválido";
  static constexpr const char* kMsgCnpjInvalido = "CNPJ inválido";
  struct Identificacao {
    bool valido = false;
    std::string erroDoDocumento, recusa;
  };
  static Identificacao identificarCliente(const std::string& documento);

  // The uncertain sales F9 asks about: those marked (`marcadas`, oldest first) that the operator
  // has not already answered in this window (`respondidas`).
  static std::vector<long long> incertasAPerguntar(const std::vector<long long>& marcadas,
                                                   const std::vector<long long>& respondidas);
  // What the till says as it opens with uncertain sales, by their numbers.
  static constexpr const char* kMsgVendasSemConfirmacao = "NFC-e sem confirmação da SEFAZ: nº ";
  static constexpr const char* kMsgVendasSemConfirmacaoFim = ". Use \"Transmitir para SEFAZ\" na lista de NFC-e.";
  static std::string textoVendasSemConfirmacao(const std::vector<std::string>& numeros);

  // The receivables of the sale's payments (frontend::partesDoTotal).
  static std::vector<std::pair<int, platform::Currency>> partesDoTotal(std::vector<std::pair<int, double>> pagamentos,
                                                                       platform::Currency total) {
    return frontend::partesDoTotal(std::move(pagamentos), total);
  }

 private:
  MemProdutos& itens_;
  std::unordered_map<int, frontend::TributosProduto> tributos_;
  std::unordered_map<int, double> descontosUnitarios_;
  int ultimoId_ = 0;
};

namespace frontend {

// The taxes the sale's consumer note will declare, worked out before any of its rows exists: the
// document built in memory from the items as their rows will read back (`itens`), the issuer's row
// (`emitente`, regime `crt`) and the note row about to be inserted (`nota`: its freight, insurance
// and other expenses). Each item takes its declared values (declararNaLinha), so the items' insert
// carries them. Nothing, the items left as they were, when the build fails or an item declares what
// its row does not carry at insert: the note built after the insert writes them then.
std::optional<TributosDeclarados> declararNaVenda(std::vector<ItemNota>& itens, const QSqlRecord& emitente, int crt,
                                                  const DmDb::Row& nota);

}  // namespace frontend
