#include "frontend/nfe/frm_cad_nfe_dados_view.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QLayout>
#include <QGuiApplication>
#include <QTabWidget>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>

#include "app/lista_abaixo.h"
#include "frontend/config/frm_config_nfe.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/valor_item.h"
#include "platform/text.h"
#include "platform/typed_field.h"
#include "ui_frm_cad_nfe_dados.h"

namespace {

// The work area of the screen `w` is on (the primary screen's before it shows).
QRect areaDaTela(const QWidget* w) {
  const QScreen* tela = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return tela ? tela->availableGeometry() : QRect(0, 0, 1366, 768);
}

using F = frontend::Ui::FrmCadNfeDadosForm;

QString q(const std::string& s) { return QString::fromStdString(s); }

// An amount typed in the box `legenda` (pt-BR, "1.234,50"; empty is 0); throws
// platform::FieldError naming the box.
double lerValor(const char* legenda, const QString& texto) {
  return platform::readOptionalNumberField(legenda, texto.toStdString(), platform::kPositiveAmount).value_or(0);
}

// Header edits bound to a column of the note's row, typed as text.
struct LigTexto {
  QLineEdit* F::*controle;
  const char* campo;
};
// The number and date boxes the save reads (pt-BR), by the caption the operator sees.
enum class Linha { Nota, Frete, Fatura, Janela };
struct LigDigitada {
  QLineEdit* F::*controle;
  const char* legenda;
  const char* campo;  // the column shown (of the header or the freight row)
  Linha linha = Linha::Nota;
};
const LigDigitada kDigitadas[] = {
    {&F::DBEdit1, "Número", "NUMERO"},
    {&F::DBEdit7, "Entrada", "DATA_ENT"},
    {&F::DATA_CONTIG, "Data", "DATA_CONTIG"},
    {&F::edtICMS_BC, "Base ICMS", "ICMS_BC"},
    {&F::edtVALOR_ICMS, "Valor ICMS", "VALOR_ICMS"},
    {&F::edtICMS_BCST, "Base ICMS ST", "ICMS_BCST"},
    {&F::edtVALOR_ICMSST, "Valor ICMS ST", "VALOR_ICMSST"},
    {&F::edtVALOR_DESCONTO, "Desconto", "VALOR_DESCONTO"},
    {&F::edtVALOR_SEGURO, "Seguro", "VALOR_SEGURO"},
    {&F::edtVALOR_PRODUTOS, "Produtos", "VALOR_PRODUTOS"},
    {&F::edtVALOR_COFINS, "COFINS", "VALOR_COFINS"},
    {&F::edtVALOR_PIS, "PIS", "VALOR_PIS"},
    {&F::edtVALOR_IPI, "IPI", "VALOR_IPI"},
    {&F::edtVALOR_II, "II", "VALOR_II"},
    {&F::edtVALOR_OUTRO, "Outros", "VALOR_OUTRO"},
    {&F::RxDBCalcEdit15, "Total da Nota", "VALOR_NF"},
    {&F::edtVALOR_FRETE, "Valor do Frete", "VALOR_FRETE"},
    {&F::edtDescFatura, FrmCadNfeDados::kLegendaDescontoFatura, "DESCONTO", Linha::Fatura},
    {&F::edtQTD_VOL, "Quantidade", "QTD_VOL", Linha::Frete},
    {&F::edtPESOL, "Peso Líquido", "PESOL", Linha::Frete},
    {&F::edtPESOB, "Peso Bruto", "PESOB", Linha::Frete},
    {&F::edtParcelas, "Parcelas", nullptr, Linha::Janela},
    {&F::edtInc, "Incremento a cada", nullptr, Linha::Janela},
};
const LigTexto kCabecalho[] = {
    {&F::DBEdit2, "NATOP"},        {&F::DBEdit3, "MODELO"},
    {&F::DBEdit4, "SERIE"},        {&F::DBEdit11, "UF"},
    {&F::DBEdit12, "CODIBGE"},     {&F::JUST_CONTIG, "JUST_CONTIG"},
    {&F::CH_NFE_REF, "CH_NFE_REF"}, {&F::EXPORTA_UF_SAIDA, "EXPORTA_UF_SAIDA"},
    {&F::EXPORTA_LOCEXPORTA, "EXPORTA_LOCEXPORTA"}, {&F::EXPORTA_LOCDESPACHO, "EXPORTA_LOCDESPACHO"},
    {&F::IA_OBSCONT_CAMPO, "IA_OBSCONT_CAMPO"}, {&F::IA_OBSCONT_TEXTO, "IA_OBSCONT_TEXTO"},
    {&F::IA_OBSFISCO_CAMPO, "IA_OBSFISCO_CAMPO"}, {&F::IA_OBSFISCO_TEXTO, "IA_OBSFISCO_TEXTO"},
};
// The freight row's edits.
const LigTexto kFrete[] = {
    {&F::edtVEI_PLACA_NFE, "VEI_PLACA_NFE"}, {&F::edtVEI_UF_NFE, "VEI_UF_NFE"},
    {&F::edtVEI_RNTC_NFE, "VEI_RNTC_NFE"},   {&F::edtNUM_VOL, "NUM_VOL"},
    {&F::edtESPECIE, "ESPECIE"},             {&F::edtMARCA, "MARCA"},
    {&F::edtOBS, "OBS"},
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
// The current item's rate boxes.
const std::pair<QLineEdit* F::*, const char*> kAliquotas[] = {
    {&F::DBEdit20, FrmCadNfeDados::kLegendaAliquotaIcms},
    {&F::DBEdit36, FrmCadNfeDados::kLegendaAliquotaPis},
    {&F::DBEdit39, FrmCadNfeDados::kLegendaAliquotaCofins},
};
// The "Impostos" page's code lists, filled from the one table of tax codes.
const std::pair<QComboBox* F::*, frontend::impostos::Lista> kListasImpostos[] = {
    {&F::edtCST, frontend::impostos::Lista::CST},       {&F::edtCSON, frontend::impostos::Lista::CSOSN},
    {&F::wwDBComboBox6, frontend::impostos::Lista::Origem}, {&F::wwDBComboBox9, frontend::impostos::Lista::PIS},
    {&F::wwDBComboBox7, frontend::impostos::Lista::COFINS},
};
// The freight modes' codes, in the order of their box.
const int kModFrete[] = {0, 1, 2, 9};

const char* const kAjustes[] = {"cbSSLLib",  "cbCryptLib",     "cbHttpLib",  "cbXmlSignLib",
                                "cbSSLType", "cbFormaEmissao", "cbModeloDF", "cbVersaoDF"};

// Shows a lookup's model in a box, listing `coluna`; returns the id column's index.
void lookup(QComboBox* cb, QSqlQueryModel& modelo, const char* coluna) {
  lista_abaixo::abrirAbaixo(cb);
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
  // The window opens sized to its controls; on a smaller screen they scroll.
  auto* rolagem = new QScrollArea(this);
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto* pagina = new QWidget(rolagem);
  form_->setupUi(pagina);
  pagina_ = pagina;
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
  dm_.listas().abrirLookEmitente();
  dm_.listas().abrir(dm_.listas().qryLookdestinatarioCliente, ListasNfe::kQryLookdestinatarioCliente);
  dm_.listas().abrir(dm_.listas().qryLookProduto, ListasNfe::kQryLookProduto);
  dm_.listas().abrir(dm_.listas().qryPesTransportadora, ListasNfe::kQryPesTransportadora);
  lookup(form_->RxDBLookupCombo3, dm_.listas().qryLookEmitente, "RAZAO_SOCIAL");
  lookup(form_->edtCliente, dm_.listas().qryLookdestinatarioCliente, {"NOME", "UF_SIGLA"});
  lookup(form_->wwDBLookupCombo3, dm_.listas().qryLookProduto, "DESCRICAO");
  lookup(form_->wwDBLookupCombo1, dm_.listas().qryPesTransportadora, "NOME");
  // The invoice's number, value and net value follow the note; only its discount is typed.
  for (QLineEdit* e : {form_->edtNumFatura, form_->edtValorFatura, form_->edtLiqFatura}) e->setReadOnly(true);
  ligar();
  connect(btnCloseForm, &QPushButton::clicked, this, [this] { rodar([this] { c_.modalResult = ModalResult::Cancel; }); });
  // The authority's answer boxes scroll: on a short screen they give their height to the pages.
  for (QWidget* resposta : {static_cast<QWidget*>(form_->memoresp), static_cast<QWidget*>(form_->WBResposta)})
    resposta->setMinimumHeight(40);
  encaixarNaTela(areaDaTela(this));
}

void FrmCadNfeDadosView::encaixarNaTela(const QRect& area) {
  // The controls' own size, with the title panel and the menu above them and room for a scroll
  // bar; never smaller than the window always opened.
  const QSize controles = pagina_->sizeHint();
  const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int acima = 0;
  const int espaco = std::max(0, layout()->spacing());
  for (int i = 0; i < layout()->count(); ++i) {
    QLayoutItem* item = layout()->itemAt(i);
    if (!qobject_cast<QScrollArea*>(item->widget())) acima += item->sizeHint().height() + espaco;
  }
  QSize desejado(controles.width() + barra + 4, controles.height() + acima + 4);
  desejado = desejado.expandedTo(QSize(900, 596));
  // The text boxes and the pages give up height down to their minimum: a screen that holds the
  // controls at that size opens them whole, without a scroll.
  const QSize minimos = pagina_->minimumSizeHint();
  const QSize menor(minimos.width() + barra + 4, minimos.height() + acima + 4);
  const bool cabe = menor.width() <= area.width() && menor.height() <= area.height();
  if (!cabe) {
    setWindowState(windowState() | Qt::WindowMaximized);
    setGeometry(area);
    return;
  }
  desejado = desejado.boundedTo(area.size());
  setWindowState(windowState() & ~Qt::WindowMaximized);
  resize(desejado);
  move(area.topLeft() + QPoint((area.width() - desejado.width()) / 2, (area.height() - desejado.height()) / 2));
}

FrmCadNfeDadosView::~FrmCadNfeDadosView() {
  // The boxes are destroyed after this view's part of the object: a box that loses the focus then
  // must not reach a handler of a view that is gone.
  for (QObject* o : findChildren<QObject*>()) o->disconnect(this);
}

void FrmCadNfeDadosView::aoMostrar() {
  c_.FormActivate();
  // The activation fills the controls: the window fits them again.
  encaixarNaTela(areaDaTela(this));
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
    encaixarNaTela(areaDaTela(this));
  }
}

bool FrmCadNfeDadosView::FormShortCut(QKeyEvent* e) {
  if (focusWidget() == form_->RxDBGrid1) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      rodar([this] { c_.aoTeclarNosItens(13); });
      return true;
    }
    return FormView::FormShortCut(e);
  }
  return enterParaProximo(e) || FormView::FormShortCut(e);
}

