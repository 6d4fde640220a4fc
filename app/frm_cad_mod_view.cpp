/*
 * Builds the frame derived editors fill through corpo and sends its three buttons to the
 * controller's virtual handlers, so a derived editor's overrides run. Titles stay blank until the
 * first repaint, which follows the first show.
 */
#include "app/frm_cad_mod_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>

FrmCadModView::FrmCadModView(FrmCadMod& controller, QtUi& ui, QWidget* dono)
    : FormView(controller, ui, dono), c(controller) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->setSpacing(0);
  // Must come before the connections below: criarPainelTitulo creates btnCloseForm, and also the
  // label atualizar writes to.
  tudo->addWidget(criarPainelTitulo());
  corpo = new QWidget(this);
  corpo->setObjectName("corpo");
  tudo->addWidget(corpo, 1);

  auto* rodape = new QWidget(this);
  rodape->setObjectName("pnlBotoes");
  rodape->setAutoFillBackground(true);
  QPalette pal = rodape->palette();
  pal.setColor(QPalette::Window, QColor(44, 59, 65));
  rodape->setPalette(pal);
  auto* botoes = new QHBoxLayout(rodape);
  botoes->addStretch(1);
  BtnGravar = botao("Salvar", rodape);
  BtnGravar->setObjectName("BtnGravar");
  BtnCancelar = botao("Cancelar", rodape);
  BtnCancelar->setObjectName("BtnCancelar");
  botoes->addWidget(BtnGravar);
  botoes->addWidget(BtnCancelar);
  tudo->addWidget(rodape);

  connect(BtnGravar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnGravarClick(); }); });
  connect(BtnCancelar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnCancelarClick(); }); });
  connect(btnCloseForm, &QPushButton::clicked, this, [this] { rodar([this] { c.btnCloseFormClick(); }); });
}

void FrmCadModView::atualizar() {
  setWindowTitle(QString::fromStdString(c.caption));
  lblCaptionForm->setText(QString::fromStdString(c.lblCaptionForm));
}

// Enter is tried first; what it leaves, such as Enter in a memo or Escape, goes to FormView, which
// uses up Escape without closing the editor.
bool FrmCadModView::FormShortCut(QKeyEvent* e) { return enterParaProximo(e) || FormView::FormShortCut(e); }
