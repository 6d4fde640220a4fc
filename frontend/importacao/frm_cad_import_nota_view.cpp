/*
 * Paints the supplier import window from its controller and hands the operator's edits back to it;
 * the note's data stays in the controller. atualizar copies the labels, boxes and grid to the
 * widgets, while the signals of the button, boxes and cells go the other way. Painting fires the
 * same signals as the operator's hand, so mostrando_ is up while it lasts and the handlers then do
 * nothing. The grid's columns are kept in colunas_ as last painted, which is how an edited cell
 * finds its field.
 */
#include "frontend/importacao/frm_cad_import_nota_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/text.h"

namespace {
// A field added here also needs its branch in celulaEditada: without one the typed text reaches no
// row and the repaint puts the old value back.
bool editavel(const std::string& campo) {
  return campo == "selecionado" || campo == "RESUMIDO" || campo == "VALORVENDA";
}
}  // namespace

FrmCadImportNotaView::FrmCadImportNotaView(FrmCadImportNota& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  auto* layout = new QVBoxLayout(corpo);
  auto* topo = new QHBoxLayout;
  butnAbrirXML = botao("Abrir arquivo", corpo);
  butnAbrirXML->setObjectName("butnAbrirXML");
  topo->addWidget(butnAbrirXML);
  topo->addWidget(new QLabel("Emitente da Nfe: ", corpo));
  lblFornecedor = new QLabel(corpo);
  lblFornecedor->setObjectName("lblFornecedor");
  topo->addWidget(lblFornecedor, 1);
  cbCadastro = new QCheckBox("Cadastrar", corpo);
  cbCadastro->setObjectName("cbCadastro");
  cbDuplicata = new QCheckBox("Cadastrar no financeiro", corpo);
  cbDuplicata->setObjectName("cbDuplicata");
  topo->addWidget(cbCadastro);
  topo->addWidget(cbDuplicata);
  layout->addLayout(topo);

  paginas = new QTabWidget(corpo);
  wwDBGrid1 = new QTableWidget(paginas);
  wwDBGrid1->setObjectName("wwDBGrid1");
  wwDBGrid1->setAlternatingRowColors(true);
  wwDBGrid1->setStyleSheet(
      "QTableWidget { background: white; alternate-background-color: #f0f0f0; }"
      "QTableWidget::item:selected { color: black; background: #add8e6; font-weight: bold; }");
  wwDBGrid1->verticalHeader()->setVisible(false);
  paginas->addTab(wwDBGrid1, "Produtos da NF-e");
  layout->addWidget(paginas, 1);
  resize(980, 560);

  connect(butnAbrirXML, &QPushButton::clicked, this, [this] { rodar([this] { c_.butnAbrirXMLClick(); }); });
  // toggled also fires on the setChecked calls of atualizar, hence the test of mostrando_.
  connect(cbCadastro, &QCheckBox::toggled, this, [this](bool v) {
    if (!mostrando_) c_.cbCadastroChecked = v;
  });
  connect(cbDuplicata, &QCheckBox::toggled, this, [this](bool v) {
    if (!mostrando_) c_.cbDuplicataChecked = v;
  });
  connect(wwDBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { celulaEditada(item); });
  // Comes last because atualizar uses the labels, boxes, pages and grid created above.
  atualizar();
}

void FrmCadImportNotaView::atualizar() {
  FrmCadModView::atualizar();
  mostrando_ = true;
  lblFornecedor->setText(QString::fromStdString(c_.lblFornecedor));
  const char* cor = c_.lblFornecedorCor == FrmCadImportNota::Cor::AzulMarinho ? "navy"
                    : c_.lblFornecedorCor == FrmCadImportNota::Cor::Vermelha  ? "red"
                                                                               : "black";
  lblFornecedor->setStyleSheet(QString("color: %1; font-weight: bold;").arg(cor));
  cbCadastro->setChecked(c_.cbCadastroChecked);
  cbCadastro->setVisible(c_.cbCadastroVisible);
  cbDuplicata->setChecked(c_.cbDuplicataChecked);
  paginas->setTabText(0, QString::fromStdString(c_.tabProdutos));
  mostrarGrade();
  mostrando_ = false;
}

void FrmCadImportNotaView::mostrarGrade() {
  // atualizar calls this with the flag already up, celulaEditada with it down: putting the earlier
  // value back, not false, keeps the caller's guard in force.
  const bool antes = mostrando_;
  mostrando_ = true;
  // Read again at each painting, since the controller adds the remaining fields of the first item
  // once a note is loaded.
  colunas_ = c_.colunasGrade();
  wwDBGrid1->setColumnCount(static_cast<int>(colunas_.size()));
  QStringList titulos;
  for (const auto& k : colunas_) titulos << QString::fromStdString(k.titulo);
  wwDBGrid1->setHorizontalHeaderLabels(titulos);
  wwDBGrid1->setRowCount(static_cast<int>(c_.produtos.size()));
  for (int r = 0; r < static_cast<int>(c_.produtos.size()); ++r) {
    const auto& linha = c_.produtos[static_cast<size_t>(r)];
    for (int k = 0; k < static_cast<int>(colunas_.size()); ++k) {
      const std::string& campo = colunas_[static_cast<size_t>(k)].campo;
      // Cells from an earlier painting are reused; a new position has none yet, and the table owns
      // the item once it is set.
      auto* item = wwDBGrid1->item(r, k);
      if (!item) {
        item = new QTableWidgetItem;
        wwDBGrid1->setItem(r, k, item);
      }
      Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      if (campo == "selecionado") {
        item->setFlags(f | Qt::ItemIsUserCheckable);
        item->setCheckState(linha[campo] == "S" ? Qt::Checked : Qt::Unchecked);
        item->setText({});
      } else {
        item->setFlags(editavel(campo) ? f | Qt::ItemIsEditable : f);
        // The row holds the price with a point and the grid shows a comma: "12.50" appears as
        // "12,50", and celulaEditada parses it back in that form.
        item->setText(QString::fromStdString(campo == "VALORVENDA" ? platform::replaceAll(linha[campo], ".", ",")
                                                                   : linha[campo]));
      }
    }
  }
  mostrando_ = antes;
}

void FrmCadImportNotaView::celulaEditada(QTableWidgetItem* item) {
  if (mostrando_) return;
  const int r = item->row();
  const int k = item->column();
  if (r < 0 || k < 0 || k >= static_cast<int>(colunas_.size())) return;
  // A reference into colunas_, which mostrarGrade replaces, so it must not be used after the
  // repaint below.
  const std::string& campo = colunas_[static_cast<size_t>(k)].campo;
  rodar([&] {
    if (campo == "selecionado") {
      c_.marcar(r, item->checkState() == Qt::Checked);
    } else if (campo == "RESUMIDO") {
      c_.setResumido(r, item->text().toStdString());
    } else if (campo == "VALORVENDA") {
      const auto v = platform::parseFloatBr(item->text().toStdString());
      // Thrown before setValorVenda is reached, so the row keeps its earlier price.
      if (!v)
        throw std::runtime_error(colunas_[static_cast<size_t>(k)].titulo + ": valor inválido: '" +
                                 item->text().toStdString() + "'");
      c_.setValorVenda(r, *v);
    }
  });
  // Shows what the controller kept, which may differ from what was typed: a short name is cut to
  // 20 characters.
  mostrarGrade();
}
