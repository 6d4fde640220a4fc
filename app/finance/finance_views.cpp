/*
 * Builds four Qt finance windows and ties their widgets to the controllers. Input goes one way:
 * texts and choices are copied into the controller's fields, or a controller handler is run
 * through rodar. In the two form windows the state comes back through atualizar, which redraws
 * from the controller without setting off the query handlers again. The two list windows adapt the
 * base list view, hiding some of its buttons and adding a button or a row of filters and a menu.
 * Each view holds a reference to its controller, which has to outlive it.
 */
#include "app/finance/finance_views.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QWindow>

#include "app/grade_view.h"
#include "app/menu_contexto.h"

namespace {

QDate qdata(const platform::Date& d) { return QDate(d.year, d.month, d.day); }
platform::Date dataDe(const QDate& d) { return {d.year(), d.month(), d.day()}; }

QDateEdit* caixaData(const char* nome, QWidget* pai) {
  auto* e = new QDateEdit(pai);
  e->setObjectName(nome);
  e->setDisplayFormat("dd/MM/yyyy");
  e->setCalendarPopup(true);
  return e;
}

// Shows the controller's date without reporting it back. setDate would emit userDateChanged, whose
// handler reloads the day from the database, so signals are blocked while it runs. An equal date
// returns early and leaves the editor untouched, cursor included.
void mostrarData(QDateEdit* e, const platform::Date& d) {
  if (e->date() == qdata(d)) return;
  const QSignalBlocker bloqueio(e);
  e->setDate(qdata(d));
}

// A read-only grid of rows the controller holds; the selected row in bold white on navy, the
// amount column written "#,##0.00".
QTableView* gradeLinhas(const char* nome, QStandardItemModel* modelo, int colunaValor, QWidget* pai) {
  auto* g = new QTableView(pai);
  g->setObjectName(nome);
  g->setModel(modelo);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->horizontalHeader()->setStretchLastSection(true);
  g->verticalHeader()->setDefaultSectionSize(22);
  // The view does not take ownership of a delegate, so the grid is made its parent to have it
  // deleted with the grid.
  auto* d = new GradeDelegate(g);
  d->formatos[colunaValor] = "#,##0.00";
  g->setItemDelegate(d);
  return g;
}

// Keeps the value in its own type: an amount stays a double for the delegate to format, where text
// would already be fixed. The model that receives the item by appendRow owns it.
QStandardItem* celula(const QVariant& v) {
  auto* item = new QStandardItem;
  item->setData(v, Qt::DisplayRole);
  return item;
}

}  // namespace

FrmVisFinanceiroView::FrmVisFinanceiroView(FrmVisFinanceiro& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono), cc(controlador) {
  for (QToolButton* b : {BtnNovo, BtnAlterar, BtnExcluir, BtnPesquisar}) b->hide();
  btnOpcoes = new QToolButton(SpbTop);
  btnOpcoes->setObjectName("btnOpcoes");
  btnOpcoes->setText("Opções");
  btnOpcoes->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  btnOpcoes->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  btnOpcoes->setAutoRaise(true);
  btnOpcoes->setMinimumWidth(72);
  // Index 1 puts the button second in the bar. The cast is unchecked, so SpbTop's layout has to
  // remain a QHBoxLayout.
  static_cast<QHBoxLayout*>(SpbTop->layout())->insertWidget(1, btnOpcoes);
  connect(btnOpcoes, &QToolButton::clicked, this, [this] { rodar([this] { cc.btnOpcoesClick(); }); });
}

