#pragma once
// The fiscal data module: the note's and the sale's rows (the one query every NF-e and NFC-e is
// built from, qryNfeEnvia, the NF-e window's note, F9's sale, the items of the note being edited),
// the reports' reads, and the parts split off by job that it holds: the issuers' numbering
// (numeracao()), the lists held open between windows (listas()) and the point of sale's
// uncertain-send marks (vendasIncertas()). It owns no connection: every query runs on the database
// module's. main() creates it once, after the finance module, and it lives to the end; the windows
// reach it through their FiscalContext.

#include <QSqlQueryModel>
#include <QSqlRecord>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/edit_dataset.h"
#include "frontend/dados/gravacao_nota.h"
#include "frontend/dados/listas_nfe.h"
#include "frontend/dados/mem_produtos.h"
#include "frontend/dados/numeracao_nfe.h"
#include "frontend/dados/vendas_incertas.h"
#include "platform/currency.h"
#include "platform/datetime.h"

class DmDb;

class DmNFE {
  // The parts split off by job, first: the names the windows still use below refer to them.
  DmDb& dmDb_;
  NumeracaoNfe numeracao_;
  ListasNfe listas_;
  VendasIncertas vendasIncertas_;

 public:
  explicit DmNFE(DmDb& dmDb);
  DmNFE(const DmNFE&) = delete;
  DmNFE& operator=(const DmNFE&) = delete;

  DmDb& dmDb() { return dmDb_; }

  // --- The parts ------------------------------------------------------------------------------
  NumeracaoNfe& numeracao() { return numeracao_; }
  ListasNfe& listas() { return listas_; }
  VendasIncertas& vendasIncertas() { return vendasIncertas_; }

  // --- The rows every document is built from ------------------------------------------------
  // One row per item of note `nfid`: header, issuer, recipient and totals repeated on every row,
  // the items in the order they were written. A note without items gives no row; a recipient
  // without a city gives empty city columns.
  std::vector<QSqlRecord> qryNfeEnvia(int nfid);
  // Everything a document of note `nfid` is built from, read in one place: its qryNfeEnvia rows,
  // and its freight row, invoice row and the invoice's instalments in due-date order (an NF-e), or
  // its payments (a consumer note, `consumidor`).
  struct LinhasDaNota {
    std::vector<QSqlRecord> linhas;
    std::optional<QSqlRecord> frete;
    std::vector<std::pair<int, double>> pagamentos;
    std::optional<QSqlRecord> fatura;
    std::vector<QSqlRecord> duplicatas;
  };
  // The instalments of invoice `fatura`, as every document reads them: by due date, then as written.
  static constexpr const char* kQryDuplicatas =
      "select NUM_DUPLICATA, DATA_VENCIMENTO, VALOR_DUPLICATA, NFE_FATURA_ID from nfe_duplicata "
      "where NFE_FATURA_ID in (%1) order by NFE_FATURA_ID, DATA_VENCIMENTO, NFE_DUPLICATA_ID";
  // `comPagamentos` false: a consumer note's payments are not read (the caller has them).
  LinhasDaNota linhasDaNota(int nfid, bool consumidor, bool comPagamentos = true);

