#include "frontend/nfe/frm_cad_nfe_dados_view.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

#include "frontend/config/frm_config_nfe.h"
#include "frontend/dados/dm_nfe.h"
#include "platform/text.h"
#include "ui_frm_cad_nfe_dados.h"

namespace {

using F = frontend::Ui::FrmCadNfeDadosForm;

QString q(const std::string& s) { return QString::fromStdString(s); }

// An amount typed with the Brazilian separators ("1.234,50"); a text that is no number is 0.
double lerValor(const QString& texto) {
  QString t = texto.trimmed();
  t.remove(QStringLiteral("R$")).remove('.').replace(',', '.');
  bool ok = false;
  const double v = t.trimmed().toDouble(&ok);
  return ok ? v : 0;
}

// Header edits bound to a column of the note's row, typed as text.
struct LigTexto {
  QLineEdit* F::*controle;
  const char* campo;
};
const LigTexto kCabecalho[] = {
    {&F::DBEdit1, "NUMERO"},       {&F::DBEdit2, "NATOP"},        {&F::DBEdit3, "MODELO"},
    {&F::DBEdit4, "SERIE"},        {&F::DBEdit7, "DATA_ENT"},     {&F::DBEdit11, "UF"},
    {&F::DBEdit12, "CODIBGE"},     {&F::DATA_CONTIG, "DATA_CONTIG"}, {&F::JUST_CONTIG, "JUST_CONTIG"},
    {&F::CH_NFE_REF, "CH_NFE_REF"}, {&F::EXPORTA_UF_SAIDA, "EXPORTA_UF_SAIDA"},
    {&F::EXPORTA_LOCEXPORTA, "EXPORTA_LOCEXPORTA"}, {&F::EXPORTA_LOCDESPACHO, "EXPORTA_LOCDESPACHO"},
    {&F::IA_OBSCONT_CAMPO, "IA_OBSCONT_CAMPO"}, {&F::IA_OBSCONT_TEXTO, "IA_OBSCONT_TEXTO"},
    {&F::IA_OBSFISCO_CAMPO, "IA_OBSFISCO_CAMPO"}, {&F::IA_OBSFISCO_TEXTO, "IA_OBSFISCO_TEXTO"},
};
// The note's totals (editable, "#,##0.00"); totalizaNota replaces most of them.
const LigTexto kTotais[] = {
    {&F::edtICMS_BC, "ICMS_BC"},           {&F::edtVALOR_ICMS, "VALOR_ICMS"},
    {&F::edtICMS_BCST, "ICMS_BCST"},       {&F::edtVALOR_ICMSST, "VALOR_ICMSST"},
    {&F::edtVALOR_DESCONTO, "VALOR_DESCONTO"}, {&F::edtVALOR_SEGURO, "VALOR_SEGURO"},
    {&F::edtVALOR_PRODUTOS, "VALOR_PRODUTOS"}, {&F::edtVALOR_COFINS, "VALOR_COFINS"},
    {&F::edtVALOR_PIS, "VALOR_PIS"},       {&F::edtVALOR_IPI, "VALOR_IPI"},
    {&F::edtVALOR_II, "VALOR_II"},         {&F::RxDBCalcEdit15, "VALOR_NF"},
    {&F::edtVALOR_OUTRO, "VALOR_OUTRO"},   {&F::edtVALOR_FRETE, "VALOR_FRETE"},
};
// The freight row's edits.
const LigTexto kFrete[] = {
    {&F::edtVEI_PLACA_NFE, "VEI_PLACA_NFE"}, {&F::edtVEI_UF_NFE, "VEI_UF_NFE"},
    {&F::edtVEI_RNTC_NFE, "VEI_RNTC_NFE"},   {&F::edtQTD_VOL, "QTD_VOL"},
    {&F::edtNUM_VOL, "NUM_VOL"},             {&F::edtESPECIE, "ESPECIE"},
    {&F::edtMARCA, "MARCA"},                 {&F::edtOBS, "OBS"},
    {&F::edtPESOL, "PESOL"},                 {&F::edtPESOB, "PESOB"},
};
// Header boxes whose item index is the stored code.
struct LigIndice {
  QComboBox* F::*controle;
  const char* campo;
};
const LigIndice kIndices[] = {
    {&F::wwDBComboBox1, "TIPOAMB"}, {&F::wwDBComboBox2, "TIPONF"}, {&F::wwDBComboBox3, "TIPOEMISSAO"},
    {&F::wwDBComboBox5, "FINNFE"},  {&F::wwDBComboBox10, "IND_PAG"},
};
// The freight modes' codes, in the order of their box.
const int kModFrete[] = {0, 1, 2, 9};

const char* const kAjustes[] = {"cbSSLLib",  "cbCryptLib",     "cbHttpLib",  "cbXmlSignLib",
                                "cbSSLType", "cbFormaEmissao", "cbModeloDF", "cbVersaoDF"};

// Shows a lookup's model in a box, listing `coluna`; returns the id column's index.
void lookup(QComboBox* cb, QSqlQueryModel& modelo, const char* coluna) {
  cb->setModel(&modelo);
  const int c = modelo.record().indexOf(coluna);
  if (c >= 0) cb->setModelColumn(c);
}

// A lookup whose list shows several columns; the box itself shows the first of them.
void lookup(QComboBox* cb, QSqlQueryModel& modelo, std::initializer_list<const char*> colunas) {
  auto* lista = new QTableView(cb);
  lista->setSelectionBehavior(QAbstractItemView::SelectRows);
  lista->verticalHeader()->hide();
  lista->horizontalHeader()->hide();
  cb->setView(lista);
  lookup(cb, modelo, *colunas.begin());
  const QSqlRecord r = modelo.record();
  for (int c = 0; c < r.count(); ++c) {
    bool mostrada = false;
    for (const char* nome : colunas) mostrada = mostrada || r.fieldName(c) == QLatin1String(nome);
    lista->setColumnHidden(c, !mostrada);
  }
  lista->resizeColumnsToContents();
}

QVariant idDaLinha(QSqlQueryModel& modelo, int linha, const char* chave) {
  if (linha < 0 || linha >= modelo.rowCount()) return {};
  return modelo.record(linha).value(chave);
}

void mostrarLookup(QComboBox* cb, QSqlQueryModel& modelo, const char* chave, const QVariant& id) {
  int achada = -1;
  for (int i = 0; i < modelo.rowCount() && !id.isNull(); ++i)
    if (modelo.record(i).value(chave) == id) achada = i;
  if (cb->currentIndex() != achada) cb->setCurrentIndex(achada);
}

}  // namespace

