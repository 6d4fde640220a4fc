#include "frontend/pdv/frm_cad_nfce_dados_view.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QAbstractTableModel>
#include <QAction>
#include <QCompleter>
#include <QDialog>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSqlRecord>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/caixa_de_busca.h"
#include "app/lista_abaixo.h"
#include "frontend/dados/dm_nfe.h"
#include "platform/text.h"
#include "ui_frm_cad_nfce_dados_view.h"

namespace {

using F = frontend::Ui::FrmCadNFSeDadosForm;

QString q(const std::string& s) { return QString::fromStdString(s); }

bool ehEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// A number the controller keeps as typed, shown in the box's format while the box is not being
// typed in; a text that is no number is shown as it is.
std::string formatado(const char* formato, const std::string& texto) {
  const auto v = platform::parseFloatBr(texto);
  return v ? platform::formatFloat(formato, *v) : texto;
}

void mostrarEdicao(QComboBox* cb, const std::string& texto) {
  if (cb->lineEdit() && cb->lineEdit()->text() != q(texto)) cb->lineEdit()->setText(q(texto));
}

// `texto` as it fits in two lines of `largura` pixels, broken between words; past the second line
// it ends with "…".
QString emDuasLinhas(const QFont& fonte, int largura, const QString& texto) {
  if (largura <= 0) return texto;
  QTextLayout layout(texto, fonte);
  QTextOption opcao;
  opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opcao);
  layout.beginLayout();
  QTextLine primeira = layout.createLine();
  if (!primeira.isValid()) {
    layout.endLayout();
    return texto;
  }
  primeira.setLineWidth(largura);
  QTextLine segunda = layout.createLine();
  bool cabe = !segunda.isValid();
  if (!cabe) {
    segunda.setLineWidth(largura);
    cabe = !layout.createLine().isValid();
  }
  layout.endLayout();
  if (!segunda.isValid()) return texto;
  // The lines as laid out here, so the box shows exactly these two.
  const QString inicio = texto.left(primeira.textStart() + primeira.textLength()).trimmed();
  const QString resto = texto.mid(segunda.textStart());
  return inicio + QLatin1Char('\n') +
         (cabe ? resto.trimmed() : QFontMetrics(fonte).elidedText(resto.trimmed(), Qt::ElideRight, largura));
}

void usarColuna(QComboBox* cb, const QSqlQueryModel& modelo, const char* coluna) {
  const int c = modelo.record().indexOf(coluna);
  if (c >= 0 && cb->modelColumn() != c) cb->setModelColumn(c);
}

}  // namespace

// The items as the grid lists them: "Produto", "Quant", "Vr. Unit", "Vr. Total", "CFOP", "Un",
// "Codigo Barras", over the fiscal data module's item list, whose row changes it follows; the
// current item's row drawn in bold.
class FrmCadNFCeDadosView::GradeVenda : public QAbstractTableModel {
 public:
  explicit GradeVenda(MemProdutos& itens) : itens_(itens) {
    connect(&itens, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int a, int b) {
      mudando_ = true;
      beginInsertRows({}, a, b);
    });
    connect(&itens, &QAbstractItemModel::rowsInserted, this, [this] {
      endInsertRows();
      mudando_ = false;
    });
    connect(&itens, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int a, int b) {
      mudando_ = true;
      beginRemoveRows({}, a, b);
    });
    connect(&itens, &QAbstractItemModel::rowsRemoved, this, [this] {
      endRemoveRows();
      mudando_ = false;
    });
    connect(&itens, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
      mudando_ = true;
      beginResetModel();
    });
    connect(&itens, &QAbstractItemModel::modelReset, this, [this] {
      endResetModel();
      mudando_ = false;
    });
  }

  // Rows are being added or removed: the grid moving its current row then is no choice of the
  // operator's (the item list is mid-change and keeps its own current item).
  bool mudando() const { return mudando_; }

  // The items' values change in place (an item altered, the current one moved).
  void mostrarDeNovo() {
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColunas - 1));
  }

  int rowCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : itens_.rowCount(); }
  int columnCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : kColunas; }

  QVariant data(const QModelIndex& indice, int papel) const override {
    if (!indice.isValid() || indice.row() >= rowCount()) return {};
    const ItemNota& i = itens_.linhas()[static_cast<size_t>(indice.row())];
    if (papel == Qt::FontRole && indice.row() == itens_.atual()) {
      QFont negrito;
      negrito.setBold(true);
      return negrito;
    }
    if (papel == Qt::TextAlignmentRole && indice.column() >= 1 && indice.column() <= 3)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (papel != Qt::DisplayRole) return {};
    switch (indice.column()) {
      case 0: return q(i.descricao);
      case 1: return q(platform::formatFloat("#,##0.0000", i.quant_com));
      case 2: return q(platform::formatFloat("#,##0.00", i.valor_unit_com));
      // What the line adds to the sale: its gross value less its discount.
      case 3: return q(platform::formatFloat("#,##0.00", FrmCadNFCeDados::valorDaLinha(i).liquido()));
      case 4: return q(i.cfop);
      case 5: return q(i.ucom);
      default: return q(i.cean);
    }
  }

  QVariant headerData(int secao, Qt::Orientation o, int papel) const override {
    static const char* const kTitulos[kColunas] = {"Produto", "Quant", "Vr. Unit", "Vr. Total",
                                                   "CFOP",    "Un",    "Codigo Barras"};
    if (o == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < kColunas)
      return QString::fromUtf8(kTitulos[secao]);
    return QAbstractTableModel::headerData(secao, o, papel);
  }

 private:
  static constexpr int kColunas = 7;
  MemProdutos& itens_;
  bool mudando_ = false;
};

