/*
 * Builds the editor's form from two tables of columns and keeps its widgets in step with the
 * controller's values map. Typing goes straight into that map, while a choice in a list box or in
 * the issuer lookup goes through setValor inside rodar, so that the issuer rule can run. In the
 * other direction atualizar copies the map back into the widgets, found by column in edits_ and
 * listas_. It also uses the label and the combo pointers, so the constructor has to build
 * everything before the first refresh.
 */
#include "frontend/info/frm_cad_nfe_info_view.h"

#include <QFormLayout>
#include <QGroupBox>

#include "app/consulta_grade.h"
#include "frontend/dados/dm_nfe.h"

namespace {

// The column is the key into valores and opcoes, so it must match the controller's spelling; the
// caption is read as UTF-8.
struct Controle {
  const char* coluna;
  const char* nome;
  const char* rotulo;
};

// The controls in the window's order, with their captions.
const Controle kControles[] = {
    {"NUMERO", "DBEdit2", "Numero"},
    {"NATOP", "DBEdit3", "Natureza da Operação"},
    {"MODELO", "DBEdit4", "Modelo"},
    {"SERIE", "DBEdit5", "Serie"},
    {"NFE_EMITENTE_ID", "RxDBLookupCombo1", "Emitente"},
    {"TIPONF", "wwDBComboBox2", "Tipo Nota"},
    {"TIPOEMISSAO", "wwDBComboBox3", "Tipo Emissão"},
    {"FINNFE", "wwDBComboBox4", "Finalidade Nota"},
    {"IND_PAG", "wwDBComboBox5", "Indic. Pagto"},
    {"TIPOPAG", "cbTipopag", "Tipo Pagto"},
    {"TIPOAMB", "wwDBComboBox1", "Ambiente"},
    {"TIPOIMPRESSAO", "wwDBComboBox6", "Tipo Impressão"},
};
// The two ICMS situation columns are left out because they share one row, which the constructor
// builds by hand.
const Controle kImpostos[] = {
    {"INFO_ICMS_ALIQ", "DBEdit11", "ICMS Aliq."},  {"INFO_IPI_ALIQ", "DBEdit6", "IPI Aliq."},
    {"INFO_IPI_CST", "wwDBComboBox9", "IPI CST"},   {"INFO_COFINS_ALIQ", "DBEdit8", "COFINS Aliq."},
    {"INFO_COFINS_CST", "wwDBComboBox8", "COFINS CST"}, {"INFO_PIS_ALIQ", "DBEdit10", "PIS Aliq."},
    {"INFO_PIS_CST", "wwDBComboBox7", "PIS CST"},
};

// Compares as text: "1" finds the item whose valor is 1, while "01" or an empty value finds none
// and gives -1.
int indiceDoValor(const std::vector<FrmCadNfeInfo::Opcao>& opcoes, const std::string& valor) {
  for (size_t i = 0; i < opcoes.size(); ++i)
    if (std::to_string(opcoes[i].valor) == valor) return static_cast<int>(i);
  return -1;
}

}  // namespace