FrmCadNfeDadosView::FrmCadNfeDadosView(FrmCadNfeDados& c, DmNFE& dm, QtUi& ui, QWidget* dono)
    : FormView(c, ui, dono), c_(c), dm_(dm), form_(std::make_unique<F>()) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->addWidget(criarPainelTitulo());
  lblCaptionForm->setText(q(FrmCadNfeDados::kCaption));
  setWindowTitle(q(FrmCadNfeDados::kCaption));
  // The menu's items have no action, as the window always had.
  auto* menu = new QMenuBar(this);
  menuGravar = menu->addAction(QStringLiteral("&Gravar"));
  menuGravar->setShortcut(Qt::Key_F2);
  menuCancelar = menu->addAction(QStringLiteral("&Cancelar"));
  menuCancelar->setShortcut(Qt::Key_F3);
  tudo->addWidget(menu);
  // The window keeps its fixed height; on a smaller screen its controls scroll.
  auto* rolagem = new QScrollArea(this);
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto* pagina = new QWidget(rolagem);
  form_->setupUi(pagina);
  rolagem->setWidget(pagina);
  tudo->addWidget(rolagem, 1);
  form_->PageControl1->setCurrentIndex(0);
  // The hidden settings controls hold their enumerations' members in ordinal order, at index 0.
  for (const char* nome : kAjustes) {
    auto* cb = pagina->findChild<QComboBox*>(nome);
    for (const auto& item : FrmConfigNfe::itens(nome)) cb->addItem(q(item));
    cb->setCurrentIndex(0);
  }
  form_->RxDBGrid1->setModel(&dm_.memProdutos);
  form_->RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  form_->RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  form_->RxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The lookups the window lists.
  dm_.abrirLookEmitente();
  dm_.abrir(dm_.qryLookdestinatarioCliente, DmNFE::kQryLookdestinatarioCliente);
  dm_.abrir(dm_.qryLookProduto, DmNFE::kQryLookProduto);
  dm_.abrir(dm_.qryPesTransportadora, DmNFE::kQryPesTransportadora);
  lookup(form_->RxDBLookupCombo3, dm_.qryLookEmitente, "RAZAO_SOCIAL");
  lookup(form_->edtCliente, dm_.qryLookdestinatarioCliente, {"NOME", "UF_SIGLA"});
  lookup(form_->wwDBLookupCombo3, dm_.qryLookProduto, "DESCRICAO");
  lookup(form_->wwDBLookupCombo1, dm_.qryPesTransportadora, "NOME");
  ligar();
  connect(btnCloseForm, &QPushButton::clicked, this, [this] { rodar([this] { c_.modalResult = ModalResult::Cancel; }); });
  resize(900, 596);
}

