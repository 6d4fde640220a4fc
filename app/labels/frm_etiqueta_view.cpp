/*
 * Builds the label window and ties it to the FrmEtiqueta controller, which holds the state. User
 * input is written into the controller's fields, and the buttons call its actions through rodar.
 * In the other direction, atualizar copies the controller into the widgets, with atualizando_ set
 * so that its own changes are not taken for the user's. The two table models read the controller's
 * lists live and must be reset once those lists change. A count the controller refuses goes from
 * the model through a zero timer to recusarQuantidade, which reopens the cell.
 */
#include "app/labels/frm_etiqueta_view.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include "platform/text.h"
#include "platform/typed_field.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Positions in the column order of ModeloEtiquetas. Its titles, columnCount, the switch in data
// and the width list in atualizar follow the same order and have to change together.
constexpr int kColQtd = 3;
constexpr int kColSel = 4;

// "QTD" is edited in a box that takes digits only.
class DelegateQtd : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The stock delegate picks the editor by the type of the cell's EditRole value.
  // ModeloEtiquetas::data gives a QString even for a missing count, so a QLineEdit comes back; a
  // number would bring a spin box, and the cast would skip the validator.
  QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QWidget* w = QStyledItemDelegate::createEditor(pai, o, i);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setObjectName("edtQtd");
      // The pattern also matches an empty text, so a cleared cell can be committed and reaches
      // definirQuantidade as an empty string.
      e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    }
    return w;
  }
};

// Sets the columns from left to right to a number of average characters plus 12 pixels. Counts
// below 2 are raised to 2: with an average width of 7, {28, 1} gives 208 and 26 pixels.
void larguras(QTableView* grade, std::initializer_list<int> caracteres) {
  const int c = grade->fontMetrics().averageCharWidth();
  int col = 0;
  for (int n : caracteres) grade->setColumnWidth(col++, std::max(2, n) * c + 12);
}

}  // namespace

// The working list as listed: Descrição, Código, PRECO, QTD (editable), sel (a check box).
class ModeloEtiquetas : public QAbstractTableModel {
 public:
  ModeloEtiquetas(FrmEtiqueta& c, QObject* pai) : QAbstractTableModel(pai), c_(c) {}
  // The model holds no copy of the list, so the reset alone makes the grid ask again for rows and
  // cells. It also drops the grid's current cell, which is why atualizar sets that afterwards.
  void recarregar() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : static_cast<int>(c_.linhas()); }
  int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : 5; }
  QVariant headerData(int s, Qt::Orientation o, int role) const override {
    static const char* const kTitulos[] = {"Descrição", "Código", "PRECO", "QTD", "sel"};
    if (o == Qt::Horizontal && role == Qt::DisplayRole && s >= 0 && s < 5) return QString(kTitulos[s]);
    return QAbstractTableModel::headerData(s, o, role);
  }
  Qt::ItemFlags flags(const QModelIndex& i) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(i);
    if (i.column() == kColQtd) f |= Qt::ItemIsEditable;
    if (i.column() == kColSel) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  // The row is checked against the live list, because the controller can shorten it before the
  // model is reset. The sel column answers for the check state alone, so no text is drawn beside
  // the box. EditRole gives the same text as DisplayRole, so the editor opens on the count as
  // displayed.
  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid() || static_cast<size_t>(i.row()) >= c_.linhas()) return {};
    const LinhaEtiqueta& l = c_.linha(static_cast<size_t>(i.row()));
    if (i.column() == kColSel) {
      if (role == Qt::CheckStateRole)
        return l.sel == "S" ? Qt::Checked : Qt::Unchecked;
      return {};
    }
    if (role == Qt::TextAlignmentRole && (i.column() == 2 || i.column() == kColQtd))
      return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (i.column()) {
      case 0: return q(platform::utf8Left(l.DESCRICAO, 25));
      case 1: return q(l.cProd);
      case 2: return q(platform::formatFloat("#,##0.00", l.PRECO));
      case kColQtd: return l.quantidade ? q(platform::floatToStr(*l.quantidade)) : QString();
    }
    return {};
  }
  bool setData(const QModelIndex& i, const QVariant& v, int role) override {
    // An editor still open when the window closes commits after the list is gone.
    if (!i.isValid() || static_cast<size_t>(i.row()) >= c_.linhas()) return false;
    const auto linha = static_cast<size_t>(i.row());
    if (i.column() == kColQtd && role == Qt::EditRole) {
      // The exception is stopped here because it must not unwind through Qt's event handling.
      // aoRecusar gets the typed text, which would otherwise be lost with the editor, and false
      // tells the view that nothing was stored.
      try {
        c_.definirQuantidade(linha, v.toString().toStdString());
      } catch (const platform::FieldError& e) {
        if (aoRecusar) aoRecusar(i.row(), v.toString(), e.what());
        return false;
      }
    } else if (i.column() == kColSel && role == Qt::CheckStateRole)
      c_.definirSel(linha, v.toInt() == Qt::Checked);
    else
      return false;
    emit dataChanged(i, i);
    return true;
  }

  // A count the controller refused: its row, the text typed and the message.
  std::function<void(int, const QString&, const std::string&)> aoRecusar;

 private:
  FrmEtiqueta& c_;
};

