/*
 * Builds the windows for people and cities and ties their controls to the controllers. User
 * actions mostly travel through rodar to a controller method, while plain text and radio choices
 * are just stored in the controller's fields. In the other direction, the atualizar methods copy
 * the controller's state back into the controls. The signals used for lists and radio buttons are
 * those Qt emits for user actions only, so a refresh does not call the controller again.
 */
#include "app/records/people_views.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

#include "app/menu_contexto.h"

// Adds two popups to the standard list window: one on the caption, for the issuer, and one on the
// grid, whose submenu opens the person's financial and goods movements.
FrmVisCadastroView::FrmVisCadastroView(FrmVisCadastro& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono), cc(controlador) {
  lblCaptionForm->setToolTip("Clique com o botão direito: Emitente e informações do emissor");
  menuDeContexto(lblCaptionForm, [this](QMenu& m) {
    m.addAction("Visualizar Emitente", [this] { rodar([this] { cc.VisualizarEmitenteClick(); }); });
    m.addAction("Informações Emissor", [this] { rodar([this] { cc.InformacoesEmissorClick(); }); });
  });
  menuDeGrade(RxDBGrid1, [this](QMenu& m) {
    QMenu* mov = m.addMenu("Movimentações");
    mov->addAction("Financeiro", [this] { rodar([this] { cc.FinanceiroClick(); }); });
    mov->addAction("Mercadorias", [this] { rodar([this] { cc.MercadoriasClick(); }); });
  });
}

