/*
 * Builds the windows for products: the list, the editor, the search, the split of one product into
 * another, and the stock list. Constructors create the controls and connect them to the
 * controller, mostly through rodar, and the atualizar methods copy the controller's state back. In
 * the editor and the split window, campos ties boxes directly to the columns of a record, and the
 * remaining controls are filled by hand. Lists are refilled before a selection is set, since
 * clearing a list loses its current item.
 */
#include "app/records/product_views.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>

#include "app/codigos_fiscais.h"
#include "app/menu_contexto.h"
#include "app/niveis_acesso.h"

namespace {

// Returns a copy of a controller's list in the type campos.lista takes, and relies on the two
// types converting implicitly.
CamposRegistro::Itens itens(const FrmCadProduto::Itens& i) { return i; }

}  // namespace

// Places the search bar above the standard list: two pairs of field and text, then the order. The
// field lists start empty because the controller offers its fields only on activation; atualizar
// fills them.
FrmVisProdutoView::FrmVisProdutoView(FrmVisProduto& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono), cc(controlador) {
  auto* filtros = new QHBoxLayout;
  auto* edt1 = new QLineEdit(this);
  edt1->setObjectName("edtPesquisa1");
  auto* edt2 = new QLineEdit(this);
  edt2->setObjectName("edtPesquisa2");
  cmbCampo1 = new QComboBox(this);
  cmbCampo2 = new QComboBox(this);
  auto* ordenar = new QComboBox(this);
  ordenar->setObjectName("Ordenar");
  for (const auto& o : FrmVisProduto::kOrdens) ordenar->addItem(o.titulo);
  // Shows no order at first, matching the controller's empty Ordenar, which keeps the order the
  // list was opened with.
  ordenar->setCurrentIndex(-1);
  filtros->addWidget(cmbCampo1);
  filtros->addWidget(edt1, 1);
  filtros->addWidget(cmbCampo2);
  filtros->addWidget(edt2, 1);
  filtros->addWidget(new QLabel("Ordenar", this));
  filtros->addWidget(ordenar);
  corpo->insertLayout(0, filtros);
  // Only user typing emits textEdited. The text is stored at each keystroke, and Enter in either
  // box runs the search with both.
  connect(edt1, &QLineEdit::textEdited, this, [this](const QString& t) { cc.edtPesquisa1 = t.toStdString(); });
  connect(edt2, &QLineEdit::textEdited, this, [this](const QString& t) { cc.edtPesquisa2 = t.toStdString(); });
  for (QLineEdit* e : {edt1, edt2})
    connect(e, &QLineEdit::returnPressed, this, [this] { rodar([this] { cc.pesquisar(); }); });
  // The row number is stored as it is, because camposTitulos, shown here, runs parallel to
  // camposNomes, which the search reads.
  connect(cmbCampo1, &QComboBox::activated, this, [this](int i) { cc.cmbCampo1 = i; });
  connect(cmbCampo2, &QComboBox::activated, this, [this](int i) { cc.cmbCampo2 = i; });
  connect(ordenar, &QComboBox::activated, this, [this, ordenar](int) {
    rodar([this, ordenar] {
      // The caption itself is the key: reabrir compares it with the titles of kOrdens, the same
      // texts this list was filled from.
      cc.Ordenar = ordenar->currentText().toStdString();
      cc.reabrir();
    });
  });
  menuDeGrade(RxDBGrid1, [this](QMenu& m) {
    m.addAction("Abrir Embalagem", [this] { rodar([this] { cc.AbrirEmbalagemClick(); }); });
    m.addAction("Conferir cadastros fiscais", [this] { rodar([this] { cc.ConferirCadastrosFiscaisClick(); }); });
  });
}

void FrmVisProdutoView::atualizar() {
  FrmVisModView::atualizar();
  // Pairs each list with the index the controller holds, so both get the same treatment. A list is
  // rebuilt only when its count differs from the titles offered, as when activation takes them
  // from none to five.
  for (auto [combo, indice] : {std::pair{cmbCampo1, cc.cmbCampo1}, {cmbCampo2, cc.cmbCampo2}}) {
    if (combo->count() != static_cast<int>(cc.camposTitulos.size())) {
      combo->clear();
      for (const auto& t : cc.camposTitulos) combo->addItem(QString::fromStdString(t));
    }
    // Restores the choice that clear() dropped. Setting the index from code does not emit
    // activated, so nothing is written back.
    combo->setCurrentIndex(indice);
  }
}