bool FrmCadNfeDadosView::eventFilter(QObject* alvo, QEvent* e) {
  F& f = *form_;
  if (e->type() == QEvent::MouseButtonDblClick && alvo == f.Label54) {
    rodar([this] { c_.mostrarInfoComplementar(); });
    return true;
  }
  if (e->type() == QEvent::FocusOut && !mostrando_) {
    if (alvo == f.wwDBComboBox2) rodar([this] { c_.aoSairDirecao(); });
    if (alvo == f.wwDBComboBox5) rodar([this] { c_.aoSairFinalidade(); });
  }
  return FormView::eventFilter(alvo, e);
}

void FrmCadNfeDadosView::ligar() {
  F& f = *form_;
  ligarCabecalho();
  ligarItem();
  connect(f.PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
    if (mostrando_) return;
    rodar([this, i] { c_.aoMudarPagina(i); });
  });
  connect(f.RxDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual) {
            if (!mostrando_ && atual.isValid()) dm_.memProdutos.setAtual(atual.row());
          });
  // The product the box shows is the one chosen, however it came there (the list, the typing, the
  // first one shown at opening): its price goes to "Vr. Unit".
  connect(f.wwDBLookupCombo3, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
    rodar([this, i] { c_.escolherProduto(idDaLinha(dm_.listas().qryLookProduto, i, "PRODUTO_ID").toInt()); });
  });
  if (f.wwDBLookupCombo3->currentIndex() >= 0)
    c_.escolherProduto(idDaLinha(dm_.listas().qryLookProduto, f.wwDBLookupCombo3->currentIndex(), "PRODUTO_ID").toInt());
  // The retention group's boxes (not stored): a refused text leaves the value as it was.
  const std::tuple<QLineEdit*, const char*, double FrmCadNfeDados::*> retencao[] = {
      {f.edtBaseFrete, "Base", &FrmCadNfeDados::edtBaseFrete},
      {f.edtAliquotafrete, "Alíquota", &FrmCadNfeDados::edtAliquotafrete}};
  for (const auto& [edit, legenda, campo] : retencao) {
    connect(edit, &QLineEdit::editingFinished, this, [this, e = edit, l = legenda, c = campo] {
      if (mostrando_ || !e->isModified()) return;
      e->setModified(false);
      lerCaixa(e, [&] { c_.*c = lerValor(l, e->text()); });
    });
  }
  connect(f.edtAliquotafrete, &QLineEdit::editingFinished, this, [this] { rodar([this] { c_.aoSairAliquotaFrete(); }); });
  // "Inserir" reads the item boxes as they were typed.
  connect(f.Button1, &QPushButton::clicked, this, [this] {
    rodar([this] {
      const F& caixas = *form_;
      c_.inserirDigitado(caixas.edtQuant->text().toStdString(), caixas.edtValorUnit->text().toStdString(),
                         caixas.edtDesconti->text().toStdString());
    });
  });
  connect(f.Button2, &QPushButton::clicked, this, [this] { rodar([this] { c_.excluirItem(); }); });
  connect(f.edfCfop, &QLineEdit::textEdited, this, [this](const QString& t) { c_.digitarCfop(t.toStdString()); });
  // The invoice page's instalments.
  connect(f.edtTempo, QOverload<int>::of(&QComboBox::activated), this,
          [this](int i) { c_.edtTempo = form_->edtTempo->itemText(i).toStdString(); });
  connect(f.cbDuplicatas, &QCheckBox::toggled, this, [this](bool v) {
    if (!mostrando_) rodar([this, v] { c_.aoMarcarDuplicatas(v); });
  });
  connect(f.EdtVencimento, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (!mostrando_) c_.EdtVencimento = platform::Date(d.year(), d.month(), d.day());
  });
  f.Label54->installEventFilter(this);
  connect(f.BtnGravarEnviar, &QPushButton::clicked, this, [this] {
    rodar([this] {
      c_.gravarEEnviar();
      if (c_.fechar) c_.modalResult = ModalResult::Ok;
    });
  });
  connect(f.BtnGravar, &QPushButton::clicked, this, [this] {
    rodar([this] {
      c_.BtnGravarClick();
      // A stored key the authority turned out to hold authorised: the note is no longer a draft.
      if (c_.fechar) c_.modalResult = ModalResult::Ok;
    });
  });
  connect(f.btnVisualizarpreimpresssao, &QPushButton::clicked, this,
          [this] { rodar([this] { c_.visualizarNota(); }); });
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
  // Leaving the referenced key on a return proposes the items left on the note it names.
  connect(f.CH_NFE_REF, &QLineEdit::editingFinished, this, [this] {
    if (!mostrando_) rodar([this] { c_.aoSairChaveReferenciada(); });
  });
  // The number and date boxes keep what was typed until the save reads it; the note's value
  // follows the expenses and the invoice's discount as they are typed.
  for (const LigDigitada& l : kDigitadas) {
    const std::string legenda = l.legenda;
    const bool valorDaNota = legenda == "Valor do Frete" || legenda == "Seguro" || legenda == "Outros" ||
                             legenda == FrmCadNfeDados::kLegendaDescontoFatura;
    connect(f.*l.controle, &QLineEdit::textEdited, this, [this, legenda, valorDaNota](const QString& t) {
      c_.digitar(legenda, t.toStdString());
      if (valorDaNota) mostrarValorDaNota();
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
            [this, campo](int i) {
              c_.setCampo(c_.nota(), campo, i);
              // The key's box opens as soon as the purpose asks for it, so Tab reaches it.
              if (campo == "FINNFE") form_->CH_NFE_REF->setEnabled(FrmCadNfeDados::pedeChaveReferenciada(i));
            });
  }
  // "Consumidor final": "Sim" (1) first, "Não" (0).
  connect(f.cbConsumidorFinal, QOverload<int>::of(&QComboBox::activated), this,
          [this](int i) { rodar([this, i] { c_.aoMudarConsumidorFinal(i == 0); }); });
  // "Destinatário no exterior": "Exportação" (0) first, "Consumidor estrangeiro no balcão" (1).
  connect(f.cbExterior, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    rodar([this, i] { c_.aoMudarExterior(i == 1 ? frontend::Exterior::Balcao : frontend::Exterior::Exportacao); });
  });
  // Leaving the direction and the purpose runs their exits.
  f.wwDBComboBox2->installEventFilter(this);
  f.wwDBComboBox5->installEventFilter(this);
  connect(f.wwDBComboBox4, QOverload<int>::of(&QComboBox::activated), this,
          [this](int i) { c_.setCampo(c_.nota(), "MOD_FRETE", kModFrete[i]); });
  connect(f.RxDBLookupCombo3, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    c_.setCampo(c_.nota(), "NFE_EMITENTE_ID", idDaLinha(dm_.listas().qryLookEmitente, i, "NFE_EMITENTE_ID"));
    rodar([this] { c_.aoMudarEmitente(); });
  });
  connect(f.edtCliente, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    c_.setCampo(c_.nota(), "CADASTRO_ID", idDaLinha(dm_.listas().qryLookdestinatarioCliente, i, "CADASTRO_ID"));
    rodar([this] { c_.aoMudarDestinatario(); });
  });
  connect(f.wwDBLookupCombo1, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    c_.setCampo(c_.frete(), "TRANSPORTADORA_ID", idDaLinha(dm_.listas().qryPesTransportadora, i, "TRANSPORTADORA_ID"));
    rodar([this] { c_.aoMudarTransportadora(); });
  });
}