FrmCadMovimentoFinanceiroView::FrmCadMovimentoFinanceiroView(FrmCadMovimentoFinanceiro& controller, QtUi& ui,
                                                             QWidget* dono)
    : FormView(controller, ui, dono), c(controller) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->addWidget(criarPainelTitulo());
  lblCaptionForm->setText("Movimentação Financeira");
  pgcFinanceiro = new QTabWidget(this);
  pgcFinanceiro->setObjectName("pgcFinanceiro");
  tudo->addWidget(pgcFinanceiro, 1);

  // "Movimento do Dia "
  auto* dia = new QWidget(pgcFinanceiro);
  auto* layDia = new QVBoxLayout(dia);
  auto* topoDia = new QHBoxLayout;
  dataMovimento = caixaData("dataMovimento", dia);
  auto* direcoes = new QButtonGroup(dia);
  auto* atualizarDia = botao("Atualizar", dia);
  atualizarDia->setObjectName("btnAtualizar");
  topoDia->addWidget(dataMovimento);
  // Position k in kDirecoes becomes button id k - 1, the value direcao uses: k = 0 is "Saida" with
  // id -1, k = 1 is "Todas" with 0, k = 2 is "Entrada" with 1. Reordering the labels would change
  // what each button filters.
  for (int k = 0; k < 3; ++k) {
    auto* r = new QRadioButton(FrmCadMovimentoFinanceiro::kDirecoes[k], dia);
    r->setObjectName(QString("rbDirecao%1").arg(k - 1));
    r->setChecked(k - 1 == c.direcao);
    direcoes->addButton(r, k - 1);
    topoDia->addWidget(r);
  }
  topoDia->addStretch(1);
  topoDia->addWidget(atualizarDia);
  layDia->addLayout(topoDia);
  movimento = new QStandardItemModel(0, 3, this);
  movimento->setHorizontalHeaderLabels({"Tipo Pagamento", "Total", "Tipo"});
  layDia->addWidget(gradeLinhas("grdMovimento", movimento, 1, dia), 1);

  // "Caixa"
  auto* cx = new QWidget(pgcFinanceiro);
  auto* layCaixa = new QVBoxLayout(cx);
  auto* topoCaixa = new QHBoxLayout;
  dataCaixa = caixaData("dataCaixa", cx);
  auto* entrada = botao("Adicionar Entrada ao Caixa", cx);
  entrada->setObjectName("btnEntradaCaixa");
  auto* retirada = botao("Retirada do Caixa", cx);
  retirada->setObjectName("btnRetiradaCaixa");
  topoCaixa->addWidget(dataCaixa);
  topoCaixa->addStretch(1);
  topoCaixa->addWidget(entrada);
  topoCaixa->addWidget(retirada);
  layCaixa->addLayout(topoCaixa);
  caixa = new QStandardItemModel(0, 2, this);
  caixa->setHorizontalHeaderLabels({"Origem", "Valor"});
  layCaixa->addWidget(gradeLinhas("grdCaixa", caixa, 1, cx), 1);
  lblTotalCaixa = new QLabel(cx);
  lblTotalCaixa->setObjectName("lblTotalCaixa");
  // font() returns a copy, so the larger bold version has to be set back on the label.
  QFont negrito = lblTotalCaixa->font();
  negrito.setBold(true);
  negrito.setPointSize(negrito.pointSize() + 4);
  lblTotalCaixa->setFont(negrito);
  lblTotalCaixa->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layCaixa->addWidget(lblTotalCaixa);

  pgcFinanceiro->addTab(dia, FrmCadMovimentoFinanceiro::kAbas[0]);
  pgcFinanceiro->addTab(cx, FrmCadMovimentoFinanceiro::kAbas[1]);
  // The last two pages are blank, but they keep tab positions in step with kAbas, and abaAtiva = 2
  // needs the third one to exist.
  pgcFinanceiro->addTab(new QWidget(pgcFinanceiro), FrmCadMovimentoFinanceiro::kAbas[2]);
  pgcFinanceiro->addTab(new QWidget(pgcFinanceiro), FrmCadMovimentoFinanceiro::kAbas[3]);
  resize(640, 440);

  // Connected only after the tabs are added: the first addTab makes page 0 current and emits
  // currentChanged(0), which would overwrite the abaAtiva of 2 set by FormCreate.
  connect(pgcFinanceiro, &QTabWidget::currentChanged, this, [this](int i) { c.abaAtiva = i; });
  connect(dataMovimento, &QDateEdit::userDateChanged, this,
          [this](const QDate& d) { rodar([this, d] { c.dataMovimentoChange(dataDe(d)); }); });
  connect(dataCaixa, &QDateEdit::userDateChanged, this,
          [this](const QDate& d) { rodar([this, d] { c.dataCaixaChange(dataDe(d)); }); });
  // idClicked answers only to the user's clicks, so checking the initial button above does not
  // query the day again.
  connect(direcoes, &QButtonGroup::idClicked, this, [this](int id) { rodar([this, id] { c.direcaoChange(id); }); });
  connect(atualizarDia, &QPushButton::clicked, this, [this] { rodar([this] { c.btnAtualizarClick(); }); });
  connect(entrada, &QPushButton::clicked, this, [this] { rodar([this] { c.btnEntradaCaixaClick(); }); });
  connect(retirada, &QPushButton::clicked, this, [this] { rodar([this] { c.btnRetiradaCaixaClick(); }); });
  connect(btnCloseForm, &QPushButton::clicked, this,
          [this] { rodar([this] { c.modalResult = ModalResult::Cancel; }); });
  // Comes last because atualizar uses the tabs, both date boxes, both models and the total label
  // without null checks.
  atualizar();
}

