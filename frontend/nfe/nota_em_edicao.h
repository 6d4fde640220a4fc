#pragma once
// The NF-e being written in the issuing window, as plain data and rules: its items (the list the
// item grid shows), their values and taxes recomputed from quantity, price, discount, codes and
// rates, the note's totals, the instalments of its invoice, the CFOP proposed for new items and the
// items a redirected note takes from the note it comes from. No widgets, no database, no operator:
// the window asks, the data module reads and writes.

#include <optional>
#include <string>
#include <vector>

#include "frontend/dados/mem_produtos.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/dados/valor_item.h"
#include "platform/datetime.h"

class NotaEmEdicao {
 public:
  explicit NotaEmEdicao(MemProdutos& itens) : itens_(itens) {}
  NotaEmEdicao(const NotaEmEdicao&) = delete;
  NotaEmEdicao& operator=(const NotaEmEdicao&) = delete;

  // The id an item added in the window carries until the note is saved.
  static constexpr int kIdProvisorio = ItemNota::kIdProvisorio;

  // --- Items ----------------------------------------------------------------------------------
  MemProdutos& lista() { return itens_; }
  const std::vector<ItemNota>& itens() const { return itens_.linhas(); }
  std::vector<ItemNota>& itensEditaveis();
  bool vazia() const { return itens_.vazio(); }
  // The item the grid has selected; throws std::out_of_range when there is none.
  ItemNota& corrente() { return itens_.corrente(); }
  // Appends an item and makes it current.
  void adicionar(ItemNota item) { itens_.append(std::move(item)); }
  // Removes the current item (nothing when there is none).
  void removerCorrente();
  void limpar() { itens_.Clear(); }
  // Replaces the items by `novos` (a saved note read again).
  void carregar(std::vector<ItemNota> novos);

  // The item's line value and discount (cents) from its quantity, unit price and discount, its
  // ICMS over the net value by its own code and rate, and its PIS and COFINS.
  static void recalcularItem(ItemNota& i, bool porCSOSN);
  // The PIS and COFINS of the item from its situations and rates over its net value.
  static void recalcularContribuicoes(ItemNota& i, bool porCSOSN);
  // The ICMS value of the item from its rate over its base, as its rate box's exit computes it.
  static void recalcularIcmsPelaAliquota(ItemNota& i);

  // What an item takes from its product's record besides its taxes: its identification. (Under the
  // normal regime the item keeps no CSOSN: "0", as the document declares none.)
  struct Produto {
    int id = 0;
    std::string descricao, ncm, ucom, utrib, cprod, cean, ceantrib, infAdProd;
  };
  // A new item of `quant` × `unit` less `descontoPct` percent of the line, with the product's taxes
  // `t` (its ICMS rate already the one the operation takes) over the net value, and `cfop`; an item
  // not yet saved.
  static ItemNota itemDoProduto(const Produto& p, const frontend::TributosProduto& t, bool porCSOSN, double quant,
                                double unit, double descontoPct, const std::string& cfop);
  // Why a product cannot become an NF-e item as its record stands; empty when it can. `cstGravado`
  // is the record's ICMS_CST as stored (the editor's ordinal), `t` its tax record once read (null
  // before): CST 45 and 80 have no group in layout 4.00; CST 10, 30, 70 and CSOSN 201, 202, 203
  // need an MVA and an ST rate the record does not hold; CSOSN 101 a Simples credit rate.
  static std::string codigoRecusado(const std::string& cstGravado, const frontend::TributosProduto* t,
                                    const std::string& descricao, bool porCSOSN);

  // A rate as its box shows it (pt-BR, up to four decimals), and the text typed in it back (an
  // empty text is 0). The reading throws platform::FieldError naming `legenda`.
  static std::string textoAliquota(double v);
  static double aliquotaDoTexto(const char* legenda, const std::string& texto);