void FrmCadNfeDadosView::ligarItem() {
  F& f = *form_;
  // The tax page's edits write the current item (amounts in cents).
  struct LigItem {
    QLineEdit* F::*controle;
    void (*gravar)(ItemNota&, const QString&);
  };
  static const LigItem kItem[] = {
      {&F::DBEdit19, [](ItemNota& i, const QString& t) { i.icms_valor_bc = frontend::centavos(lerValor("Base ICMS", t)); }},
      {&F::DBEdit21, [](ItemNota& i, const QString& t) { i.icms_valor = frontend::centavos(lerValor("Valor ICMS", t)); }},
      {&F::DBEdit35, [](ItemNota& i, const QString& t) { i.pis_valor_bc = frontend::centavos(lerValor("Base PIS", t)); }},
      {&F::DBEdit37, [](ItemNota& i, const QString& t) { i.pis_valor = frontend::centavos(lerValor("Valor PIS", t)); }},
      {&F::DBEdit38, [](ItemNota& i, const QString& t) { i.cofins_valor_bc = frontend::centavos(lerValor("Base COFINS", t)); }},
      {&F::DBEdit40, [](ItemNota& i, const QString& t) { i.cofins_valor = frontend::centavos(lerValor("Valor COFINS", t)); }},
  };
  for (const LigItem& l : kItem) {
    connect(f.*l.controle, &QLineEdit::editingFinished, this, [this, l, e = f.*l.controle] {
      if (mostrando_ || dm_.memProdutos.vazio() || !e->isModified()) return;
      e->setModified(false);
      lerCaixa(e, [&] { l.gravar(dm_.memProdutos.corrente(), e->text()); });
    });
  }
  // The rates are read by the window as every number box is; an accepted rate runs its exit, which
  // computes the value; a refused one is told and the focus goes back to its box.
  for (const auto& [controle, legenda] : kAliquotas) {
    connect(f.*controle, &QLineEdit::editingFinished, this, [this, l = std::string(legenda), e = f.*controle] {
      if (mostrando_ || dm_.memProdutos.vazio() || !e->isModified()) return;
      e->setModified(false);
      rodar([this, l, t = e->text().toStdString()] { c_.digitarAliquota(l, t); });
    });
  }
  // The code lists offer the table's entries; a choice stores the entry's value through the
  // controller (the code and the origin also decide the destination's share, shown at once).
  for (const auto& [controle, lista] : kListasImpostos) {
    QComboBox* cb = f.*controle;
    for (const codigos_fiscais::Codigo* c : frontend::impostos::entradas(lista))
      cb->addItem(QString::fromUtf8(c->legenda.data(), static_cast<qsizetype>(c->legenda.size())));
    // The long captions open in the list; the box keeps the page's width.
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(14);
    cb->view()->setMinimumWidth(cb->view()->sizeHintForColumn(0) + 24);
    connect(cb, QOverload<int>::of(&QComboBox::activated), this, [this, l = lista](int i) {
      rodar([this, l, i] { c_.escolherNaLista(l, i); });
    });
  }
}

