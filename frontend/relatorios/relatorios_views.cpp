/*
 * Builds three Qt windows and moves values between their widgets and the controllers, which hold
 * the state and do the work. Controller values reach the screen through atualizar(), which each
 * constructor calls last, once its widgets exist. The way back differs: the Sintegra and NFC-e
 * report windows copy their widgets into the controller when a button is clicked, while the ZIP
 * window copies each date as it changes. Combo boxes, radio buttons and check rows are matched to
 * controller data by position, so their order matters.
 */
#include "frontend/relatorios/relatorios_views.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include "frontend/relatorios/frm_cad_zip_file.h"
#include "frontend/relatorios/frm_rel_nfce.h"
#include "frontend/relatorios/frm_sintegra.h"

namespace {

// A null date is shown as today, since a QDateEdit cannot display an empty one.
QDate paraQDate(const platform::Date& d) { return d.isNull() ? QDate::currentDate() : QDate(d.year, d.month, d.day); }
platform::Date deQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

// Entries keep the array's order, so the box's current index is also the index into that array,
// and this is the number the controller stores.
template <size_t N>
QComboBox* lista(const std::array<const char*, N>& itens, QWidget* pai) {
  auto* cb = new QComboBox(pai);
  for (const char* t : itens) cb->addItem(QString::fromUtf8(t));
  return cb;
}

QDateEdit* campoData(QWidget* pai) {
  auto* d = new QDateEdit(pai);
  d->setCalendarPopup(true);
  // In Qt formats capital MM is the month; lower-case mm would be minutes.
  d->setDisplayFormat("dd/MM/yyyy");
  return d;
}

}  // namespace

// --- Sintegra ------------------------------------------------------------------------------------

FrmSintegraView::FrmSintegraView(FrmSintegra& c, QtUi& ui, QWidget* dono) : FormView(c, ui, dono), c_(c) {
  setWindowTitle("Sintegra");
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(criarPainelTitulo());
  lblCaptionForm->setText("Sintegra");
  auto* form = new QFormLayout;
  raiz->addLayout(form);
  // textEdited fires for typing but not for setText, so the upper-casing does not call itself
  // again. The length limit also cuts text set from code.
  auto edit = [this](bool maiusculas) {
    auto* e = new QLineEdit(this);
    e->setMaxLength(28);
    if (maiusculas)
      connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        if (t != t.toUpper()) e->setText(t.toUpper());
      });
    return e;
  };
  Edit2 = edit(true);
  Edit2->setReadOnly(true);
  Edit3 = edit(true);
  Edit3->setReadOnly(true);
  form->addRow("CNPJ", Edit2);
  form->addRow("IE", Edit3);
  ComboBox1 = lista(FrmSintegra::kConvenios, this);
  ComboBox2 = lista(FrmSintegra::kNaturezas, this);
  ComboBox3 = lista(FrmSintegra::kFinalidades, this);
  form->addRow(QString::fromUtf8("Código de Identificação do Convênio"), ComboBox1);
  form->addRow(QString::fromUtf8("Natureza das Operações Informadas"), ComboBox2);
  form->addRow("Finalidade do Arquivo", ComboBox3);
  Edit1 = edit(true);
  form->addRow(QString::fromUtf8("Responsável"), Edit1);
  MaskEdit1 = new QLineEdit(this);
  MaskEdit2 = new QLineEdit(this);
  // With this mask text() drops the blanks but keeps the separators, so an untouched field reads
  // as "//", not as an empty string.
  for (auto* m : {MaskEdit1, MaskEdit2}) m->setInputMask("99/99/9999;_");
  Edit1->setObjectName("Edit1");
  MaskEdit1->setObjectName("MaskEdit1");
  MaskEdit2->setObjectName("MaskEdit2");
  form->addRow("Inicial", MaskEdit1);
  form->addRow("Final", MaskEdit2);
  auto* grupo = new QGroupBox(" Gerar registros ", this);
  auto* g = new QVBoxLayout(grupo);
  CheckListBox1 = new QListWidget(grupo);
  CheckListBox1->setFlow(QListView::LeftToRight);
  CheckListBox1->setWrapping(true);
  CheckListBox1->setGridSize(QSize(110, 22));
  g->addWidget(CheckListBox1);
  raiz->addWidget(grupo);
  auto* form2 = new QFormLayout;
  raiz->addLayout(form2);
  ComboBox5 = lista(FrmSintegra::kVersoes, this);
  form2->addRow(QString::fromUtf8("Versão do validador"), ComboBox5);
  auto* botoes = new QHBoxLayout;
  auto* gerar = botao("Gerar", this);
  gerar->setObjectName("Button1");
  auto* versao = botao(QString::fromUtf8("Versão"), this);
  versao->setObjectName("Button2");
  botoes->addStretch();
  botoes->addWidget(gerar);
  botoes->addWidget(versao);
  raiz->addLayout(botoes);
  // Rows are made once, in the order of the controller's vector, which must therefore be filled
  // before the window is built. lerControles() and atualizar() pair row i with element i.
  for (const auto& item : c_.CheckListBox1) {
    auto* it = new QListWidgetItem(QString::fromStdString(item.texto), CheckListBox1);
    // Replaces the default flags: an enabled row can be ticked but not selected, and a disabled
    // one stays visible but ignores clicks.
    it->setFlags(item.habilitado ? (Qt::ItemIsUserCheckable | Qt::ItemIsEnabled) : Qt::NoItemFlags);
  }
  // The controls are read first so that the controller checks what is on screen. rodar() guards
  // against exceptions, so the focus step still runs after a refused check; a `foco` naming none
  // of these three fields leaves the focus alone.
  connect(gerar, &QPushButton::clicked, this, [this] {
    lerControles();
    rodar([this] { c_.gerarArquivo(); });
    QWidget* foco = c_.foco == "Edit1"       ? Edit1
                    : c_.foco == "MaskEdit1" ? MaskEdit1
                    : c_.foco == "MaskEdit2" ? MaskEdit2
                                             : nullptr;
    if (foco) foco->setFocus();
  });
  connect(versao, &QPushButton::clicked, this, [this] {
    lerControles();
    rodar([this] { c_.mostrarVersao(); });
  });
  atualizar();
}