// Watches the application's windows: one of the till's dialogs hidden gives the keyboard back to
// the till once the event loop runs again (its handler may still be showing the next one).
class FrmCadNFCeDadosView::Retomada : public QObject {
 public:
  explicit Retomada(FrmCadNFCeDadosView& v) : v_(v) { qApp->installEventFilter(this); }
  ~Retomada() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override {
    if (e->type() != QEvent::Hide || !alvo->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(alvo);
    if (w == &v_ || !w->isWindow() || !qobject_cast<QDialog*>(w) || !v_.isVisible()) return false;
    QTimer::singleShot(0, &v_, [v = &v_] { v->retomarTeclado(); });
    return false;
  }

 private:
  FrmCadNFCeDadosView& v_;
};

FrmCadNFCeDadosView::FrmCadNFCeDadosView(FrmCadNFCeDados& c, QtUi& ui, QWidget* dono)
    : FormView(c, ui, dono), c_(c), dm_(c.dmNFE()), form_(std::make_unique<F>()) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->setSpacing(0);
  tudo->addWidget(criarPainelTitulo());
  lblCaptionForm->setText(q(kCaption));
  setWindowTitle(q(kCaption));
  auto* pagina = new QWidget(this);
  form_->setupUi(pagina);
  tudo->addWidget(pagina, 1);

  F& f = *form_;
  grade_ = std::make_unique<GradeVenda>(dm_.memProdutos);
  f.DbgVendaTemp->setModel(grade_.get());
  f.DbgVendaTemp->setSelectionBehavior(QAbstractItemView::SelectRows);
  f.DbgVendaTemp->setSelectionMode(QAbstractItemView::SingleSelection);
  f.DbgVendaTemp->setEditTriggers(QAbstractItemView::NoEditTriggers);
  f.DbgVendaTemp->verticalHeader()->hide();
  f.DbgVendaTemp->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  // The highlighted row in white on navy blue (bold through the grid's model).
  QPalette cores = f.DbgVendaTemp->palette();
  for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
    cores.setColor(grupo, QPalette::Highlight, QColor(0, 0, 128));
    cores.setColor(grupo, QPalette::HighlightedText, Qt::white);
  }
  f.DbgVendaTemp->setPalette(cores);
  f.DbgVendaTemp->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Tab leaves the grid for the next control instead of walking its cells.
  f.DbgVendaTemp->setTabKeyNavigation(false);

  f.edtTipoPag->setModel(&dm_.listas().qryLookTipoPag);
  // A pending split is read, not chosen: its payments in one line, the box's own text.
  f.edtTipopag_varios->setVisible(false);
  // Two lines of the text, never cut inside the box: the whole text in its tooltip and read out by
  // its accessible name.
  f.edtTipopag_varios->setFixedHeight(2 * f.edtTipopag_varios->fontMetrics().lineSpacing() +
                                      2 * f.edtTipopag_varios->frameWidth() + 4);
  f.edtTipopag_varios->installEventFilter(this);
  for (QComboBox* cb : {f.edtCodigo, f.edtProduto, f.edtTipoPag}) lista_abaixo::abrirAbaixo(cb);
  ligarLookups();
  ligar();
  retomada_ = std::make_unique<Retomada>(*this);
  resize(kLargura, kAltura);
}

