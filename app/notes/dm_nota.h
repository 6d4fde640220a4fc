#pragma once
// The notes data module: the working items of the note being entered (`venda_temp`), the look-ups
// of the note window, and the multi-row inserts its saving writes with. The look-ups fetch only
// what the operator typed, so a shop with a hundred thousand products opens the window at once.

#include <QVariant>

#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/regras_item.h"

class DmDb;

// One working item, as the item grid shows it.
struct ItemVendaTemp {
  long long VENDA_TEMP_ID = 0;
  double DESCONTO = 0;  // for the whole line, not per unit
  std::string PRODUTO;
  long long PRODUTO_ID = 0;
  double QUANTIDADE = 0;
  double VALORUNIT = 0;
  long long NOTA_ID = 0;
  // The line's value as its item row is stored: |quantity| × unit price less the line's discount,
  // in cents.
  double VALORTOTAL() const { return regras_item::valorDaLinha(std::fabs(QUANTIDADE), VALORUNIT, DESCONTO).liquido(); }
};

// An active product that has a stock row.
struct ProdutoEstoque {
  long long produto_id = 0;
  std::string DESCRICAO, cEAN;
  double PRECO = 0, VALORCUSTO = 0, qtd_estoque = 0;
};

struct ClienteNota {
  long long CADASTRO_ID = 0;
  std::string NOME, CPF_CNPJ;
};

struct UsuarioNota {
  long long USUARIO_ID = 0;
  std::string LOGIN_USER;
};

struct TipoPagNota {
  long long TIPOPAG_ID = 0;
  std::string DESCRICAO;
  int PARCELAS = 0;
};

// A saved item of a sale or purchase (`movimento` with its product's description).
struct MovimentoNota {
  std::string DESCRICAO;
  double QUANTIDADE = 0, VALOR = 0;
  long long produto_id = 0, NOTA_ID = 0;
};

class DmNota {
 public:
  explicit DmNota(DmDb& db) : dmDb(db) {}
  DmDb& dmDb;

  // The item grid: the items of one number, in product order.
  std::vector<ItemVendaTemp> qryVendaTemp;
  std::string vendaTempId;  // the number qryVendaTemp was opened with; empty when closed

  void abreVendaTemp(const std::string& id);
  void limpaVendaTemp(const std::string& id);
  long long SQLInserirVT(const std::string& produto, long long notaId, long long produtoId, double valorUnit,
                         double desconto, double quantidade);
  void SQLUpdateVT(const std::string& produto, long long id, double valorUnit, double desconto, double quantidade);
  void SQLDeleteVT(long long id);

  // Look-ups. Texts are matched from their start (LIKE, the typed text's wildcards matching only
  // themselves); at most `limite` rows.
  static constexpr int kLimite = 50;
  std::vector<ProdutoEstoque> produtosPorNome(const std::string& texto, int limite = kLimite);
  std::vector<ProdutoEstoque> produtosPorCodigo(const std::string& texto, int limite = kLimite);
  // The product whose bar code is exactly `cEAN`, letter case included.
  std::optional<ProdutoEstoque> produtoPorEAN(const std::string& cEAN);
  std::optional<ProdutoEstoque> produtoPorId(long long id);
  // The product whose code (cProd) is exactly the text; the first by id when several share it.
  std::optional<ProdutoEstoque> produtoPorCodigo(const std::string& cProd);
  // The product whose name (DESCRICAO) is the text, letter case aside as the column compares.
  std::optional<ProdutoEstoque> produtoPorNome(const std::string& descricao);
  std::vector<ClienteNota> clientesPorNome(const std::string& texto, int limite = kLimite);
  std::optional<ClienteNota> clientePorId(long long id);
  std::vector<UsuarioNota> qryLookUsuario();
  std::vector<TipoPagNota> qryLookTipoPag();
  std::vector<MovimentoNota> qryPesMovimento(long long notaid);
  // The unit prices a saved sale (`tiponota` < 0: VALORVENDA) or purchase (VALORCUSTO) kept in
  // its stock movements, per product in the order they were written.
  std::map<long long, std::deque<double>> precosDoEstoque(long long numero, int tiponota);
  // How many instalments a saved note wrote.
  int parcelasDaNota(long long numero);
  // Deletes note `notaId` with its instalments and stock movements, in the caller's transaction.
  // Only the note's own instalments go (an NFC-e's receivable may carry the same number); a
  // purchase (`tiponota` > 0) also loses the entry movements named by its number `numNota`.
  void excluirNota(long long notaId, int tiponota, const std::string& numNota);

  // A note's total in n instalments of whole cents: the first n - 1 take the total's cents
  // divided by n, rounded down, and the last the remainder, so they add up to the total exactly.
  static std::vector<double> dividirParcelas(double total, int n);
  // An amount of money as stored: rounded to whole cents, half away from zero.
  static double centavos(double valor);

  // Inserts rows of one table, many to a statement, through the database module's row writer
  // (DmDb::inserirLinhas: text longer than its column refused when captioned, else cut).
  void inserirLinhas(const std::string& tabela, const std::vector<std::string>& colunas,
                     const std::vector<std::vector<QVariant>>& linhas);

 private:
  std::vector<ProdutoEstoque> produtos(const std::string& condicao, const std::vector<QVariant>& valores,
                                       const std::string& ordem, int limite);
};