// Copies the screen into the controller before an action. Edit2 and Edit3 are left out because
// they are read-only.
void FrmSintegraView::lerControles() {
  c_.Edit1 = Edit1->text().toStdString();
  c_.MaskEdit1 = MaskEdit1->text().toStdString();
  c_.MaskEdit2 = MaskEdit2->text().toStdString();
  c_.ComboBox1 = ComboBox1->currentIndex();
  c_.ComboBox2 = ComboBox2->currentIndex();
  c_.ComboBox3 = ComboBox3->currentIndex();
  // One way of writing the file: nothing to choose.
  c_.ComboBox4 = 0;
  c_.ComboBox5 = ComboBox5->currentIndex();
  // The double bound keeps the loop inside both the widget and the vector should their sizes
  // differ.
  for (int i = 0; i < CheckListBox1->count() && i < static_cast<int>(c_.CheckListBox1.size()); ++i)
    c_.CheckListBox1[static_cast<size_t>(i)].marcado = CheckListBox1->item(i)->checkState() == Qt::Checked;
}

// The reverse of lerControles(), plus the two read-only fields. With the controller's default of
// 2, for example, ComboBox1 shows its third entry.
void FrmSintegraView::atualizar() {
  mostrarTexto(Edit2, c_.Edit2);
  mostrarTexto(Edit3, c_.Edit3);
  mostrarTexto(Edit1, c_.Edit1);
  mostrarTexto(MaskEdit1, c_.MaskEdit1);
  mostrarTexto(MaskEdit2, c_.MaskEdit2);
  ComboBox1->setCurrentIndex(c_.ComboBox1);
  ComboBox2->setCurrentIndex(c_.ComboBox2);
  ComboBox3->setCurrentIndex(c_.ComboBox3);
  ComboBox5->setCurrentIndex(c_.ComboBox5);
  // Setting a state also makes Qt draw the box: an item without one shows plain text, so unticked
  // rows are set explicitly.
  for (int i = 0; i < CheckListBox1->count() && i < static_cast<int>(c_.CheckListBox1.size()); ++i)
    CheckListBox1->item(i)->setCheckState(c_.CheckListBox1[static_cast<size_t>(i)].marcado ? Qt::Checked
                                                                                           : Qt::Unchecked);
}