void FrmCadNFCeDadosView::retomarTeclado() {
  // Another dialog still over the till keeps the keyboard.
  QWidget* modal = QApplication::activeModalWidget();
  if (!isVisible() || (modal && modal != this)) return;
  if (!isActiveWindow()) activateWindow();
}

FrmCadNFCeDadosView::~FrmCadNFCeDadosView() {
  retomada_.reset();
  // The controls outlive this part of the window by a moment: nothing they still signal may reach
  // it. The grid lets go of its model, which goes first.
  for (QObject* o : findChildren<QObject*>()) o->disconnect(this);
  form_->DbgVendaTemp->setModel(nullptr);
}

void FrmCadNFCeDadosView::ligarLookups() {
  F& f = *form_;
  // The lookups ask the database for what the operator types (the rows whose code or description
  // starts with it), never for the whole table; their lists drop down as the operator types and
  // leave the keys in the box. The first row found is the current product, its price in the price
  // box.
  for (QComboBox* cb : {f.edtCodigo, f.edtProduto}) {
    const bool codigo = cb == f.edtCodigo;
    auto* busca = new CaixaDeBusca(cb, [this, cb, codigo](const QString& t) {
      digitando_ = cb;
      rodar([this, codigo, t] { codigo ? c_.buscarPorCodigo(t.toStdString()) : c_.buscarPorDescricao(t.toStdString()); });
      digitando_ = nullptr;
      QStringList textos;
      std::vector<int>& ids = idsDaLista_[cb];
      ids.clear();
      for (const auto& p : c_.achados) {
        textos << q(codigo ? p.cEAN : p.DESCRICAO);
        ids.push_back(p.produto_id);
      }
      return textos;
    });
    // A box emptied asks nothing: the current product stays.
    connect(cb->lineEdit(), &QLineEdit::textEdited, this, [this, codigo](const QString& t) {
      if (mostrando_ || !t.isEmpty()) return;
      (codigo ? c_.edtCodigo : c_.edtProduto).clear();
      c_.achados.clear();
    });
    // A row clicked in the list; Enter in the open list takes the row the operator moved to, else
    // the current product.
    busca->aoEscolher = [this, cb](int linha) { escolherProduto(cb, linha); };
    busca->aoEnter = [this, cb](int linha, const QString&) {
      escolherProduto(cb, linha);
      enterNaEntrada(cb);
    };
    cb->completer()->popup()->installEventFilter(this);
    cb->view()->parentWidget()->installEventFilter(this);
  }
  connect(f.edtTipoPag, QOverload<int>::of(&QComboBox::activated), this, [this](int linha) {
    if (mostrando_ || linha < 0 || linha >= dm_.listas().qryLookTipoPag.rowCount()) return;
    const int id = dm_.listas().qryLookTipoPag.record(linha).value("TIPOPAG_ID").toInt();
    rodar([this, id] { c_.escolherTipoPagamento(id); });
  });
}