// Redraws everything from the controller's held rows and runs no query itself. The rows are
// rebuilt each time, so a grid's selection does not survive a refresh.
void FrmCadMovimentoFinanceiroView::atualizar() {
  if (pgcFinanceiro->currentIndex() != c.abaAtiva) pgcFinanceiro->setCurrentIndex(c.abaAtiva);
  mostrarData(dataMovimento, c.dataMovimento);
  mostrarData(dataCaixa, c.dataCaixa);
  // Setting the row count to 0 deletes the old items but keeps the column headers, which clear()
  // would remove too. The cells below must follow the header order, with the amount in column 1,
  // where the delegate formats it.
  movimento->setRowCount(0);
  for (const auto& m : c.movimentoVisivel())
    movimento->appendRow({celula(QString::fromStdString(m.tipopag)), celula(m.total), celula(QString::fromStdString(m.tipo))});
  caixa->setRowCount(0);
  for (const auto& l : c.caixa()) caixa->appendRow({celula(QString::fromStdString(l.ORIGEM)), celula(l.valor)});
  lblTotalCaixa->setText(QString::fromStdString(c.lblTotalCaixa));
}

FrmCadFinanRapidView::FrmCadFinanRapidView(FrmCadFinanRapid& controller, QtUi& ui, QWidget* dono)
    : FormView(controller, ui, dono), c(controller) {
  setObjectName("FrmCadFinanRapid");
  auto* tudo = new QGridLayout(this);
  tudo->setContentsMargins(12, 12, 12, 12);
  edtDescricao = new QLineEdit(this);
  edtDescricao->setObjectName("edtDescricao");
  edtValor = new QLineEdit(this);
  edtValor->setObjectName("edtValor");
  edtValor->setAlignment(Qt::AlignRight);
  auto* gravar = botao("Salvar", this);
  gravar->setObjectName("BtnGravar");
  auto* cancelar = botao("Cancelar", this);
  cancelar->setObjectName("BtnCancelar");
  // The labels let the mouse through to the window, so dragging them moves it too.
  auto* lblDescricao = new QLabel("Descrição ", this);
  auto* lblValor = new QLabel("Valor", this);
  for (QLabel* l : {lblDescricao, lblValor}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  tudo->addWidget(lblDescricao, 0, 0);
  tudo->addWidget(edtDescricao, 1, 0, 1, 2);
  tudo->addWidget(lblValor, 2, 0);
  tudo->addWidget(edtValor, 3, 0);
  tudo->addWidget(gravar, 4, 0);
  tudo->addWidget(cancelar, 4, 1);
  setTabOrder(edtDescricao, edtValor);
  resize(320, 160);
  // textEdited fires for typing but not for setText, so texts written by atualizar are not echoed
  // into the controller. Both fields hold raw text; it is checked only in BtnGravarClick.
  connect(edtDescricao, &QLineEdit::textEdited, this, [this](const QString& t) { c.edtDescricao = t.toStdString(); });
  connect(edtValor, &QLineEdit::textEdited, this, [this](const QString& t) { c.edtValor = t.toStdString(); });
  connect(gravar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnGravarClick(); }); });
  connect(cancelar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnCancelarClick(); }); });
  // Besides the texts, this first refresh applies the controller's initial foco, which puts the
  // cursor in the description.
  atualizar();
}

void FrmCadFinanRapidView::atualizar() {
  mostrarTexto(edtDescricao, c.edtDescricao);
  mostrarTexto(edtValor, c.edtValor);
  if (c.foco == "edtDescricao") edtDescricao->setFocus();
  if (c.foco == "edtValor") edtValor->setFocus();
  // A focus request is used once. Left in place, it would pull the cursor back to that box on
  // every later refresh.
  c.foco.clear();
}

// Enter walks through the form: in the description it runs edtDescricaoEnter, which sets foco to
// "edtValor" for atualizar to apply, and in the value it saves. With the focus elsewhere, or for
// another key, the base class decides. Key_Return is the main key and Key_Enter the keypad's.
bool FrmCadFinanRapidView::FormShortCut(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (focusWidget() == edtDescricao) {
      rodar([this] { c.edtDescricaoEnter(); });
      return true;
    }
    if (focusWidget() == edtValor) {
      rodar([this] { c.BtnGravarClick(); });
      return true;
    }
  }
  return FormView::FormShortCut(e);
}

// The window has no title bar: a press on its own background hands the move to the window
// system, as dragging a caption would.
void FrmCadFinanRapidView::mousePressEvent(QMouseEvent* e) {
  // windowHandle() is null until the native window exists, and startSystemMove() returns false
  // where the platform cannot do the move; in both cases the base class gets the event.
  if (e->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
    e->accept();
    return;
  }
  FormView::mousePressEvent(e);
}