// Lays out the editor's tabs first and connects the signals last. Boxes made by campos are bound
// to columns of qryEditCadastro; the city, country and place boxes are made by hand, because they
// show looked-up data and atualizar has to fill them.
FrmCadCadastroView::FrmCadCadastroView(FrmCadCadastro& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), cc(controlador), campos(controlador.qryEditCadastro) {
  auto* l = new QVBoxLayout(corpo);
  paginas = new QTabWidget(corpo);
  l->addWidget(paginas);

  auto* dados = new QWidget(paginas);
  auto* f = new QFormLayout(dados);
  // Creates a caption that can change later and keeps it under a key. The keys must be the ones
  // listed in atualizar, which uses rotulos[chave] without a check: a key absent from the map
  // would give a null label.
  auto rotulo = [this](const std::string& chave, const char* texto, QWidget* pai) {
    auto* r = new QLabel(texto, pai);
    rotulos[chave] = r;
    return r;
  };
  f->addRow("Código", campos.texto("CADASTRO_ID", dados, true));
  f->addRow("Nome", campos.texto("NOME", dados));
  // The second text of each pair is the value stored, and it equals the row's index, so the index
  // sent to TIPO_PESSOAChange is also the type's code.
  TIPO_PESSOA = campos.lista("TIPO_PESSOA", {{"CPF", "0"}, {"CNPJ", "1"}, {"Estrangeiro", "2"}}, dados);
  figuraTipo = new QLabel(dados);
  auto* tipo = new QHBoxLayout;
  tipo->addWidget(TIPO_PESSOA, 1);
  tipo->addWidget(figuraTipo);
  f->addRow("Tipo", tipo);
  QLineEdit* documento = campos.texto("CPF_CNPJ", dados);
  f->addRow(rotulo("documento", "CPF", dados), documento);
  QLineEdit* cep = campos.texto("CEP", dados);
  f->addRow("CEP", cep);
  // A failed look-up is said here, under the box, not in a window that would take the keyboard.
  avisoCEP = new QLabel(dados);
  avisoCEP->setObjectName("avisoCEP");
  avisoCEP->setStyleSheet("color: rgb(192, 0, 0);");
  avisoCEP->setWordWrap(true);
  avisoCEP->hide();
  f->addRow(avisoCEP);
  f->addRow("Logradouro", campos.texto("LOGRADOURO", dados));
  f->addRow("Número", campos.texto("NUMERO", dados));
  f->addRow("Complemento", campos.texto("COMPLEMENTO", dados));
  f->addRow("Bairro", campos.texto("BAIRRO", dados));
  f->addRow("Endereço", campos.texto("ENDERECO", dados));
  CIDADE_ID = new QComboBox(dados);
  CIDADE_ID->setObjectName("CIDADE_ID");
  f->addRow("Município", CIDADE_ID);
  // A foreign person's country: the place abroad of each country, by name.
  PAIS = new QComboBox(dados);
  PAIS->setObjectName("PAIS");
  rotuloPais = new QLabel(FrmCadCadastro::kLegendaPais, dados);
  f->addRow(rotuloPais, PAIS);
  auto* cidade = new QHBoxLayout;
  EdtCidade = new QLineEdit(dados);
  EdtUf = new QLineEdit(dados);
  edtCodCidade = new QLineEdit(dados);
  edtCodCidade->setToolTip("Obrigatório para emitir NF-e");
  edtPais = new QLineEdit(dados);
  edtCodPais = new QLineEdit(dados);
  // These five only show the place chosen. The user changes it through the city list, the country
  // list or the "..." button, and atualizar fills the boxes from the controller.
  for (QLineEdit* e : {EdtCidade, EdtUf, edtCodCidade, edtPais, edtCodPais}) {
    e->setReadOnly(true);
    cidade->addWidget(e);
  }
  EdtCidade->setObjectName("EdtCidade");
  EdtUf->setObjectName("EdtUf");
  edtCodCidade->setObjectName("edtCodCidade");
  edtPais->setObjectName("edtPais");
  edtCodPais->setObjectName("edtCodPais");
  auto* btnCidade = new QToolButton(dados);
  btnCidade->setObjectName("btnCidade");
  btnCidade->setText("...");
  cidade->addWidget(btnCidade);
  f->addRow("Cidade / UF / IBGE / País", cidade);
  f->addRow("Telefone", campos.texto("TELEFONE", dados));
  f->addRow("Telefone 2", campos.texto("TELEFONE2", dados));
  f->addRow("Celular", campos.texto("CELULAR", dados));
  f->addRow("E-mail", campos.texto("EMAIL", dados));
  f->addRow("Insc. SUFRAMA", campos.texto("ISUF", dados));
  f->addRow("Informação Complementar da NF-e", campos.texto("INFO_COMP", dados));
  f->addRow("Cadastro", campos.texto("DATACAD", dados, true));
  f->addRow("", campos.flag("ATIVO", "Ativo", "S", "N", dados));
  paginas->addTab(dados, "Dados");

  auto* mais = new QWidget(paginas);
  auto* m = new QFormLayout(mais);
  // The captions on this tab are starting ones. atualizar replaces those for which the controller
  // supplies a text, as the same columns are captioned differently by type of person.
  m->addRow(rotulo("sexo", "Sexo", mais), campos.texto("SEXO", mais));
  m->addRow(rotulo("rg", "RG", mais), campos.texto("RG", mais));
  m->addRow(rotulo("nascimento", "Anivesário", mais), campos.texto("NASCIMENTO", mais));
  m->addRow(rotulo("estCivil", "Estado Civil", mais), campos.texto("EST_CIVIL", mais));
  m->addRow(rotulo("titulo", "Titulo Eleitor", mais), campos.texto("INSCEST", mais));
  m->addRow(rotulo("atividade", "Profissão", mais), campos.texto("ATIVIDADE", mais));
  m->addRow(rotulo("fantasia", "Apelido", mais), campos.texto("FANTASIA", mais));
  m->addRow("Data Exp.", campos.texto("DATAEXP", mais));
  paginas->addTab(mais, "Mais Informações");
  paginas->addTab(new QLabel(paginas), "Ficha Tecnica");
  // Runs after the captioned rows of both form tabs are in place, so that they are there to be
  // read.
  campos.lerLegendas(this);
  paginas->addTab(new QWidget(paginas), "Foto");
  resize(640, 640);

  // activated is emitted when the user picks an item, not when code sets the index, so refreshing
  // the list cannot start another change of type.
  connect(TIPO_PESSOA, &QComboBox::activated, this, [this](int i) { rodar([this, i] { cc.TIPO_PESSOAChange(i); }); });
  connect(documento, &QLineEdit::editingFinished, this, [this] { rodar([this] { cc.CPF_CNPJExit(); }); });
  connect(cep, &QLineEdit::editingFinished, this, [this, cep] {
    // The look-up ends after the operator has moved on: a failure is shown beside the box, so
    // what is typed next still reaches the box that has the focus.
    if (!cep->isModified()) return;
    // editingFinished comes on Enter and again when the box loses the focus. Clearing the flag
    // before the look-up makes the second signal return early, and the same CEP is looked up again
    // only after more typing.
    cep->setModified(false);
    std::string falha;
    // The failure is caught inside the function given to rodar, so it does not leave it as an
    // exception. falha is captured by reference and read just below, which relies on rodar
    // finishing the call before it returns.
    rodar([this, &falha] {
      try {
        cc.CEPExit();
      } catch (const std::exception& e) {
        falha = e.what();
      }
    });
    avisoCEP->setText(QString::fromStdString(falha));
    // A look-up that succeeds leaves falha empty, which also hides the warning of an earlier
    // attempt.
    avisoCEP->setVisible(!falha.empty());
  });
  connect(CIDADE_ID, &QComboBox::activated, this, [this](int i) {
    // The item's data carries the city's id; the row number i only serves to find it.
    rodar([this, i] { cc.CIDADE_IDChange(CIDADE_ID->itemData(i).toLongLong()); });
  });
  connect(PAIS, &QComboBox::activated, this, [this](int i) {
    // A country's item also carries a CIDADE_ID, that of its place abroad, so both lists end up
    // selecting a place by the same kind of id.
    rodar([this, i] { cc.PaisChange(PAIS->itemData(i).toLongLong()); });
  });
  connect(btnCidade, &QToolButton::clicked, this, [this] { rodar([this] { cc.btnCidadeClick(); }); });
  menuDeContexto(documento, [this](QMenu& menu) {
    menu.addAction("Validar CPF", [this] { rodar([this] { cc.ValidarCPFClick(); }); });
  });
}