void FrmCadNfeDadosView::atualizar() {
  mostrando_ = true;
  F& f = *form_;
  mostrarCabecalho();
  mostrarItem();
  mostrarPartilha();
  f.Label14->setText(q(c_.Label14));
  f.edtCliente->setVisible(c_.edtClienteVisivel);
  mostrarTexto(f.edfCfop, c_.edfCfop);
  // The item boxes show the window's values when these change (after "Inserir"); a refused text
  // stays as typed.
  const std::array<double, 3> item = {c_.edtQuant, c_.edtValorUnit, c_.edtDesconti};
  if (item != itemMostrado_) {
    itemMostrado_ = item;
    mostrarTexto(f.edtQuant, platform::formatFloat("#,##0.00", c_.edtQuant));
    mostrarTexto(f.edtValorUnit, platform::formatFloat("R$ ,0.000;-R$ ,0.000", c_.edtValorUnit));
    mostrarTexto(f.edtDesconti, platform::formatFloat("0.##", c_.edtDesconti));
  }
  mostrarDigitada(f.edtParcelas, std::to_string(c_.edtParcelas));
  mostrarDigitada(f.edtInc, std::to_string(c_.edtInc));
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
  if (c_.somenteLeitura()) mostrarSomenteLeitura();
  focarRecusada();
  mostrando_ = false;
}

