/*
 * Ties the designed form to the controller's record in both directions. The constructor fills the
 * combo boxes and connects the signals once; from then on the operator's edits go into
 * c_.controles, and atualizar copies the record back to the widgets. Three tables of member
 * pointers drive both directions for the plain boxes, while the state, timeout, radio and memo
 * controls are wired by hand. mostrando_ marks the time when atualizar is writing, so that the
 * signals it sets off are not taken for edits.
 */
#include "frontend/config/frm_config_nfe_view.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/lista_abaixo.h"
#include "frontend/config/fr_selecionar_certificado_view.h"
#include "ui_frm_config_nfe.h"

namespace {

using Cfg = frontend::ConfiguracaoFiscal;

// Which record field each control holds.
struct LigTexto {
  // Pointers to members, not to widgets, let the tables be constants that exist before any form
  // does; the form and the record are applied with .* at the point of use.
  QLineEdit* frontend::Ui::FrmConfigNfeForm::*controle;
  std::string Cfg::*campo;
};
struct LigMarca {
  QCheckBox* frontend::Ui::FrmConfigNfeForm::*controle;
  bool Cfg::*campo;
};
struct LigIndice {
  QComboBox* frontend::Ui::FrmConfigNfeForm::*controle;
  int Cfg::*campo;
  const char* itens;  // the list of FrmConfigNfe::itens
};

using F = frontend::Ui::FrmConfigNfeForm;

// A row here serves both ligar, which records the edits, and atualizar, which shows the value, so
// a new line edit needs one row and no further code in either.
const LigTexto kTextos[] = {
    {&F::edtCaminho, &Cfg::Caminho},           {&F::edtSenha, &Cfg::Senha},
    {&F::edtNumSerie, &Cfg::NumSerie},         {&F::edtArquivoCAServidor, &Cfg::ArquivoCAServidor},
    {&F::edtPathLogs, &Cfg::PathSalvar},
    {&F::edtFormatoAlerta, &Cfg::FormatoAlerta}, {&F::edtIdToken, &Cfg::IdToken},
    {&F::edtToken, &Cfg::Token},               {&F::edtPathSchemas, &Cfg::PathSchemas},
    {&F::edtProxyHost, &Cfg::ProxyHost},       {&F::edtProxyPorta, &Cfg::ProxyPorta},
    {&F::edtProxyUser, &Cfg::ProxyUser},       {&F::edtProxySenha, &Cfg::ProxyPass},
    {&F::edtAguardar, &Cfg::Aguardar},         {&F::edtTentativas, &Cfg::Tentativas},
    {&F::edtIntervalo, &Cfg::Intervalo},       {&F::edtEmitCNPJ, &Cfg::EmitCNPJ},
    {&F::edtEmitIE, &Cfg::EmitIE},             {&F::edtEmitRazao, &Cfg::EmitRazao},
    {&F::edtEmitFantasia, &Cfg::EmitFantasia}, {&F::edtEmitFone, &Cfg::EmitFone},
    {&F::edtEmitCEP, &Cfg::EmitCEP},           {&F::edtEmitLogradouro, &Cfg::EmitLogradouro},
    {&F::edtEmitNumero, &Cfg::EmitNumero},     {&F::edtEmitComp, &Cfg::EmitComp},
    {&F::edtEmitBairro, &Cfg::EmitBairro},     {&F::edtEmitCodCidade, &Cfg::EmitCodCidade},
    {&F::edtEmitCidade, &Cfg::EmitCidade},     {&F::edtEmitUF, &Cfg::EmitUF},
    {&F::edtPathNFe, &Cfg::PathNFe},           {&F::edtPathCan, &Cfg::PathCan},
    {&F::edtPathInu, &Cfg::PathInu},           {&F::edtPathDPEC, &Cfg::PathDPEC},
    {&F::edtPathCCe, &Cfg::PathCCe},           {&F::edtPathEvento, &Cfg::PathEvento},
    {&F::edtLogoMarca, &Cfg::LogoMarca},       {&F::edtSmtpHost, &Cfg::SmtpHost},
    {&F::edtSmtpPort, &Cfg::SmtpPort},         {&F::edtSmtpUser, &Cfg::SmtpUser},
    {&F::edtSmtpPass, &Cfg::SmtpPass},         {&F::edtEmailAssunto, &Cfg::EmailAssunto},
};

const LigMarca kMarcas[] = {
    {&F::ckSalvar, &Cfg::Salvar},
    {&F::cbxAtualizarXML, &Cfg::AtualizarXML},
    {&F::cbxExibirErroSchema, &Cfg::ExibirErroSchema},
    {&F::cbxRetirarAcentos, &Cfg::RetirarAcentos},
    {&F::cbxVisualizar, &Cfg::Visualizar},
    {&F::cbxSalvarSOAP, &Cfg::SalvarSOAP},
    {&F::cbxAjustarAut, &Cfg::AjustarAut},
    {&F::cbxSalvarArqs, &Cfg::ArqSalvar},
    {&F::cbxPastaMensal, &Cfg::PastaMensal},
    {&F::cbxAdicionaLiteral, &Cfg::AddLiteral},
    {&F::cbxEmissaoPathNFe, &Cfg::EmissaoPathNFe},
    {&F::cbxSalvaPathEvento, &Cfg::SalvarPathEvento},
    {&F::cbxSepararPorCNPJ, &Cfg::SepararPorCNPJ},
    {&F::cbxSepararPorModelo, &Cfg::SepararPorModelo},
    {&F::cbEmailSSL, &Cfg::EmailSSL},
};

// cbSSLLib is listed for its items and its display, but ligar connects it separately. cbUF is
// absent because the record holds its text and not an index.
const LigIndice kIndices[] = {
    {&F::cbSSLLib, &Cfg::SSLLib, "cbSSLLib"},
    {&F::cbCryptLib, &Cfg::CryptLib, "cbCryptLib"},
    {&F::cbHttpLib, &Cfg::HttpLib, "cbHttpLib"},
    {&F::cbXmlSignLib, &Cfg::XmlSignLib, "cbXmlSignLib"},
    {&F::cbSSLType, &Cfg::SSLType, "cbSSLType"},
    {&F::cbFormaEmissao, &Cfg::FormaEmissao, "cbFormaEmissao"},
    {&F::cbModeloDF, &Cfg::ModeloDF, "cbModeloDF"},
    {&F::cbVersaoDF, &Cfg::VersaoDF, "cbVersaoDF"},
};

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

FrmConfigNfeView::FrmConfigNfeView(FrmConfigNfe& c, QtUi& ui, QWidget* dono)
    : FormView(c, ui, dono), c_(c), form_(std::make_unique<frontend::Ui::FrmConfigNfeForm>()) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->addWidget(criarPainelTitulo());
  lblCaptionForm->setText(q(c.caption));
  // The pages scroll when the screen is lower than a page: a layout squeezed below its controls'
  // least height draws some of them over others or not at all (the environment buttons of
  // "WebService" on a 768-line screen).
  auto* rolagem = new QScrollArea(this);
  // With this on, the page grows with the window, and scroll bars come only when the viewport is
  // smaller than the page's minimum size.
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto* pagina = new QWidget(rolagem);
  // The layout has to be in the page before setWidget receives it; Qt does not show a scroll
  // area's widget whose layout is added later.
  form_->setupUi(pagina);
  rolagem->setWidget(pagina);
  pagina_ = pagina;
  tudo->addWidget(rolagem, 1);
  setWindowTitle(q(c.caption));
  // The enumeration boxes hold their members in ordinal order, so an item index is the ordinal.
  for (const LigIndice& l : kIndices)
    for (const auto& item : FrmConfigNfe::itens(l.itens)) ((*form_).*l.controle)->addItem(q(item));
  for (const auto& uf : FrmConfigNfe::ufs()) form_->cbUF->addItem(q(uf));
  // Every list opens under its box, wherever the window manager put the window.
  for (QComboBox* cb : findChildren<QComboBox*>()) lista_abaixo::abrirAbaixo(cb);
  ligar();
  c_.mostrarLista = [this](FrSelecionarCertificado& lista) { return mostrarListaCertificados(this, lista); };
  connect(btnCloseForm, &QPushButton::clicked, this, [this] { rodar([this] { c_.modalResult = ModalResult::Cancel; }); });
  resize(640, 560);
}