  // --- Totals ---------------------------------------------------------------------------------
  // Sums of the items' amounts, each kept in cents, beside the note's expenses: the products less
  // the discount (produtosLiquidos) and the note's value (valorDaNota, vNF), which the window's
  // "Total da Nota" and the invoice take. The items of this window carry no ICMS of substitution
  // nor IPI (the codes that would need them are refused at "Inserir", the IPI is declared 53), so
  // the note's value adds none of either, as its document does.
  struct Totais : frontend::ValoresDaNota {
    double baseIcms = 0, icms = 0, pis = 0, cofins = 0;
  };
  // The note's freight, insurance and other expenses as the window holds them.
  struct Despesas {
    double frete = 0, seguro = 0, outro = 0;
  };
  Totais totais(const Despesas& despesas) const;
  Totais totais() const;  // without expenses
  // The unit of the last item (the freight's species); empty without items.
  std::string especie() const;

  // --- CFOP -----------------------------------------------------------------------------------
  // The CFOP proposed for the items added next, by purpose, direction and destination (within the
  // state, another state, abroad):
  // - a return (purpose 3) of goods a customer brings back (an entry): 1202, 2202, 3202; of goods
  //   the shop sends back to its supplier (an exit): 5202, 6202, 7202;
  // - any other entry note 1102, 2102, 3102; any other exit 5102, 6102, 7102.
  static std::string cfopProposto(int finalidade, int direcao, bool mesmoEstado,
                                  fiscal::TpcnDestinoOperacao idDest = fiscal::doInterna);
  // Where a note's items go, as the CFOP of each depends on it.
  struct DestinoCfop {
    int finalidade = 0, direcao = 1;
    bool mesmoEstado = true;
    fiscal::TpcnDestinoOperacao idDest = fiscal::doInterna;
    bool naoContribuinte = false;  // the recipient has no state registration (indIEDest 9)
  };
  // The CFOP an item takes at "Inserir" when the operator has not typed the CFOP box. A sale
  // within the state: 5102, and 5405 for a good whose ICMS was retained by substitution before it
  // reached the shop (`substituicao`: CST 60, CSOSN 500), which the shop sells as a substituted
  // taxpayer. To another state: 6102 to a contributor or an exempt recipient, 6404 for such a good;
  // to a recipient without state registration 6108 (goods bought from others sold to a
  // non-contributor) for every item: an accountant who wants 6404 for the substituted ones has it
  // typed into the box. Abroad 7102. A return of such a good goes back under the substituted
  // goods' codes, 1411/2411 in, 5411/6411 out (abroad 3202/7202 for every good); the other entries
  // and returns take cfopProposto.
  static std::string cfopDoItem(const DestinoCfop& d, bool substituicao);
  // The first item whose CFOP is no number (position from 1, the message the save shows); none
  // when every item has one.
  std::optional<std::string> cfopInvalido() const;

  // --- Instalments ----------------------------------------------------------------------------
  // The instalments of `valor` in cents, the first taking what the division leaves.
  static std::vector<double> parcelas(int n, double valor);
  // The due date of instalment i (from 1): the first due date plus (i - 1) × incremento of the
  // unit "Dia", "Mês" or "Ano"; an empty date for any other unit.
  static platform::Date vencimento(int i, const platform::Date& primeiro, int incremento, const std::string& unidade);
  struct Parcela {
    platform::Date vencimento;
    double valor = 0;
  };
  static std::vector<Parcela> duplicatas(int n, double valor, const platform::Date& primeiro, int incremento,
                                         const std::string& unidade);

  // --- A redirected note ----------------------------------------------------------------------
  // The items of a received note (as recorded) as the new note's: bought at their net unit price,
  // the window's CFOP, taxes left for the operator to set, each an item not yet saved.
  void redirecionar(const std::vector<ItemNota>& origem, const std::string& cfop, int idnfe);

 private:
  MemProdutos& itens_;
};
