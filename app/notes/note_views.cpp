/*
 * Builds the widgets of the item dialog and of the note entry window and ties them to their
 * controllers, which hold the values. Signals copy typed text into controller fields or run a
 * handler through `rodar`, and `atualizar` writes the fields back to the widgets. While the note
 * window does this, `mostrando_` keeps its own changes from being taken for the operator's. Before
 * a save or an insert the view also reads boxes directly, and before a save the dates too. Each
 * search keeps its last results in a vector of the view, and a row of its list is an index into
 * that vector.
 */
#include "app/notes/note_views.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include <optional>

#include "app/menu_contexto.h"
#include "app/qt_ui.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
std::string valor(double v) { return platform::formatFloat(FrmCadNotaSaida::kPadraoValor, v); }
// A null date becomes an empty box, which is how a note without a "Data de Saída" is shown.
std::string textoData(const platform::Date& d) { return d.isNull() ? std::string() : platform::formatDate(d); }

QLineEdit* caixa(QWidget* pai, const char* nome, bool soLeitura = false) {
  auto* e = new QLineEdit(pai);
  e->setObjectName(nome);
  e->setReadOnly(soLeitura);
  return e;
}

QComboBox* combo(QWidget* pai, const char* nome, bool editavel) {
  auto* c = new QComboBox(pai);
  c->setObjectName(nome);
  c->setEditable(editavel);
  // Without this, Qt would add the typed text to the list on Enter, and the list's rows would no
  // longer match the vector of results they index.
  if (editavel) c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

}  // namespace

// Each keystroke goes straight to the controller, so its `resultado()` holds the boxes' current
// texts at OK with no separate reading step. `textEdited` is emitted for typing only, not for text
// set by the program, so `atualizar` does not write back through these connections.
FrmCadVendaTempView::FrmCadVendaTempView(FrmCadVendaTemp& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), cc(controlador) {
  auto* f = new QFormLayout(corpo);
  edtQtd = caixa(corpo, "edtQtd");
  edtDesconto = caixa(corpo, "edtDesconto");
  edtValorUnit = caixa(corpo, "edtValorUnit");
  f->addRow("Quantidade", edtQtd);
  f->addRow("Desconto", edtDesconto);
  f->addRow("Valor unitário", edtValorUnit);
  connect(edtQtd, &QLineEdit::textEdited, this, [this](const QString& t) { cc.edtQtd = s(t); });
  connect(edtDesconto, &QLineEdit::textEdited, this, [this](const QString& t) { cc.edtDesconto = s(t); });
  connect(edtValorUnit, &QLineEdit::textEdited, this, [this](const QString& t) { cc.edtValorUnit = s(t); });
  resize(360, 220);
}

void FrmCadVendaTempView::atualizar() {
  FrmCadModView::atualizar();
  mostrarTexto(edtQtd, cc.edtQtd);
  mostrarTexto(edtDesconto, cc.edtDesconto);
  mostrarTexto(edtValorUnit, cc.edtValorUnit);
}