FrmCadNfeDadosView::~FrmCadNfeDadosView() = default;

void FrmCadNfeDadosView::aoMostrar() {
  c_.FormActivate();
  // The window's height after its activation.
  resize(width(), 596);
  mostrada_ = true;
}

void FrmCadNfeDadosView::changeEvent(QEvent* e) {
  FormView::changeEvent(e);
  if (e->type() != QEvent::ActivationChange || !mostrada_) return;
  if (!isActiveWindow()) {
    // A box or window this one opened (the activation's own warning among them) hands the
    // activation back when it closes: that is no new activation.
    // A modal box is on the modal stack before this window loses the activation to it.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* ativa = QApplication::activeWindow();
    saiu_ = !((modal && modal != this) || (ativa && isAncestorOf(ativa)));
  } else if (saiu_) {
    saiu_ = false;
    rodar([this] { c_.FormActivate(); });
    resize(width(), 596);
  }
}

bool FrmCadNfeDadosView::FormShortCut(QKeyEvent* e) {
  if (focusWidget() == form_->RxDBGrid1) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      rodar([this] { c_.RxDBGrid1KeyPress(13); });
      return true;
    }
    return FormView::FormShortCut(e);
  }
  return enterParaProximo(e) || FormView::FormShortCut(e);
}

bool FrmCadNfeDadosView::eventFilter(QObject* alvo, QEvent* e) {
  F& f = *form_;
  if (e->type() == QEvent::MouseButtonDblClick && alvo == f.Label54) {
    rodar([this] { c_.Label54DblClick(); });
    return true;
  }
  if (e->type() == QEvent::FocusOut && !mostrando_) {
    if (alvo == f.wwDBComboBox2) rodar([this] { c_.wwDBComboBox2Exit(); });
    if (alvo == f.wwDBComboBox5) rodar([this] { c_.wwDBComboBox5Exit(); });
  }
  return FormView::eventFilter(alvo, e);
}