// The callback captures this view, while the controller is held by reference and can outlive it.
// Once it is cleared, escolherCertificadoDoRepositorio shows no dialog and changes nothing.
FrmConfigNfeView::~FrmConfigNfeView() { c_.mostrarLista = nullptr; }

void FrmConfigNfeView::aoMostrar() {
  // With no screen at all, an area of 1366 by 768 stands in.
  const QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
  encaixarNaTela(tela ? tela->availableGeometry() : QRect(0, 0, 1366, 768));
}

void FrmConfigNfeView::encaixarNaTela(const QRect& area) {
  // Each page laid out once: the window takes the size of the largest, so that "Gravar" stays in
  // one place whatever page is open; never more than the screen holds (the pages then scroll).
  QSize maior = size();
  // The height taken by the rows outside the scroll area, each with the layout's spacing; a
  // negative spacing counts as 0.
  int acima = 0;
  for (int i = 0; i < layout()->count(); ++i)
    if (QLayoutItem* item = layout()->itemAt(i); !qobject_cast<QScrollArea*>(item->widget()))
      acima += item->sizeHint().height() + std::max(0, layout()->spacing());
  const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (auto* abas : findChildren<QTabWidget*>()) {
    const int atual = abas->currentIndex();
    for (int i = 0; i < abas->count(); ++i) {
      // Each page is opened in turn and the layout recomputed at once, since activate() does not
      // wait for the event loop; otherwise the hints could still be those of the page before. The
      // page that was open is restored after the loop.
      abas->setCurrentIndex(i);
      pagina_->layout()->activate();
      const QSize controles = pagina_->minimumSizeHint().expandedTo(pagina_->sizeHint());
      // The bar's width is reserved so that a vertical scroll bar does not take room from the
      // controls.
      maior = maior.expandedTo(QSize(controles.width() + barra + 4, controles.height() + acima + 4));
    }
    abas->setCurrentIndex(atual);
  }
  // The frame the window manager adds takes its share of the work area.
  const QSize cabe = area.size() - QSize(0, std::max(0, frameGeometry().height() - geometry().height()));
  // On an area 768 high with 30 of frame, cabe is 738 high, so a window that would need 900 gets
  // 738 and its page scrolls.
  maior = maior.boundedTo(cabe);
  // As the minimum size too, this keeps the operator from shrinking the window below what was
  // measured.
  setMinimumSize(maior);
  resize(maior);
}

