/*
 * Lays out the list window and wires it to its controller. Clicks go through rodar to the
 * controller's handlers, the virtual ones reaching a derived list's version. State comes back in
 * atualizar, which copies the title, the delete permission and the current row to the widgets,
 * while the grid's selection writes linhaAtual in the controller.
 */
#include "app/frm_vis_mod_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>

// pai must not be null: its style supplies the icon.
QToolButton* FrmVisModView::itemBarra(const char* nome, const QString& texto, QStyle::StandardPixmap icone,
                                      QWidget* pai) {
  auto* b = new QToolButton(pai);
  b->setObjectName(nome);
  b->setText(texto);
  b->setIcon(pai->style()->standardIcon(icone));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setMinimumWidth(72);
  return b;
}

FrmVisModView::FrmVisModView(FrmVisMod& controller, QtUi& ui, QWidget* dono)
    : FormView(controller, ui, dono), c(controller) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->setSpacing(0);
  tudo->addWidget(criarPainelTitulo());

  SpbTop = new QWidget(this);
  SpbTop->setObjectName("SpbTop");
  auto* barra = new QHBoxLayout(SpbTop);
  barra->setContentsMargins(4, 2, 4, 2);
  auto* secao = new QLabel("Cadastro", SpbTop);
  secao->setEnabled(false);
  barra->addWidget(secao);
  BtnNovo = itemBarra("BtnNovo", "&Novo", QStyle::SP_FileIcon, SpbTop);
  BtnAlterar = itemBarra("BtnAlterar", "&Alterar", QStyle::SP_FileDialogContentsView, SpbTop);
  BtnExcluir = itemBarra("BtnExcluir", "&Excluir", QStyle::SP_TrashIcon, SpbTop);
  BtnPesquisar = itemBarra("BtnPesquisar", "&Pesquisar", QStyle::SP_FileDialogInfoView, SpbTop);
  btnSair = itemBarra("btnSair", "Sair", QStyle::SP_DialogCloseButton, SpbTop);
  for (QToolButton* b : {BtnNovo, BtnAlterar, BtnExcluir, BtnPesquisar}) barra->addWidget(b);
  barra->addStretch(1);
  barra->addWidget(btnSair);
  tudo->addWidget(SpbTop);

  auto* area = new QWidget(this);
  corpo = new QVBoxLayout(area);
  corpo->setContentsMargins(4, 4, 4, 4);
  RxDBGrid1 = new QTableView(area);
  RxDBGrid1->setObjectName("RxDBGrid1");
  // This sets the model, which gives the grid the selection model connected at the end, so it must
  // come first.
  delegate_ = criarGrade(RxDBGrid1, &c.DtsModelo, true);
  corpo->addWidget(RxDBGrid1, 1);
  tudo->addWidget(area, 1);
  resize(780, 480);

  connect(BtnNovo, &QToolButton::clicked, this, [this] { rodar([this] { c.novo(); }); });
  connect(BtnAlterar, &QToolButton::clicked, this, [this] { rodar([this] { c.abrir(); }); });
  connect(BtnExcluir, &QToolButton::clicked, this, [this] { rodar([this] { c.excluir(); }); });
  connect(BtnPesquisar, &QToolButton::clicked, this, [this] { rodar([this] { c.pesquisar(); }); });
  connect(btnSair, &QToolButton::clicked, this, [this] { rodar([this] { c.btnSairClick(); }); });
  connect(btnCloseForm, &QPushButton::clicked, this, [this] { rodar([this] { c.btnCloseFormClick(); }); });
  // The press that begins a double click has already made the row current, so abrir finds it in
  // linhaAtual.
  connect(RxDBGrid1, &QTableView::doubleClicked, this, [this] { rodar([this] { c.abrir(); }); });
  // A paged list asks for its next rows as the grid scrolls to the last ones it holds.
  connect(RxDBGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    // With a maximum of 180, loading starts at 178; maisLinhas ends the queries once a page comes
    // back short.
    if (c.maisLinhas && v >= RxDBGrid1->verticalScrollBar()->maximum() - 2) rodar([this] { c.carregarMais(); });
  });
  // A model reset clears the selection without this signal, so after a query linhaAtual holds what
  // the controller set.
  connect(RxDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual) { c.linhaAtual = atual.isValid() ? atual.row() : -1; });
}

void FrmVisModView::atualizar() {
  lblCaptionForm->setText(QString::fromStdString(c.lblCaptionForm));
  // The flag governs the button alone; the base excluir checks the user's level again.
  BtnExcluir->setEnabled(c.BtnExcluirEnabled);
  mostrarGrade(RxDBGrid1, delegate_, c.DtsModelo, c.colunas, c.linhaAtual);
}
