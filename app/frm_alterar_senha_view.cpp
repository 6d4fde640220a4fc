/*
 * Ties the three password boxes to the controller's strings in both directions. Typing copies a
 * box into its string, and atualizar writes the strings back, which empties the boxes once the
 * controller has cleared them. Buttons and keys run the controller's handlers through rodar, so
 * each is followed by atualizar, which also moves the focus where a refusal asked.
 */
#include "app/frm_alterar_senha_view.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

FrmAlterarSenhaView::FrmAlterarSenhaView(FrmAlterarSenha& controller, QtUi& ui, QWidget* dono)
    : FormView(controller, ui, dono), c(controller) {
  setObjectName("frmAlterarSenha");
  // Replaces the borderless style FormView sets: this window builds no title panel and needs the
  // system's title bar, here without a close button.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  setWindowTitle(FrmAlterarSenha::kCaption);
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(16, 12, 16, 12);

  auto* campos = new QFormLayout;
  auto caixa = [this](const char* nome) {
    auto* e = new QLineEdit(this);
    e->setObjectName(nome);
    e->setEchoMode(QLineEdit::Password);
    return e;
  };
  EdtSenhaAtual = caixa("EdtSenhaAtual");
  EdtSenha = caixa("EdtSenha");
  EdtCSenha = caixa("EdtCSenha");
  campos->addRow("Senha atual", EdtSenhaAtual);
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

  // textEdited fires for typing but not for setText, so atualizar's writes do not come back here.
  connect(EdtSenhaAtual, &QLineEdit::textEdited, this, [this](const QString& t) { c.EdtSenhaAtual = t.toStdString(); });
  connect(EdtSenha, &QLineEdit::textEdited, this, [this](const QString& t) { c.EdtSenha = t.toStdString(); });
  connect(EdtCSenha, &QLineEdit::textEdited, this, [this](const QString& t) { c.EdtCSenha = t.toStdString(); });
  connect(BtnOk, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnOkClick(); }); });
  connect(BtnCancelar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnCancelarClick(); }); });
  atualizar();
}

void FrmAlterarSenhaView::atualizar() {
  mostrarTexto(EdtSenhaAtual, c.EdtSenhaAtual);
  mostrarTexto(EdtSenha, c.EdtSenha);
  mostrarTexto(EdtCSenha, c.EdtCSenha);
  QLineEdit* alvo = c.foco == FrmAlterarSenha::Foco::SenhaAtual ? EdtSenhaAtual
                    : c.foco == FrmAlterarSenha::Foco::NovaSenha ? EdtSenha
                                                                 : nullptr;
  // The request serves once; left set, the next repaint would pull the focus back to that box.
  c.foco = FrmAlterarSenha::Foco::Nenhum;
  if (alvo) {
    alvo->setFocus();
    alvo->selectAll();
  }
}

bool FrmAlterarSenhaView::FormShortCut(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on a button also just moves the focus; it does not press it.
      if (focusWidget() == EdtCSenha)
        rodar([this] { c.BtnOkClick(); });
      else
        focusNextChild();
      return true;
    // FormView would use up Escape without closing; going through Cancelar also clears the typed
    // passwords.
    case Qt::Key_Escape:
      rodar([this] { c.BtnCancelarClick(); });
      return true;
    default:
      return false;
  }
}
