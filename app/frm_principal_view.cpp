/*
 * Builds the main window with Qt widgets and ties it to its controller, FrmPrincipal. Clicks and
 * menu choices travel inward: most are passed to the controller's abrir under the control's own
 * name, so the names in the tables here must match those the controller knows. Results travel
 * outward through onChange, which makes atualizar copy the controller's fields into the labels.
 * The constructor builds the widgets first and then calls FormCreate; FormShow waits for the first
 * show event. The last part moves the frameless window by mouse.
 */
#include "app/frm_principal_view.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "app/menu_contexto.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace {
// fromStdString reads the bytes as UTF-8, so the controller's strings must be in that encoding for
// accents to display correctly.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A child QWidget does not paint its palette's Window colour by default, so without
// setAutoFillBackground the panel would show its parent's background.
void pintar(QWidget* w, const QColor& fundo, const QColor& texto) {
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, fundo);
  pal.setColor(QPalette::WindowText, texto);
  pal.setColor(QPalette::ButtonText, texto);
  w->setPalette(pal);
}
// The picture of the window's surface: the product's initial on its colour.
QPixmap emblema(int lado) {
  QPixmap p(lado, lado);
  // A new QPixmap holds undefined pixels; clearing it keeps the corners outside the circle
  // transparent.
  p.fill(Qt::transparent);
  QPainter pintor(&p);
  pintor.setRenderHint(QPainter::Antialiasing);
  pintor.setBrush(QColor(60, 141, 188));
  pintor.setPen(Qt::NoPen);
  // The 4 pixel margin keeps the smoothed edge inside the picture: for a side of 220 the circle is
  // 212 wide and the letter 110 pixels high.
  pintor.drawEllipse(p.rect().adjusted(4, 4, -4, -4));
  QFont f;
  f.setPixelSize(lado / 2);
  f.setBold(true);
  pintor.setFont(f);
  pintor.setPen(Qt::white);
  pintor.drawText(p.rect(), Qt::AlignCenter, "V");
  return p;
}
}  // namespace

FrmPrincipalView::FrmPrincipalView(FrmPrincipal& controller, QtUi& ui)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), c(controller), ui_(ui) {
  setObjectName("frmPrincipal");
  ui_.setDono(this);
  // The callback captures this view, and the destructor takes it off again.
  c.onChange = [this] { atualizar(); };
  setFixedSize(966, 558);
  pintar(this, QColor(236, 240, 245), Qt::black);

  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->setSpacing(0);
  auto* topo = new QWidget(this);  // top panel
  topo->setObjectName("pnlTopo");
  topo->setFixedHeight(6);
  pintar(topo, QColor(60, 141, 188), Qt::white);
  tudo->addWidget(topo);
  tudo->addWidget(criarBarra());
  // The stretch factor of 1 gives the surface the height that the top strip, the bar and the
  // bottom panel leave over.
  tudo->addWidget(criarSuperficie(), 1);
  tudo->addWidget(criarRodape());

  // FormCreate must come after the three panels are built: a change it announces runs atualizar,
  // which uses the labels and btnUser without checking for null.
  rodar([this] { c.FormCreate(); });
  connect(&timerRelogio, &QTimer::timeout, this, [this] {
    relogio->setText(q(platform::formatDateTime("hh:nn:ss", c.clock.now())));
  });
  timerRelogio.start(1000);
  // The timer first fires after a full second, so the clock is filled in once by hand to avoid
  // starting blank.
  relogio->setText(q(platform::formatDateTime("hh:nn:ss", c.clock.now())));

  // Subtracting the window's own centre turns the screen's centre into a top-left corner. With an
  // available area of 1920 by 1040 at the origin, (959, 519) minus (482, 278) puts the window at
  // (477, 241).
  if (QScreen* tela = QGuiApplication::primaryScreen()) move(tela->availableGeometry().center() - rect().center());
}

// The controller is held by reference and can outlive the view; a later onChange would otherwise
// call into a destroyed window.
FrmPrincipalView::~FrmPrincipalView() { c.onChange = nullptr; }

