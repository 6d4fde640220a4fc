#pragma once
// The entry window of sales, purchase and quote notes. Items are kept as working rows
// (`venda_temp`) under a key of the window's own while a new note is entered (its number is the
// id the database gives the note when it is saved); saving writes the note, its items,
// stock movements and instalments, and clears the working rows of a sale or purchase, all in one
// transaction. The questions of the save come before anything is written (the first due date) or
// after the commit (the change), so an answer the program cannot read never leaves half a note.

#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/form_controller.h"
#include "app/notes/dm_nota.h"
#include "app/notes/recibo_nota.h"
#include "app/regras_item.h"
#include "platform/datetime.h"

class Ui;

class FrmCadNotaSaida : public FormController {
 public:
  FrmCadNotaSaida(AppContext& ctx, Ui& ui);

  AppContext& ctx;
  DmNota& dmNota;
  Ui& ui;

  // Public fields, set by the opener.
  bool novo = false;
  bool gera = false;
  int tiponota = 0;  // -1 sale, 1 purchase, 0 quote
  long long idNota = 0;
  // Set by the save, read by the receipt.
  int iparcelas = 0;
  platform::Date datainicio;
  std::string linhaend1, linhaend2, cidadefone, cnpj, razao;

  // The note row being entered (qryEditNota).
  struct Nota {
    long long NOTA_ID = 0;
    std::string NUM_NOTA;
    long long CADASTRO_ID = 1;
    long long AGENTE_ID = 0;
    double VALOR = 0, DESCONTO = 0;
    platform::Date DATA, DATA_SAIDA;
    int TIPONOTA = 0;
    std::string CAMPOC;
    long long TIPOPAG_ID = 0;
  } qryEditNota;

  // Controls.
  bool edtPesEanVisible = false, edtCodigoVisible = true;
  std::string edtPesEan, edtCodigo, edtProduto;  // texts of the bar-code, code and name boxes
  bool edtPesEanSelecionado = false;             // text selected for retyping
  std::string edtqtd = "1", edtvalorunit = "0,00";
  double edtSubTotal = 0, edtTotalNota = 0;
  std::string RxDBCalcEdit2 = "0,00";  // "Desconto"
  std::vector<std::string> edtParcelas;
  int edtParcelasIndex = -1;
  std::string Memo1;
  bool cbPrint = true, cbPrintEnabled = true;
  bool btnGravarVisible = true, RxSpeedButton1Visible = true;
  bool Alterar1Enabled = false;
  std::string Image1;      // the photo's file
  std::string foco;        // the control with the focus: "edtPesEan", "edtProduto", "edtqtd"
  int linhaGrade = -1;     // current row of the item grid
  // The current rows of the look-ups.
  std::optional<ProdutoEstoque> qryLookEstoque;
  std::optional<ClienteNota> qryLookCliente;
  std::vector<UsuarioNota> qryLookUsuario;
  std::vector<TipoPagNota> qryLookTipoPag;

  const std::vector<ItemVendaTemp>& itens() const { return dmNota.qryVendaTemp; }
  // The key the grid's working rows live under: the window's own key, or an opened quote's id.
  long long chaveItens() const;