// The print list: Produto, Código, Preço.
class ModeloImpressao : public QAbstractTableModel {
 public:
  ModeloImpressao(FrmEtiqueta& c, QObject* pai) : QAbstractTableModel(pai), c_(c) {}
  void recarregar() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& p) const override {
    return p.isValid() ? 0 : static_cast<int>(c_.memApoio.size());
  }
  int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : 3; }
  QVariant headerData(int s, Qt::Orientation o, int role) const override {
    static const char* const kTitulos[] = {"Produto", "Código", "Preço"};
    if (o == Qt::Horizontal && role == Qt::DisplayRole && s >= 0 && s < 3) return QString(kTitulos[s]);
    return QAbstractTableModel::headerData(s, o, role);
  }
  // The three fields are already display text, so they are shown as stored, unlike the price in
  // the working list, which is formatted on the way out.
  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid() || static_cast<size_t>(i.row()) >= c_.memApoio.size()) return {};
    const Etiqueta& e = c_.memApoio[static_cast<size_t>(i.row())];
    if (role == Qt::TextAlignmentRole && i.column() == 2) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (i.column()) {
      case 0: return q(e.CAMPO1);
      case 1: return q(e.CAMPO2);
      case 2: return q(e.CAMPO3);
    }
    return {};
  }

 private:
  FrmEtiqueta& c_;
};