void FrmCadNfeDadosView::ligar() {
  F& f = *form_;
  ligarCabecalho();
  ligarItem();
  connect(f.PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
    if (mostrando_) return;
    rodar([this, i] { c_.PageControl1Change(i); });
  });
  connect(f.RxDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual) {
            if (!mostrando_ && atual.isValid()) dm_.memProdutos.setAtual(atual.row());
          });
  connect(f.wwDBLookupCombo3, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    c_.produtoSelecionado = idDaLinha(dm_.qryLookProduto, i, "PRODUTO_ID").toInt();
  });
  const std::pair<QLineEdit*, double FrmCadNfeDados::*> numeros[] = {
      {f.edtQuant, &FrmCadNfeDados::edtQuant},         {f.edtValorUnit, &FrmCadNfeDados::edtValorUnit},
      {f.edtDesconti, &FrmCadNfeDados::edtDesconti},   {f.edtBaseFrete, &FrmCadNfeDados::edtBaseFrete},
      {f.edtAliquotafrete, &FrmCadNfeDados::edtAliquotafrete}};
  for (const auto& [edit, campo] : numeros) {
    auto c = campo;
    connect(edit, &QLineEdit::textEdited, this, [this, c](const QString& t) { c_.*c = lerValor(t); });
  }
  connect(f.edtAliquotafrete, &QLineEdit::editingFinished, this, [this] { rodar([this] { c_.edtAliquotafreteExit(); }); });
  connect(f.Button1, &QPushButton::clicked, this, [this] { rodar([this] { c_.Button1Click(); }); });
  connect(f.Button2, &QPushButton::clicked, this, [this] { rodar([this] { c_.Button2Click(); }); });
  connect(f.edfCfop, &QLineEdit::textEdited, this, [this](const QString& t) { c_.edfCfop = t.toStdString(); });
  // The invoice page's instalments.
  connect(f.edtParcelas, &QLineEdit::textEdited, this, [this](const QString& t) { c_.edtParcelas = t.toInt(); });
  connect(f.edtInc, &QLineEdit::textEdited, this, [this](const QString& t) { c_.edtInc = t.toInt(); });
  connect(f.edtTempo, QOverload<int>::of(&QComboBox::activated), this,
          [this](int i) { c_.edtTempo = form_->edtTempo->itemText(i).toStdString(); });
  connect(f.cbDuplicatas, &QCheckBox::toggled, this, [this](bool v) {
    if (!mostrando_) c_.cbDuplicatas = v;
  });
  connect(f.EdtVencimento, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (!mostrando_) c_.EdtVencimento = platform::Date(d.year(), d.month(), d.day());
  });
  f.Label54->installEventFilter(this);
  connect(f.BtnGravarEnviar, &QPushButton::clicked, this, [this] {
    rodar([this] {
      c_.BtnGravarEnviarClick();
      if (c_.fechar) c_.modalResult = ModalResult::Ok;
    });
  });
  connect(f.BtnGravar, &QPushButton::clicked, this, [this] { rodar([this] { c_.BtnGravarClick(); }); });
  connect(f.btnVisualizarpreimpresssao, &QPushButton::clicked, this,
          [this] { rodar([this] { c_.btnVisualizarpreimpresssaoClick(); }); });
  connect(f.BtnCancelar, &QPushButton::clicked, this, [this] { rodar([this] { c_.modalResult = ModalResult::Cancel; }); });
  // The menu bar's "Gravar" and "Cancelar" (F2, F3) are the buttons of the same names.
  connect(menuGravar, &QAction::triggered, f.BtnGravar, &QPushButton::click);
  connect(menuCancelar, &QAction::triggered, f.BtnCancelar, &QPushButton::click);
}

