#pragma once
// The point of sale of consumer notes (NFC-e): the operator rings up items by
// bar code, code or description, names the customer by CPF/CNPJ or through the
// person search, picks the payment type or splits the payment, and finishes
// with "F9 - Concluir Venda", which records the sale (note row, items, stock
// movements, receivable, payments: one transaction) and hands it to the sending
// step. Plain controller: the view binds widgets to these fields and handlers; the
// sale's items, totals and payment rule are VendaPdv's, its reads and writes DmNFE's.
//
// The recording takes the sale's number and builds its NFC-e from the recorded
// rows, marking it 'N' with its key in the same transaction; the built note goes
// through the authority's business rules, is signed (QR code included) and its
// signed bytes are stored in the database's archive before the commit, and a note
// the rules refuse or that cannot be signed records nothing (the sale stays open
// to be corrected). Then exactly those bytes are sent
// synchronously, marked 'S' with its protocol and only then printed on the
// receipt printer; any failure in or after the send marks it 'E' and closes the
// window.
//
// Until F9 the sale lives here only: the pending note row, the items (the
// fiscal data module's MemProdutos), the customer and the payment type. Only
// the payment split writes early (its rows under a key of this window alone,
// moved to the sale's id by F9); closing the window on an unrecorded sale
// removes them.

#include <QSqlRecord>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dm_db.h"
#include "app/form_controller.h"
#include "frontend/config/leitor_configuracao.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/dados/valor_item.h"
#include "frontend/importacao/notas_a_recuperar.h"
#include "frontend/pdv/venda_pdv.h"
#include "platform/currency.h"
#include "platform/datetime.h"

struct FiscalContext;
class Ui;
namespace fiscal::mail {
class FyxoMail;
}
namespace frontend {
struct ResultadoEnvio;
}

class FrmCadNFCeDados : public FormController {
 public:
  FrmCadNFCeDados(FiscalContext& fctx, Ui& ui);
  ~FrmCadNFCeDados() override;
  FrmCadNFCeDados(const FrmCadNFCeDados&) = delete;
  FrmCadNFCeDados& operator=(const FrmCadNFCeDados&) = delete;

  // --- Set by the opener
  // ------------------------------------------------------------------------
  bool modoNovo = false;
  int emit_nfce_id = 1;
  int idnfe = 0;

  // --- State
  // ------------------------------------------------------------------------------------
  int campopesq = 0;  // 0 the code lookup, 1 the description lookup
  int num_nfe = 0;
  int qtdItens = 0;
  // The key the pending sale's split is kept under (nfe_pagamento.NFE_DADOS_ID) until F9 moves
  // it to the sale's id: a key of this window alone, never a recorded sale's id.
  int chavePagamentos = 0;
  // The id the database gave the sale the last F9 recorded (0: none); the window is on its next
  // sale by then.
  int idGravado = 0;
  bool vendaAberta = false;     // a pending sale exists (not yet recorded)
  bool somenteLeitura = false;  // a recorded sale shown again

  // --- Boxes and labels (texts as typed or shown)
  // -----------------------------------------------
  bool edtPesEanVisible = false, edtCodigoVisible = true;
  std::string edtPesEan, edtProduto, edtCodigo;
  std::string edtQuantidade = "1";
  std::string edtvalorunit;
  std::string edtCpf, lblNomeCadastro;
  std::string edtcfop;
  std::string lblData, lblAgente, lblNumNota;
  // The last F9's outcome, shown until the next item goes in: "NFC-e nº <n> autorizada." with
  // " Troco R$ <valor>" when the note gives change back, or the first line of the message that
  // told a refusal, a failure or an unknown outcome.
  std::string lblResultado;
  // "NFC-e nº <numero> autorizada.", then " Troco R$ <troco>" ("#,##0.00") when the note gives
  // change back.
  static std::string linhaAutorizada(long long numero, platform::Currency troco);
  std::string imagemProduto;     // path of the photo shown
  std::string foco;              // the box that has the focus
  // "Código": the bar-code box at a station with a reader, else the code lookup.
  std::string caixaCodigo() const { return edtPesEanVisible ? "edtPesEan" : "edtCodigo"; }
  bool selecionarTexto = false;  // the focused box's text is selected
  platform::Currency edtTotal;
  bool edtTipoPagVisible = true, edtTipopag_variosVisible = false;
  // What the split's box says while the sale has payments: kPagamentoDividido, then each payment
  // in the order entered, its type's description, a blank and its amount ("#,##0.00"), joined by
  // " + ".
  std::string edtTipopag_varios;
  static constexpr const char* kPagamentoDividido = VendaPdv::kPagamentoDividido;
  bool cbIncrementoEstoque = true;
  std::string MemoResp, MemoRespWS, MemoDados;