void FrmCadNFCeDadosView::ligar() {
  F& f = *form_;
  const std::pair<QLineEdit*, std::string FrmCadNFCeDados::*> textos[] = {
      {f.edtPesEan, &FrmCadNFCeDados::edtPesEan},
      {f.edtQuantidade, &FrmCadNFCeDados::edtQuantidade},
      {f.edtvalorunit, &FrmCadNFCeDados::edtvalorunit},
      {f.edtCpf, &FrmCadNFCeDados::edtCpf},
  };
  for (const auto& [edit, campo] : textos) {
    connect(edit, &QLineEdit::textEdited, this, [this, c = campo, e = edit](const QString& t) {
      c_.*c = t.toStdString();
      if (e == form_->edtCpf) cpfEditado_ = true;
    });
  }
  f.edtCpf->installEventFilter(this);
  f.lblNumNota->installEventFilter(this);
  f.RxSpeedButton2->installEventFilter(this);
  connect(f.btnInserirItem, &QPushButton::clicked, this, [this] { rodar([this] { c_.adicionarItem(); }); });
  connect(f.btnPesProduto, &QPushButton::clicked, this, [this] { rodar([this] { c_.pesquisarProduto(); }); });
  connect(f.RxSpeedButton2, &QPushButton::clicked, this, [this] { concluirVenda(); });
  connect(f.btnPesCadastro, &QPushButton::clicked, this, [this] { rodar([this] { c_.pesquisarCliente(); }); });
  connect(f.SpeedButton2, &QPushButton::clicked, this, [this] { rodar([this] { c_.abrirFormasDePagamento(); }); });
  connect(f.cbIncrementoEstoque, &QCheckBox::toggled, this, [this](bool v) {
    if (!mostrando_) c_.cbIncrementoEstoque = v;
  });
  connect(btnCloseForm, &QPushButton::clicked, this, [this] { reject(); });

  auto* alterar = new QAction(QStringLiteral("Alterar"), f.DbgVendaTemp);
  auto* excluir = new QAction(QStringLiteral("Excluir"), f.DbgVendaTemp);
  alterar->setObjectName("A1");
  excluir->setObjectName("E1");
  f.DbgVendaTemp->addAction(alterar);
  f.DbgVendaTemp->addAction(excluir);
  connect(alterar, &QAction::triggered, this, [this] { rodar([this] { c_.alterarItem(); }); });
  connect(excluir, &QAction::triggered, this, [this] { rodar([this] { c_.excluirItem(); }); });
  connect(f.DbgVendaTemp->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual) {
            if (mostrando_ || grade_->mudando() || !atual.isValid()) return;
            dm_.memProdutos.setAtual(atual.row());
            grade_->mostrarDeNovo();
          });
}

void FrmCadNFCeDadosView::escolherProduto(QComboBox* lookup, int linha) {
  const std::vector<int>& ids = idsDaLista_[lookup];
  if (linha < 0 || linha >= static_cast<int>(ids.size())) return;
  const int id = ids[static_cast<size_t>(linha)];
  if (lookup == form_->edtCodigo)
    rodar([this, id] { c_.escolherPorCodigo(id); });
  else
    rodar([this, id] { c_.escolherPorDescricao(id); });
}

void FrmCadNFCeDadosView::aoMostrar() {
  c_.FormActivate();
  resize(width(), kAlturaAtivada);
}

void FrmCadNFCeDadosView::concluirVenda() {
  if (concluindo_) return;
  concluindo_ = true;
  // A document typed and not yet settled is settled first, so the sale names its customer; a
  // refused one keeps the sale on the screen.
  const bool recusado = cpfEditado_ && focusWidget() == form_->edtCpf && !sairCpf();
  if (!recusado) rodar([this] { c_.concluirVenda(); });
  concluindo_ = false;
  retomarTeclado();
}

bool FrmCadNFCeDadosView::sairCpf() {
  c_.edtCpf = form_->edtCpf->text().toStdString();
  cpfEditado_ = false;
  c_.selecionarTexto = false;
  rodar([this] { c_.identificarCliente(); });
  if (!c_.selecionarTexto) return true;
  c_.selecionarTexto = false;
  // After the box has finished losing the focus, which would clear the selection.
  QTimer::singleShot(0, form_->edtCpf, &QLineEdit::selectAll);
  return false;
}

bool FrmCadNFCeDadosView::enterNaEntrada(QWidget* foco) {
  F& f = *form_;
  auto em = [foco](QComboBox* cb) { return foco == cb || foco == cb->lineEdit(); };
  if (foco == f.edtPesEan) {
    c_.edtPesEan = f.edtPesEan->text().toStdString();
    rodar([this] { c_.lerCodigoDeBarras(); });
  } else if (em(f.edtCodigo)) {
    rodar([this] { c_.confirmarCodigo(); });
  } else if (em(f.edtProduto)) {
    rodar([this] { c_.confirmarProduto(); });
  } else if (foco == f.edtvalorunit) {
    c_.edtvalorunit = f.edtvalorunit->text().toStdString();
    rodar([this] { c_.adicionarItem(); });
  } else {
    return false;
  }
  return true;
}

