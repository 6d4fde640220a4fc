#pragma once
// The point of sale's rows: the product look-ups, the customer made from a typed document, the
// pending split of payments, the recorded sale read again, F9's rows in one transaction, and the
// sale's key and number written after it. A part of the fiscal data module (DmNFE::vendas()); it
// owns no connection and runs every query on the database module's.

#include <QSqlRecord>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/dados/gravacao_nota.h"
#include "frontend/dados/item_nota.h"
#include "platform/currency.h"
#include "platform/datetime.h"

class DmDb;
class NumeracaoNfe;

class VendasNfce {
 public:
  VendasNfce(DmDb& dmDb, NumeracaoNfe& numeracao);
  VendasNfce(const VendasNfce&) = delete;
  VendasNfce& operator=(const VendasNfce&) = delete;

  // A product as the point of sale's look-ups show it. Every look-up reads the few active rows it
  // shows through an index (the bar code's, the id's, or the description's), so a product another
  // station changed or deactivated is seen as it is now.
  struct ProdutoPdv {
    int produto_id = 0;
    std::string DESCRICAO, cEAN;
    double PRECO = 0;
  };
  std::optional<ProdutoPdv> produtoAtivo(int produtoId);
  // The active products whose description (bar code) starts with `inicio`, its own wildcards
  // matching only themselves, in description (code) order, at most `limite`.
  std::vector<ProdutoPdv> produtosPorDescricao(const std::string& inicio, int limite);
  std::vector<ProdutoPdv> produtosPorCodigo(const std::string& inicio, int limite);
  // The active product of exactly this bar code (letter case included); the first by description
  // when several share it.
  std::optional<ProdutoPdv> produtoPorEan(const std::string& ean);
  // The active product's row an item is made of: codes, units, tax data and price, as it stands now.
  std::optional<QSqlRecord> produtoDoItem(int produtoId);
  // The issuer's CRT (1 when the issuer has no row) and its row as kQryLookEmitente reads it.
  int crtDoEmitente(int emitente);
  std::optional<QSqlRecord> lerEmitente(int emitente);
  // A customer identified only by a typed CPF/CNPJ that no person holds: a new inactive person
  // "IDENTIFICADO CPF" (traced as well), its id the database's.
  int inserirClienteCpf(const std::string& documento, const platform::Date& hoje);

  // The payments kept under `chave` (a window's pending split or a recorded sale's id).
  struct SomaPagamentos {
    int quantidade = 0;
    platform::Currency soma;
  };
  SomaPagamentos somaPagamentos(long long chave);
  // Type and value of each payment under `chave`, in the order they were added.
  std::vector<std::pair<int, double>> pagamentosDaNota(long long chave);
  void apagarPagamentos(long long chave);

  // A recorded sale as the point of sale shows it again: number, value, customer and items.
  struct VendaGravada {
    int numero = 0;
    platform::Currency valor;
    std::string cpfCnpj, nome;
    std::vector<ItemNota> itens;
  };
  std::optional<VendaGravada> lerVendaGravada(long long idnfe);
  std::optional<std::string> numeroDaNota(long long idnfe);

  // F9's rows, written inside the caller's transaction (refused outside one), which the caller
  // goes on with: the number first, under the issuer's lock held to the commit; then the note row
  // (`nota`, written by the note rows' one writer; NUMERO and IND_PAG are set here; its id the database's),
  // then the sale's other rows through the one writer of a sale's rows (frontend/dados/gravacao_venda.h):
  // `itens` (each carrying the taxes its row keeps) and, when `movimentarEstoque`, their stock
  // movements; the split kept under `chavePagamentos` moved to the sale's id, or one
  // payment of `tipoPagamento` for the whole total when there is none; one receivable per payment.
  // The sale's document, its key and mark are the caller's next steps, before its commit.
  struct GravacaoVenda {
    int emitente = 1, modelo = 65, serie = 1;
    frontend::CabecalhoNota nota;
    const std::vector<ItemNota>* itens = nullptr;
    bool movimentarEstoque = true;
    int tipoPagamento = 0;
    platform::Currency total;
    long long chavePagamentos = 0;
    int usuarioId = 0;
    platform::Date hoje, dataVenda;
  };
  struct ResultadoVenda {
    long long idnfe = 0, numero = 0;
    std::vector<std::pair<int, double>> pagamentos;  // as written (type, value), in their order
  };
  ResultadoVenda gravarVenda(const GravacaoVenda& venda);

  // The sale's access key written with 'N': from then on its number counts as used.
  void gravarChaveVenda(long long idnfe, const std::string& chave);
  // A recorded sale moved to another number (the one it had is held at the authority by another
  // key): its row's NUMERO and its receivables' description ("NFC-e <número>"). Inside the caller's
  // transaction, which took the number.
  void renumerarVenda(long long idnfe, long long numero);

 private:
  DmDb& dmDb_;
  NumeracaoNfe& numeracao_;
};