// Brings the controls in line with the controller. The lists are filled before a selection is
// looked for, since clearing a list also loses its current item.
void FrmCadCadastroView::atualizar() {
  FrmCadModView::atualizar();
  // Cities and countries are refilled together, and only when the number of cities differs from
  // the last one shown, which spares rebuilding long lists at each refresh.
  if (cidadesMostradas_ != static_cast<int>(cc.qryLookCidade.size())) {
    cidadesMostradas_ = static_cast<int>(cc.qryLookCidade.size());
    CIDADE_ID->clear();
    for (const auto& cidade : cc.qryLookCidade)
      CIDADE_ID->addItem(QString::fromStdString(cidade.DESCRICAO_MUNICIPIO), QVariant(cidade.CIDADE_ID));
    PAIS->clear();
    for (const auto& pais : cc.paises()) PAIS->addItem(QString::fromStdString(pais.PAIS), QVariant(pais.CIDADE_ID));
  }
  campos.atualizar();
  bool temCidade = false;
  // An empty or non-numeric CIDADE_ID leaves temCidade false, so both lists show no selection
  // instead of searching for id 0.
  const qlonglong cidade = QString::fromStdString(cc.qryEditCadastro.texto("CIDADE_ID")).toLongLong(&temCidade);
  CIDADE_ID->setCurrentIndex(temCidade ? CIDADE_ID->findData(QVariant(cidade)) : -1);
  // Only a foreign person ("Estrangeiro") has a country to choose.
  const bool estrangeiro = cc.rotulos.figura == 2;
  // The same id is searched in both lists. findData gives -1 for an id a list does not hold, so a
  // place found only among the countries leaves the city list unselected.
  PAIS->setCurrentIndex(temCidade ? PAIS->findData(QVariant(cidade)) : -1);
  PAIS->setVisible(estrangeiro);
  rotuloPais->setVisible(estrangeiro);
  mostrarTexto(EdtCidade, cc.EdtCidade);
  mostrarTexto(EdtUf, cc.EdtUf);
  mostrarTexto(edtCodCidade, cc.edtCodCidade);
  mostrarTexto(edtPais, cc.edtPais);
  mostrarTexto(edtCodPais, cc.edtCodPais);
  const auto& r = cc.rotulos;
  const std::pair<const char*, const std::string*> textos[] = {
      {"documento", &r.documento}, {"sexo", &r.sexo},         {"rg", &r.rg},           {"nascimento", &r.nascimento},
      {"estCivil", &r.estCivil},   {"titulo", &r.titulo},     {"atividade", &r.atividade}, {"fantasia", &r.fantasia}};
  // An empty text means no change: the caption keeps what it showed before.
  for (const auto& [chave, texto] : textos)
    if (!texto->empty()) rotulos[chave]->setText(QString::fromStdString(*texto));
  const QStyle::StandardPixmap figuras[] = {QStyle::SP_DirHomeIcon, QStyle::SP_ComputerIcon, QStyle::SP_DriveNetIcon};
  // The clamp keeps the index inside the three icons: a figura of -1 shows the first and one of 5
  // shows the third.
  figuraTipo->setPixmap(style()->standardIcon(figuras[std::clamp(r.figura, 0, 2)]).pixmap(20, 20));
  // The controller decides the tab shown, but once the window has a result the tab is left where
  // it is.
  if (paginas->currentIndex() != cc.pagina && cc.modalResult == ModalResult::None) paginas->setCurrentIndex(cc.pagina);
}