void FrmCadFinanRapidView::mouseMoveEvent(QMouseEvent* e) {
  // Tries the move again while the left button is held. A move event carries no single button, so
  // the held ones are read from buttons().
  if ((e->buttons() & Qt::LeftButton) && windowHandle() && windowHandle()->startSystemMove()) {
    e->accept();
    return;
  }
  FormView::mouseMoveEvent(e);
}

// Places a row of filters above the list. Changing a filter only stores its text in the controller
// and runs no query; montaWhereQry reads the stored texts when a search is made.
FrmVisFinCadastroView::FrmVisFinCadastroView(FrmVisFinCadastro& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono), cc(controlador) {
  for (QToolButton* b : {BtnNovo, BtnAlterar, BtnExcluir}) b->hide();
  auto* filtros = new QGridLayout;
  auto linhaEdit = [this](const char* nome, const std::string& valor, bool comoData) {
    auto* e = new QLineEdit(this);
    e->setObjectName(nome);
    // With a mask, text() drops the blanks but keeps the separators, so an unfilled box reads as
    // "//" and not as an empty string.
    if (comoData) e->setInputMask("99/99/9999");
    e->setText(QString::fromStdString(valor));
    return e;
  };
  auto lista = [this](const char* nome, auto&& itens, const std::string& atual) {
    auto* cb = new QComboBox(this);
    cb->setObjectName(nome);
    for (const char* i : itens) cb->addItem(QString::fromUtf8(i));
    // Selects the entry equal to the controller's value; a value not in the list leaves the first
    // entry showing. No signal is connected yet, so the controller's text stays as it was.
    cb->setCurrentText(QString::fromStdString(atual));
    return cb;
  };
  auto* ini = linhaEdit("edtDataInicial", cc.edtDataInicial, true);
  auto* fim = linhaEdit("edtDataFinal", cc.edtDataFinal, true);
  auto* chave = lista("cbData", FrmVisFinCadastro::kDatas, cc.cbData);
  auto* situacao = lista("cbSituacao", FrmVisFinCadastro::kSituacoes, cc.cbSituacao);
  auto* contas = lista("cbContas", FrmVisFinCadastro::kContas, cc.cbContas);
  auto* forma = new QComboBox(this);
  forma->setObjectName("cbFormaPagamento");
  // The blank first entry means no filter: montaWhereQry adds the payment condition only when the
  // text is not blank. The other entries need formasPagamento, which the controller's FormCreate
  // loads before this view is built.
  forma->addItem("");
  for (const auto& f : cc.formasPagamento) forma->addItem(QString::fromStdString(f.DESCRICAO));
  auto* descricao = linhaEdit("edtDescricao", cc.edtDescricao, false);
  const std::pair<const char*, QWidget*> campos[] = {
      {"Data Inicial", ini}, {"Data Final", fim},           {"Data", chave},          {"Situação", situacao},
      {"Contas", contas},    {"Forma Pagamento", forma},    {"Descrição", descricao},
  };
  int k = 0;
  // Each pair shares a column, label in row 0 and widget in row 1; k advances only after the
  // widget is placed, so the seven pairs fill columns 0 to 6.
  for (const auto& [rotulo, w] : campos) {
    filtros->addWidget(new QLabel(QString::fromUtf8(rotulo), this), 0, k);
    filtros->addWidget(w, 1, k++);
  }
  corpo->insertLayout(0, filtros);
  // Makes a slot that writes straight into the given controller string. It captures a reference,
  // so it must be passed a field of cc and never a local.
  auto texto = [](std::string& alvo) { return [&alvo](const QString& t) { alvo = t.toStdString(); }; };
  connect(ini, &QLineEdit::textChanged, this, texto(cc.edtDataInicial));
  connect(fim, &QLineEdit::textChanged, this, texto(cc.edtDataFinal));
  connect(descricao, &QLineEdit::textChanged, this, texto(cc.edtDescricao));
  connect(chave, &QComboBox::currentTextChanged, this, texto(cc.cbData));
  connect(situacao, &QComboBox::currentTextChanged, this, texto(cc.cbSituacao));
  connect(contas, &QComboBox::currentTextChanged, this, texto(cc.cbContas));
  connect(forma, &QComboBox::currentTextChanged, this, texto(cc.edtFormaPagamento));
  menuDeGrade(RxDBGrid1, [this](QMenu& m) { montarMenu(m); });
}

// Offers the payment of the selected row; PagamentoClick itself returns at once when there is no
// current row, so the action needs no disabling here.
void FrmVisFinCadastroView::montarMenu(QMenu& m) {
  m.addAction("Pagamento", [this] { rodar([this] { cc.PagamentoClick(); }); });
}