  // --- The products and the current product
  // ---------------------------------------------------------------------------------------------
  // No list of products is held: each look-up asks the database for what the operator scanned,
  // typed or chose, through an index, so a product another station changed or deactivated is seen
  // as it is now. A product as the look-ups show it:
  using ProdutoAchado = VendasNfce::ProdutoPdv;
  // The current product: the last one scanned, chosen or found by the typing; none at a new sale.
  std::optional<ProdutoAchado> produtoAtual;
  // What the last typed look-up found, in the order its list shows it (at most kLimiteBusca).
  std::vector<ProdutoAchado> achados;
  static constexpr int kLimiteBusca = 50;
  // --- The payment type list (ListasNfe::qryLookTipoPag) and the selected type
  // ----------------------
  int tipoPagAtual = -1;  // row in the list

  // The pending note row (nfe_dados columns) and the prepared freight and
  // invoice rows, which an NFC-e does not keep: they are dropped with the sale.
  DmDb::Row nota, frete, fatura;
  QVariant campoNota(const std::string& coluna) const;
  void setCampoNota(const std::string& coluna, const QVariant& valor);

  // --- Handlers
  // ---------------------------------------------------------------------------------
  // False, with the station's problem shown (frontend/config/estacao_fiscal.h), when this station
  // cannot sign: the till does not open.
  bool FormCreate();
  void FormActivate();
  void novaNFCe();
  // Adds the current product with the quantity and price boxes (the add button,
  // Enter in the lookups and the price box). A quantity keeps up to 4 decimals. A product whose
  // ICMS code an NFC-e cannot carry (CST 10, 30, 50, 51, 70; CSOSN 101, 201, 202, 203), or whose
  // tax record cannot be read, is refused with a text naming it and its code: nothing is added.
  // The product's row, its tax data included, is read as it stands when the item is added: a
  // product deactivated or removed at another station since it was chosen is refused with
  // kMsgProdutoNaoCadastrado.
  // Goods already under substitution (CST 60, CSOSN 500) leave under CFOP 5405.
  void adicionarItem();
  // Enter in the bar-code box (edtPesEan): the active product of exactly that code (the first by
  // description when several share it) goes in at once with the quantity box's value and the focus
  // stays in the box (a scanner's next code follows right away); an unknown code adds nothing and
  // says kMsgProdutoNaoCadastrado. An empty box (a scanner's stray Enter) does nothing at all.
  void lerCodigoDeBarras();
  // Enter in the "Código" (edtCodigo) or "Produto" (edtProduto) lookup: the current product's
  // price, then the item; a text that found no product adds nothing and says
  // kMsgProdutoNaoCadastrado. An empty box does nothing at all, so a stray Enter never rings the
  // last product again.
  void confirmarCodigo();
  void confirmarProduto();
  // A product chosen by its id in the "Código" (escolherPorCodigo) or "Produto" lookup's list; an
  // id that names no active product is ignored.
  void escolherPorCodigo(int produtoId);
  void escolherPorDescricao(int produtoId);
  // Typing in the description (edtProduto) or code (edtCodigo) lookup: the active products whose description (bar code)
  // starts with the text, in description (code) order; the first is the current product, as the
  // price box shows. A text that matches nothing leaves no current product; an empty one changes
  // nothing.
  void buscarPorDescricao(const std::string& texto);
  void buscarPorCodigo(const std::string& texto);
  void pesquisarProduto();  // btnPesProduto, F3: the product search window
  void alterarItem();       // "Alterar" (A1) of the item grid's popup, on the current item
  void excluirItem();       // "Excluir" (E1) of the item grid's popup, on the current item
  // The sale's totals again after its items changed: the note row's values and the total box.
  void totalizar();
  // Whether a key typed into the CPF box (edtCpf) reaches it (digits and backspace only).
  static bool teclaAceitaNoCpf(char32_t tecla);
  // Leaving "CPF/CNPJ" (edtCpf): the typed document checked, then its person found or made.
  void identificarCliente();
  void pesquisarCliente();  // btnPesCadastro "...": the person search window
  // "Tipo do Pagamento" (edtTipoPag) positioned on a type id.
  void escolherTipoPagamento(int tipopagId);
  int tipoPagSelecionado() const;
  void abrirFormasDePagamento();  // "Outras" (SpeedButton2): the payment split
  // The type box, or the split's text when the sale has payments.
  void mostrarPagamentos();
  // What the till shows under "Tipo do Pagamento": the split's text, or the selected type's
  // description.
  std::string textoPagamento() const;
  void informarNumeroNota();  // a double click on the number label (lblNumNota)
  // "F9 - Concluir Venda" (RxSpeedButton2, F9): recorded, then its NFC-e sent and printed, then the
  // next sale. Returns whether the sale was recorded (a note the business rules
  // refuse shows the refusal and records nothing); a send that fails
  // throws the closing error with the window's modalResult set (the view
  // shows the error and the window closes).
  bool concluirVenda();
  // F9's recording, one transaction read top to bottom here (tried once more after another till's
  // lock conflict): the sale's rows written by the data module (its number under the issuer's
  // lock, the note row with its id from the insert, items, stock, payments, receivables), its
  // NFC-e built from those rows by the one build from the database (the declared taxes written
  // back), checked by the authority's business rules, signed and its signed version stored (the
  // certificate and schema loaded before the transaction opens), then its key with 'N' and the
  // operator's uncertain-send mark, then the commit. concluirVenda sends it after. Throws the data
  // layer's error, or kMsgNaoGerou + the build's or signature's error, leaving nothing; a note the
  // authority would refuse throws RecusadaPelasRegras with the refusal's text (one line per fault) and leaves nothing
  // either.
  void registrarVenda();
  class RecusadaPelasRegras : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };
  // Runs inside F9's transaction after everything is written and before the
  // commit (tests: a failure at that moment).
  std::function<void()> antesDoCommit;
  // The window closed: an unrecorded sale is dropped with its pending split.
  void descartarVenda();
  // Whether the sale on the screen is pending and has items (closing would discard them).
  bool vendaComItens() const { return vendaAberta && !venda_.vazia(); }

  // --- The NFC-e of the recorded sale
  // ----------------------------------------------------------
  // Builds the note of `idnfe`, records 'N' with its key and the number as
  // used, sends it synchronously, records 'S' with the protocol, files the
  // processed note in Docs and prints the receipt (a print failure is shown;
  // the sale stays 'S'). A refusal records 'E'; an unknown outcome leaves 'N'
  // with the key; either shows its message and offers the receipt all the
  // same. A refusal or a failure closes the window (modalResult) and throws;
  // after an unknown outcome the till goes on, and its next F9 asks first.
  void CriarEnviarNFCe();
  // Fills the window's component with the generated note of `idnfe`.
  void GerarNFCe();
  // Shows a reply: written to "temp.xml" (the hidden browser's page) and the
  // issuer's name added to the reply memo.
  void LoadXML(const std::string& resposta);
  // E-mails the component's first note with its receipt PDF to `Para`
  // through the settings' Email values. Nothing in the window calls it.
  void ConfigurarEmailEnviar(const std::string& Para);
  // The window's fiscal component, as the creation made it.
  frontend::ComponenteFiscal& componente();
  const frontend::ConfiguracaoFiscal& configuracao() const;
  std::string arquivoResposta;  // the page of the hidden reply browser
  // How long the last F9's steps took, in ms: recording, building and
  // marking, sending and recording the outcome, printing.
  // `assinar`: signing and storing the signed note, inside the recording (part of `gravar`).
  struct Tempos {
    double gravar = 0, gerar = 0, enviar = 0, imprimir = 0, assinar = 0;
  } tempos;
  // Replaces the sending after the recording when set (tests of the recording
  // alone); unset, F9 builds, sends and prints the NFC-e.
  std::function<void(FrmCadNFCeDados&)> substituirEnvio;
  // Whether a printer of this name is installed (mapped names count); the
  // program's printers by default.
  std::function<bool(const std::string&)> impressoraInstalada;

  // Whether the issuer declares its items by CSOSN (Simples Nacional) rather than by CST.
  bool porCSOSN() const;
  // The line of an item as the document carries it (VendaPdv::valorDaLinha).
  static frontend::ValorItem valorDaLinha(const ItemNota& it) { return VendaPdv::valorDaLinha(it); }

  static constexpr const char* kMsgProdutoNaoCadastrado = "Produto não Cadastrado";
  static constexpr const char* kMsgCpfInvalido = VendaPdv::kMsgCpfInvalido;
  static constexpr const char* kMsgCnpjInvalido = VendaPdv::kMsgCnpjInvalido;
  static constexpr const char* kMsgFalhaConexao = "Falha de conexao com a sefaz";
  static constexpr const char* kMsgNaoConectada = " não esta conectada";
  // The captions of the item boxes, as refusals name them.
  static constexpr const char* kLegendaQuantidade = "Quantidade";
  // The decimals a quantity keeps (the layout's qCom).
  static constexpr int kCasasQuantidade = VendaPdv::kCasasQuantidade;
  static constexpr const char* kLegendaValorUnit = "Vr. Unit";
  static constexpr const char* kMsgSemProdutos = "Ainda não existe nenhum produto na nota";
  static constexpr const char* kMsgErroEmitir = "Erro ao emitir";
  static constexpr const char* kMsgNaoGerou = "Não foi possível gerar a NFC-e: ";
  static constexpr const char* kPerguntaImprimir = "Deseja imprimir a nota mesmo assim?";
  // "NFC-e sem confirmação da SEFAZ: nº <números>. Use "Transmitir para SEFAZ" na lista de NFC-e."
  static constexpr const char* kMsgVendasSemConfirmacao = VendaPdv::kMsgVendasSemConfirmacao;
  static constexpr const char* kMsgVendasSemConfirmacaoFim = VendaPdv::kMsgVendasSemConfirmacaoFim;
  static constexpr const char* kPerguntaVendaIncerta =
      "A venda anterior pode ter sido autorizada. Emitir outra nota mesmo assim?";
  // F9 meeting a number the authority holds under another key (539 naming it, the key asked about
  // and found authorised: a restored backup lagging behind the notes issued) takes the next number
  // and goes on until a number is free, however many the authority holds: a cashier alone sells
  // after a restore. Each number found is logged with its key (kAcaoNumeroOcupado) for "Notas a
  // recuperar", and the progress counts them (kMsgNumeroOcupado: "Número <n> já usado na SEFAZ;
  // tentando o próximo… (<k>)"). Only the series' last number ends the search: that number held
  // too is logged, and the sale ends with kMsgNumeracaoAtrasada.
  static constexpr const char* kAcaoNumeroOcupado = frontend::notas_a_recuperar::kAcaoNumeroOcupado;
  static std::string mensagemNumeroOcupado(long long numero, int encontrados);
  static std::string mensagemNumeracaoAtrasada(int serie, long long numero, const std::string& chave);
  // After a sale went out and its outcome was told, the next sale could not be opened (the
  // database away past the reconnect's wait): the window closes with this text and the database's
  // details, never saying that nothing was recorded.
  static constexpr const char* kMsgProximaVendaSemBanco = "Não foi possível abrir a próxima venda: ";
  static constexpr const char* kMsgErroComunicacao =
      "Ocorreu um erro na comunicação com a sefaz,\r\nVerifique o ordem das notas e tente outra "
      "emissão.\r\n";

  DmNFE& dmNFE() { return dm_; }
  VendaPdv& venda() { return venda_; }
  FiscalContext& fctx;
  // The station this till runs at (platform::station::id() of the root folder as the window was
  // made): its uncertain-send marks carry it with the operator.
  std::string estacao;

  // The window's "X", Escape or the window system's close request: whether the window may close.
  // A sale with items not yet recorded asks kPerguntaDescartar first, "Não" its default answer.
  bool podeFechar();
  static constexpr const char* kPerguntaDescartar =
      "A venda em andamento será descartada. Deseja fechar mesmo assim?";

 private:
  void mostrarFoto();
  void mostrarProduto();
  void apagarPagamentosPendentes();
  void carregarVendaGravada();

  void marcarEnviada(const std::string& chave);
  // The key a refusal says holds the sale's number (539 naming another key) when the authority,
  // asked about it, answers it authorised; nothing otherwise (the component's note kept then).
  std::optional<std::string> chaveQueOcupaONumero(const frontend::ResultadoEnvio& resultado);
  // The sale's number counted as taken (the issuer's last number raised past it, the log row) and
  // the next one taken for it, its note rebuilt with the new key, checked and marked: one
  // transaction.
  void tomarProximoNumero(const std::string& chaveOcupada);
  // The log row of a number found held at the authority by `chave` (kAcaoNumeroOcupado).
  void registrarNumeroOcupado(long long numero, const std::string& chave);
  // adicionarItem's work, saying what refused the item: a box or the product.
  enum class Recusa { Nenhuma, Caixa, Produto };
  Recusa incluirItem();
  // Enter in a lookup with a text: the current product's price, then the item.
  void confirmarProdutoAtual();
  platform::DateTime montagem_;  // when the note F9 checks was built
  std::string avisoRegras_;      // the business rules' warnings on that note (they refuse nothing)
  // registrarVenda's document step, inside its transaction: the note of the rows just written
  // built, checked by the business rules, signed and stored (assinarEGuardar), and its key
  // returned.
  std::string montarDocumento();
  // Before F9's transaction: the certificate and the note's schema loaded into the component, so
  // the signature inside the transaction reads no file. Throws kMsgNaoGerou + the reason when the
  // certificate cannot be read.
  void prepararAssinatura();
  // Inside the transaction that records the sale's key: the component's note signed (with its
  // NFC-e QR code) and checked against the schema, and its signed bytes stored in the archive as
  // the sale's signed version. Throws kMsgNaoGerou + the reason; nothing is kept then.
  void assinarEGuardar();
  // Clears the component's notes and builds the note of `idnfe` as an NFC-e 4.00.
  void gerarParaEnvio();
  bool notaGerada_ = false;  // F9 built and marked the note the send goes on with
  // The signed bytes the last committed recording stored in the archive (empty when none is known
  // to be): the send neither asks the archive for them nor reads them back.
  std::string assinadaGuardada_;
  // The payments the recording wrote, by the sale's id: the note is built with them, not read back.
  std::pair<long long, std::vector<std::pair<int, double>>> pagamentosGravados_;
  // The taxes the rows of the sale `first` were inserted with (its document's, worked out before
  // the insert): a build that declares the same writes nothing back.
  std::optional<std::pair<int, frontend::TributosDeclarados>> tributosGravados_;
  // Every sale is marked in the log (VendasIncertas::kAcaoVendaIncerta, the sale's row and key, the operator and
  // the station) in the transaction that writes its number and key, so a till killed during the send leaves the
  // mark too; while such a sale of this operator at this station, issuer and series stays 'N' with that key, F9 asks
  // kPerguntaVendaIncerta first, also in a point of sale opened later, and the point of sale names
  // them as it opens (kMsgVendasSemConfirmacao). Settling the row ('S', 'E': the NFC-e list's
  // resend or query) ends the question; a sale the send itself settles loses its mark, so the log
  // F9 reads holds only the few left unsettled. The sales asked about and answered Yes in this window are
  // not asked about again.
  std::vector<long long> vendasIncertas();
  // The sales of vendasIncertas() not yet answered in this window, each first asked about at the
  // authority by its key as the list's resend asks: one it holds authorised (or refused) is
  // recorded so and loses its mark. Returns those still unknown.
  std::vector<long long> conferirVendasIncertas();
  void marcarVendaIncerta(const std::string& chave);
  void avisarVendasIncertas();
  void desmarcarVendaIncerta();
  std::vector<long long> incertasConfirmadas_;

  // What does not change from one sale to the next, read at the window's first sale: the issuer's
  // NFC-e defaults (qryPesNfeInfo's row; the payment types' list is opened with it), the issuer's
  // row and its regime (CRT).
  struct DadosDaJanela {
    QSqlRecord info;
    std::optional<QSqlRecord> emitente;
    int crt = 1;
  };
  std::optional<DadosDaJanela> dadosDaJanela_;
  // The issuer's regime: the window's, or read now before its first sale.
  int crtDaJanela() const;
  // The window's key for its pending splits, and the day it was taken.
  int chaveDaJanela_ = 0;
  platform::Date diaDaChave_;
  // How many payments F9 found under the window's key before recording (0: the sale takes its type).
  int pagamentosNaChave_ = 0;

  DmNFE& dm_;
  Ui& ui_;
  VendaPdv venda_;
  // The mail component before the fiscal one, which links to it.
  std::unique_ptr<fiscal::mail::FyxoMail> mail_;
  std::optional<frontend::ComponenteDaJanela> componente_;
  bool ativado_ = false;
};