FrmEtiquetaView::FrmEtiquetaView(FrmEtiqueta& c, QtUi& ui, QWidget* dono) : FormView(c, ui, dono), c_(c) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->addWidget(criarPainelTitulo());
  lblCaptionForm->setText("Etiquetas");

  abas_ = new QTabWidget(this);
  abas_->setObjectName("PageControl1");
  tudo->addWidget(abas_, 1);

  // First tab: choosing what to print.
  auto* aba1 = new QWidget(abas_);
  aba1->setObjectName("TabSheet1");
  auto* l1 = new QVBoxLayout(aba1);
  auto* topo = new QHBoxLayout;
  auto* modo = new QGroupBox("Seleciona etiqueta por ", aba1);
  modo->setObjectName("RadioGroup1");
  auto* lm = new QHBoxLayout(modo);
  rbProduto_ = new QRadioButton("Produto", modo);
  rbProduto_->setObjectName("rbProduto");
  rbPedido_ = new QRadioButton("Pedido", modo);
  rbPedido_->setObjectName("rbPedido");
  lm->addWidget(rbProduto_);
  lm->addWidget(rbPedido_);
  topo->addWidget(modo);
  filtro_ = new QComboBox(aba1);
  filtro_->setObjectName("ComboBox1");
  topo->addWidget(filtro_);
  pesquisa_ = new QLineEdit(aba1);
  pesquisa_->setObjectName("Edit1");
  topo->addWidget(pesquisa_, 1);
  auto* buscar = botao("Pesquisar", aba1);
  buscar->setObjectName("SpeedButton1");
  topo->addWidget(buscar);
  l1->addLayout(topo);
  grade_ = new QTableView(aba1);
  grade_->setObjectName("DBGrid1");
  // Both models belong to the window, not to their tables, and read the controller by reference,
  // so it must outlive the window.
  modelo_ = new ModeloEtiquetas(c_, this);
  grade_->setModel(modelo_);
  grade_->setItemDelegateForColumn(kColQtd, new DelegateQtd(grade_));
  // Typing on a cell opens its editor at once; FormShortCut decides which characters get that far.
  // QTD is the one column flagged as editable, so these triggers do nothing elsewhere.
  grade_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
  grade_->setSelectionMode(QAbstractItemView::SingleSelection);
  grade_->setAlternatingRowColors(true);
  l1->addWidget(grade_, 1);
  auto* baixo1 = new QHBoxLayout;
  todos_ = new QCheckBox("Selecionar Todos   ", aba1);
  todos_->setObjectName("CheckBox1");
  baixo1->addWidget(todos_);
  baixo1->addStretch(1);
  auto* enviar = botao("Enviar para impressão", aba1);
  enviar->setObjectName("btnEnviar");
  baixo1->addWidget(enviar);
  l1->addLayout(baixo1);
  abas_->addTab(aba1, "Selecionar Produtos");

  // Second tab: the print list.
  auto* aba2 = new QWidget(abas_);
  aba2->setObjectName("TabSheet2");
  auto* l2 = new QVBoxLayout(aba2);
  gradeImpressao_ = new QTableView(aba2);
  gradeImpressao_->setObjectName("DBGrid2");
  modeloImpressao_ = new ModeloImpressao(c_, this);
  gradeImpressao_->setModel(modeloImpressao_);
  gradeImpressao_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gradeImpressao_->setSelectionBehavior(QAbstractItemView::SelectRows);
  l2->addWidget(gradeImpressao_, 1);
  abas_->addTab(aba2, "impressão");

  // Below the tabs.
  auto* baixo = new QHBoxLayout;
  baixo->setContentsMargins(8, 4, 8, 8);
  auto* modelo = new QGroupBox("Modelo Etiqueta", this);
  modelo->setObjectName("RadioGroup2");
  auto* lmod = new QHBoxLayout(modelo);
  rb3x_ = new QRadioButton("3x 16x32", modelo);
  rb3x_->setObjectName("rb3x16x32");
  rbPicotada_ = new QRadioButton("Picotada", modelo);
  rbPicotada_->setObjectName("rbPicotada");
  lmod->addWidget(rb3x_);
  lmod->addWidget(rbPicotada_);
  baixo->addWidget(modelo);
  auto* bench1 = botao("Button1", this);
  bench1->setObjectName("Button1");
  auto* bench2 = botao("GP-3100", this);
  bench2->setObjectName("btnGP3100");
  baixo->addWidget(bench1);
  baixo->addWidget(bench2);
  baixo->addStretch(1);
  auto* imprimir = botao(" Imprimir", this);
  imprimir->setObjectName("btnImprimir");
  auto* cancelar = botao("&Cancelar", this);
  cancelar->setObjectName("btnCancelar");
  baixo->addWidget(imprimir);
  baixo->addWidget(cancelar);
  tudo->addLayout(baixo);

  auto* grupoModo = new QButtonGroup(this);
  grupoModo->addButton(rbProduto_, 0);
  grupoModo->addButton(rbPedido_, 1);
  // idClicked fires for the user's clicks and not for setChecked, so atualizar can set the buttons
  // without starting a mode change.
  connect(grupoModo, &QButtonGroup::idClicked, this, [this](int id) {
    rodar([this, id] {
      c_.modo = id == 0 ? FrmEtiqueta::Modo::Produto : FrmEtiqueta::Modo::Pedido;
      c_.mudarModo();
    });
  });
  auto* grupoModelo = new QButtonGroup(this);
  grupoModelo->addButton(rb3x_, 0);
  grupoModelo->addButton(rbPicotada_, 1);
  connect(grupoModelo, &QButtonGroup::idClicked, this, [this](int id) { c_.modeloEtiqueta = id; });
  // The filter and the search text are stored as they change, without rodar, so nothing is
  // searched until the button or Enter calls pesquisar.
  connect(filtro_, &QComboBox::activated, this, [this](int i) { c_.filtro = i; });
  connect(pesquisa_, &QLineEdit::textEdited, this, [this](const QString& t) { c_.edtPesquisa = t.toStdString(); });
  connect(buscar, &QPushButton::clicked, this, [this] { rodar([this] { c_.pesquisar(); }); });
  connect(todos_, &QCheckBox::clicked, this, [this](bool marcado) {
    rodar([this, marcado] {
      c_.selecionarTodos = marcado;
      c_.chkSelecionarTodosClick();
    });
  });
  // The editor commits from inside the grid's own handling (Enter, or the focus leaving it): the
  // message waits until the editor has closed, then the cell is opened again on what was typed.
  modelo_->aoRecusar = [this](int linha, const QString& texto, const std::string& mensagem) {
    // The lambda copies the text and the message, since the references end with this call. Passing
    // this as context drops the timer if the window is destroyed before it fires.
    QTimer::singleShot(0, this, [this, linha, texto, mensagem] { recusarQuantidade(linha, texto, mensagem); });
  };
  // The selection model is created by setModel, so this connection has to come after it. Unlike
  // the click signals, currentRowChanged and the tabs' currentChanged also fire for changes made
  // in code, hence the atualizando_ test in both.
  connect(grade_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& i) {
            if (!atualizando_) c_.linhaAtual = i.row();
          });
  connect(abas_, &QTabWidget::currentChanged, this, [this](int i) {
    if (!atualizando_) c_.aba = i;
  });
  connect(enviar, &QPushButton::clicked, this, [this] { rodar([this] { c_.btnEnviarClick(); }); });
  connect(imprimir, &QPushButton::clicked, this, [this] { rodar([this] { c_.btnImprimirClick(); }); });
  connect(cancelar, &QPushButton::clicked, this, [this] { rodar([this] { c_.btnCancelarClick(); }); });
  connect(bench1, &QPushButton::clicked, this, [this] { rodar([this] { c_.imprimirAmostraDaBiblioteca(); }); });
  connect(bench2, &QPushButton::clicked, this, [this] { rodar([this] { c_.imprimirAmostraGP3100(); }); });
  connect(btnCloseForm, &QPushButton::clicked, this,
          [this] { rodar([this] { c_.modalResult = ModalResult::Cancel; }); });
  resize(760, 520);
  // Has to come last, as it uses the widgets and models created above.
  atualizar();
}