void FrmConfigNfeView::ligar() {
  F& f = *form_;
  for (const LigTexto& l : kTextos) {
    auto campo = l.campo;
    // textEdited is emitted for the operator's typing and not for setText, so this one needs no
    // mostrando_ test.
    connect(f.*l.controle, &QLineEdit::textEdited, this, [this, campo](const QString& t) { c_.controles.*campo = t.toStdString(); });
  }
  for (const LigMarca& l : kMarcas) {
    auto campo = l.campo;
    connect(f.*l.controle, &QCheckBox::toggled, this, [this, campo](bool v) {
      // toggled is emitted for setChecked as well, hence the test.
      if (!mostrando_) c_.controles.*campo = v;
    });
  }
  for (const LigIndice& l : kIndices) {
    // This box must not store its index alone: escolherBibliotecaSsl passes the choice to the
    // component and then refreshes all four library boxes from it.
    if (l.controle == &F::cbSSLLib) continue;
    auto campo = l.campo;
    connect(f.*l.controle, QOverload<int>::of(&QComboBox::activated), this, [this, campo](int i) { c_.controles.*campo = i; });
  }
  // Clicking the back-end box chooses the matching trio.
  connect(f.cbSSLLib, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { rodar([this, i] { c_.escolherBibliotecaSsl(i); }); });
  connect(f.cbUF, QOverload<int>::of(&QComboBox::activated), this,
          [this](int i) { c_.controles.UF = form_->cbUF->itemText(i).toStdString(); });
  connect(f.seTimeOut, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) {
    // setValue limits a number to the spin box's range; without the test, merely showing a record
    // value outside that range would replace it with the limit.
    if (!mostrando_) c_.controles.TimeOut = v;
  });
  const std::pair<QRadioButton*, std::pair<int Cfg::*, int>> radios[] = {
      {f.rgTipoAmb_0, {&Cfg::Ambiente, 0}}, {f.rgTipoAmb_1, {&Cfg::Ambiente, 1}},
      {f.rgTipoDanfe_0, {&Cfg::TipoDanfe, 0}}, {f.rgTipoDanfe_1, {&Cfg::TipoDanfe, 1}}};
  for (const auto& [radio, alvo] : radios) {
    auto [campo, indice] = alvo;
    connect(radio, &QRadioButton::toggled, this, [this, campo, indice](bool v) {
      // One click emits two signals. Going from rgTipoAmb_0 to rgTipoAmb_1 sends false from the
      // first and true from the second, and only the second writes, storing 1.
      if (v && !mostrando_) c_.controles.*campo = indice;
    });
  }
  connect(f.mmEmailMsg, &QPlainTextEdit::textChanged, this, [this] {
    if (mostrando_) return;
    std::vector<std::string> linhas;
    for (const QString& l : form_->mmEmailMsg->toPlainText().split('\n')) linhas.push_back(l.toStdString());
    // Splitting an empty text gives one empty string, which is taken as no lines. A lone line
    // break gives two empty lines, and those are kept.
    if (linhas.size() == 1 && linhas[0].empty()) linhas.clear();
    c_.controles.EmailMsg = std::move(linhas);
  });
  connect(f.btnGravar, &QPushButton::clicked, this, [this] {
    // foco is read only after the save attempt, which either leaves it empty or sets it to the
    // object name of the refused box.
    rodar([this] { c_.gravarConfiguracoes(); });
    // A refused number keeps the operator in its box.
    if (auto* w = c_.foco.empty() ? nullptr : findChild<QWidget*>(q(c_.foco))) w->setFocus();
  });
  connect(f.Button1, &QPushButton::clicked, this, [this] { rodar([this] { c_.mostrarValidadeCertificado(); }); });
  connect(f.Button4, &QPushButton::clicked, this, [this] { rodar([this] { c_.mostrarCnpjCertificado(); }); });
  connect(f.sbtnCaminhoCert, &QToolButton::clicked, this, [this] { rodar([this] { c_.escolherArquivoCertificado(); }); });
  connect(f.SpeedButton1, &QToolButton::clicked, this, [this] { rodar([this] { c_.escolherCertificadoDoRepositorio(); }); });
  connect(f.sbtnArquivoCAServidor, &QToolButton::clicked, this,
          [this] { rodar([this] { c_.escolherArquivoCAServidor(); }); });
}