  // Handlers, in the order the operator meets them; the widget (object name) and key that call
  // each one follow it.
  void FormCreate();
  void FormShow();  // once per showing
  void novaNota();
  void alterNota();
  void lerCodigoDeBarras(const std::string& texto);  // edtPesEan "Código de Barras", Enter
  void escolherProduto(const ProdutoEstoque& p);    // a row chosen in edtCodigo or edtProduto
  // edtProduto "Descrição da Mercadoria", Enter: the product the box names (the one chosen, else
  // the whole text as a name) is inserted; an empty box or a text that names no product adds
  // nothing.
  void confirmarProduto(const std::string& texto);
  // edtCodigo, Enter: the whole text looked up as a bar code, then as a product code.
  void confirmarCodigo(const std::string& texto);
  // Typing in edtProduto or edtCodigo: a product chosen before stops counting once the box no
  // longer shows it, so "Inserir" never adds a product the boxes do not name.
  void aoDigitarProduto(const std::string& texto);
  void aoDigitarCodigo(const std::string& texto);
  void inserirProduto();    // btnInserirProd "Inserir" (and Enter in the boxes)
  void pesquisarProduto();  // Pesquisar1 "Pesquisar" of btnPesProduto's menu
  void cadastrarProduto();  // Adicionar1 "Adicionar" of btnPesProduto's menu
  void alterarItem();       // Alterar1 "Alterar" of the item grid's popup (wwDBGrid1)
  void excluirItem();       // Excluir1 "Excluir" of the item grid's popup
  void CalculaTotal();
  void aoMudarDesconto(const std::string& texto);  // RxDBCalcEdit2 "Desconto", typed
  void descontoPorPercentual();                     // btnPercent "%"
  void escolherTipoPagamento(long long tipopagId);  // edtTipoPag "Tipo Pagamento"
  void setParcelas();
  void escolherCliente(const ClienteNota& c);
  void cadastrarCliente();  // btnAddFornecedor "+"
  void gravarEFechar();     // btnGravar "Gravar"
  void gravarEContinuar();  // RxSpeedButton1 "Gravar e Continuar"
  void cancelar() { modalResult = ModalResult::Cancel; }  // btnCancelar "Cancelar", btnCloseForm "X"
  void FormClose(ModalResult& result) override;

  // Steps of the save.
  void GravarNota();
  void InserirMovimento();
  void financeiro();
  void Troco();

  static constexpr const char* kPadraoValor = "#,##0.00";
  // The captions of the item's number boxes, as refusals name them.
  static constexpr const char* kLegendaQtd = "qtd";
  static constexpr const char* kLegendaValor = "Valor";
  // Amounts the note refuses: nothing is added or changed.
  static constexpr const char* kMsgQtdZero = regras_item::kMsgQtdZero;
  static constexpr const char* kMsgQtdLimite = regras_item::kMsgQtdLimite;
  static constexpr const char* kMsgValorZero = regras_item::kMsgValorZero;
  static constexpr const char* kMsgValorLimite = regras_item::kMsgValorLimite;
  static constexpr const char* kMsgDescontoItem = regras_item::kMsgDescontoItem;
  static constexpr const char* kMsgDescontoNota = "O desconto não pode ser negativo nem maior que o total da nota.";
  static constexpr double kMaxQuantidade = regras_item::kMaxQuantidade;
  static constexpr double kMaxValorUnit = regras_item::kMaxValorUnit;
  // The refusal of an item's quantity, unit price and line discount; nothing when they are sound.
  static std::optional<std::string> conferirItem(double quantidade, double valorUnit, double desconto);

 private:
  // The save of both roads; false when nothing was written.
  bool gravar(bool continuar);
  void precoDoProduto();
  void inserirOuFocar();
  // Inserts `p`, or says "Produto não Cadastrado" when there is none.
  void inserirAchado(const std::optional<ProdutoEstoque>& p);
  // The photo of the current product.
  void mostrarFoto();
  // The first due date, asked before anything is written; nothing when the answer is not a date.
  std::optional<platform::Date> primeiroVencimento();
  // The number typed in the box `legenda`; throws platform::FieldError naming it.
  static double numero(const char* legenda, const std::string& texto);
  long long numeroNota() const;  // the number items, stock and instalments are stored under
  DadosReciboNota dadosRecibo() const;
  void imprimirRecibo();
  void limparSeTrabalho();
  // Shows the refusal of an item or of the note's discount; true when there was one.
  bool recusar(const std::optional<std::string>& motivo);
  std::optional<std::string> conferirDescontoNota(double desconto) const;

  bool mostrada_ = false;
  long long chaveTrabalho_ = 0;  // the window's own working-row key (0: none)
  bool gravada_ = false;
  bool movimentoFeito_ = false;  // steps B to D ran in the last save
  std::vector<double> parcelas_;  // the instalments the last save wrote
};