// Extends the standard search window with a "Situação" button, a row of radio buttons that the
// controller shows or hides, and loading by pages.
FrmPesCadastroView::FrmPesCadastroView(FrmPesCadastro& controlador, QtUi& ui, QWidget* dono)
    : FrmPesModView(controlador, ui, dono), cc(controlador) {
  // The cast is unchecked: the base window must have given painelPesquisa a grid layout, and the
  // positions used below must be free in it.
  auto* grade = static_cast<QGridLayout*>(painelPesquisa->layout());
  auto* btnEstado = new QToolButton(painelPesquisa);
  btnEstado->setObjectName("btnEstado");
  btnEstado->setText("Situação");
  grade->addWidget(btnEstado, 1, 4);
  painelEstado = new QWidget(painelPesquisa);
  painelEstado->setObjectName("painelEstado");
  auto* linha = new QHBoxLayout(painelEstado);
  for (const char* e : FrmPesCadastro::kEstados) {
    auto* b = new QRadioButton(e, painelEstado);
    linha->addWidget(b);
    estados.push_back(b);
    // The caption doubles as the state's value. Choosing one only stores it; no search starts
    // here.
    connect(b, &QRadioButton::clicked, this, [this, e] { cc.estado = e; });
  }
  grade->addWidget(painelEstado, 2, 0, 1, 5);
  connect(btnEstado, &QToolButton::clicked, this, [this] { rodar([this] { cc.btnEstadoClick(); }); });
  // The grid asks for the next page as it scrolls to the last rows it holds.
  connect(DBGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    // Asks a little before the end: with a maximum of 200, the values 198 to 200 load more.
    // maisLinhas stops the requests once the controller has no further rows.
    if (cc.maisLinhas && v >= DBGrid1->verticalScrollBar()->maximum() - 2) rodar([this] { cc.carregarMais(); });
  });
  menuDeGrade(DBGrid1, [this](QMenu& m) { menuGrade(m); });
}

void FrmPesCadastroView::menuGrade(QMenu& m) {
  // The entry is left out rather than disabled, so the menu may gain nothing here.
  if (cc.AtivarVisivel()) m.addAction("Ativar", [this] { rodar([this] { cc.AtivarClick(); }); });
}

void FrmPesCadastroView::atualizar() {
  FrmPesModView::atualizar();
  painelEstado->setVisible(cc.painelEstadoVisivel);
  // Qt does not let the checked button of an exclusive set be unchecked directly; it is checking
  // the match that releases the previous one. setChecked does not emit clicked, so cc.estado is
  // not written back.
  for (QRadioButton* b : estados) b->setChecked(b->text().toStdString() == cc.estado);
}

// Turns the standard list into a chooser of cities: the editing buttons are hidden, a name box and
// a state list are placed above the grid, and a double-click or Enter picks the row.
FrmVisCidadeView::FrmVisCidadeView(FrmVisCidade& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono), cc(controlador) {
  for (QToolButton* b : {BtnNovo, BtnAlterar, BtnExcluir, btnSair}) b->setVisible(false);
  auto* filtros = new QHBoxLayout;
  auto* edtCidade = new QLineEdit(this);
  edtCidade->setObjectName("edtCidade");
  auto* cmbUF = new QComboBox(this);
  cmbUF->setObjectName("cmbUF");
  for (const char* uf : FrmVisCidade::kUFs) cmbUF->addItem(uf);
  filtros->addWidget(new QLabel("Cidade:", this));
  filtros->addWidget(edtCidade, 1);
  filtros->addWidget(cmbUF);
  corpo->insertLayout(0, filtros);
  // Typing only stores the text; the search waits for Enter, whereas picking a state calls the
  // controller at once.
  connect(edtCidade, &QLineEdit::textEdited, this, [this](const QString& t) { cc.edtCidade = t.toStdString(); });
  connect(edtCidade, &QLineEdit::returnPressed, this, [this] { rodar([this] { cc.pesquisar(); }); });
  connect(cmbUF, &QComboBox::activated, this, [this, cmbUF](int) {
    rodar([this, cmbUF] { cc.cmbUFChange(cmbUF->currentText().toStdString()); });
  });
  // The connection belongs to the selection model the grid has at this moment. Setting another
  // model on the grid would replace it, and linhaMudou would no longer be called. No current row
  // is reported as -1.
  connect(RxDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual) { cc.linhaMudou(atual.isValid() ? atual.row() : -1); });
  // Removes the double-click handling already attached to the grid, so that a double-click only
  // chooses. It must come before the connection below, which it would otherwise remove too.
  disconnect(RxDBGrid1, &QTableView::doubleClicked, nullptr, nullptr);
  connect(RxDBGrid1, &QTableView::doubleClicked, this,
          [this](const QModelIndex& i) { rodar([this, i] { cc.escolher(i.row()); }); });
}

// Takes Enter only while the grid has the focus, so Enter in the name box still starts a search.
// Other keys go on to the base window.
bool FrmVisCidadeView::FormShortCut(QKeyEvent* e) {
  // Enter on the list chooses its current row, as a double-click does.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == RxDBGrid1) {
    // With no current row the index is invalid and row() gives -1, which is passed on as it is.
    rodar([this] { cc.escolher(RxDBGrid1->currentIndex().row()); });
    return true;
  }
  return FrmVisModView::FormShortCut(e);
}
