/*
 * Builds the widgets of the notes browse and of its filter dialog and ties them to their
 * controllers. What the user types or picks is copied at once into controller fields, and the
 * buttons then run controller methods through rodar, which read those fields. In the browse,
 * atualizar carries the state the other way, from controller to widgets. The filter dialog takes
 * its starting values once, in the constructor, before any signal is connected.
 */
#include "app/notes/notes_browse_views.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "app/menu_contexto.h"

// Puts the search row at index 0 of corpo, above what the base has already laid out there, and
// appends the footer row at the end.
FrmVisNotaCompraView::FrmVisNotaCompraView(FrmVisNotaCompra& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono), cc(controlador) {
  auto* busca = new QHBoxLayout;
  auto* lblNum = new QPushButton("Nº Nota", this);
  lblNum->setObjectName("lblNumNota");
  lblNum->setFlat(true);
  edtNumNota = new QLineEdit(this);
  edtNumNota->setObjectName("edtNumNota");
  // Digits only; the control keys pass as ever.
  edtNumNota->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtNumNota));
  auto* btnBusca = botao("Pesquisar", this);
  btnBusca->setObjectName("btnPesquisaNumero");
  busca->addWidget(lblNum);
  busca->addWidget(edtNumNota);
  busca->addWidget(btnBusca);
  busca->addStretch(1);
  corpo->insertLayout(0, busca);
  // textEdited fires for typing but not for setText, so text written into the box by the program
  // does not echo back into the controller.
  connect(edtNumNota, &QLineEdit::textEdited, this, [this](const QString& t) { cc.edtNumNota = t.toStdString(); });
  auto pesquisar = [this] { rodar([this] { cc.btnPesquisaNumeroClick(); }); };
  connect(edtNumNota, &QLineEdit::returnPressed, this, pesquisar);
  connect(btnBusca, &QPushButton::clicked, this, pesquisar);
  // The flat caption button searches only when a number has been typed; Enter and the search
  // button call the controller even with an empty box.
  connect(lblNum, &QPushButton::clicked, this, [this, pesquisar] {
    if (!cc.edtNumNota.empty()) pesquisar();
  });

  auto* rodape = new QHBoxLayout;
  dataRodape = new QDateEdit(this);
  dataRodape->setObjectName("dataRodape");
  dataRodape->setDisplayFormat("dd/MM/yyyy");
  dataRodape->setCalendarPopup(true);
  lblRodape = new QLabel(this);
  lblRodape->setObjectName("lblRodape");
  auto* btnPrint = botao("Imprimir", this);
  btnPrint->setObjectName("btnPrintRodape");
  rodape->addWidget(dataRodape);
  rodape->addWidget(lblRodape, 1);
  rodape->addWidget(btnPrint);
  corpo->addLayout(rodape);
  // This signal also fires when setDate is called from code, which is why atualizar blocks signals
  // around its own setDate.
  connect(dataRodape, &QDateEdit::userDateChanged, this, [this](const QDate& d) {
    rodar([this, d] { cc.dataRodapeChange({d.year(), d.month(), d.day()}); });
  });
  connect(btnPrint, &QPushButton::clicked, this, [this] { rodar([this] { cc.btnPrintRodapeClick(); }); });

  menuDeGrade(RxDBGrid1, [this](QMenu& m) { montarMenu(m); });
}

void FrmVisNotaCompraView::montarMenu(QMenu& m) {
  m.addAction("Imprimir", [this] { rodar([this] { cc.imprimirNota(); }); });
  m.addAction("Devolução")->setEnabled(cc.Devolucao1Enabled);
  // The entry is left out, not greyed, when the controller does not allow it. The answer holds for
  // the row that is current while the menu is being built.
  if (cc.podeGerarNotaDeSaida())
    m.addAction("Gerar Nota de Saida", [this] { rodar([this] { cc.gerarNotaDeSaida(); }); });
}