void FrmConfigNfeView::atualizar() {
  mostrando_ = true;
  F& f = *form_;
  const Cfg& cfg = c_.controles;
  for (const LigTexto& l : kTextos) mostrarTexto(f.*l.controle, cfg.*l.campo);
  for (const LigMarca& l : kMarcas) (f.*l.controle)->setChecked(cfg.*l.campo);
  for (const LigIndice& l : kIndices) {
    QComboBox* cb = f.*l.controle;
    const int i = cfg.*l.campo;
    // An index beyond the items leaves the box blank: 5 in cbModeloDF, which has two items,
    // becomes -1. The record keeps its 5 until an item is picked.
    cb->setCurrentIndex(i >= 0 && i < cb->count() ? i : -1);
  }
  // findText gives -1 for a state that is not in the list, which leaves the box blank and the
  // record as it was.
  f.cbUF->setCurrentIndex(f.cbUF->findText(q(cfg.UF)));
  f.cbSSLType->setEnabled(c_.cbSSLTypeHabilitado);
  f.seTimeOut->setValue(cfg.TimeOut);
  f.rgTipoAmb_0->setChecked(cfg.Ambiente == 0);
  f.rgTipoAmb_1->setChecked(cfg.Ambiente == 1);
  f.rgTipoDanfe_0->setChecked(cfg.TipoDanfe == 0);
  f.rgTipoDanfe_1->setChecked(cfg.TipoDanfe == 1);
  QStringList linhas;
  for (const auto& l : cfg.EmailMsg) linhas << q(l);
  // setPlainText resets the cursor and the undo history, so the memo is rewritten only when its
  // text differs from the record; otherwise a refresh would disturb an operator who is typing
  // there.
  if (f.mmEmailMsg->toPlainText() != linhas.join('\n')) f.mmEmailMsg->setPlainText(linhas.join('\n'));
  mostrando_ = false;
}