void FrmCadNfeDadosView::ligarCabecalho() {
  F& f = *form_;
  for (const LigTexto& l : kCabecalho) {
    const std::string campo = l.campo;
    connect(f.*l.controle, &QLineEdit::editingFinished, this, [this, campo, e = f.*l.controle] {
      if (!mostrando_ && e->isModified()) c_.setCampo(c_.nota(), campo, e->text());
    });
  }
  for (const LigTexto& l : kTotais) {
    const std::string campo = l.campo;
    connect(f.*l.controle, &QLineEdit::editingFinished, this, [this, campo, e = f.*l.controle] {
      if (!mostrando_ && e->isModified()) c_.setCampo(c_.nota(), campo, lerValor(e->text()));
    });
  }
  for (const LigTexto& l : kFrete) {
    const std::string campo = l.campo;
    connect(f.*l.controle, &QLineEdit::editingFinished, this, [this, campo, e = f.*l.controle] {
      if (!mostrando_ && e->isModified()) c_.setCampo(c_.frete(), campo, e->text());
    });
  }
  const std::pair<QPlainTextEdit*, const char*> memos[] = {{f.IA_INFCPL, "IA_INFCPL"}, {f.IA_INFADFISCO, "IA_INFADFISCO"}};
  for (const auto& [memo, campo] : memos) {
    const std::string nome = campo;
    connect(memo, &QPlainTextEdit::textChanged, this, [this, nome, m = memo] {
      if (!mostrando_) c_.setCampo(c_.nota(), nome, m->toPlainText());
    });
  }
  const std::pair<QDateEdit*, const char*> datas[] = {{f.DBDateEdit1, "DATA_EMI"}, {f.DBDateEdit2, "DATA_SAIDA"}};
  for (const auto& [edit, campo] : datas) {
    const std::string nome = campo;
    connect(edit, &QDateEdit::dateChanged, this, [this, nome](const QDate& d) {
      if (!mostrando_) c_.setCampo(c_.nota(), nome, d);
    });
  }
  for (const LigIndice& l : kIndices) {
    const std::string campo = l.campo;
    connect(f.*l.controle, QOverload<int>::of(&QComboBox::activated), this,
            [this, campo](int i) { c_.setCampo(c_.nota(), campo, i); });
  }
  // Leaving the direction and the purpose runs their exits.
  f.wwDBComboBox2->installEventFilter(this);
  f.wwDBComboBox5->installEventFilter(this);
  connect(f.wwDBComboBox4, QOverload<int>::of(&QComboBox::activated), this,
          [this](int i) { c_.setCampo(c_.nota(), "MOD_FRETE", kModFrete[i]); });
  connect(f.RxDBLookupCombo3, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    c_.setCampo(c_.nota(), "NFE_EMITENTE_ID", idDaLinha(dm_.qryLookEmitente, i, "NFE_EMITENTE_ID"));
    rodar([this] { c_.RxDBLookupCombo3Change(); });
  });
  connect(f.edtCliente, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    c_.setCampo(c_.nota(), "CADASTRO_ID", idDaLinha(dm_.qryLookdestinatarioCliente, i, "CADASTRO_ID"));
    rodar([this] { c_.edtClienteChange(); });
  });
  connect(f.wwDBLookupCombo1, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    c_.setCampo(c_.frete(), "TRANSPORTADORA_ID", idDaLinha(dm_.qryPesTransportadora, i, "TRANSPORTADORA_ID"));
    rodar([this] { c_.wwDBLookupCombo1Change(); });
  });
}

void FrmCadNfeDadosView::ligarItem() {
  F& f = *form_;
  // The tax page's edits write the current item; the rates' exits recompute their values.
  struct LigItem {
    QLineEdit* F::*controle;
    void (*gravar)(ItemNota&, const QString&);
    void (FrmCadNfeDados::*saida)();
  };
  static const LigItem kItem[] = {
      {&F::DBEdit19, [](ItemNota& i, const QString& t) { i.icms_valor_bc = lerValor(t); }, nullptr},
      {&F::DBEdit20, [](ItemNota& i, const QString& t) { i.icms_aliquota = lerValor(t); }, &FrmCadNfeDados::DBEdit20Exit},
      {&F::DBEdit21, [](ItemNota& i, const QString& t) { i.icms_valor = lerValor(t); }, nullptr},
      {&F::DBEdit35, [](ItemNota& i, const QString& t) { i.pis_valor_bc = lerValor(t); }, nullptr},
      {&F::DBEdit36, [](ItemNota& i, const QString& t) { i.pis_ppis = t.toStdString(); }, &FrmCadNfeDados::DBEdit36Exit},
      {&F::DBEdit37, [](ItemNota& i, const QString& t) { i.pis_valor = lerValor(t); }, nullptr},
      {&F::DBEdit38, [](ItemNota& i, const QString& t) { i.cofins_valor_bc = lerValor(t); }, nullptr},
      {&F::DBEdit39, [](ItemNota& i, const QString& t) { i.cofins_pcofins = t.toStdString(); }, &FrmCadNfeDados::DBEdit39Exit},
      {&F::DBEdit40, [](ItemNota& i, const QString& t) { i.cofins_valor = lerValor(t); }, nullptr},
  };
  for (const LigItem& l : kItem) {
    connect(f.*l.controle, &QLineEdit::editingFinished, this, [this, l, e = f.*l.controle] {
      if (mostrando_ || dm_.memProdutos.vazio() || !e->isModified()) return;
      l.gravar(dm_.memProdutos.corrente(), e->text());
      e->setModified(false);
      if (l.saida) rodar([this, l] { (c_.*l.saida)(); });
    });
  }
  connect(f.edtCST, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    if (!dm_.memProdutos.vazio()) dm_.memProdutos.corrente().icms_cst = i;
  });
  connect(f.edtCSON, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    if (!dm_.memProdutos.vazio()) dm_.memProdutos.corrente().icms_cson = std::to_string(i);
  });
  connect(f.wwDBComboBox6, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    if (!dm_.memProdutos.vazio()) dm_.memProdutos.corrente().icms_origem = i == 3 ? 4 : i;
  });
  connect(f.wwDBComboBox9, &QComboBox::textActivated, this,
          [this](const QString& t) { rodar([this, t] { c_.wwDBComboBox9Change(t.toStdString()); }); });
  connect(f.wwDBComboBox7, &QComboBox::textActivated, this,
          [this](const QString& t) { rodar([this, t] { c_.wwDBComboBox7Change(t.toStdString()); }); });
}