bool FrmCadNFCeDadosView::FormShortCut(QKeyEvent* e) {
  F& f = *form_;
  if (e->key() == Qt::Key_F3) {
    rodar([this] { c_.pesquisarProduto(); });
    return true;
  }
  if (e->key() == Qt::Key_F9) {
    concluirVenda();
    return true;
  }
  if (e->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  if (e->key() == Qt::Key_F6) {
    if (f.SpeedButton2->isEnabled()) rodar([this] { c_.abrirFormasDePagamento(); });
    return true;
  }
  QWidget* foco = focusWidget();
  // Delete in the item grid removes the selected line; the cashier goes on in the product box.
  if (e->key() == Qt::Key_Delete && foco == f.DbgVendaTemp) {
    rodar([this] { c_.excluirItem(); });
    (c_.edtPesEanVisible ? static_cast<QWidget*>(f.edtPesEan) : f.edtProduto)->setFocus();
    return true;
  }
  if (ehEnter(e)) {
    if (enterNaEntrada(foco)) return true;
    if (foco == f.DbgVendaTemp) return true;
    // Enter on a focused button presses it (the add button, the customer search).
    if (auto* b = qobject_cast<QPushButton*>(foco)) {
      b->click();
      return true;
    }
    return enterParaProximo(e);
  }
  // Only digits and backspace reach the CPF box; keys that type nothing (arrows, Delete) and the
  // keys that move between controls work as usual.
  const bool movimento = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape ||
                         e->key() == Qt::Key_Delete;
  if (foco == f.edtCpf && !e->text().isEmpty() && !movimento) {
    for (const QChar ch : e->text())
      if (!FrmCadNFCeDados::teclaAceitaNoCpf(ch.unicode())) return true;
    return false;
  }
  return FormView::FormShortCut(e);
}

void FrmCadNFCeDadosView::reject() {
  bool pode = false;
  protegido(ui(), [&] { pode = c_.podeFechar(); });
  if (pode) FormView::reject();
}

void FrmCadNFCeDadosView::mostrarDividido() {
  QLabel* l = form_->edtTipopag_varios;
  const QString texto = emDuasLinhas(l->font(), l->contentsRect().width() - 2 * l->margin(), q(c_.edtTipopag_varios));
  if (l->text() != texto) l->setText(texto);
}

bool FrmCadNFCeDadosView::eventFilter(QObject* alvo, QEvent* e) {
  F& f = *form_;
  switch (e->type()) {
    case QEvent::Resize:
      if (alvo == f.edtTipopag_varios) mostrarDividido();
      break;
    case QEvent::MouseButtonDblClick:
      if (alvo == f.lblNumNota) {
        rodar([this] { c_.informarNumeroNota(); });
        return true;
      }
      // The first click of a double click has already concluded the sale; the second would
      // record the next, empty one.
      if (alvo == f.RxSpeedButton2) return true;
      break;
    case QEvent::Show:
      // Opening a lookup's list tells which one the operator is searching with.
      if (alvo == f.edtCodigo->view()->parentWidget() || alvo == f.edtCodigo->completer()->popup()) c_.campopesq = 0;
      if (alvo == f.edtProduto->view()->parentWidget() || alvo == f.edtProduto->completer()->popup())
        c_.campopesq = 1;
      break;
    case QEvent::FocusOut:
      // Leaving the box for another control of the window; a message box or another window
      // taking the focus is no exit.
      if (alvo == f.edtCpf && !mostrando_) {
        const auto motivo = static_cast<QFocusEvent*>(e)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) sairCpf();
      }
      break;
    case QEvent::KeyPress:
      // A lookup's list takes the keys while it is open: F3, F6 and F9 keep their meaning (Enter is
      // the lookup's own).
      for (QComboBox* cb : {f.edtCodigo, f.edtProduto}) {
        if (alvo != cb->completer()->popup()) continue;
        auto* tecla = static_cast<QKeyEvent*>(e);
        if (tecla->key() != Qt::Key_F3 && tecla->key() != Qt::Key_F6 && tecla->key() != Qt::Key_F9) break;
        cb->completer()->popup()->hide();
        FormShortCut(tecla);
        return true;
      }
      break;
    default:
      break;
  }
  return FormView::eventFilter(alvo, e);
}