// The controller's users and payment types must be loaded before this runs: their combos are
// filled here once, and `atualizar` only selects among the entries. The other connections read the
// controller when they fire, so they see its state at that moment.
FrmCadNotaSaidaView::FrmCadNotaSaidaView(FrmCadNotaSaida& controller, QtUi& ui, QWidget* dono)
    : FormView(controller, ui, dono), c(controller) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->addWidget(criarPainelTitulo());
  lblCaptionForm->setText("Nota");
  auto* corpo = new QWidget(this);
  tudo->addWidget(corpo, 1);
  auto* g = new QGridLayout(corpo);

  DBDateEdit1 = caixa(corpo, "DBDateEdit1");
  edtnumNota = caixa(corpo, "edtnumNota", true);
  // Keeps the read-only number out of the tab order, so the keyboard goes from the date to the
  // customer.
  edtnumNota->setFocusPolicy(Qt::NoFocus);
  DBLookupComboBox1 = combo(corpo, "DBLookupComboBox1", true);
  btnAddFornecedor = botao("+", corpo);
  btnAddFornecedor->setObjectName("btnAddFornecedor");
  g->addWidget(new QLabel("Data", corpo), 0, 0);
  g->addWidget(DBDateEdit1, 1, 0);
  g->addWidget(new QLabel("Nº Nota", corpo), 0, 1);
  g->addWidget(edtnumNota, 1, 1);
  g->addWidget(new QLabel("Cliente", corpo), 0, 2);
  g->addWidget(DBLookupComboBox1, 1, 2, 1, 3);
  g->addWidget(btnAddFornecedor, 1, 5);

  edtPesEan = caixa(corpo, "edtPesEan");
  edtCodigo = combo(corpo, "edtCodigo", true);
  edtProduto = combo(corpo, "edtProduto", true);
  edtqtd = caixa(corpo, "edtqtd");
  edtvalorunit = caixa(corpo, "edtvalorunit");
  btnInserirProd = botao("Inserir", corpo);
  btnInserirProd->setObjectName("btnInserirProd");
  btnInserirProd->setToolTip("Inserir o produto na nota");
  btnPesProduto = botao("Produto", corpo);
  btnPesProduto->setObjectName("btnPesProduto");
  auto* menuProduto = new QMenu(btnPesProduto);
  QAction* adicionar = menuProduto->addAction("Adicionar");
  adicionar->setObjectName("Adicionar1");
  QAction* pesquisar = menuProduto->addAction("Pesquisar");
  pesquisar->setObjectName("Pesquisar1");
  btnPesProduto->setMenu(menuProduto);
  g->addWidget(new QLabel("Código de Barras", corpo), 2, 0);
  // The bar-code box and the code combo share this cell. `atualizar` shows or hides each by the
  // controller's flags, which start with only the code combo visible; with both on they would
  // overlap.
  g->addWidget(edtPesEan, 3, 0);
  g->addWidget(edtCodigo, 3, 0);
  g->addWidget(new QLabel("Descrição da Mercadoria", corpo), 2, 1);
  g->addWidget(edtProduto, 3, 1, 1, 2);
  g->addWidget(new QLabel("qtd", corpo), 2, 3);
  g->addWidget(edtqtd, 3, 3);
  g->addWidget(new QLabel("Valor", corpo), 2, 4);
  g->addWidget(edtvalorunit, 3, 4);
  g->addWidget(btnInserirProd, 3, 5);
  g->addWidget(btnPesProduto, 3, 6);

  wwDBGrid1 = new QTableWidget(0, 4, corpo);
  wwDBGrid1->setObjectName("wwDBGrid1");
  wwDBGrid1->setHorizontalHeaderLabels({"Produto", "Quant.", "Vr. Unit", "Vr.Total"});
  // Cells cannot be typed in: an item changes through the popup's "Alterar", which goes through
  // the controller.
  wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  wwDBGrid1->setAlternatingRowColors(true);
  wwDBGrid1->verticalHeader()->hide();
  const int larguras[] = {40, 10, 11, 13};
  // Widths count in steps of 8 pixels: "Produto" gets 40 * 8 = 320 and "Quant." gets 10 * 8 = 80.
  for (int i = 0; i < 4; ++i) wwDBGrid1->setColumnWidth(i, larguras[i] * 8);
  Image1 = new QLabel(corpo);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(160, 160);
  // The photo is stretched to the fixed 160 by 160 square, whatever its own proportions.
  Image1->setScaledContents(true);
  g->addWidget(wwDBGrid1, 4, 0, 1, 6);
  g->addWidget(Image1, 4, 6);

  DBDateEdit2 = caixa(corpo, "DBDateEdit2");
  edtSubTotal = caixa(corpo, "edtSubTotal", true);
  RxDBCalcEdit2 = caixa(corpo, "RxDBCalcEdit2");
  btnPercent = botao("%", corpo);
  btnPercent->setObjectName("btnPercent");
  edtTotalNota = caixa(corpo, "edtTotalNota", true);
  g->addWidget(new QLabel("Data de Saída", corpo), 5, 0);
  g->addWidget(DBDateEdit2, 6, 0);
  g->addWidget(new QLabel("Sub Total", corpo), 5, 1);
  g->addWidget(edtSubTotal, 6, 1);
  g->addWidget(new QLabel("Desconto", corpo), 5, 2);
  g->addWidget(RxDBCalcEdit2, 6, 2);
  g->addWidget(btnPercent, 6, 3);
  g->addWidget(new QLabel("Total da Nota", corpo), 5, 4);
  g->addWidget(edtTotalNota, 6, 4);

  edtAgente = combo(corpo, "edtAgente", false);
  edtTipoPag = combo(corpo, "edtTipoPag", false);
  edtParcelas = combo(corpo, "edtParcelas", false);
  // The id travels as the entry's data, so the position in the list carries no meaning.
  // `atualizar` looks it up with a variant built the same way from the note's id; keep the two
  // types alike, or the lookup may stop matching.
  for (const auto& u : c.qryLookUsuario) edtAgente->addItem(q(u.LOGIN_USER), QVariant::fromValue(u.USUARIO_ID));
  for (const auto& t : c.qryLookTipoPag) edtTipoPag->addItem(q(t.DESCRICAO), QVariant::fromValue(t.TIPOPAG_ID));
  g->addWidget(new QLabel("Usuário", corpo), 7, 0);
  g->addWidget(edtAgente, 8, 0);
  g->addWidget(new QLabel("Tipo Pagamento", corpo), 7, 1);
  g->addWidget(edtTipoPag, 8, 1, 1, 2);
  g->addWidget(new QLabel("Parcelas", corpo), 7, 3);
  g->addWidget(edtParcelas, 8, 3);
  Memo1 = new QPlainTextEdit(corpo);
  Memo1->setObjectName("Memo1");
  Memo1->setMaximumHeight(60);
  g->addWidget(new QLabel("Observações da nota", corpo), 9, 0);
  g->addWidget(Memo1, 10, 0, 1, 5);
  cbPrint = new QCheckBox("Imprimir", corpo);
  cbPrint->setObjectName("cbPrint");
  g->addWidget(cbPrint, 10, 5);

  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  btnGravar = botao("Gravar", this);
  btnGravar->setObjectName("btnGravar");
  RxSpeedButton1 = botao("Gravar e Continuar", this);
  RxSpeedButton1->setObjectName("RxSpeedButton1");
  btnCancelar = botao("Cancelar", this);
  btnCancelar->setObjectName("btnCancelar");
  botoes->addWidget(btnGravar);
  botoes->addWidget(RxSpeedButton1);
  botoes->addWidget(btnCancelar);
  tudo->addLayout(botoes);
  resize(900, 640);

  connect(btnCloseForm, &QPushButton::clicked, this, [this] { rodar([this] { c.cancelar(); }); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { rodar([this] { c.cancelar(); }); });
  // The dates are checked last, and a refused one stops the save before the controller is called;
  // lerDatas has shown the message by then. "Gravar e Continuar" follows the same order.
  connect(btnGravar, &QPushButton::clicked, this, [this] {
    lerCampos();
    if (lerDatas()) rodar([this] { c.gravarEFechar(); });
  });
  connect(RxSpeedButton1, &QPushButton::clicked, this, [this] {
    lerCampos();
    if (lerDatas()) rodar([this] { c.gravarEContinuar(); });
  });
  connect(btnInserirProd, &QPushButton::clicked, this, [this] {
    lerCampos();
    rodar([this] { c.inserirProduto(); });
  });
  connect(adicionar, &QAction::triggered, this, [this] { rodar([this] { c.cadastrarProduto(); }); });
  connect(pesquisar, &QAction::triggered, this, [this] { rodar([this] { c.pesquisarProduto(); }); });
  connect(btnAddFornecedor, &QPushButton::clicked, this, [this] { rodar([this] { c.cadastrarCliente(); }); });
  connect(btnPercent, &QPushButton::clicked, this, [this] { rodar([this] { c.descontoPorPercentual(); }); });
  connect(RxDBCalcEdit2, &QLineEdit::editingFinished, this, [this] {
    // `editingFinished` also comes when the box loses the focus with nothing typed, so an
    // unchanged text is dropped here and the discount handler runs only for a new one.
    if (mostrando_ || s(RxDBCalcEdit2->text()) == c.RxDBCalcEdit2) return;
    rodar([this] { c.aoMudarDesconto(s(RxDBCalcEdit2->text())); });
  });
  // The item grid's popup. An opened sale or purchase is shown, not changed: its items are there
  // but cannot be chosen; "Alterar" also needs level 1.
  menuDeGrade(wwDBGrid1, [this](QMenu& m) {
    // The visibility of the save button doubles as the flag that the note may be changed;
    // `atualizar` applies the same test to the boxes.
    const bool editavel = c.btnGravarVisible;
    QAction* alterar = m.addAction("Alterar", [this] { rodar([this] { c.alterarItem(); }); });
    alterar->setObjectName("Alterar1");
    alterar->setEnabled(c.Alterar1Enabled && editavel);
    QAction* excluir = m.addAction("Excluir", [this] { rodar([this] { c.excluirItem(); }); });
    excluir->setObjectName("Excluir1");
    excluir->setEnabled(editavel);
  });
  connect(wwDBGrid1, &QTableWidget::currentCellChanged, this, [this](int linha, int, int, int) {
    // Rebuilding the grid can move its current cell. Without the guard that would overwrite the
    // controller's row before `atualizar` selects it again.
    if (!mostrando_) c.linhaGrade = linha;
  });
  // `activated` is emitted only when the operator picks an entry, not by `setCurrentIndex`, so the
  // combos need no `mostrando_` test. The check box's `toggled` comes for both, hence the test
  // there.
  connect(edtTipoPag, &QComboBox::activated, this, [this](int i) {
    rodar([this, i] { c.escolherTipoPagamento(edtTipoPag->itemData(i).toLongLong()); });
  });
  connect(edtAgente, &QComboBox::activated, this,
          [this](int i) { c.qryEditNota.AGENTE_ID = edtAgente->itemData(i).toLongLong(); });
  connect(edtParcelas, &QComboBox::activated, this, [this](int i) { c.edtParcelasIndex = i; });
  connect(cbPrint, &QCheckBox::toggled, this, [this](bool b) {
    if (!mostrando_) c.cbPrint = b;
  });
  connect(edtqtd, &QLineEdit::textEdited, this, [this](const QString& t) { c.edtqtd = s(t); });
  connect(edtvalorunit, &QLineEdit::textEdited, this, [this](const QString& t) { c.edtvalorunit = s(t); });
  connect(edtPesEan, &QLineEdit::textEdited, this, [this](const QString& t) { c.edtPesEan = s(t); });
  // The look-ups ask the database for what the operator types, never for the whole table, and
  // their lists leave the keyboard in the box.
  auto listaProdutos = [this](std::vector<ProdutoEstoque>& achados, bool porNome) {
    // `achados` refers to a member vector of the view, so it stays valid after this constructor
    // ends. The texts are built in the vector's order, one per product, which is what lets a list
    // row be used as an index into it.
    return [this, &achados, porNome](const QString& t) {
      QStringList textos;
      protegido(this->ui(), [&] {
        achados = porNome ? c.dmNota.produtosPorNome(s(t)) : c.dmNota.produtosPorCodigo(s(t));
        for (const auto& p : achados) textos << q(porNome ? p.DESCRICAO : p.cEAN);
      });
      return textos;
    };
  };
  buscaNome_ = new CaixaDeBusca(edtProduto, listaProdutos(achadosNome_, true));
  buscaCodigo_ = new CaixaDeBusca(edtCodigo, listaProdutos(achadosCodigo_, false));
  connect(edtProduto->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { c.aoDigitarProduto(s(t)); });
  connect(edtCodigo->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { c.aoDigitarCodigo(s(t)); });
  // Both product searches get the same wiring. They differ in the vector their rows index and, for
  // Enter with no row chosen, in whether the text is taken as a name or as a code.
  const struct {
    CaixaDeBusca* busca;
    std::vector<ProdutoEstoque>* achados;
    bool porNome;
  } buscasDeProduto[] = {{buscaNome_, &achadosNome_, true}, {buscaCodigo_, &achadosCodigo_, false}};
  for (const auto& b : buscasDeProduto) {
    // Copied into locals so the lambdas hold plain pointers to members; the table `b` refers to is
    // gone once the constructor returns.
    CaixaDeBusca* busca = b.busca;
    std::vector<ProdutoEstoque>* achados = b.achados;
    const bool porNome = b.porNome;
    busca->aoEscolher = [this, achados](int i) {
      if (i < static_cast<int>(achados->size())) rodar([this, i, achados] { c.escolherProduto((*achados)[i]); });
    };
    // Enter inserts the row chosen in the list, else the product the whole text names.
    busca->aoEnter = [this, achados, porNome](int i, const QString& t) {
      // Brings the quantity and price on screen into the controller before anything is inserted.
      lerCampos();
      // The product is copied out, not kept as an index, because another search replaces the
      // vector's contents.
      std::optional<ProdutoEstoque> escolhido;
      if (i >= 0 && i < static_cast<int>(achados->size())) escolhido = (*achados)[i];
      rodar([this, t, porNome, escolhido] {
        if (escolhido) {
          // Choosing comes first: it makes this the product that the insert then adds.
          c.escolherProduto(*escolhido);
          c.inserirProduto();
        } else if (porNome) {
          c.confirmarProduto(s(t));
        } else {
          c.confirmarCodigo(s(t));
        }
      });
    };
  }
  // The people found stay in `achadosClientes_`, in the order of the names returned, for the two
  // callbacks below to index.
  buscaCliente_ = new CaixaDeBusca(DBLookupComboBox1, [this](const QString& t) {
    QStringList nomes;
    protegido(this->ui(), [&] {
      achadosClientes_ = c.dmNota.clientesPorNome(s(t));
      for (const auto& p : achadosClientes_) nomes << q(p.NOME);
    });
    return nomes;
  });
  buscaCliente_->aoEscolher = [this](int i) {
    if (i < static_cast<int>(achadosClientes_.size())) rodar([this, i] { c.escolherCliente(achadosClientes_[i]); });
  };
  // Enter takes the row chosen in the list, else the person whose name the box holds whole.
  buscaCliente_->aoEnter = [this](int i, const QString& t) {
    // With no row chosen, the typed text must equal a whole name, ignoring case: "casa nova" takes
    // "Casa Nova", while "casa" alone takes nobody. The first match wins when a name repeats, and
    // with no match the note's customer stays as it was.
    if (i < 0)
      for (int j = 0; j < static_cast<int>(achadosClientes_.size()); ++j)
        if (q(achadosClientes_[j].NOME).compare(t, Qt::CaseInsensitive) == 0) {
          i = j;
          break;
        }
    if (i >= 0 && i < static_cast<int>(achadosClientes_.size()))
      rodar([this, i] { c.escolherCliente(achadosClientes_[i]); });
  };
}