// Puts the main fields on top and the tax, value and detail fields in tabs, nearly all bound by
// campos to columns of qryEditProduto. Only the controls that atualizar must hide, disable or fill
// are kept as members.
FrmCadProdutoView::FrmCadProdutoView(FrmCadProduto& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), cc(controlador), campos(controlador.qryEditProduto) {
  auto* l = new QVBoxLayout(corpo);
  auto* topo = new QFormLayout;
  topo->addRow("Cod. Produto", campos.texto("cProd", corpo));
  topo->addRow("Código de Barras EAN", campos.texto("cEAN", corpo));
  topo->addRow("Descrição do Produto", campos.texto("xProd", corpo));
  // The NCM and the CEST are typed in their printed forms too ("3403.19.00", "28.038.00"): the
  // boxes take the dots, which "Salvar" drops before the column's 8 and 7 digits are stored.
  QLineEdit* ncm = campos.texto("NCM", corpo);
  // Room for eight digits and two dots.
  ncm->setMaxLength(10);
  topo->addRow("NCM", ncm);
  topo->addRow("Informações Adicionais do Produto", campos.texto("infAdProd", corpo));
  topo->addRow("Resumido", campos.texto("DESCRICAO", corpo));
  topo->addRow("Preço de Venda", campos.texto("PRECO", corpo));
  topo->addRow("Referência", campos.texto("xPed", corpo));
  l->addLayout(topo);
  auto* paginas = new QTabWidget(corpo);
  l->addWidget(paginas);
  // Adds a tab and returns its page with the form laid on it. The page is also the parent given to
  // the fields, so they belong to the tab that shows them.
  auto pagina = [paginas](const char* titulo) {
    auto* w = new QWidget(paginas);
    paginas->addTab(w, titulo);
    return std::make_pair(w, new QFormLayout(w));
  };
  auto [icms, fi] = pagina("ICMS");
  // This list and the CST list below serve different tax regimes; both are always created, and
  // atualizar shows what the controller's flags allow.
  edtCSON = campos.lista("ICMS_CSON", itens(FrmCadProduto::kCSOSN), icms);
  edtCSON->setObjectName("edtCSON");
  edtCST = campos.lista("ICMS_CST", itens(FrmCadProduto::kCST), icms);
  edtCST->setObjectName("edtCST");
  fi->addRow("CSOSN", edtCSON);
  // The ICMS situation is the one list captioned plain "CST": a refusal naming it finds this box.
  fi->addRow("CST", edtCST);
  edtAliquota = campos.texto("ICMS_pICMS", icms);
  edtAliquota->setObjectName("edtAliquota");
  fi->addRow("Aliquota", edtAliquota);
  fi->addRow("Origem", campos.lista("ICMS_orig", itens(FrmCadProduto::kOrigem), icms));
  edtModBC = campos.lista("ICMS_modBC", itens(FrmCadProduto::kModBC), icms);
  edtModBC->setObjectName("edtModBC");
  fi->addRow("Modalidade BC ICMS", edtModBC);
  fi->addRow("ICMS perc BC", campos.texto("ICMS_pRedBC", icms));
  // CST 51: the share of the operation's ICMS deferred.
  edtDiferimento = campos.texto("ICMS_pDif", icms);
  edtDiferimento->setObjectName("edtDiferimento");
  fi->addRow("% Diferimento", edtDiferimento);
  auto [pis, fp] = pagina("PIS");
  fp->addRow("CST PIS", campos.lista("PIS_CST", CamposRegistro::itensDe(FrmCadProduto::kPIS_CST), pis));
  fp->addRow("CST Aliq.", campos.texto("PISAliq_CST", pis));
  fp->addRow("Percentual", campos.texto("PIS_pPIS", pis));
  auto [cofins, fc] = pagina("COFINS");
  fc->addRow("CST COFINS", campos.lista("COFINSNT_CST", CamposRegistro::itensDe(FrmCadProduto::kCOFINS_CST), cofins));
  fc->addRow("CST Aliq.", campos.texto("COFINSAliq_CST", cofins));
  fc->addRow("valor fixo", campos.texto("COFINSAliq_vBC", cofins));
  fc->addRow("Percentual", campos.texto("COFINS_pCOFINS", cofins));
  auto [ipi, fp2] = pagina("IPI");
  fp2->addRow("CST IPI", campos.lista("IPITrib_CST", CamposRegistro::itensDe(FrmCadProduto::kIPI_CST), ipi));
  fp2->addRow("Classe enquadramento", campos.texto("cEnq", ipi));
  fp2->addRow("valor fixo", campos.texto("IPITrib_vBC", ipi));
  fp2->addRow("Percentual", campos.texto("IPI_pIPI", ipi));
  auto [valores, fv] = pagina("Valores");
  // This column holds "1" or "0", whereas "Tributado" further down holds "S" or "N"; the texts
  // passed are what is stored.
  fv->addRow("", campos.flag("indTot", "Soma Nota", "1", "0", valores));
  fv->addRow("Valor de Custo", campos.texto("VALORCUSTO", valores));
  fv->addRow("Valor Revenda", campos.texto("vOutro", valores));
  fv->addRow("valor Unit. Com", campos.texto("vUnCom", valores));
  fv->addRow("valor Unit. Trib", campos.texto("vUnTrib", valores));
  fv->addRow("Valor Produto", campos.texto("vProd", valores));
  auto [detalhes, fd] = pagina("Detalhes");
  fd->addRow("qCom", campos.texto("qCom", detalhes));
  fd->addRow("Item de Pedido", campos.texto("nItem", detalhes));
  fd->addRow("Und Com", campos.texto("uCom", detalhes));
  // Created without items; atualizar adds the groups once the controller has read them.
  grupo = campos.lista("grupo", {}, detalhes, true);
  fd->addRow("Grupo", grupo);
  QLineEdit* cest = campos.texto("CEST", detalhes);
  // Room for seven digits and two dots.
  cest->setMaxLength(9);
  fd->addRow("CEST", cest);
  auto [trib, ft] = pagina("Tributário");
  ft->addRow("Und. Trib", campos.texto("uTrib", trib));
  ft->addRow("qTrib", campos.texto("qTrib", trib));
  ft->addRow("código EAN Trib.", campos.texto("cEANTrib", trib));
  ft->addRow("", campos.flag("tributado", "Tributado", "S", "N", trib));
  // Comes after the last row, so that the captions of all the tabs are there to be read.
  campos.lerLegendas(this);
  btnsaveGo = botao("Salvar e continuar", BtnGravar->parentWidget());
  btnsaveGo->setObjectName("btnsaveGo");
  // Puts the button second in the row that holds "Salvar". The unchecked cast needs that row to be
  // a horizontal layout.
  static_cast<QHBoxLayout*>(BtnGravar->parentWidget()->layout())->insertWidget(1, btnsaveGo);
  connect(btnsaveGo, &QPushButton::clicked, this, [this] { rodar([this] { cc.btnsaveGoClick(); }); });
  resize(640, 620);
}

