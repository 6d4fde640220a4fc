// Offscreen checks of the finance windows' key handling and wiring.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTableView>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/finance/finance_views.h"
#include "app/finance/finance_windows.h"
#include "tests/app/finance/finance_fixture.h"
#include "tests/support/waits.h"

namespace {

// Focus and isVisible() checks hold only once the window is really on screen and active, so this
// waits for activation, up to kWaitMs. It returns void because ASSERT_TRUE needs that.
void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
}

class FinanceWindowTest : public FinanceFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(FinanceWindowTest, EnterInTheDescriptionMovesToTheValueAndEnterInTheValueSaves) {
  FrmCadFinanRapid c(*ctx, qtui, *dmFinanceiro);
  // The operator types neither of these two values; the row read back at the end must still carry
  // both.
  c.preencher({{"tipo", "-1"}, {"origem", "MOV. CAIXA"}});
  FrmCadFinanRapidView v(c, qtui, nullptr);
  mostrar(v);
  auto* descricao = v.findChild<QLineEdit*>("edtDescricao");
  auto* valor = v.findChild<QLineEdit*>("edtValor");
  EXPECT_EQ(QApplication::focusWidget(), descricao);
  QTest::keyClicks(descricao, "Sangria");
  QTest::keyClick(descricao, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), valor);
  EXPECT_TRUE(v.isVisible());
  // Still no row here: the first Enter only moved the focus and saved nothing.
  EXPECT_EQ(scalar("select count(*) from financeiro"), "0");
  QTest::keyClicks(valor, "50,00");
  QTest::keyClick(valor, Qt::Key_Return);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Accepted);
  // One string compares four columns at once; the typed "50,00" has to come back as the number 50.
  EXPECT_EQ(scalar("select concat_ws('|', TIPO, DESCRICAO, VALORTOTAL, ORIGEM) from financeiro"),
            "-1|Sangria|50|MOV. CAIXA");
}

TEST_F(FinanceWindowTest, TheOpcoesButtonOpensTheDayMovementWhichOpensOnVencimentos) {
  // The usual windows are registered first, so that the registration below takes the place of this
  // one window's entry.
  registrarJanelasFinanceiro(janelas, *ctx);
  // The day movement window as the factory makes it, looked at while it is open.
  std::vector<QString> abas;
  // Starts at -1, so the test fails if the window never opens.
  int abaAtual = -1;
  janelas.registrar(janela::FrmCadMovimentoFinanceiro, [&](QWidget* dono, const WindowArgs&) {
    QtUi uiDaJanela(janelas);
    FrmCadMovimentoFinanceiro c(*ctx, uiDaJanela, *dmFinanceiro);
    c.FormCreate();
    FrmCadMovimentoFinanceiroView v(c, uiDaJanela, dono);
    // Queued before executar() blocks, this runs once the dialog's event loop turns. It must close
    // the dialog, or executar() would not return and the test would hang.
    QTimer::singleShot(0, &v, [&] {
      auto* pgc = v.findChild<QTabWidget*>("pgcFinanceiro");
      for (int i = 0; i < pgc->count(); ++i) abas.push_back(pgc->tabText(i));
      abaAtual = pgc->currentIndex();
      v.close();
    });
    return WindowResult{v.executar() == ModalResult::Ok, {}};
  });
  FrmVisFinanceiro c(*ctx, qtui);
  c.FormCreate();
  FrmVisFinanceiroView v(c, qtui, nullptr);
  mostrar(v);
  auto* opcoes = v.findChild<QToolButton*>("btnOpcoes");
  ASSERT_NE(opcoes, nullptr);
  EXPECT_TRUE(opcoes->isVisible());
  for (const char* oculto : {"BtnNovo", "BtnAlterar", "BtnExcluir", "BtnPesquisar"})
    EXPECT_FALSE(v.findChild<QToolButton*>(oculto)->isVisible()) << oculto;
  EXPECT_TRUE(v.findChild<QToolButton*>("btnSair")->isVisible());
  // The window opens and closes within this click, so abas and abaAtual are already filled on the
  // next line.
  opcoes->click();
  EXPECT_EQ(abas, (std::vector<QString>{"Movimento do Dia ", "Caixa", "Vencimentos", ""}));
  EXPECT_EQ(abaAtual, 2);
}

TEST_F(FinanceWindowTest, ThePersonsFiltersAreTypedIntoTheControllerAndThePopupOffersPagamento) {
  // Only the second date and the type tell these rows apart for the filter from 01/04 to 10/04
  // with "Receber": Nota 1 (10/03) falls before it, Nota 2 sits on the last day and stays, Compra
  // (11/04, type -1) fails both.
  linha({50, 1, "Nota 1", "2026-02-05", "2026-03-10", "", 10, 5, 1});
  const long long dentro = linha({50, 1, "Nota 2", "2026-02-05", "2026-04-10", "", 20, 5, 2});
  linha({50, -1, "Compra", "2026-02-05", "2026-04-11", "", 30, 3, 1});
  FrmVisFinCadastro c(*ctx, qtui, *dmFinanceiro);
  c.FormCreate();
  c.preencher({{"idcadastro", "50"}, {"lblCaptionForm", "Financeiro de : MARIA DA SILVA"}});
  FrmVisFinCadastroView v(c, qtui, nullptr);
  mostrar(v);
  EXPECT_EQ(c.DtsModelo.rowCount(), 3);
  EXPECT_EQ(v.findChild<QLabel*>("lblCaptionForm")->text(), "Financeiro de : MARIA DA SILVA");
  for (const char* oculto : {"BtnNovo", "BtnAlterar", "BtnExcluir"})
    EXPECT_FALSE(v.findChild<QToolButton*>(oculto)->isVisible()) << oculto;
  // An untouched date box is empty; typed dates reach the filter whole.
  auto* ini = v.findChild<QLineEdit*>("edtDataInicial");
  ini->setFocus();
  // Typing starts at the first position, so the eight digits fill the box in order and its slashes
  // come by themselves: 01042026 reads 01/04/2026.
  ini->setCursorPosition(0);
  QTest::keyClicks(ini, "01042026");
  auto* fim = v.findChild<QLineEdit*>("edtDataFinal");
  fim->setFocus();
  fim->setCursorPosition(0);
  QTest::keyClicks(fim, "10042026");
  v.findChild<QComboBox*>("cbContas")->setCurrentText("Receber");
  v.findChild<QToolButton*>("BtnPesquisar")->click();
  EXPECT_EQ(c.edtDataInicial, "01/04/2026");
  // Must stop here on a mismatch, as campo() below reads from the one row left.
  ASSERT_EQ(c.DtsModelo.rowCount(), 1);
  EXPECT_EQ(c.campo("FINANCEIRO_ID").toLongLong(), dentro);
  QMenu menu;
  v.montarMenu(menu);
  // Guards the actions()[0] that follows.
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_EQ(menu.actions()[0]->text(), "Pagamento");
}

}  // namespace