FrmCadNfeInfoView::FrmCadNfeInfoView(FrmCadNfeInfo& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  auto* colunas = new QHBoxLayout(corpo);
  auto* form = new QFormLayout;
  colunas->addLayout(form);

  auto lista = [this](const std::string& coluna, const char* nome, QWidget* pai) {
    auto* cb = new QComboBox(pai);
    cb->setObjectName(nome);
    const auto& opcoes = FrmCadNfeInfo::opcoes(coluna);
    for (const auto& o : opcoes) cb->addItem(QString::fromStdString(o.texto));
    // The activated signal comes only from the user's choice, so the setCurrentIndex calls in
    // atualizar do not come back here as edits. The index fits opcoes because the items were added
    // in that order.
    connect(cb, QOverload<int>::of(&QComboBox::activated), this, [this, coluna, cb](int i) {
      const auto& ops = FrmCadNfeInfo::opcoes(coluna);
      if (i >= 0 && i < static_cast<int>(ops.size()))
        rodar([this, coluna, v = ops[static_cast<size_t>(i)].valor] { c_.setValor(coluna, std::to_string(v)); });
    });
    listas_[coluna] = cb;
    return cb;
  };
  auto edit = [this](const std::string& coluna, const char* nome, QWidget* pai) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    // textEdited is not emitted by setText, so a refresh never writes back into the map.
    connect(e, &QLineEdit::textEdited, this, [this, coluna](const QString& t) { c_.valores[coluna] = t.toStdString(); });
    edits_[coluna] = e;
    return e;
  };

  for (const Controle& k : kControles) {
    // Tested before the empty options check, because the issuer has no options either and would
    // otherwise become a plain edit.
    if (std::string(k.coluna) == "NFE_EMITENTE_ID") {
      RxDBLookupCombo1 = new QComboBox(corpo);
      RxDBLookupCombo1->setObjectName(k.nome);
      RxDBLookupCombo1->setModel(&c_.fctx.dmNFE.listas().qryLookEmitente);
      // A negative result for the column is raised to 0, so the combo shows the first column
      // instead.
      RxDBLookupCombo1->setModelColumn(std::max(0, consulta_grade::coluna(c_.fctx.dmNFE.listas().qryLookEmitente, "RAZAO_SOCIAL")));
      // The combo uses the query model directly, so its index is also the row to read the id from.
      connect(RxDBLookupCombo1, QOverload<int>::of(&QComboBox::activated), this, [this](int linha) {
        const QVariant id = consulta_grade::valor(c_.fctx.dmNFE.listas().qryLookEmitente, linha, "NFE_EMITENTE_ID");
        rodar([this, id] { c_.setValor("NFE_EMITENTE_ID", id.toString().toStdString()); });
      });
      form->addRow(QString::fromUtf8(k.rotulo), RxDBLookupCombo1);
    } else if (FrmCadNfeInfo::opcoes(k.coluna).empty()) {
      form->addRow(QString::fromUtf8(k.rotulo), edit(k.coluna, k.nome, corpo));
    } else {
      form->addRow(QString::fromUtf8(k.rotulo), lista(k.coluna, k.nome, corpo));
    }
  }

  auto* grupo = new QGroupBox(QString::fromUtf8("Imposto padrão de mercadorias"), corpo);
  auto* impostos = new QFormLayout(grupo);
  Label11 = new QLabel(grupo);
  Label11->setObjectName("Label11");
  auto* situacao = new QHBoxLayout;
  // Both boxes sit in the same form cell; atualizar shows or hides each by the controller's flags.
  edtCST = lista("INFO_ICMS_CST", "edtCST", grupo);
  edtCSON = lista("INFO_ICMS_CSOSN", "edtCSON", grupo);
  situacao->addWidget(edtCST);
  situacao->addWidget(edtCSON);
  impostos->addRow(Label11, situacao);
  for (const Controle& k : kImpostos) {
    // The cast gives both branches a common type, since QLineEdit* and QComboBox* do not convert
    // to each other.
    QWidget* w = FrmCadNfeInfo::opcoes(k.coluna).empty() ? static_cast<QWidget*>(edit(k.coluna, k.nome, grupo))
                                                         : lista(k.coluna, k.nome, grupo);
    impostos->addRow(QString::fromUtf8(k.rotulo), w);
  }
  colunas->addWidget(grupo);
  resize(760, 420);
}

void FrmCadNfeInfoView::aoMostrar() { rodar([this] { c_.FormShow(); }); }

void FrmCadNfeInfoView::atualizar() {
  FrmCadModView::atualizar();
  // A column missing from the map gains an empty entry here and shows as blank.
  for (auto& [coluna, e] : edits_) mostrarTexto(e, c_.valores[coluna]);
  for (auto& [coluna, cb] : listas_) {
    const int i = indiceDoValor(FrmCadNfeInfo::opcoes(coluna), c_.valores[coluna]);
    // A stored value the list does not offer shows as the box's text, no item chosen.
    cb->setPlaceholderText(i < 0 ? QString::fromStdString(FrmCadNfeInfo::textoDoValor(coluna, c_.valores[coluna]))
                                 : QString());
    cb->setCurrentIndex(i);
  }
  const int emitente = consulta_grade::localizar(c_.fctx.dmNFE.listas().qryLookEmitente, "NFE_EMITENTE_ID",
                                                 QString::fromStdString(c_.valores["NFE_EMITENTE_ID"]));
  RxDBLookupCombo1->setCurrentIndex(emitente);
  Label11->setText(QString::fromStdString(c_.Label11));
  edtCST->setVisible(c_.edtCSTVisivel);
  edtCSON->setVisible(c_.edtCSONVisivel);
}