// Refreshes in a fixed order: the group list, the bound fields, the captions of codes not offered,
// what the regime shows or enables, and last the read-only rule for price and tax.
void FrmCadProdutoView::atualizar() {
  FrmCadModView::atualizar();
  // Must precede campos.atualizar, because the stored group can only be selected when its item is
  // already in the list.
  if (gruposMostrados_ != cc.qryLookGrupo.size()) {
    gruposMostrados_ = cc.qryLookGrupo.size();
    grupo->clear();
    for (const auto& g : cc.qryLookGrupo) grupo->addItem(QString::fromStdString(g), QString::fromStdString(g));
  }
  campos.atualizar();
  // A stored code the list does not offer (CST 45, 80, 81, CSOSN 101 of older records) is shown as
  // its caption, which "Salvar" then refuses.
  const auto legendaGuardada = [](QComboBox* lista, const codigos_fiscais::Codigo* codigo) {
    lista->setPlaceholderText(codigo && lista->currentIndex() < 0
                                  ? QString::fromUtf8(codigo->legenda.data(), codigo->legenda.size())
                                  : QString());
  };
  legendaGuardada(edtCST, codigos_fiscais::porGravado(codigos_fiscais::kCST, cc.qryEditProduto.texto("ICMS_CST")));
  legendaGuardada(edtCSON, codigos_fiscais::porGravado(codigos_fiscais::kCSOSN, cc.qryEditProduto.texto("ICMS_CSON")));
  edtCSON->setVisible(cc.edtCSONVisible);
  edtCST->setVisible(cc.edtCSTVisible);
  edtAliquota->setEnabled(cc.edtAliquotaEnabled);
  // The deferral has no flag of its own and follows that of the rate.
  edtDiferimento->setEnabled(cc.edtAliquotaEnabled);
  edtModBC->setEnabled(cc.edtModBCEnabled);
  btnsaveGo->setVisible(cc.btnsaveGoVisible);
  // After the regime's rule, which enables the ICMS rate and mode.
  if (cc.precoTributacaoSomenteLeitura)
    campos.somenteLeitura(niveis_acesso::campoDePrecoOuTributacao, FrmCadProduto::kDicaPrecoTributacao);
}