// Copies the boxes a handler is about to use into the controller. It has to run before that
// handler, since the observations reach the controller only here.
void FrmCadNotaSaidaView::lerCampos() {
  c.Memo1 = s(Memo1->toPlainText());
  c.edtqtd = s(edtqtd->text());
  c.edtvalorunit = s(edtvalorunit->text());
  // The discount goes through its handler instead of being assigned, so the controller can check
  // it. The comparison skips a text the controller already has, and so covers only one that
  // `editingFinished` has not delivered yet.
  if (s(RxDBCalcEdit2->text()) != c.RxDBCalcEdit2) c.aoMudarDesconto(s(RxDBCalcEdit2->text()));
}

bool FrmCadNotaSaidaView::lerDatas() {
  // Read before the save: a date that does not exist is refused with the box's caption and the
  // box keeps the focus; nothing is saved.
  try {
    // Held in a local until the second date is read as well, so a refusal of either box leaves
    // both dates of the note as they were.
    const platform::Date dataNota = platform::readDateField("Data", s(DBDateEdit1->text()));
    try {
      c.qryEditNota.DATA_SAIDA = platform::readOptionalDateField("Data de Saída", s(DBDateEdit2->text()))
                                     .value_or(platform::Date());
    } catch (const platform::FieldError&) {
      // The focus is set before rethrowing because the outer handler looks at it and then leaves
      // it on this box.
      DBDateEdit2->setFocus();
      throw;
    }
    c.qryEditNota.DATA = dataNota;
    return true;
  } catch (const platform::FieldError& e) {
    if (!DBDateEdit2->hasFocus()) DBDateEdit1->setFocus();
    ui().error(e.what());
    return false;
  }
}

