/*
 * Builds the login dialog and keeps it in step with its controller, which holds the state. Text
 * the operator types is copied into the controller at once, and the buttons and keys run the
 * controller's handlers through rodar. In the other direction atualizar writes the controller's
 * fields into the widgets. The widgets must exist before atualizar runs, so the constructor
 * creates them all.
 */
#include "app/frm_login_view.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

FrmLoginView::FrmLoginView(FrmLogin& controller, QtUi& ui, QWidget* dono)
    : FormView(controller, ui, dono), c(controller) {
  // The login is an ordinary dialog with a title bar: its caption greets the operator.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(16, 12, 16, 12);

  auto* titulo = new QLabel(FrmLogin::kTitulo, this);
  QFont f = titulo->font();
  f.setBold(true);
  // The title is 6 points above the dialog's own font: a 9 point default gives 15.
  f.setPointSize(f.pointSize() + 6);
  titulo->setFont(f);
  tudo->addWidget(titulo);

  auto* campos = new QFormLayout;
  EdtLogin = new QLineEdit(this);
  EdtLogin->setObjectName("EdtLogin");
  EdtSenha = new QLineEdit(this);
  EdtSenha->setObjectName("EdtSenha");
  EdtSenha->setEchoMode(QLineEdit::Password);
  campos->addRow("Login:", EdtLogin);
  campos->addRow("Senha:", EdtSenha);
  tudo->addLayout(campos);

  auto* conectando = new QHBoxLayout;
  ImgConectand = new QLabel(this);
  ImgConectand->setObjectName("ImgConectand");
  ImgConectand->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
  LblConectando = new QLabel(FrmLogin::kConectando, this);
  LblConectando->setObjectName("LblConectando");
  conectando->addWidget(ImgConectand);
  // The stretch of 1 gives the text the rest of the row and keeps the icon beside it at the left.
  conectando->addWidget(LblConectando, 1);
  tudo->addLayout(conectando);
  LblHint = new QLabel(this);
  LblHint->setObjectName("LblHint");
  tudo->addWidget(LblHint);

  auto* botoes = new QHBoxLayout;
  botoes->addStretch(1);
  BtnEntrar = botao("Login", this);
  BtnEntrar->setObjectName("BtnEntrar");
  BtnCancelar = botao("Cancelar", this);
  BtnCancelar->setObjectName("BtnCancelar");
  botoes->addWidget(BtnEntrar);
  botoes->addWidget(BtnCancelar);
  tudo->addLayout(botoes);
  setMinimumWidth(380);
  adjustSize();

  // textEdited fires for the operator's typing but not for setText, so what atualizar writes does
  // not come back here as an edit.
  connect(EdtLogin, &QLineEdit::textEdited, this, [this](const QString& t) { c.EdtLogin = t.toStdString(); });
  connect(EdtSenha, &QLineEdit::textEdited, this, [this](const QString& t) { c.EdtSenha = t.toStdString(); });
  connect(BtnEntrar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnEntrarClick(); }); });
  connect(BtnCancelar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnCancelarClick(); }); });
  EdtLogin->setFocus();
}

void FrmLoginView::atualizar() {
  setWindowTitle(QString::fromStdString(c.caption));
  mostrarTexto(EdtLogin, c.EdtLogin);
  mostrarTexto(EdtSenha, c.EdtSenha);
  LblConectando->setVisible(c.LblConectandoVisible);
  // Icon and text follow the same flag, so the notice shows or hides as a whole.
  ImgConectand->setVisible(c.LblConectandoVisible);
  LblHint->setVisible(c.LblHintVisible);
  LblHint->setText(QString::fromStdString(c.LblHint));
  // A one-time request from the controller: the flag is cleared as it is served, otherwise each
  // later refresh would select the password again and the next key typed would replace it.
  if (c.selecionarSenha) {
    c.selecionarSenha = false;
    EdtSenha->setFocus();
    EdtSenha->selectAll();
  }
  // The connecting notice must paint before the connection blocks this thread.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool FrmLoginView::FormShortCut(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // focusNextChild follows the tab order, so Enter on a button also moves the focus on here
      // instead of logging in.
      if (focusWidget() == EdtSenha)
        rodar([this] { c.BtnEntrarClick(); });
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