// Adds to the standard search window the choice between active and deactivated products, searching
// while typing, and loading by pages.
FrmPesProdutoView::FrmPesProdutoView(FrmPesProduto& controlador, QtUi& ui, QWidget* dono)
    : FrmPesModView(controlador, ui, dono), cc(controlador) {
  // Relies on the base window having laid out painelPesquisa as a grid; the button takes column 4
  // of row 1 and the panel spans the five columns of row 2.
  auto* grade = static_cast<QGridLayout*>(painelPesquisa->layout());
  auto* btnEstado = new QToolButton(painelPesquisa);
  btnEstado->setObjectName("btnEstado");
  btnEstado->setText("Situação");
  grade->addWidget(btnEstado, 1, 4);
  painelEstado = new QWidget(painelPesquisa);
  auto* linha = new QHBoxLayout(painelEstado);
  for (const char* e : {FrmPesProduto::kAtivos, FrmPesProduto::kDesativados}) {
    auto* b = new QRadioButton(e, painelEstado);
    linha->addWidget(b);
    estados.push_back(b);
    // Stores the choice without searching. The caption is the value, which atualizar compares with
    // cc.estado to check the right button.
    connect(b, &QRadioButton::clicked, this, [this, e] { cc.estado = e; });
  }
  grade->addWidget(painelEstado, 2, 0, 1, 5);
  connect(btnEstado, &QToolButton::clicked, this, [this] { rodar([this] { cc.btnEstadoClick(); }); });
  // Every change of the text searches again.
  connect(EdtTexto, &QLineEdit::textEdited, this,
          [this](const QString& t) { rodar([this, t] { cc.EdtTextoChange(t.toStdString()); }); });
  // The grid asks for the next page as it scrolls to the last rows it holds.
  connect(DBGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    // The margin of 2 asks before the very end: with a maximum of 50, loading starts at 48. Once
    // maisLinhas is false, scrolling asks for nothing.
    if (cc.maisLinhas && v >= DBGrid1->verticalScrollBar()->maximum() - 2) rodar([this] { cc.carregarMais(); });
  });
}

void FrmPesProdutoView::atualizar() {
  FrmPesModView::atualizar();
  painelEstado->setVisible(cc.painelEstadoVisivel);
  // Checking the matching button releases the other one, and as setChecked does not emit clicked,
  // cc.estado stays untouched.
  for (QRadioButton* b : estados) b->setChecked(b->text().toStdString() == cc.estado);
}

bool FrmPesProdutoView::eventFilter(QObject* alvo, QEvent* e) {
  // The order of the tests matters: the cast to QKeyEvent is valid only after the type is known to
  // be a key press.
  if (alvo == EdtTexto && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down) {
    DBGrid1->setFocus();
    // The key is used up here, so this first Down only moves the focus; the grid does not receive
    // it and its current row stays.
    return true;
  }
  return FrmPesModView::eventFilter(alvo, e);
}

