/*
 * Builds the search dialog and connects its search boxes, buttons and grid to the controller. The
 * boxes write their choices into the controller as the operator makes them, and pesquisar reads
 * them from there when the search button or F3 runs it. The grid shows the controller's own query
 * model, and its current row is copied to linhaAtual, which is the row read after OK. A refresh
 * goes the other way, from the controller to the widgets.
 */
#include "app/frm_pes_mod_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

FrmPesModView::FrmPesModView(FrmPesMod& controller, QtUi& ui, QWidget* dono)
    : FormView(controller, ui, dono), c(controller) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->setSpacing(0);
  tudo->addWidget(criarPainelTitulo());

  painelPesquisa = new QWidget(this);
  auto* grade = new QGridLayout(painelPesquisa);
  grade->addWidget(new QLabel("Procurar:", painelPesquisa), 0, 0);
  grade->addWidget(new QLabel("Campo:", painelPesquisa), 0, 1);
  grade->addWidget(new QLabel("Tipo de Pesquisa:", painelPesquisa), 0, 2);
  EdtTexto = new QLineEdit(painelPesquisa);
  EdtTexto->setObjectName("EdtTexto");
  comboPes = new QComboBox(painelPesquisa);
  comboPes->setObjectName("comboPes");
  CmbTPesq = new QComboBox(painelPesquisa);
  CmbTPesq->setObjectName("CmbTPesq");
  // The items are the controller's own constants because the kind is passed both ways as text; a
  // translated label here would no longer match its comparisons.
  CmbTPesq->addItems({FrmPesMod::kParecido, FrmPesMod::kIdentico});
  SpeedButton1 = new QToolButton(painelPesquisa);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  SpeedButton1->setToolTip("Pesquisar (F3)");
  grade->addWidget(EdtTexto, 1, 0);
  grade->addWidget(comboPes, 1, 1);
  grade->addWidget(CmbTPesq, 1, 2);
  grade->addWidget(SpeedButton1, 1, 3);
  grade->setColumnStretch(0, 1);
  tudo->addWidget(painelPesquisa);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName("DBGrid1");
  // The grid is given the controller's model itself, not a copy, so the rows abrir loads are the
  // rows shown. The controller must therefore outlive the grid's use of it.
  delegate_ = criarGrade(DBGrid1, &c.qryModelo, false);
  tudo->addWidget(DBGrid1, 1);

  auto* rodape = new QWidget(this);
  auto* botoes = new QHBoxLayout(rodape);
  botoes->addStretch(1);
  BtnGravar = botao("Ok", rodape);
  BtnGravar->setObjectName("BtnGravar");
  BtnCancelar = botao("Cancelar", rodape);
  BtnCancelar->setObjectName("BtnCancelar");
  botoes->addWidget(BtnGravar);
  botoes->addWidget(BtnCancelar);
  tudo->addWidget(rodape);
  resize(720, 460);

  // Sends the search box's events through eventFilter before the box handles them.
  EdtTexto->installEventFilter(this);
  connect(EdtTexto, &QLineEdit::textEdited, this, [this](const QString& t) { c.EdtTexto = t.toStdString(); });
  // activated fires for the operator's choice and not for the changes atualizar makes. The text is
  // then selected, so typing replaces the old search.
  connect(CmbTPesq, &QComboBox::activated, this, [this](int) {
    c.CmbTPesq = CmbTPesq->currentText().toStdString();
    EdtTexto->setFocus();
    EdtTexto->selectAll();
  });
  connect(comboPes, &QComboBox::activated, this, [this](int i) { c.comboPesIndex = i; });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { rodar([this] { c.pesquisar(); }); });
  connect(BtnGravar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnGravarClick(); }); });
  connect(BtnCancelar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnCancelarClick(); }); });
  connect(btnCloseForm, &QPushButton::clicked, this, [this] { rodar([this] { c.btnCloseFormClick(); }); });
  connect(DBGrid1, &QTableView::doubleClicked, this, [this] { rodar([this] { c.escolherLinha(); }); });
  // The selection model belongs to the model set on the view: setting another model later would
  // replace it and leave linhaAtual without updates. An invalid index becomes -1, the controller's
  // value for no row.
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual) { c.linhaAtual = atual.isValid() ? atual.row() : -1; });
}

// The focus is set after FormShow, so the operator can type a search as soon as the first result
// is there.
void FrmPesModView::aoMostrar() {
  c.FormShow();
  EdtTexto->setFocus();
}

void FrmPesModView::atualizar() {
  lblCaptionForm->setText(QString::fromStdString(c.lblCaptionForm));
  mostrarTexto(EdtTexto, c.EdtTexto);
  CmbTPesq->setCurrentText(QString::fromStdString(c.CmbTPesq));
  // The list is refilled when its length differs, which spares rebuilding it at each refresh.
  if (comboPes->count() != static_cast<int>(c.comboPes.size())) {
    comboPes->clear();
    for (const auto& item : c.comboPes) {
      // Each item is a title, a TAB and a field name: the list shows the title.
      QString s = QString::fromStdString(item);
      // The field name is kept as the item's data: "Nome", a TAB and "NOME" show "Nome" and hold
      // "NOME". The search itself uses the index, so the order must stay that of the controller's
      // list.
      comboPes->addItem(s.section('\t', 0, 0), s.section('\t', 1));
    }
  }
  // Done after the refill, since clearing and adding items changes the index; -1 leaves nothing
  // chosen.
  comboPes->setCurrentIndex(c.comboPesIndex);
  mostrarGrade(DBGrid1, delegate_, c.qryModelo, c.colunas, c.linhaAtual);
}

// F3 searches whichever widget has the focus, while Enter is taken here only on the grid. Every
// other key is left to FormView, so a derived dialog that overrides this should call it for the
// keys it does not handle.
bool FrmPesModView::FormShortCut(QKeyEvent* e) {
  if (e->key() == Qt::Key_F3) {
    rodar([this] { c.pesquisar(); });
    return true;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == DBGrid1) {
    rodar([this] { c.escolherLinha(); });
    return true;
  }
  return FormView::FormShortCut(e);
}

// Returning true swallows the key press, so the box never receives it; all other events go on to
// FormView.
bool FrmPesModView::eventFilter(QObject* alvo, QEvent* e) {
  // Search texts never hold an apostrophe.
  if (alvo == EdtTexto && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->text() == "'") return true;
  return FormView::eventFilter(alvo, e);
}