void FrmCadNfeDadosView::atualizar() {
  mostrando_ = true;
  F& f = *form_;
  mostrarCabecalho();
  mostrarItem();
  f.Label14->setText(q(c_.Label14));
  f.edtCliente->setVisible(c_.edtClienteVisivel);
  mostrarTexto(f.edfCfop, c_.edfCfop);
  if (!f.edtQuant->hasFocus()) mostrarTexto(f.edtQuant, platform::formatFloat("#,##0.00", c_.edtQuant));
  if (!f.edtValorUnit->hasFocus()) mostrarTexto(f.edtValorUnit, platform::formatFloat("R$ ,0.000;-R$ ,0.000", c_.edtValorUnit));
  if (!f.edtDesconti->hasFocus()) mostrarTexto(f.edtDesconti, std::to_string(static_cast<long long>(c_.edtDesconti)));
  mostrarTexto(f.edtParcelas, std::to_string(c_.edtParcelas));
  mostrarTexto(f.edtInc, std::to_string(c_.edtInc));
  f.edtTempo->setCurrentIndex(f.edtTempo->findText(q(c_.edtTempo)));
  f.cbDuplicatas->setChecked(c_.cbDuplicatas);
  if (!c_.EdtVencimento.isNull())
    f.EdtVencimento->setDate(QDate(c_.EdtVencimento.year, c_.EdtVencimento.month, c_.EdtVencimento.day));
  if (f.PageControl1->currentIndex() != c_.pagina) f.PageControl1->setCurrentIndex(c_.pagina);
  if (f.memoresp->toPlainText() != q(c_.memoresp)) f.memoresp->setPlainText(q(c_.memoresp));
  if (!c_.arquivoResposta.empty()) {
    QFile arq(q(c_.arquivoResposta));
    if (arq.open(QIODevice::ReadOnly)) f.WBResposta->setPlainText(QString::fromUtf8(arq.readAll()));
  }
  if (!dm_.memProdutos.vazio()) {
    const QModelIndex atual = dm_.memProdutos.index(dm_.memProdutos.atual(), 0);
    if (f.RxDBGrid1->currentIndex().row() != atual.row()) f.RxDBGrid1->setCurrentIndex(atual);
  }
  mostrando_ = false;
}