// Makes the button but connects nothing: the caller either passes it to ligar or connects its own
// handler. Callers that want another layout or icon size override these defaults afterwards.
QToolButton* FrmPrincipalView::item(QWidget* pai, const char* nome, const QString& texto, int icone) {
  auto* b = new QToolButton(pai);
  b->setObjectName(nome);
  b->setText(texto);
  b->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icone)));
  b->setIconSize(QSize(28, 28));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setMinimumWidth(64);
  return b;
}

void FrmPrincipalView::entrada(QMenu& menu, const char* nome, const QString& texto) {
  QAction* a = menu.addAction(texto);
  a->setObjectName(nome);
  // The name is copied into a std::string because the work runs after this function has returned.
  depoisDoMenu(a, [this, nome = std::string(nome)] { rodar([this, nome] { c.abrir(nome); }); });
}

// The menus are deleted as they close. An entry whose work runs an event loop of its own (a modal
// window, the folder dialog, the backup's progress) must not run inside the menu's delivery of the
// click or key that chose it: an event loop there deletes the menu while the toolkit is still in
// that menu's event handler, which then writes into freed memory once the work returns (the heap
// corrupted, the program aborting at a later event). Queued, the work starts once the menu's
// event has been handled.
template <class F>
void FrmPrincipalView::depoisDoMenu(QAction* entrada, F&& trabalho) {
  // The view, not the menu, is the receiver, so the queued work still arrives after the menu has
  // been deleted, and is dropped if the view itself goes first.
  connect(entrada, &QAction::triggered, this, std::forward<F>(trabalho), Qt::QueuedConnection);
}

// Registers the control for controle() and, when it is a button, makes its click open the window
// of that name. Controls whose click does something else are put into controles_ by hand instead.
void FrmPrincipalView::ligar(QObject* controle, const std::string& nome) {
  controles_[nome] = controle;
  // Both lambdas take the name by value; the parameter is a reference that may be gone by the time
  // of the click.
  auto abrir = [this, nome] { rodar([this, nome] { c.abrir(nome); }); };
  if (auto* b = qobject_cast<QAbstractButton*>(controle)) connect(b, &QAbstractButton::clicked, this, abrir);
}

QWidget* FrmPrincipalView::criarBarra() {
  auto* barra = new QWidget(this);
  barra->setObjectName("speedbar1");
  pintar(barra, QColor(44, 59, 65), Qt::white);
  barra->setStyleSheet(
      "QToolButton { color: white; background: transparent; border: none; padding: 2px; }"
      "QToolButton:hover { background: rgb(60, 141, 188); }"
      "QToolButton:disabled { color: rgb(120, 130, 135); }"
      "QLabel { color: white; }");
  auto* linha = new QHBoxLayout(barra);
  linha->setContentsMargins(8, 2, 8, 2);
  LblVisModelo = new QLabel(barra);
  LblVisModelo->setObjectName("LblVisModelo");
  LblVisModelo->setCursor(Qt::PointingHandCursor);
  // QLabel has no clicked signal, so eventFilter watches the label's mouse events and opens its
  // menu.
  LblVisModelo->installEventFilter(this);
  linha->addWidget(LblVisModelo);
  linha->addStretch(1);

  struct Item {
    const char* nome;
    const char* texto;
    QStyle::StandardPixmap icone;
    const char* dica = nullptr;
  };
  const Item itens[] = {
      {"btnCadastro", "Cadastro", QStyle::SP_DirHomeIcon},
      {"btnProdutos", "Produtos", QStyle::SP_FileDialogDetailedView},
      {"btnFinanceiro", "Financeiro", QStyle::SP_DialogSaveButton},
      {"btnEstoque", "Estoque", QStyle::SP_DriveHDIcon},
      {"BtnNotas", "Notas", QStyle::SP_FileDialogContentsView},
      {"btnNfce", "NFC-e", QStyle::SP_FileIcon, "Emitir NFC-e"},
      {"SpeedItem2", "NF-e", QStyle::SP_FileLinkIcon},
      {"btnXmlImport", "XML import", QStyle::SP_ArrowDown},
      {"btnUser", "Usuários", QStyle::SP_DirLinkIcon},
  };
  for (const auto& i : itens) {
    QToolButton* b = item(barra, i.nome, i.texto, i.icone);
    if (i.dica) b->setToolTip(i.dica);
    ligar(b, i.nome);
    linha->addWidget(b);
  }
  // This lookup relies on the table above containing "btnUser". If the entry were renamed, the
  // pointer would be null and atualizar would dereference it.
  btnUser = qobject_cast<QToolButton*>(controles_["btnUser"]);
  QToolButton* sair = item(barra, "btnSair", "Sair", QStyle::SP_DialogCloseButton);
  // Not passed to ligar, since that would send the click to abrir; this button sets encerrar and
  // then closes the window, so code that runs on closing already finds the flag set.
  controles_["btnSair"] = sair;
  connect(sair, &QToolButton::clicked, this, [this] {
    rodar([this] { c.btnSairClick(); });
    close();
  });
  linha->addWidget(sair);
  return barra;
}

