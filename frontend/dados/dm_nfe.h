#pragma once
// The fiscal data module: the queries through which the fiscal windows read and write the fiscal
// tables, the one query every NF-e and NFC-e is built from (qryNfeEnvia), the items of the note
// being edited (MemProdutos) and the next-number routines. It owns no connection: every query runs
// on the database module's. main() creates it once, after the finance module, and it lives to the
// end; the windows reach it through their FiscalContext.

#include <QSqlQueryModel>
#include <QSqlRecord>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/edit_dataset.h"
#include "frontend/dados/mem_produtos.h"
#include "platform/currency.h"
#include "platform/datetime.h"

class DmDb;
namespace frontend {
struct TributosProduto;
}

class DmNFE {
 public:
  explicit DmNFE(DmDb& dmDb);
  DmNFE(const DmNFE&) = delete;
  DmNFE& operator=(const DmNFE&) = delete;

  DmDb& dmDb() { return dmDb_; }

  // --- Next numbers ---------------------------------------------------------------------------
  // NUMERO + 1 of the issuer's NF-e (GetNumNota) or NFC-e (GetNumNotaCon) row of NFE_INFO; 1 when
  // the issuer has none. Neither writes: a number counts as used once its document is sent.
  int GetNumNota(int emitente);
  int GetNumNotaCon(int emitente);
  // What the numbers above only show, these take. They run inside the caller's transaction and,
  // as every transaction that takes a number or an id does, first: the issuer's NFE_INFO row of
  // the kind (1 NF-e, 4 NFC-e) is locked (`select ... for update`; created with NUMERO 0 under
  // the issuer's lock when missing) and held to the commit, so two stations never take one
  // number, and the rows the transaction reads next are read after the other station's commit.
  struct Numeracao {
    long long infoId = 0;
    long long numero = 0;  // the last number used
  };
  Numeracao travarNumeracao(int emitente, int tipoImpressao);
  // Whether another row than `idNota` of the issuer, model and series holds `numero`. The series
  // is read as the document carries it (serieDaNota): series 1 covers the rows that hold none.
  bool numeroEmUso(int emitente, int modelo, int serie, long long numero, long long idNota);
  // The next number of the issuer's kind (skipping numbers other rows already hold), written
  // back into NFE_INFO; throws kMsgNumeracaoEsgotada + the series past 999999999.
  long long tomarNumero(int emitente, int tipoImpressao, int modelo, int serie, long long idNota = 0);
  // Raises the issuer's last number to `numero` (never lowers it), under the lock.
  void elevarNumero(int emitente, int tipoImpressao, long long numero);
  // The series a note's document carries: its row's SERIE (copied from the issuer's numbering row
  // when the note was opened), 1 when the row holds none (NULL or 0).
  static int serieDaNota(int serie) { return serie > 0 ? serie : 1; }
  static constexpr long long kNumeroMaximo = 999999999;
  static constexpr const char* kMsgNumeracaoEsgotada = "Numeração esgotada para a série ";

  // --- The rows every document is built from ------------------------------------------------
  // One row per item of note `nfid`: header, issuer, recipient and totals repeated on every row,
  // the items in the order they were written. A note without items gives no row; a recipient
  // without a city gives empty city columns.
  std::vector<QSqlRecord> qryNfeEnvia(int nfid);

  // --- Lists the windows show -----------------------------------------------------------------
  // The per-issuer defaults; the issuing windows narrow its text to one issuer and kind and leave
  // it so, the defaults list restores it.
  std::string qryPesNfeInfoSql;
  QSqlQueryModel qryPesNfeInfo;
  void abrirPesNfeInfo();
  // The notes with recipient and issuer; the browsers, the NF-e list report and the accountant
  // export replace the condition, and the last text stays for the next of them.
  std::string qryPesNfeSql;
  std::vector<QVariant> qryPesNfeParametros;
  QSqlQueryModel qryPesNfe;
  void abrirPesNfe();
  // Issuers with the columns the fiscal windows read (CRT for the tax situation lists).
  QSqlQueryModel qryLookEmitente;
  void abrirLookEmitente();
  // The payment types as the payment dialog lists them.
  QSqlQueryModel qryLookFormaPag;
  void abrirLookFormaPag();

  // The look-ups and lists of the issuing windows and browsers, held open between windows; each
  // opens with abrir(query, its text, the values of its `?` marks).
  QSqlQueryModel qryPesNfeDados;            // notes with issuer, recipient and "Entrada"/"Saida"
  QSqlQueryModel qryLookProdutoNota;        // items of a note (?: NFE_DADOS_ID) with their products
  QSqlQueryModel qryLookdestinatarioCliente;  // every person with a city
  QSqlQueryModel qryLookDestinatario;       // the active people with a city
  QSqlQueryModel qryLookProduto;            // active products with a description
  QSqlQueryModel qryLookProdutoCon;         // active products, with price
  QSqlQueryModel qryLookTipoPag;            // payment types
  QSqlQueryModel qryLookCidadeTransICms;    // cities
  QSqlQueryModel qryPesTransportadora;      // transporters
  QSqlQueryModel qryLookFrete;              // freight rows; its text is replaced by its users
  QSqlQueryModel qryPesPagamento;           // payments of a note (?: NFE_DADOS_ID)
  QSqlQueryModel qryLookPagamento;          // payments of a note (?: NFE_DADOS_ID)
  void abrir(QSqlQueryModel& consulta, const std::string& sql, const std::vector<QVariant>& valores = {});

