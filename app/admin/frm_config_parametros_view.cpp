/*
 * Builds the parameters window from two small local helpers, one for check boxes and one for
 * lists, each of which creates the widget, ties it to a controller string and records the pair. A
 * refresh then walks those records to show the strings again. The buttons only call the
 * controller, which decides what is stored. The records and the signal handlers hold pointers into
 * the controller, so it must outlive the window.
 */
#include "app/admin/frm_config_parametros_view.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QIntValidator>

#include "app/admin/admin_views.h"

FrmConfigParametrosView::FrmConfigParametrosView(FrmConfigParametros& c, QtUi& ui, QWidget* dono)
    : FormView(c, ui, dono), c_(c) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromStdString(c.caption));
  auto* form = new QFormLayout(this);
  impressora_ = admin_views::caixa(form, "impressora", "Nome da Impressora", &c.impressora);
  emitente_ = admin_views::caixa(form, "idemitente", "Emitente", &c.idemitente);
  // The validator lets unfinished text such as a lone "-" stand and does not check text set by the
  // program, so FormCloseQuery still tests the value before saving.
  emitente_->setValidator(new QIntValidator(emitente_));
  auto caixa = [&](const char* nome, const char* texto, std::string* campo, const char* sim, const char* nao) {
    auto* b = new QCheckBox(QString::fromUtf8(texto), this);
    b->setObjectName(nome);
    form->addRow(b);
    caixas_.push_back({b, campo, sim, nao});
    // clicked is not emitted by setChecked, so a refresh never rewrites the field: a column
    // holding nothing shows unticked but stays empty, and alterado() sees no change until the
    // operator clicks. The pointers are captured by value because this helper's parameters are
    // gone when the signal arrives.
    connect(b, &QCheckBox::clicked, this, [campo, sim, nao](bool on) { *campo = on ? sim : nao; });
  };
  auto lista = [&](const char* nome, const char* texto, std::string* campo,
                   const std::vector<FrmConfigParametros::Item>& itens) {
    auto* l = new QComboBox(this);
    l->setObjectName(nome);
    for (const auto& item : itens) l->addItem(QString::fromUtf8(item.texto), QString(item.valor));
    form->addRow(QString::fromUtf8(texto), l);
    listas_.push_back({l, campo});
    // As with the check boxes, only the operator's choice writes the field; the stored value is
    // taken from the item's data, not from its text.
    connect(l, &QComboBox::activated, this, [l, campo](int i) { *campo = l->itemData(i).toString().toStdString(); });
  };
  caixa("leitorcodigobarra", "Leitor Codigo Barra", &c.leitorcodigobarra, "S", "N");
  caixa("umnota", "Um Item na Nota", &c.umnota, "1", "0");
  lista("pesquisapreferencia", "Pesquisa", &c.pesquisapreferencia, FrmConfigParametros::listaPesquisaPreferencia());
  caixa("imprimilogo", "Imprimir Logomarca", &c.imprimilogo, "S", "N");
  caixa("imprimiCnpj", "Imprimir Razão e CNPJ", &c.imprimiCnpj, "S", "N");
  caixa("confirmapagamento", "Confirma Pagamento", &c.confirmapagamento, "S", "N");
  caixa("confirmacpfnota", "Confirma CPF na Nota", &c.confirmacpfnota, "S", "N");
  lista("tipoimpressora", "Impressora", &c.tipoimpressora, FrmConfigParametros::listaTipoImpressora());
  {
    auto* linha = new QHBoxLayout();
    backupSaida_ = new QLabel(this);
    backupSaida_->setObjectName("lblBackupSaida");
    auto* nesta = botao("esta estação", this);
    nesta->setObjectName("btnBackupSaida");
    btnBackupSaida_ = nesta;
    linha->addWidget(backupSaida_, 1);
    linha->addWidget(nesta);
    form->addRow(linha);
    connect(nesta, &QPushButton::clicked, this, [this] { rodar([this] { c_.backupSaidaNestaEstacao(); }); });
  }
  auto* botoes = new QHBoxLayout();
  botoes->addStretch(1);
  auto* salvar = botao("Salvar", this);
  salvar->setObjectName("BtnGravar");
  auto* cancelar = botao("Cancelar", this);
  cancelar->setObjectName("BtnCancelar");
  botoes->addWidget(salvar);
  botoes->addWidget(cancelar);
  form->addRow(botoes);
  connect(salvar, &QPushButton::clicked, this, [this] { rodar([this] { c_.salvar(); }); });
  connect(cancelar, &QPushButton::clicked, this, [this] { rodar([this] { c_.cancelar(); }); });
  // Escape and the close box are "Cancelar".
  cancelarComEscapeEX();
  resize(380, 400);
}

void FrmConfigParametrosView::atualizar() {
  mostrarTexto(impressora_, c_.impressora);
  mostrarTexto(emitente_, c_.idemitente);
  // The tick needs the exact stored text: "1" ticks umnota and "S" ticks imprimilogo, while
  // anything else, an empty text included, shows unticked.
  for (const Caixa& b : caixas_) b.caixa->setChecked(*b.campo == b.marcado);
  // A text matching no item gives index -1 and an empty selection; "1" in tipoimpressora selects
  // "Texto 58mm".
  for (const Lista& l : listas_) l.lista->setCurrentIndex(l.lista->findData(QString::fromStdString(*l.campo)));
  backupSaida_->setText(QString::fromStdString(c_.lblBackupSaida));
  btnBackupSaida_->setEnabled(c_.btnBackupSaidaEnabled);
  admin_views::focar(this, c_.foco);
}