void FrmCadNFCeDadosView::mostrarFoto() {
  if (c_.imagemProduto == fotoMostrada_) return;
  fotoMostrada_ = c_.imagemProduto;
  QLabel* foto = form_->Image1;
  const QPixmap imagem(q(fotoMostrada_));
  if (imagem.isNull())
    foto->clear();
  else
    foto->setPixmap(imagem.scaled(foto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void FrmCadNFCeDadosView::mostrarFoco() {
  if (c_.foco.empty()) return;
  if (auto* w = findChild<QWidget*>(q(c_.foco))) {
    w->setFocus();
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (auto* cb = qobject_cast<QComboBox*>(w)) edit = cb->lineEdit();
    if (edit && c_.selecionarTexto) edit->selectAll();
  }
  c_.foco.clear();
  c_.selecionarTexto = false;
}

void FrmCadNFCeDadosView::atualizar() {
  mostrando_ = true;
  F& f = *form_;
  const bool entrada = !c_.somenteLeitura;
  f.edtPesEan->setVisible(c_.edtPesEanVisible);
  f.edtCodigo->setVisible(c_.edtCodigoVisible);
  for (QWidget* w : std::initializer_list<QWidget*>{f.edtPesEan, f.edtCodigo, f.edtProduto, f.edtQuantidade,
                                                     f.edtvalorunit, f.btnInserirItem, f.SpeedButton2,
                                                     f.RxSpeedButton2, f.btnPesCadastro, f.edtTipoPag})
    w->setEnabled(entrada);
  f.edtCpf->setReadOnly(!entrada);
  for (QAction* a : f.DbgVendaTemp->actions()) a->setEnabled(entrada);
  mostrarFoco();

  mostrarTexto(f.edtPesEan, c_.edtPesEan);
  if (digitando_ != f.edtCodigo) {
    if (f.edtCodigo->lineEdit()->text() != q(c_.edtCodigo)) f.edtCodigo->completer()->popup()->hide();
    mostrarEdicao(f.edtCodigo, c_.edtCodigo);
  }
  if (digitando_ != f.edtProduto) {
    // A description the controller set (or cleared, the item added) closes the list of the typing.
    if (f.edtProduto->lineEdit()->text() != q(c_.edtProduto)) f.edtProduto->completer()->popup()->hide();
    mostrarEdicao(f.edtProduto, c_.edtProduto);
  }
  mostrarTexto(f.edtQuantidade,
               f.edtQuantidade->hasFocus() ? c_.edtQuantidade : formatado("#,##0.0000", c_.edtQuantidade));
  mostrarTexto(f.edtvalorunit, c_.edtvalorunit);
  mostrarTexto(f.edtCpf, c_.edtCpf);
  mostrarTexto(f.edtcfop, c_.edtcfop);
  f.lblNomeCadastro->setText(q(c_.lblNomeCadastro));
  mostrarTexto(f.edtTotal, platform::formatFloat("#,##0.00", c_.edtTotal.toDouble()));
  f.cbIncrementoEstoque->setChecked(c_.cbIncrementoEstoque);
  f.lblData->setText(q(c_.lblData));
  f.lblNumNota->setText(q(c_.lblNumNota));
  f.lblAgente->setText(q(c_.lblAgente));
  mostrarTexto(f.MemoRespWS, c_.MemoRespWS);
  if (f.MemoResp->toPlainText() != q(c_.MemoResp)) f.MemoResp->setPlainText(q(c_.MemoResp));
  if (f.MemoDados->toPlainText() != q(c_.MemoDados)) f.MemoDados->setPlainText(q(c_.MemoDados));
  mostrarFoto();

  usarColuna(f.edtTipoPag, dm_.listas().qryLookTipoPag, "DESCRICAO");
  if (f.edtTipoPag->currentIndex() != c_.tipoPagAtual) f.edtTipoPag->setCurrentIndex(c_.tipoPagAtual);
  f.edtTipoPag->setVisible(c_.edtTipoPagVisible);
  mostrarDividido();
  f.edtTipopag_varios->setToolTip(q(c_.edtTipopag_varios));
  f.edtTipopag_varios->setAccessibleName(c_.edtTipopag_varios.empty() ? f.lblTipoPag->text()
                                                                      : q(c_.edtTipopag_varios));
  f.edtTipopag_varios->setVisible(c_.edtTipopag_variosVisible);
  f.lblResultado->setText(q(c_.lblResultado));

  grade_->mostrarDeNovo();
  const int atual = dm_.memProdutos.atual();
  if (atual >= 0 && f.DbgVendaTemp->currentIndex().row() != atual)
    f.DbgVendaTemp->setCurrentIndex(grade_->index(atual, 0));
  mostrando_ = false;
}
