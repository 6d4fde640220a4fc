// Offscreen checks of the people and products windows' key handling and wiring.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include "app/records/people_views.h"
#include "app/records/product_views.h"
#include "tests/app/records/records_fixture.h"

namespace {

void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

class RecordsWindowTest : public RecordsFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(RecordsWindowTest, EnterOnThePersonSearchsGridGivesOk) {
  FrmPesCadastro c(*ctx, qtui);
  c.FormCreate();
  FrmPesCadastroView v(c, qtui, nullptr);
  mostrar(v);
  auto* grade = v.findChild<QTableView*>("DBGrid1");
  ASSERT_GT(c.qryModelo.rowCount(), 0);  // CONSUMIDOR FINAL
  grade->setFocus();
  grade->selectRow(0);
  QTest::keyClick(grade, Qt::Key_Return);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Accepted);
  EXPECT_EQ(c.linhaEscolhida().text("NOME"), "CONSUMIDOR FINAL");
}

TEST_F(RecordsWindowTest, TheDownArrowInTheProductSearchsBoxMovesToTheGrid) {
  FrmPesProduto c(*ctx, qtui);
  c.FormCreate();
  FrmPesProdutoView v(c, qtui, nullptr);
  mostrar(v);
  auto* texto = v.findChild<QLineEdit*>("EdtTexto");
  EXPECT_EQ(QApplication::focusWidget(), texto);
  QTest::keyClick(texto, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), v.findChild<QTableView*>("DBGrid1"));
  // Typing searches at once.
  texto->setFocus();
  QTest::keyClicks(texto, "zz");
  EXPECT_EQ(c.EdtTexto, "zz");
  EXPECT_EQ(c.textoConsulta.find("LIKE UPPER(?)") != std::string::npos, true);
}

TEST_F(RecordsWindowTest, TheIssuersCrtShowsTheCsosnOrTheCstList) {
  for (int crt : {1, 3}) {
    SCOPED_TRACE(crt);
    db->session().exec("update emitente set CRT = " + std::to_string(crt) + " where nfe_emitente_id = 1");
    FrmCadProduto c(*ctx, qtui);
    c.FormCreate();
    FrmCadProdutoView v(c, qtui, nullptr);
    mostrar(v);
    EXPECT_EQ(v.findChild<QComboBox*>("edtCSON")->isVisibleTo(&v), crt == 1);
    EXPECT_EQ(v.findChild<QComboBox*>("edtCST")->isVisibleTo(&v), crt == 3);
    EXPECT_EQ(v.findChild<QLineEdit*>("edtAliquota")->isEnabled(), crt == 3);
    EXPECT_EQ(v.findChild<QPushButton*>("btnsaveGo")->isVisibleTo(&v), true);  // a new product
    v.findChild<QLineEdit*>("xProd")->setFocus();
    QTest::keyClicks(v.findChild<QLineEdit*>("xProd"), "Digitado");
    EXPECT_EQ(c.qryEditProduto.texto("xProd"), "Digitado");
    v.close();
  }
}

TEST_F(RecordsWindowTest, AtivarIsOfferedOnlyOnAnInactivePerson) {
  db->session().exec("insert into cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, ATIVO) values "
                     "(20, 'Inativo', '', 1, 'N')");
  FrmPesCadastro c(*ctx, qtui);
  c.FormCreate();
  FrmPesCadastroView v(c, qtui, nullptr);
  mostrar(v);
  auto acoes = [&] {
    QMenu m;
    v.menuGrade(m);
    std::vector<std::string> out;
    for (QAction* a : m.actions()) out.push_back(a->text().toStdString());
    return out;
  };
  c.linhaAtual = 0;  // CONSUMIDOR FINAL, active
  EXPECT_TRUE(acoes().empty());
  c.estado = FrmPesCadastro::kDesativados;
  c.SpeedButton1Click();
  ASSERT_EQ(c.linhaEscolhida().text("NOME"), "Inativo");
  EXPECT_EQ(acoes(), std::vector<std::string>{"Ativar"});
}

}  // namespace