QWidget* FrmPrincipalView::criarSuperficie() {
  auto* sup = new QWidget(this);
  auto* grade = new QGridLayout(sup);
  grade->setContentsMargins(24, 16, 24, 16);
  Label3 = new QLabel(sup);
  Label3->setObjectName("Label3");
  QFont f = Label3->font();
  f.setPointSize(28);
  f.setBold(true);
  Label3->setFont(f);
  Label3->setStyleSheet("color: rgb(60, 141, 188);");
  grade->addWidget(Label3, 0, 0, 1, 2);

  Image1 = new QLabel(sup);
  Image1->setObjectName("Image1");
  Image1->setPixmap(emblema(220));
  Image1->setAlignment(Qt::AlignCenter);
  menuDeContexto(Image1, [this](QMenu& m) { montarMenuDaFigura(m); });
  grade->addWidget(Image1, 1, 0);

  auto* botoes = new QVBoxLayout;
  struct Botao {
    const char* nome;
    const char* texto;
    QStyle::StandardPixmap icone;
  };
  const Botao lista[] = {
      {"btnCadCadastro", "Cadastro", QStyle::SP_DirHomeIcon},
      {"btnCadNfce", "Emitir Cupom Fiscal", QStyle::SP_FileIcon},
      {"btnCadProduto", "Cadastrar Produto", QStyle::SP_FileDialogDetailedView},
      {"btnCadnotaSaida", "Emitir Nota de Saida", QStyle::SP_FileDialogContentsView},
      {"btnCadNfe", "NF-e", QStyle::SP_FileLinkIcon},
  };
  for (const auto& b : lista) {
    QToolButton* t = item(sup, b.nome, b.texto, b.icone);
    t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    t->setMinimumWidth(260);
    ligar(t, b.nome);
    botoes->addWidget(t);
  }
  botoes->addStretch(1);
  grade->addLayout(botoes, 1, 1);
  // Extra width goes to the picture's column and extra height to its row, leaving the buttons at
  // their natural width.
  grade->setColumnStretch(0, 1);
  grade->setRowStretch(1, 1);
  return sup;
}