// Shows the split as two halves. On the left is the product that leaves, read-only except for the
// quantity; on the right is the product that enters, whose boxes campos binds to
// qryLookEditProduto, with its own quantity.
FrmCadModifProdutoView::FrmCadModifProdutoView(FrmCadModifProduto& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), cc(controlador), campos(controlador.qryLookEditProduto) {
  auto* l = new QHBoxLayout(corpo);
  auto* saida = new QGroupBox("Produto que sai", corpo);
  auto* fs = new QFormLayout(saida);
  // The first text of each pair is the key under which atualizar looks the value up in
  // cc.produtoSai, so it must be spelled as the controller spells it; the second is the caption.
  const std::pair<const char*, const char*> camposSai[] = {
      {"xProd", "Descrição"}, {"cEAN", "Código de Barras"}, {"cProd", "Cod. Produto"}, {"NCM", "NCM"},
      {"uCom", "Und"},        {"DESCRICAO", "Resumido"},     {"infAdProd", "Inf. Adicionais"}, {"PRECO", "Preço"},
      {"vProd", "Valor Produto"}};
  for (const auto& [campo, titulo] : camposSai) {
    auto* e = new QLineEdit(saida);
    e->setReadOnly(true);
    sai[campo] = e;
    fs->addRow(titulo, e);
  }
  edtQsai = new QLineEdit(saida);
  edtQsai->setObjectName("edtQsai");
  fs->addRow(FrmCadModifProduto::kLegendaQsai, edtQsai);
  dica = new QLabel("Informe a quantidade que vai sair do estoque  ➜", saida);
  fs->addRow(dica);
  l->addWidget(saida);

  auto* entrada = new QGroupBox("Produto que entra", corpo);
  auto* fe = new QFormLayout(entrada);
  edtLookProduto = new QComboBox(entrada);
  edtLookProduto->setObjectName("edtLookProduto");
  fe->addRow("Produto", edtLookProduto);
  auto* opcoes = new QGroupBox("Opções ", entrada);
  auto* lo = new QHBoxLayout(opcoes);
  // A button group is not a widget and takes no place in the layout; it only reports which option
  // was clicked, and the window owns it.
  rgOpcoes = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(FrmCadModifProduto::kOpcoes[i], opcoes);
    // The explicit ids 0 to 2 are what rgOpcoesClick receives. Without them Qt would hand out
    // negative ids of its own.
    rgOpcoes->addButton(b, i);
    lo->addWidget(b);
  }
  fe->addRow(opcoes);
  fe->addRow("Código de Barras", campos.texto("cEAN", entrada));
  fe->addRow("Resumido", campos.texto("DESCRICAO", entrada));
  fe->addRow("Und", campos.texto("uCom", entrada));
  fe->addRow("Inf. Adicionais", campos.texto("infAdProd", entrada));
  fe->addRow("Cod. Produto", campos.texto("cProd", entrada));
  fe->addRow("Preço", campos.texto("PRECO", entrada));
  fe->addRow("Valor de Custo", campos.texto("VALORCUSTO", entrada));
  edtQentra = new QLineEdit(entrada);
  edtQentra->setObjectName("edtQentra");
  fe->addRow(FrmCadModifProduto::kLegendaQentra, edtQentra);
  l->addWidget(entrada);
  campos.lerLegendas(this);
  resize(820, 520);

  // Each keystroke keeps the controller's copy current, so edtQsaiExit finds the final text when
  // the box is left or Enter is pressed.
  connect(edtQsai, &QLineEdit::textEdited, this, [this](const QString& t) { cc.edtQsai = t.toStdString(); });
  connect(edtQsai, &QLineEdit::editingFinished, this, [this] { rodar([this] { cc.edtQsaiExit(); }); });
  connect(edtQentra, &QLineEdit::textEdited, this, [this](const QString& t) { cc.edtQentra = t.toStdString(); });
  connect(edtLookProduto, &QComboBox::activated, this, [this](int i) {
    // Passes the product's id held in the item's data, not the row number.
    rodar([this, i] { cc.edtLookProdutoChange(edtLookProduto->itemData(i).toLongLong()); });
  });
  connect(rgOpcoes, &QButtonGroup::idClicked, this, [this](int id) { rodar([this, id] { cc.rgOpcoesClick(id); }); });
}

void FrmCadModifProdutoView::atualizar() {
  FrmCadModView::atualizar();
  // Refilled only when the number of products differs, so an ordinary refresh keeps the product
  // the user has chosen.
  if (edtLookProduto->count() != static_cast<int>(cc.qryLookProduto.size())) {
    edtLookProduto->clear();
    for (const auto& [id, nome] : cc.qryLookProduto)
      edtLookProduto->addItem(QString::fromStdString(nome), QVariant(static_cast<qlonglong>(id)));
    // Qt selects the first item added to an empty list; this removes that selection, so no product
    // appears chosen before the user picks one.
    edtLookProduto->setCurrentIndex(-1);
  }
  edtLookProduto->setEnabled(!cc.edtLookProdutoReadOnly);
  for (auto& [campo, e] : sai) {
    // find is used instead of [] so that a field missing from the controller's map is shown empty
    // and is not inserted there.
    auto it = cc.produtoSai.find(campo);
    mostrarTexto(e, it == cc.produtoSai.end() ? std::string() : it->second);
  }
  mostrarTexto(edtQsai, cc.edtQsai);
  mostrarTexto(edtQentra, cc.edtQentra);
  dica->setVisible(cc.dicaVisivel);
  // Runs at the end, writing the record of the entering product into its bound boxes.
  campos.atualizar();
}

// The standard list window with one popup entry added, which asks the controller for the product's
// movement history.
FrmVisEstoqueView::FrmVisEstoqueView(FrmVisEstoque& controlador, QtUi& ui, QWidget* dono)
    : FrmVisModView(controlador, ui, dono), cc(controlador) {
  menuDeGrade(RxDBGrid1, [this](QMenu& m) {
    m.addAction("Histórico do produto", [this] { rodar([this] { cc.HistoricoProdutoClick(); }); });
  });
}