void FrmCadNfeDadosView::mostrarSomenteLeitura() {
  F& f = *form_;
  // Every box, list and button of the note is disabled; its pages can still be looked through.
  for (QWidget* w : pagina_->findChildren<QWidget*>()) {
    if (w == f.btnVisualizarpreimpresssao || w == f.BtnCancelar) continue;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QCheckBox*>(w) ||
        qobject_cast<QPushButton*>(w))
      w->setEnabled(false);
  }
  f.btnVisualizarpreimpresssao->setVisible(true);
  f.btnVisualizarpreimpresssao->setEnabled(true);
  f.BtnCancelar->setEnabled(true);
  menuGravar->setEnabled(false);
}

void FrmCadNfeDadosView::focarRecusada() {
  if (c_.campoRecusado.empty()) return;
  F& f = *form_;
  QWidget* caixa = nullptr;
  for (const LigDigitada& l : kDigitadas)
    if (c_.campoRecusado == l.legenda) caixa = f.*l.controle;
  if (c_.campoRecusado == FrmCadNfeDados::kLegendaChaveReferenciada) caixa = f.CH_NFE_REF;
  if (c_.campoRecusado == FrmCadNfeDados::kLegendaQuant) caixa = f.edtQuant;
  if (c_.campoRecusado == FrmCadNfeDados::kLegendaValorUnit) caixa = f.edtValorUnit;
  if (c_.campoRecusado == FrmCadNfeDados::kLegendaDesconto) caixa = f.edtDesconti;
  if (c_.campoRecusado == "1º Vencimento") caixa = f.EdtVencimento;
  for (const auto& [controle, legenda] : kAliquotas)
    if (c_.campoRecusado == legenda) caixa = f.*controle;
  c_.campoRecusado.clear();
  if (!caixa) return;
  // The box's page first, so that the focus can reach it.
  for (QWidget* w = caixa->parentWidget(); w; w = w->parentWidget())
    if (auto* paginas = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
      const int i = paginas->indexOf(w);
      if (i < 0) continue;
      paginas->setCurrentIndex(i);
      if (paginas == f.PageControl1) c_.pagina = i;
    }
  caixa->setFocus();
  if (auto* e = qobject_cast<QLineEdit*>(caixa)) e->selectAll();
}