  // --- The shared lists, under the names the windows knew them by while they move to listas() ----
  std::string& qryPesNfeInfoSql = listas_.qryPesNfeInfoSql;
  QSqlQueryModel& qryPesNfeInfo = listas_.qryPesNfeInfo;
  void abrirPesNfeInfo() { listas_.abrirPesNfeInfo(); }
  std::string& qryPesNfeSql = listas_.qryPesNfeSql;
  std::vector<QVariant>& qryPesNfeParametros = listas_.qryPesNfeParametros;
  QSqlQueryModel& qryPesNfe = listas_.qryPesNfe;
  void abrirPesNfe() { listas_.abrirPesNfe(); }
  QSqlQueryModel& qryLookEmitente = listas_.qryLookEmitente;
  void abrirLookEmitente() { listas_.abrirLookEmitente(); }
  QSqlQueryModel& qryLookFormaPag = listas_.qryLookFormaPag;
  void abrirLookFormaPag() { listas_.abrirLookFormaPag(); }
  QSqlQueryModel& qryPesNfeDados = listas_.qryPesNfeDados;
  QSqlQueryModel& qryLookProdutoNota = listas_.qryLookProdutoNota;
  QSqlQueryModel& qryLookdestinatarioCliente = listas_.qryLookdestinatarioCliente;
  QSqlQueryModel& qryLookDestinatario = listas_.qryLookDestinatario;
  QSqlQueryModel& qryLookProduto = listas_.qryLookProduto;
  QSqlQueryModel& qryLookProdutoCon = listas_.qryLookProdutoCon;
  QSqlQueryModel& qryLookTipoPag = listas_.qryLookTipoPag;
  QSqlQueryModel& qryLookCidadeTransICms = listas_.qryLookCidadeTransICms;
  QSqlQueryModel& qryPesTransportadora = listas_.qryPesTransportadora;
  QSqlQueryModel& qryLookFrete = listas_.qryLookFrete;
  QSqlQueryModel& qryPesPagamento = listas_.qryPesPagamento;
  QSqlQueryModel& qryLookPagamento = listas_.qryLookPagamento;
  void abrir(QSqlQueryModel& consulta, const std::string& sql, const std::vector<QVariant>& valores = {}) {
    listas_.abrir(consulta, sql, valores);
  }
  void abrirNfeInfoPdv(int emitente) { listas_.abrirNfeInfoPdv(emitente); }
  static constexpr const char* const& kQryPesNfeInfo = ListasNfe::kQryPesNfeInfo;
  static constexpr const char* const& kQryPesNfe = ListasNfe::kQryPesNfe;
  static constexpr const char* const& kQryLookEmitente = ListasNfe::kQryLookEmitente;
  static constexpr const char* const& kQryLookFormaPag = ListasNfe::kQryLookFormaPag;
  static constexpr const char* const& kQryPesNfeDados = ListasNfe::kQryPesNfeDados;
  static constexpr const char* const& kQryLookProdutoNota = ListasNfe::kQryLookProdutoNota;
  static constexpr const char* const& kQryLookdestinatarioCliente = ListasNfe::kQryLookdestinatarioCliente;
  static constexpr const char* const& kQryLookDestinatario = ListasNfe::kQryLookDestinatario;
  static constexpr const char* const& kQryLookProduto = ListasNfe::kQryLookProduto;
  static constexpr const char* const& kQryLookProdutoCon = ListasNfe::kQryLookProdutoCon;
  static constexpr const char* const& kQryLookTipoPag = ListasNfe::kQryLookTipoPag;
  static constexpr const char* const& kQryLookCidadeTransICms = ListasNfe::kQryLookCidadeTransICms;
  static constexpr const char* const& kQryPesTransportadora = ListasNfe::kQryPesTransportadora;
  static constexpr const char* const& kQryLookFrete = ListasNfe::kQryLookFrete;
  static constexpr const char* const& kQryPagamentosDaNota = ListasNfe::kQryPagamentosDaNota;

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
  // Item rows have no edit set: frontend::gravarItem (frontend/dados/gravacao_item.h) is their one
  // writer.
  EditDataset qryEditNfeDados;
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

  // --- The NF-e window's note (bodies in dm_nfe_nota.cpp) ------------------------------------
  // The edit sets of a note held by the NF-e window: its header (nfe_dados), freight (nfe_frete)
  // and invoice (nfe_fatura) rows; empty until a note is opened or begun.
  struct ConjuntosNota {
    EditDataset nota, frete, fatura;
  };
  ConjuntosNota conjuntosNota();
  // Opens saved note `idnfe` into the window's sets and its items into `itens`, in the order they
  // were written. A note the authority has issued (authorised, cancelled or voided) is opened
  // only to be seen; any other is opened for editing, a missing freight or invoice row begun as
  // the note's own.
  enum class CargaNota { NaoExiste, Editavel, SomenteLeitura };
  CargaNota carregarNota(int idnfe, ConjuntosNota& c, std::vector<ItemNota>& itens);
  // The destination state's share (ICMS, FCP) each item row of note `idnfe` declared, by row id;
  // rows without the group are absent.
  std::map<int, std::pair<double, double>> partilhaDeclarada(int idnfe);
  // After a save the window edits the rows it wrote.
  void reabrirNota(int idnfe, ConjuntosNota& c);
  // The items of recorded note `origem` as they were recorded (description, codes, quantity, unit
  // price, discount); none when it has none.
  std::vector<ItemNota> carregarRedirecionada(int origem);
  // Whether the row says the authority issued it (EMITIDA 'S', 'C', 'I' or CANCELADA 'S').
  static bool emitidaPelaSefaz(const std::string& emitida, const std::string& cancelada);
  bool notaEmitida(int idnfe);
  // The key stored on a note not yet authorised; empty when there is none or it is no valid key.
  std::string chaveNaoAutorizada(int idnfe);