QWidget* FrmPrincipalView::criarRodape() {
  auto* rodape = new QWidget(this);
  // Here the object name PnlUsuario belongs to the panel, while the member PnlUsuario is the label
  // inside it, whose object name is lblUsuario. A search by object name therefore finds a
  // different widget than the member.
  rodape->setObjectName("PnlUsuario");
  rodape->setToolTip("Login do Agente Conectado");
  pintar(rodape, QColor(44, 59, 65), Qt::white);
  rodape->setStyleSheet("QLabel { color: white; } QToolButton { background: transparent; border: none; }");
  auto* linha = new QHBoxLayout(rodape);
  linha->setContentsMargins(8, 2, 8, 2);
  PnlUsuario = new QLabel(rodape);
  PnlUsuario->setObjectName("lblUsuario");
  Label1 = new QLabel(rodape);
  Label1->setObjectName("Label1");
  relogio = new QLabel(rodape);
  relogio->setObjectName("relogio");
  QToolButton* ajustes = item(rodape, "btnAjustes", "", QStyle::SP_FileDialogListView);
  ajustes->setToolTip("Clique aqui para Ajustes do Sistema");
  ajustes->setIconSize(QSize(18, 18));
  ajustes->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ligar(ajustes, "btnAjustes");
  QToolButton* conexao = item(rodape, "btnconexao", "", QStyle::SP_DriveNetIcon);
  conexao->setIconSize(QSize(18, 18));
  conexao->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Registered by hand because its click runs the connection check rather than opening a window.
  controles_["btnconexao"] = conexao;
  connect(conexao, &QToolButton::clicked, this, [this] { rodar([this] { c.btnconexaoClick(); }); });
  // Every person changes their own password, whatever their level.
  auto* senha = new QToolButton(rodape);
  senha->setObjectName("btnAlterarSenha");
  senha->setText("Alterar minha senha");
  senha->setToolButtonStyle(Qt::ToolButtonTextOnly);
  senha->setCursor(Qt::PointingHandCursor);
  senha->setStyleSheet("QToolButton { color: white; text-decoration: underline; }");
  ligar(senha, "btnAlterarSenha");
  linha->addWidget(PnlUsuario);
  linha->addWidget(senha);
  linha->addStretch(1);
  linha->addWidget(Label1);
  linha->addWidget(ajustes);
  linha->addWidget(conexao);
  linha->addWidget(relogio);
  return rodape;
}

void FrmPrincipalView::montarMenuDoRotulo(QMenu& m) {
  entrada(m, "T1", "Tipo de Pagamento");
  entrada(m, "E1", "Etiquetas");
  entrada(m, "N3", "jogos");
  entrada(m, "C1", "Cheque");
  // The permission is read as the menu is built, which is why atualizar handles btnUser but has
  // nothing to do for this entry.
  if (c.ConsultasVisible) {
    QMenu* consultas = m.addMenu("Consultas");
    consultas->menuAction()->setObjectName("Consultas");
    entrada(*consultas, "N6", "_");
  }
}

void FrmPrincipalView::montarMenuDaFigura(QMenu& m) {
  QMenu* tela = m.addMenu("Opções da Tela");
  const struct {
    const char* nome;
    const char* texto;
    void (QWidget::*estado)();
  } estados[] = {
      {"Maximizar1", "Maximizar", &QWidget::showMaximized},
      {"Normalizar1", "Normalizar", &QWidget::showNormal},
      {"Minimizar1", "Minimizar", &QWidget::showMinimized},
  };
  for (const auto& e : estados) {
    QAction* a = tela->addAction(e.texto);
    a->setObjectName(e.nome);
    // The member pointer is copied into the lambda because the local table ends with this
    // function. These entries change the window's state directly, without going through rodar or
    // the controller.
    connect(a, &QAction::triggered, this, [this, estado = e.estado] { (this->*estado)(); });
  }
  QMenu* entradaNota = m.addMenu("Nota Entrada");
  entrada(*entradaNota, "N5", "Nova");
  entrada(*entradaNota, "V2", "Visualizar");
  QMenu* orcamento = m.addMenu("Orçamento");
  entrada(*orcamento, "N4", "Novo");
  entrada(*orcamento, "V1", "Visualizar");
  QAction* backup = m.addAction("backup");
  backup->setObjectName("b1");
  // Calls fazerbackup instead of abrir, but still goes through depoisDoMenu because the backup
  // shows a folder dialog and progress.
  depoisDoMenu(backup, [this] { rodar([this] { c.fazerbackup(); }); });
  entrada(m, "T2", "Tipo de Pagamento");
  entrada(m, "ComandasAbertas1", "Comandas abertas");
  entrada(m, "AlterarSenha1", "Alterar minha senha");
}