void FrmCadNfeDadosView::mostrarDigitada(QLineEdit* caixa, const std::string& valor) {
  for (const LigDigitada& l : kDigitadas)
    if (form_.get()->*l.controle == caixa) {
      // A text the save has not taken stays as typed.
      if (const std::string* t = c_.digitado(l.legenda)) {
        mostrarTexto(caixa, *t);
        return;
      }
    }
  if (!caixa->hasFocus()) mostrarTexto(caixa, valor);
}

bool FrmCadNfeDadosView::lerCaixa(QLineEdit* caixa, const std::function<void()>& leitura) {
  try {
    leitura();
    return true;
  } catch (const platform::FieldError& e) {
    ui().error(e.what());
    caixa->setFocus();
    caixa->selectAll();
    return false;
  }
}

void FrmCadNfeDadosView::mostrarCabecalho() {
  F& f = *form_;
  EditDataset& nota = c_.nota();
  if (!nota.active() || nota.isEmpty()) return;
  for (const LigTexto& l : kCabecalho)
    if (!(f.*l.controle)->hasFocus()) mostrarTexto(f.*l.controle, nota.text(l.campo));
  EditDataset& frete = c_.frete();
  EditDataset& fatura = c_.fatura();
  for (const LigDigitada& l : kDigitadas) {
    if (l.linha == Linha::Janela) continue;
    EditDataset& linha = l.linha == Linha::Nota ? nota : (l.linha == Linha::Frete ? frete : fatura);
    if (!linha.active() || linha.isEmpty()) continue;
    const QVariant v = linha.fieldByName(l.campo);
    const std::string campo = l.campo;
    std::string valor;
    if (v.isNull()) {
    } else if (campo == "DATA_ENT" || campo == "DATA_CONTIG") {
      const QDate d = v.toDate();
      valor = platform::formatDate(platform::Date(d.year(), d.month(), d.day()));
    } else if (campo == "NUMERO" || campo == "QTD_VOL") {
      valor = v.toString().toStdString();
    } else {
      valor = platform::formatFloat("#,##0.00", v.toDouble());
    }
    mostrarDigitada(f.*l.controle, valor);
  }
  mostrarValorDaNota();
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
  // The referenced key is asked of a note that refers to another: complementary, adjustment, return.
  f.CH_NFE_REF->setEnabled(FrmCadNfeDados::pedeChaveReferenciada(nota.fieldByName("FINNFE").toInt()));
  f.cbConsumidorFinal->setCurrentIndex(c_.consumidorFinal() ? 0 : 1);
  f.cbExterior->setCurrentIndex(static_cast<int>(c_.exterior()));
  const int mod = nota.fieldByName("MOD_FRETE").toInt();
  f.wwDBComboBox4->setCurrentIndex(mod == 9 ? 3 : (mod >= 0 && mod <= 2 ? mod : -1));
  mostrarLookup(f.RxDBLookupCombo3, dm_.listas().qryLookEmitente, "NFE_EMITENTE_ID", nota.fieldByName("NFE_EMITENTE_ID"));
  mostrarLookup(f.edtCliente, dm_.listas().qryLookdestinatarioCliente, "CADASTRO_ID", nota.fieldByName("CADASTRO_ID"));
  if (frete.active() && !frete.isEmpty())
    mostrarLookup(f.wwDBLookupCombo1, dm_.listas().qryPesTransportadora, "TRANSPORTADORA_ID", frete.fieldByName("TRANSPORTADORA_ID"));
}