  // One save of the window's note. Runs inside the caller's transaction (which it begins, as every
  // saving transaction does, with the issuer's numbering lock): a new note takes its number and
  // its id, an existing one keeps its number unless another row holds it. The items are written
  // (their ids set in `itens`), the stock moved by what changed since the last save (a removed
  // item gives its goods back), the freight row written, and the invoice with its instalments
  // when `comDuplicatas` (an invoice the note already had is kept up to date). A saved note keeps
  // its instalments unless `comDuplicatas` asks for others (another count, due date or value, as
  // after a change of the note's value): then they are written again.
  struct Duplicata {
    platform::Date vencimento;
    double valor = 0;
  };
  // The instalments stored for invoice `fatura`, in the order they were written.
  std::vector<Duplicata> duplicatasGuardadas(long long fatura);
  struct GravacaoNota {
    bool nova = true;              // the note has no row yet
    int idnfe = 0;                 // set by the save of a new note
    bool comDuplicatas = false;
    // The instalments, from the invoice's net value as it will be written.
    std::function<std::vector<Duplicata>(double valorLiquido)> duplicatas;
    platform::Date dia;            // the stock movements' date
    long long numeroTomado = 0;    // a new note's number
    // A draft renumbered because another row holds its number: {old, new}.
    std::optional<std::pair<long long, long long>> renumeracao;
  };
  void gravarNota(GravacaoNota& g, ConjuntosNota& c, std::vector<ItemNota>& itens);

  // The look-ups of the NF-e window.
  std::optional<QSqlRecord> emitenteDaNota(int emitente);
  // The issuer's NF-e defaults (NFE_INFO of kind 1) with its name.
  std::optional<QSqlRecord> padroesNfe(int emitente);
  // TIPO_PESSOA, INSCEST, RG, NOME and UF_SIGLA (empty without a city) of a person.
  std::optional<QSqlRecord> destinatarioDaNota(const QVariant& cadastroId);
  // INFO_COMP and TIPO_PESSOA of a person.
  std::optional<QSqlRecord> informacoesDaPessoa(const QVariant& cadastroId);
  // The product's whole row; the columns "Inserir" reads.
  std::optional<QSqlRecord> produtoDaNota(int produtoId);
  // The rows of these products (produto_id → its row) in one read; an id of no row is left out.
  std::map<int, QSqlRecord> produtosDaNota(const std::vector<int>& produtoIds);
  std::optional<QSqlRecord> produtoAInserir(int produtoId);
  // The rate an item was saved with (column PIS_ALIQUOTA or COFINS_ALIQUOTA); none when unsaved,
  // empty or zero.
  std::optional<double> aliquotaGravada(int itemId, const char* coluna);
  // VEI_PLACA, VEI_UF, VEI_RNTC of a transporter.
  std::optional<QSqlRecord> veiculoDaTransportadora(int transportadora);

  // SQL texts the windows and tests share.
  static const char* const kQryNfeEnvia;
  static const char* const kQryRegistro61;
  static const char* const kQryRegistro61R;
  static const char* const kQryNfeZip;
  static const char* const kQryRelNfce_total_tipopag;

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
  std::vector<QSqlRecord> linhas(const std::string& sql, const std::vector<QVariant>& valores);
};