// Returns null for an unknown name. Menu entries are not found here, as entrada does not add them
// to controles_.
QObject* FrmPrincipalView::controle(const std::string& nome) const {
  auto it = controles_.find(nome);
  return it == controles_.end() ? nullptr : it->second;
}

// Copies one way, from controller to widgets, and rewrites all these fields on each call, so text
// set directly on one of these labels is lost at the next change.
void FrmPrincipalView::atualizar() {
  setWindowTitle(q(c.caption));
  Label1->setText(q(c.Label1));
  Label3->setText(q(c.Label3));
  PnlUsuario->setText(q(c.PnlUsuario));
  LblVisModelo->setText(q(c.LblVisModelo));
  QFont f = LblVisModelo->font();
  f.setPointSize(c.LblVisModeloFontSize);
  f.setBold(true);
  LblVisModelo->setFont(f);
  btnUser->setEnabled(c.btnUserEnabled);
}

void FrmPrincipalView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Qt sends further show events when a hidden window is shown again; the flag keeps the login
  // from running twice.
  if (mostrado_) return;
  mostrado_ = true;
  // The login runs once the window is on screen, from the event loop.
  QTimer::singleShot(0, this, [this] {
    rodar([this] { c.FormShow(); });
    // quit() acts on a running event loop, which is assured here because the timer delivers this
    // call from within it.
    if (c.encerrar) QApplication::quit();
  });
}

bool FrmPrincipalView::eventFilter(QObject* alvo, QEvent* e) {
  // The button is not checked, so releasing any mouse button over the label opens the menu just
  // below it.
  if (alvo == LblVisModelo && e->type() == QEvent::MouseButtonRelease) {
    abrirMenu(
        LblVisModelo, [this](QMenu& m) { montarMenuDoRotulo(m); },
        lista_abaixo::naTela(LblVisModelo, LblVisModelo->rect().bottomLeft()));
    return true;
  }
  return QWidget::eventFilter(alvo, e);
}

// The borderless window is moved by dragging its surface with the left button, and only so: the
// window follows the pointer itself (a move handed to the window system would go on with any
// button and could leave the screen), kept inside the screen's available area.
void FrmPrincipalView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    arrastando_ = true;
    // Stores where inside the window the pointer took hold. A press at (700, 400) on a window at
    // (477, 241) gives (223, 159); moving the pointer to (710, 390) then puts the corner at (487,
    // 231).
    pegaNaJanela_ = e->globalPosition().toPoint() - pos();
  }
  QWidget::mousePressEvent(e);
}

void FrmPrincipalView::mouseMoveEvent(QMouseEvent* e) {
  // The flag shows that the drag began with a press handled here; the button test stops the window
  // following the pointer if the release never reached it.
  if (arrastando_ && (e->buttons() & Qt::LeftButton)) {
    QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    QPoint canto = e->globalPosition().toPoint() - pegaNaJanela_;
    if (tela) canto = dentroDaArea(canto, frameGeometry().size(), tela->availableGeometry());
    move(canto);
  }
  QWidget::mouseMoveEvent(e);
}

void FrmPrincipalView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) arrastando_ = false;
  QWidget::mouseReleaseEvent(e);
}

// Limits the corner so the whole window fits in the area. QRect::right() is the last pixel inside,
// hence the + 1: with an area 1920 wide from 0 and a window 966 wide, x is at most 954, so 1200
// becomes 954 and -30 becomes 0. The max is applied last, so a window larger than the area keeps
// its top-left corner visible.
QPoint FrmPrincipalView::dentroDaArea(QPoint canto, QSize tamanho, const QRect& area) {
  const int x = std::max(area.left(), std::min(canto.x(), area.right() + 1 - tamanho.width()));
  const int y = std::max(area.top(), std::min(canto.y(), area.bottom() + 1 - tamanho.height()));
  return {x, y};
}