void FrmCadNfeDadosView::mostrarValorDaNota() {
  F& f = *form_;
  EditDataset& nota = c_.nota();
  if (nota.active() && !nota.isEmpty())
    mostrarDigitada(f.RxDBCalcEdit15, platform::formatFloat("#,##0.00", nota.fieldByName("VALOR_NF").toDouble()));
  // The invoice's number, value and net value are the note's (shown, not typed).
  EditDataset& fatura = c_.fatura();
  const bool comFatura = fatura.active() && !fatura.isEmpty();
  mostrarTexto(f.edtNumFatura, comFatura ? fatura.text("NUM_FATURA") : std::string());
  for (const auto& [caixa, coluna] : {std::pair{f.edtValorFatura, "VALOR_ORIG"}, std::pair{f.edtLiqFatura, "VALOR_LIQ"}})
    mostrarTexto(caixa, comFatura ? platform::formatFloat("#,##0.00", fatura.fieldByName(coluna).toDouble()) : std::string());
}

void FrmCadNfeDadosView::mostrarItem() {
  F& f = *form_;
  f.lblMercadoria->setText(q(c_.lblMercadoria));
  // A stored code the list does not offer (CST 45, 80, 81, a value of no code) is shown as the box's
  // text without an entry chosen; without items the lists show nothing.
  for (const auto& [controle, lista] : kListasImpostos) {
    const frontend::impostos::Mostrado m = c_.mostradoNaLista(lista);
    QComboBox* cb = f.*controle;
    cb->setPlaceholderText(m.indice < 0 ? q(m.texto) : QString());
    cb->setCurrentIndex(m.indice);
  }
  if (dm_.memProdutos.vazio()) return;
  const ItemNota& i = dm_.memProdutos.corrente();
  const std::pair<QLineEdit*, std::string> campos[] = {
      {f.DBEdit19, platform::formatFloat("#,##0.00", i.icms_valor_bc)},
      {f.DBEdit20, platform::formatFloat("#,##0.00", i.icms_aliquota)},
      {f.DBEdit21, platform::formatFloat("#,##0.00", i.icms_valor)},
      {f.DBEdit35, platform::formatFloat("#,##0.00", i.pis_valor_bc)},
      {f.DBEdit36, NotaEmEdicao::textoAliquota(i.pis_ppis)},
      {f.DBEdit37, platform::formatFloat("#,##0.00", i.pis_valor)},
      {f.DBEdit38, platform::formatFloat("#,##0.00", i.cofins_valor_bc)},
      {f.DBEdit39, NotaEmEdicao::textoAliquota(i.cofins_pcofins)},
      {f.DBEdit40, platform::formatFloat("#,##0.00", i.cofins_valor)},
  };
  // A box being typed in keeps its text; one the focus only rests on shows the item's value.
  for (const auto& [edit, texto] : campos)
    if (!edit->hasFocus() || !edit->isModified()) mostrarTexto(edit, texto);
}

void FrmCadNfeDadosView::mostrarPartilha() {
  F& f = *form_;
  double icms = 0, fcp = 0;
  FrmCadNfeDados::PartilhaDaNota p;
  try {
    p = c_.partilha();
  } catch (const std::exception&) {
    // The figures are only shown: a failed read leaves them at 0,00 and the sending says why.
  }
  const size_t atual = dm_.memProdutos.vazio() ? p.itens.size() : static_cast<size_t>(dm_.memProdutos.atual());
  if (atual < p.itens.size()) {
    icms = p.itens[atual].vICMSUFDest;
    fcp = p.itens[atual].vFCPUFDest;
  }
  const std::pair<QLineEdit*, double> campos[] = {
      {f.edtIcmsUfDest, icms}, {f.edtFcpUfDest, fcp}, {f.edtVALOR_ICMS_UF_DEST, p.icms}, {f.edtVALOR_FCP_UF_DEST, p.fcp}};
  for (const auto& [edit, valor] : campos) mostrarTexto(edit, platform::formatFloat("#,##0.00", valor));
}