void FrmVisNotaCompraView::atualizar() {
  FrmVisModView::atualizar();
  mostrarTexto(edtNumNota, cc.edtNumNota);
  lblRodape->setText(QString::fromStdString(cc.lblRodape));
  const QDate d(cc.dataRodape.year, cc.dataRodape.month, cc.dataRodape.day);
  // Writes the date only when it differs, and with signals blocked. Without the blocker, a refresh
  // would run dataRodapeChange as if the user had picked a date.
  if (dataRodape->date() != d) {
    const QSignalBlocker bloqueio(dataRodape);
    dataRodape->setDate(d);
  }
}

FrmFilNotaView::FrmFilNotaView(FrmFilNota& controller, QtUi& ui, QWidget* dono)
    : FormView(controller, ui, dono), c(controller) {
  setWindowTitle("Pesquisar Notas");
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->addWidget(criarPainelTitulo());
  lblCaptionForm->setText("Pesquisar Notas");
  cancelarComEscapeEX();
  auto* campos = new QFormLayout;
  auto* tipo = new QComboBox(this);
  tipo->setObjectName("edtTipoNota");
  // The visible text is itself the value stored in edtTipoNota, so rewording an item changes what
  // the controller receives. fromUtf8 is needed for the ç of Orçamento.
  for (const char* t : {"Todas", "Entrada", "Saida", "Orçamento"}) tipo->addItem(QString::fromUtf8(t));
  // If the controller's text matches no item, the selection stays on the first one, Todas.
  tipo->setCurrentText(QString::fromStdString(c.edtTipoNota));
  auto* ini = new QLineEdit(QString::fromStdString(c.edtIni), this);
  ini->setObjectName("edtIni");
  // With this mask a box without digits reads as "//", not as an empty text, and that is what the
  // controller gets after the user clears it.
  ini->setInputMask("99/99/9999");
  auto* fim = new QLineEdit(QString::fromStdString(c.edtFim), this);
  fim->setObjectName("edtFim");
  fim->setInputMask("99/99/9999");
  auto* pag = new QComboBox(this);
  pag->setObjectName("edtTipoPag");
  // The blank first entry lets the user go back to no payment method; it reaches the controller as
  // an empty text.
  pag->addItem("");
  for (const auto& d : c.tiposPag) pag->addItem(QString::fromStdString(d));
  campos->addRow("Tipo da nota", tipo);
  campos->addRow("Data Inicial", ini);
  campos->addRow("Data Final", fim);
  campos->addRow("Forma Pagamento", pag);
  tudo->addLayout(campos);
  auto* grupo = new QGroupBox("Opções da pesquisa", this);
  auto* opcoes = new QVBoxLayout(grupo);
  auto* botoes = new QButtonGroup(this);
  // Ids run from 0 to 3 in list order and are what RadioGroup1 receives: clicking "Relatório
  // Mes/Ano" stores 2. Reordering the labels would change the meaning of the number.
  int k = 0;
  for (const char* o : {"Pesquisar em tela", "Relatório Dia/mes", "Relatório Mes/Ano", "Imprimir Relatório de pesquisa "}) {
    auto* r = new QRadioButton(QString::fromUtf8(o), grupo);
    botoes->addButton(r, k++);
    opcoes->addWidget(r);
  }
  tudo->addWidget(grupo);
  auto* gravar = botao("Confirmar  ", this);
  gravar->setObjectName("BtnGravar");
  tudo->addWidget(gravar);
  connect(tipo, &QComboBox::currentTextChanged, this, [this](const QString& t) { c.edtTipoNota = t.toStdString(); });
  connect(ini, &QLineEdit::textChanged, this, [this](const QString& t) { c.edtIni = t.toStdString(); });
  connect(fim, &QLineEdit::textChanged, this, [this](const QString& t) { c.edtFim = t.toStdString(); });
  connect(pag, &QComboBox::currentTextChanged, this, [this](const QString& t) { c.edtTipoPag = t.toStdString(); });
  // RadioGroup1 keeps the value the controller gave it until a button is clicked.
  connect(botoes, &QButtonGroup::idClicked, this, [this](int id) { c.RadioGroup1 = id; });
  connect(gravar, &QPushButton::clicked, this, [this] { rodar([this] { c.BtnGravarClick(); }); });
}