FrmEtiquetaView::~FrmEtiquetaView() = default;

void FrmEtiquetaView::recusarQuantidade(int linha, const QString& texto, const std::string& mensagem) {
  ui().error(mensagem);
  // The list may have changed since the count was typed, because the timer put this call off, so
  // the row is checked again.
  if (linha < 0 || static_cast<std::size_t>(linha) >= c_.linhas()) return;
  const QModelIndex celula = modelo_->index(linha, kColQtd);
  grade_->setFocus();
  grade_->setCurrentIndex(celula);
  grade_->edit(celula);
  // The editor opens on the stored count, so the refused text is put back by hand: with 5 stored
  // and 99999 refused, it would otherwise show 5. Selecting it all lets the next key replace it.
  if (auto* editor = qobject_cast<QLineEdit*>(grade_->indexWidget(celula))) {
    editor->setText(texto);
    editor->selectAll();
    editor->setFocus();
  }
}

void FrmEtiquetaView::aoMostrar() { c_.FormShow(); }

void FrmEtiquetaView::atualizar() {
  atualizando_ = true;
  (c_.modo == FrmEtiqueta::Modo::Produto ? rbProduto_ : rbPedido_)->setChecked(true);
  (c_.modeloEtiqueta == 0 ? rb3x_ : rbPicotada_)->setChecked(true);
  QStringList itens;
  for (const auto& s : c_.itensFiltro) itens << q(s);
  QStringList atuais;
  for (int i = 0; i < filtro_->count(); ++i) atuais << filtro_->itemText(i);
  // An unchanged list is left alone. A rebuild loses the current choice, and setCurrentIndex below
  // restores it from the controller.
  if (itens != atuais) {
    filtro_->clear();
    filtro_->addItems(itens);
  }
  filtro_->setCurrentIndex(c_.filtro);
  mostrarTexto(pesquisa_, c_.edtPesquisa);
  todos_->setChecked(c_.selecionarTodos);
  modelo_->recarregar();
  modeloImpressao_->recarregar();
  larguras(grade_, {28, 10, 10, 5, 1});
  larguras(gradeImpressao_, {37, 16, 13});
  // The row comes back from the controller, and the column is set to QTD so that typed digits land
  // in the count. An empty list has no row to select.
  if (c_.linhas() > 0) grade_->setCurrentIndex(modelo_->index(c_.linhaAtual, kColQtd));
  abas_->setCurrentIndex(c_.aba);
  atualizando_ = false;
}

bool FrmEtiquetaView::FormShortCut(QKeyEvent* e) {
  QWidget* foco = focusWidget();
  if (foco == pesquisa_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    rodar([this] { c_.pesquisar(); });
    return true;
  }
  // Applies while the grid itself has the focus; once a cell editor is open, the editor has it and
  // its validator does the filtering. Keys without text, such as the arrows, skip this test.
  if (foco == grade_ && !e->text().isEmpty()) {
    const QChar t = e->text().at(0);
    // gradeAceita takes a plain char, so a character outside ASCII is passed as '\0': 'é' is 233
    // and must not be cut down to some other byte.
    const char tecla = t.unicode() < 128 ? static_cast<char>(t.unicode()) : '\0';
    // A character the grid does not take goes nowhere; Tab and the other control keys keep
    // their work.
    if (t.isPrint() && !FrmEtiqueta::gradeAceita(tecla)) return true;
  }
  return FormView::FormShortCut(e);
}