// Handles Enter, from the main keys or the keypad, only in the bar-code box; the product and
// customer searches have their own Enter callbacks. Returning true marks the key as used, and
// everything else goes to the base form.
bool FrmCadNotaSaidaView::FormShortCut(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && edtPesEan->hasFocus()) {
    const std::string texto = s(edtPesEan->text());
    lerCampos();
    rodar([this, texto] { c.lerCodigoDeBarras(texto); });
    return true;
  }
  return FormView::FormShortCut(e);
}

// Shows the controller's state in the widgets. `mostrando_` stays set from the first line to the
// last, so a return added in between must clear it, or later changes of discount, grid row and
// print box would be ignored.
void FrmCadNotaSaidaView::atualizar() {
  mostrando_ = true;
  edtPesEan->setVisible(c.edtPesEanVisible);
  edtCodigo->setVisible(c.edtCodigoVisible);
  // A date box keeps what was typed until the note's date changes (the save reads the boxes).
  const std::pair<QLineEdit*, const platform::Date*> datas[] = {{DBDateEdit1, &c.qryEditNota.DATA},
                                                                {DBDateEdit2, &c.qryEditNota.DATA_SAIDA}};
  for (size_t i = 0; i < 2; ++i) {
    const std::string texto = textoData(*datas[i].second);
    // Compares with the text last shown, not with the box. If the note says the 5th and the
    // operator types the 6th, the note still gives the 5th, nothing differs and the typing stays;
    // once the note's own date changes, the box is rewritten.
    if (texto == datasMostradas_[i]) continue;
    datasMostradas_[i] = texto;
    mostrarTexto(datas[i].first, texto);
  }
  mostrarTexto(edtnumNota, c.qryEditNota.NUM_NOTA);
  // While the operator is in the box, a half-typed search is not replaced by the current
  // customer's name.
  if (c.qryLookCliente && !DBLookupComboBox1->lineEdit()->hasFocus())
    DBLookupComboBox1->setEditText(q(c.qryLookCliente->NOME));
  mostrarTexto(edtPesEan, c.edtPesEan);
  // Must follow the setting of the text, which drops any selection. With everything selected, the
  // next code typed or scanned replaces this one.
  if (c.edtPesEanSelecionado) edtPesEan->selectAll();
  // A box being typed in is left alone, except when the controller's text is empty: a handler that
  // clears the field then clears the box too, even with the focus in it.
  if (!edtProduto->lineEdit()->hasFocus() || c.edtProduto.empty()) edtProduto->setEditText(q(c.edtProduto));
  if (!edtCodigo->lineEdit()->hasFocus() || c.edtCodigo.empty()) edtCodigo->setEditText(q(c.edtCodigo));
  mostrarTexto(edtqtd, c.edtqtd);
  mostrarTexto(edtvalorunit, c.edtvalorunit);
  const auto& itens = c.itens();
  wwDBGrid1->setRowCount(static_cast<int>(itens.size()));
  for (int i = 0; i < static_cast<int>(itens.size()); ++i) {
    const auto& it = itens[i];
    // Same order as the headings set in the constructor; the first cell is text and the other
    // three are numbers, aligned right below.
    const std::string celulas[] = {it.PRODUTO, valor(it.QUANTIDADE), valor(it.VALORUNIT), valor(it.VALORTOTAL())};
    for (int col = 0; col < 4; ++col) {
      auto* item = new QTableWidgetItem(q(celulas[col]));
      if (col) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the new cell and deletes the one it replaces, so rebuilding
      // on each refresh leaks nothing.
      wwDBGrid1->setItem(i, col, item);
    }
  }
  // Done after the rows exist. A row of -1, or one past the end because the list got shorter,
  // selects nothing.
  if (c.linhaGrade >= 0 && c.linhaGrade < wwDBGrid1->rowCount()) wwDBGrid1->selectRow(c.linhaGrade);
  mostrarTexto(edtSubTotal, valor(c.edtSubTotal));
  mostrarTexto(RxDBCalcEdit2, c.RxDBCalcEdit2);
  mostrarTexto(edtTotalNota, valor(c.edtTotalNota));
  // An id that is not in the list gives -1, which leaves the combo blank instead of showing a
  // wrong user; the payment type below works alike.
  edtAgente->setCurrentIndex(edtAgente->findData(QVariant::fromValue(c.qryEditNota.AGENTE_ID)));
  edtTipoPag->setCurrentIndex(edtTipoPag->findData(QVariant::fromValue(c.qryEditNota.TIPOPAG_ID)));
  QStringList parcelas;
  for (const auto& p : c.edtParcelas) parcelas << q(p);
  QStringList atuais;
  for (int i = 0; i < edtParcelas->count(); ++i) atuais << edtParcelas->itemText(i);
  // The list is refilled only when its texts differ. Clearing it also resets the current entry, so
  // the index has to be set after this block.
  if (atuais != parcelas) {
    edtParcelas->clear();
    edtParcelas->addItems(parcelas);
  }
  edtParcelas->setCurrentIndex(c.edtParcelasIndex);
  if (s(Memo1->toPlainText()) != c.Memo1) Memo1->setPlainText(q(c.Memo1));
  cbPrint->setChecked(c.cbPrint);
  cbPrint->setEnabled(c.cbPrintEnabled);
  btnGravar->setVisible(c.btnGravarVisible);
  RxSpeedButton1->setVisible(c.RxSpeedButton1Visible);
  // An opened sale or purchase is shown, not changed: nothing in it can be typed or added.
  const bool editavel = c.btnGravarVisible;
  // The print box is not in this list because it has its own flag, `cbPrintEnabled`.
  for (QWidget* w : std::initializer_list<QWidget*>{
           DBDateEdit1, DBDateEdit2, DBLookupComboBox1, btnAddFornecedor, edtPesEan, edtCodigo, edtProduto, edtqtd,
           edtvalorunit, btnInserirProd, btnPesProduto, RxDBCalcEdit2, btnPercent, edtAgente, edtTipoPag, edtParcelas})
    w->setEnabled(editavel);
  // Read-only instead of disabled, so long observations can still be scrolled and copied in a note
  // that is only shown.
  Memo1->setReadOnly(!editavel);
  if (!c.Image1.empty())
    Image1->setPixmap(QPixmap(q(c.Image1)));
  else
    Image1->clear();
  // A one-time request from the controller: it is cleared below so that the next refresh does not
  // pull the focus away from where the operator went. It comes after the boxes are enabled, as a
  // disabled one cannot take the focus. An empty or unlisted name moves nothing.
  QWidget* alvo = c.foco == "edtPesEan" ? static_cast<QWidget*>(edtPesEan)
                  : c.foco == "edtqtd"  ? static_cast<QWidget*>(edtqtd)
                  : c.foco == "edtvalorunit" ? static_cast<QWidget*>(edtvalorunit)
                  : c.foco == "edtProduto" ? static_cast<QWidget*>(edtProduto) : nullptr;
  if (alvo && alvo->isVisible()) alvo->setFocus();
  c.foco.clear();
  mostrando_ = false;
}