  // --- Reports and exports ------------------------------------------------------------------
  // Authorised NFC-e of the period per issue date: DATA_EMI, total, highest and lowest number.
  std::vector<QSqlRecord> qryRegistro61(const platform::Date& dataini, const platform::Date& datafim);
  // The same notes' items per month, year and NCM.
  std::vector<QSqlRecord> qryRegistro61R(const platform::Date& dataini, const platform::Date& datafim);
  // Issue date and key of the authorised notes of the period.
  std::vector<QSqlRecord> qryNfeZip(const platform::Date& dataini, const platform::Date& datafim);
  // The receivables of the authorised, uncancelled NFC-e per issue date and payment type, newest
  // date first: the sales counted and their sum.
  std::vector<QSqlRecord> qryRelNfce_total_tipopag(const platform::Date& data1, const platform::Date& data2);

  // --- Edit sets (rows written when posted) ---------------------------------------------------
  EditDataset qryEditNfeDados;
  EditDataset qryEditNfeNotaProduto;
  EditDataset qryEditFrete;
  EditDataset qryEditFatura;
  EditDataset qryEditDuplicata;
  EditDataset qryEditNfeInfo;
  EditDataset qryEditPagamento;
  EditDataset qryEditMovimentoEstoque;

  // "Apply updates": writes the set's pending insert or edit (nothing when none is pending).
  // "Cancel updates": drops it. Rows already written stay either way.
  static void ApplyUpdates(EditDataset& q);
  static void CancelUpdates(EditDataset& q);

  // The items of the note being edited.
  MemProdutos memProdutos;

  // SQL texts the windows and tests share.
  static const char* const kQryGetNumNota;
  static const char* const kQryGetNumNotaCon;
  static const char* const kQryPesNfeInfo;
  static const char* const kQryPesNfe;
  static const char* const kQryLookEmitente;
  static const char* const kQryLookFormaPag;
  static const char* const kQryNfeEnvia;
  static const char* const kQryRegistro61;
  static const char* const kQryRegistro61R;
  static const char* const kQryNfeZip;
  static const char* const kQryRelNfce_total_tipopag;
  static const char* const kQryPesNfeDados;
  static const char* const kQryLookProdutoNota;
  static const char* const kQryLookdestinatarioCliente;
  static const char* const kQryLookDestinatario;
  static const char* const kQryLookProduto;
  static const char* const kQryLookProdutoCon;
  static const char* const kQryLookTipoPag;
  static const char* const kQryLookCidadeTransICms;
  static const char* const kQryPesTransportadora;
  static const char* const kQryLookFrete;
  static const char* const kQryPagamentosDaNota;

  // --- The point of sale ------------------------------------------------------------------------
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
  // qryPesNfeInfo narrowed to the issuer's NFC-e row (with its company name).
  void abrirNfeInfoPdv(int emitente);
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

  // F9's sale: the note row and everything it owns written in one transaction, the number taken
  // first under the issuer's lock. `nota` holds the pending note row's columns (NUMERO and IND_PAG
  // are set here); `itens` the sale's items and `tributos` the tax record of each (same order);
  // the split kept under `chavePagamentos` moves to the sale's id, or one payment of
  // `tipoPagamento` for the whole total is written when there is none; one receivable per payment.
  // `documento` builds the sale's document from the rows just written (the sale's id and number)
  // and returns its access key; it throws to leave nothing. Then the note is marked 'N' with its
  // key and the operator's uncertain-send mark (kAcaoVendaIncerta) lands with them; `antesDoCommit`
  // runs last, before the commit. `aoRepetir` runs before the transaction is tried again after a
  // lock conflict.
  struct GravacaoVenda {
    int emitente = 1, modelo = 65, serie = 1;
    std::vector<std::pair<std::string, QVariant>> nota;
    const std::vector<ItemNota>* itens = nullptr;
    std::vector<const frontend::TributosProduto*> tributos;
    bool porCSOSN = false;
    bool movimentarEstoque = true;
    int tipoPagamento = 0;
    platform::Currency total;
    long long chavePagamentos = 0;
    int usuarioId = 0;
    platform::Date hoje, dataVenda;
    platform::DateTime agora;
    std::function<std::string(long long idnfe, long long numero)> documento;
    std::function<void()> antesDoCommit;
    std::function<void()> aoRepetir;
  };
  struct ResultadoVenda {
    long long idnfe = 0, numero = 0;
    std::string chave;
  };
  ResultadoVenda gravarVenda(const GravacaoVenda& venda);

  // The uncertain-send marks: every sale is marked in the log with its key and operator in the
  // transaction that writes its number and key; a sale settled ('S' or 'E') loses its mark.
  static constexpr const char* kAcaoVendaIncerta = "NFC-e envio incerto";
  // The sale's access key written with 'N': from then on its number counts as used.
  void gravarChaveVenda(long long idnfe, const std::string& chave);
  void marcarVendaIncerta(long long idnfe, const std::string& chave, int usuarioId, const platform::DateTime& agora);
  void desmarcarVendaIncerta(long long idnfe);
  // This operator's marked sales of the issuer and series still 'N' with a key, oldest first.
  std::vector<long long> vendasIncertas(int usuarioId, int emitente, int serie);

 private:
  int proximoNumero(const char* sql, int emitente);
  std::vector<QSqlRecord> linhas(const std::string& sql, const std::vector<QVariant>& valores);
  DmDb& dmDb_;
};