// --- NFC-e sales report ----------------------------------------------------------------------------

FrmRelNfceView::FrmRelNfceView(FrmRelNfce& c, QtUi& ui, QWidget* dono) : FormView(c, ui, dono), c_(c) {
  setWindowTitle(QString::fromUtf8(FrmRelNfce::kCaption));
  auto* raiz = new QVBoxLayout(this);
  raiz->addWidget(criarPainelTitulo());
  lblCaptionForm->setText(QString::fromUtf8(FrmRelNfce::kCaption));
  cancelarComEscapeEX();
  auto* grupo = new QGroupBox(QString::fromUtf8("Tipo do relatório"), this);
  auto* g = new QHBoxLayout(grupo);
  RadioGroup1 = new QButtonGroup(this);
  RadioGroup1->setObjectName("RadioGroup1");
  // Button ids count from 0 in the order of kItens, and that id is what escolherPeriodo()
  // receives.
  int i = 0;
  for (const char* t : FrmRelNfce::kItens) {
    auto* r = new QRadioButton(QString::fromUtf8(t), grupo);
    RadioGroup1->addButton(r, i++);
    g->addWidget(r);
  }
  raiz->addWidget(grupo);
  auto* form = new QFormLayout;
  edtIni = campoData(this);
  edtFim = campoData(this);
  edtIni->setObjectName("edtIni");
  edtFim->setObjectName("edtFim");
  form->addRow("Data Inicial", edtIni);
  form->addRow("Data Final", edtFim);
  raiz->addLayout(form);
  auto* imprimir = botao("Imprimir", this);
  imprimir->setObjectName("BitBtn1");
  raiz->addWidget(imprimir);
  // idClicked answers to the user's clicks, including one on the option already chosen, and not to
  // changes made by code. The dates on screen are copied first, so the controller starts from what
  // the operator sees.
  connect(RadioGroup1, &QButtonGroup::idClicked, this, [this](int id) {
    c_.edtIni = deQDate(edtIni->date());
    c_.edtFim = deQDate(edtFim->date());
    rodar([this, id] { c_.escolherPeriodo(id); });
  });
  // Date edits are not tracked as they happen, so both must be copied here or the report would use
  // the controller's older period.
  connect(imprimir, &QPushButton::clicked, this, [this] {
    c_.edtIni = deQDate(edtIni->date());
    c_.edtFim = deQDate(edtFim->date());
    rodar([this] { c_.imprimirRelatorio(); });
  });
  atualizar();
}

void FrmRelNfceView::atualizar() {
  edtIni->setDate(paraQDate(c_.edtIni));
  edtFim->setDate(paraQDate(c_.edtFim));
}

// --- ZIP -----------------------------------------------------------------------------------------

FrmCadZipFileView::FrmCadZipFileView(FrmCadZipFile& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  auto* form = new QFormLayout(corpo);
  DateEdit1 = campoData(corpo);
  DateEdit2 = campoData(corpo);
  DirectoryEdit1 = new QLineEdit(corpo);
  form->addRow("Data Inicio", DateEdit1);
  form->addRow("Data Fim", DateEdit2);
  // The archive always goes to the root folder's "ZIP": the box tells where, it chooses nothing.
  DirectoryEdit1->setReadOnly(true);
  // Set once here; atualizar() does not refresh it.
  DirectoryEdit1->setText(QString::fromStdString(c_.DirectoryEdit1));
  form->addRow("Pasta do arquivo", DirectoryEdit1);
  // Connected before the first atualizar(), so dates set there pass through here too: a null
  // controller date is shown as today and today is written back to the controller.
  connect(DateEdit1, &QDateEdit::dateChanged, this, [this](const QDate& d) { c_.DateEdit1 = deQDate(d); });
  connect(DateEdit2, &QDateEdit::dateChanged, this, [this](const QDate& d) { c_.DateEdit2 = deQDate(d); });
  atualizar();
}

// Each setDate that changes the shown date fires dateChanged, which stores the same day back, so
// refreshing does not alter a date already set.
void FrmCadZipFileView::atualizar() {
  FrmCadModView::atualizar();
  DateEdit1->setDate(paraQDate(c_.DateEdit1));
  DateEdit2->setDate(paraQDate(c_.DateEdit2));
}
