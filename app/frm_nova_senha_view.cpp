/*
 * Builds the dialog that asks for the new password twice and links it to its controller. Edits go
 * into the controller's two strings as they are typed, and OK, Cancelar and their keys run its
 * handlers through rodar. The checks are all in the controller; atualizar only shows its state,
 * including the boxes it has emptied and its request for the focus.
 */
#include "app/frm_nova_senha_view.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

FrmNovaSenhaView::FrmNovaSenhaView(FrmNovaSenha& controller, QtUi& ui, QWidget* dono)
    : FormView(controller, ui, dono), c(controller) {
  // CustomizeWindowHint turns off the default title bar hints and only the title is asked for
  // again, so no close button is requested.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  setWindowTitle(FrmNovaSenha::kCaption);
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(16, 12, 16, 12);
  auto* aviso = new QLabel(FrmNovaSenha::kAviso, this);
  aviso->setObjectName("LblAviso");
  // The notice is a long sentence: without wrapping it would set the width of the dialog.
  aviso->setWordWrap(true);
  tudo->addWidget(aviso);

  auto* campos = new QFormLayout;
  EdtSenha = new QLineEdit(this);
  EdtSenha->setObjectName("EdtSenha");
  EdtSenha->setEchoMode(QLineEdit::Password);
  EdtCSenha = new QLineEdit(this);
  EdtCSenha->setObjectName("EdtCSenha");
  EdtCSenha->setEchoMode(QLineEdit::Password);
  campos->addRow("Nova Senha", EdtSenha);
  campos->addRow("Confirma Nova Senha :", EdtCSenha);
  tudo->addLayout(campos);

  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  BtnOk = botao("OK", this);
  BtnOk->setObjectName("BtnOk");
  BtnCancelar = botao("Cancelar", this);
  BtnCancelar->setObjectName("BtnCancelar");
  botoes->addWidget(BtnOk);
  botoes->addWidget(BtnCancelar);
  tudo->addLayout(botoes);
  setMinimumWidth(380);
  adjustSize();

  // Only the operator's typing fires textEdited; the setText calls of a refresh do not.
  connect(EdtSenha, &QLineEdit::textEdited, this, [this](const QString& t) { c.EdtSenha = t.toStdString(); });
  connect(EdtCSenha, &QLineEdit::textEdited, this, [this](const QString& t) { c.EdtCSenha = t.toStdString(); });
  connect(BtnOk, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnOkClick(); }); });
  connect(BtnCancelar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnCancelarClick(); }); });
  EdtSenha->setFocus();
}

void FrmNovaSenhaView::atualizar() {
  mostrarTexto(EdtSenha, c.EdtSenha);
  mostrarTexto(EdtCSenha, c.EdtCSenha);
  // recusar sets this flag after a refusal. It is cleared on use, so one refusal moves the focus
  // once and later refreshes leave the cursor alone.
  if (c.focarSenha) {
    c.focarSenha = false;
    EdtSenha->setFocus();
    EdtSenha->selectAll();
  }
}

bool FrmNovaSenhaView::FormShortCut(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // OK runs only from the confirmation box, so Enter in the first box cannot submit before the
      // second is reached.
      if (focusWidget() == EdtCSenha)
        rodar([this] { c.BtnOkClick(); });
      else
        focusNextChild();
      return true;
    case Qt::Key_Escape:
      rodar([this] { c.BtnCancelarClick(); });
      return true;
    default:
      return false;
  }
}
