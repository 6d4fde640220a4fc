// Offscreen check of the import window: the supplier line and boxes, the grid's columns in their
// order, and the tick, short name and price edited in the grid reaching "Salvar".
#include "frontend/importacao/frm_cad_import_nota_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "tests/frontend/importacao/import_fixture.h"
#include "tests/support/qt_app_environment.h"

namespace {

// Opens the window offscreen on a loaded note and works its widgets as an operator would, finding
// most of them by object name. Data goes out and back: the controller's note fills the labels and
// grid, edits to grid cells update the controller's products, and the save button writes them to
// the database, where the final queries look for them.
class ImportWindowTest : public ImportFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(ImportWindowTest, ShowsTheLoadedNoteAndPostsTheGridsEdits) {
  auto c = aberta("distribuidora_nfeproc.xml");
  FrmCadImportNotaView v(*c, qtui, nullptr);
  v.show();

  EXPECT_EQ(v.findChild<QLabel*>("lblFornecedor")->text().toStdString(), "DISTRIBUIDORA DE FERRAGENS PAULISTA LTDA");
  EXPECT_NE(v.findChild<QLabel*>("lblFornecedor")->styleSheet().indexOf("red"), -1);
  EXPECT_TRUE(v.findChild<QCheckBox*>("cbCadastro")->isChecked());
  // isVisible is true only when the parent window is shown too, so this depends on the show()
  // above.
  EXPECT_TRUE(v.findChild<QCheckBox*>("cbCadastro")->isVisible());
  EXPECT_EQ(v.findChild<QCheckBox*>("cbDuplicata")->text().toStdString(), "Cadastrar no financeiro");
  auto* paginas = v.findChildren<QTabWidget*>().front();
  EXPECT_EQ(paginas->tabText(0).toStdString(), std::string("Produtos da NF-e ") + kDistribuidora);

  auto* grade = v.findChild<QTableWidget*>("wwDBGrid1");
  ASSERT_NE(grade, nullptr);
  ASSERT_EQ(grade->rowCount(), 4);
  const char* titulos[] = {"Produto na Nota", "UN", "Quant", "Nome Resumido", "Preço da Venda", "NCM", "Importar",
                           "cProd", "Código de Barras", "Vr Unit.", "Total Prod.", "nItem"};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(grade->horizontalHeaderItem(k)->text().toStdString(), titulos[k]) << k;
  EXPECT_EQ(grade->item(2, 2)->text().toStdString(), "0,345");
  EXPECT_EQ(grade->item(0, 4)->text().toStdString(), "15");
  EXPECT_FALSE(grade->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(grade->item(0, 3)->flags() & Qt::ItemIsEditable);

  // Setting an item's state or text makes the table signal a change just as typing does, so the
  // tick must reach produtos before anything is saved.
  grade->item(0, 6)->setCheckState(Qt::Checked);
  grade->item(0, 3)->setText("PARAFUSO INOX");
  grade->item(0, 4)->setText("18,50");
  EXPECT_EQ(c->produtos[0]["selecionado"], "S");
  // Unticked before saving, which is why no NNF row is expected in financeiro below.
  v.findChild<QCheckBox*>("cbDuplicata")->setChecked(false);
  v.findChild<QPushButton*>("BtnGravar")->click();

  // The price typed as 18,50 comes back as 18.5; cProd = produto_id picks a product whose code is
  // its own id.
  EXPECT_EQ(scalar("select concat(DESCRICAO, ' ', PRECO) from produto where cProd = produto_id and xProd like 'PARAFUSO%'"),
            "PARAFUSO INOX 18.5");
  EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), 0);
  EXPECT_EQ(conta("from cadastro where CPF_CNPJ = '61585865000151'"), 1);
  EXPECT_FALSE(v.isVisible());
}

}  // namespace