void FrmCadNfeDadosView::mostrarCabecalho() {
  F& f = *form_;
  EditDataset& nota = c_.nota();
  if (!nota.active() || nota.isEmpty()) return;
  for (const LigTexto& l : kCabecalho)
    if (!(f.*l.controle)->hasFocus()) mostrarTexto(f.*l.controle, nota.text(l.campo));
  for (const LigTexto& l : kTotais)
    if (!(f.*l.controle)->hasFocus())
      mostrarTexto(f.*l.controle, platform::formatFloat("#,##0.00", nota.fieldByName(l.campo).toDouble()));
  EditDataset& frete = c_.frete();
  if (frete.active() && !frete.isEmpty())
    for (const LigTexto& l : kFrete)
      if (!(f.*l.controle)->hasFocus()) mostrarTexto(f.*l.controle, frete.text(l.campo));
  const std::pair<QPlainTextEdit*, const char*> memos[] = {{f.IA_INFCPL, "IA_INFCPL"}, {f.IA_INFADFISCO, "IA_INFADFISCO"}};
  for (const auto& [memo, campo] : memos)
    if (memo->toPlainText() != q(nota.text(campo))) memo->setPlainText(q(nota.text(campo)));
  f.DBDateEdit1->setDate(nota.fieldByName("DATA_EMI").toDate());
  f.DBDateEdit2->setDate(nota.fieldByName("DATA_SAIDA").toDate());
  for (const LigIndice& l : kIndices) {
    const QVariant v = nota.fieldByName(l.campo);
    (f.*l.controle)->setCurrentIndex(v.isNull() ? -1 : v.toInt());
  }
  const int mod = nota.fieldByName("MOD_FRETE").toInt();
  f.wwDBComboBox4->setCurrentIndex(mod == 9 ? 3 : (mod >= 0 && mod <= 2 ? mod : -1));
  mostrarLookup(f.RxDBLookupCombo3, dm_.qryLookEmitente, "NFE_EMITENTE_ID", nota.fieldByName("NFE_EMITENTE_ID"));
  mostrarLookup(f.edtCliente, dm_.qryLookdestinatarioCliente, "CADASTRO_ID", nota.fieldByName("CADASTRO_ID"));
  if (frete.active() && !frete.isEmpty())
    mostrarLookup(f.wwDBLookupCombo1, dm_.qryPesTransportadora, "TRANSPORTADORA_ID", frete.fieldByName("TRANSPORTADORA_ID"));
}

void FrmCadNfeDadosView::mostrarItem() {
  F& f = *form_;
  f.lblMercadoria->setText(q(c_.lblMercadoria));
  if (dm_.memProdutos.vazio()) return;
  const ItemNota& i = dm_.memProdutos.corrente();
  const std::pair<QLineEdit*, std::string> campos[] = {
      {f.DBEdit19, platform::formatFloat("#,##0.00", i.icms_valor_bc)},
      {f.DBEdit20, platform::formatFloat("#,##0.00", i.icms_aliquota)},
      {f.DBEdit21, platform::formatFloat("#,##0.00", i.icms_valor)},
      {f.DBEdit35, platform::formatFloat("#,##0.00", i.pis_valor_bc)},
      {f.DBEdit36, i.pis_ppis},
      {f.DBEdit37, platform::formatFloat("#,##0.00", i.pis_valor)},
      {f.DBEdit38, platform::formatFloat("#,##0.00", i.cofins_valor_bc)},
      {f.DBEdit39, i.cofins_pcofins},
      {f.DBEdit40, platform::formatFloat("#,##0.00", i.cofins_valor)},
  };
  for (const auto& [edit, texto] : campos)
    if (!edit->hasFocus()) mostrarTexto(edit, texto);
  f.edtCST->setCurrentIndex(i.icms_cst >= 0 && i.icms_cst < f.edtCST->count() ? i.icms_cst : -1);
  bool ok = false;
  const int cson = QString::fromStdString(i.icms_cson).toInt(&ok);
  f.edtCSON->setCurrentIndex(ok && cson >= 0 && cson < f.edtCSON->count() ? cson : 0);
  f.wwDBComboBox6->setCurrentIndex(i.icms_origem == 4 ? 3 : (i.icms_origem >= 0 && i.icms_origem <= 2 ? i.icms_origem : -1));
  f.wwDBComboBox9->setCurrentIndex(f.wwDBComboBox9->findText(q(i.pis_cst)));
  f.wwDBComboBox7->setCurrentIndex(f.wwDBComboBox7->findText(q(i.cofinsnt_cst)));
}
