// Offscreen checks of the finance windows' key handling and wiring.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/finance/finance_views.h"
#include "app/finance/finance_windows.h"
#include "tests/app/finance/finance_fixture.h"

namespace {

void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

class FinanceWindowTest : public FinanceFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(FinanceWindowTest, EnterInTheDescriptionMovesToTheValueAndEnterInTheValueSaves) {
  FrmCadFinanRapid c(*ctx, qtui, *dmFinanceiro);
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
  EXPECT_EQ(scalar("select count(*) from financeiro"), "0");
  QTest::keyClicks(valor, "50,00");
  QTest::keyClick(valor, Qt::Key_Return);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Accepted);
  EXPECT_EQ(scalar("select concat_ws('|', TIPO, DESCRICAO, VALORTOTAL, ORIGEM) from financeiro"),
            "-1|Sangria|50|MOV. CAIXA");
}

TEST_F(FinanceWindowTest, TheOpcoesButtonOpensTheDayMovementWhichOpensOnVencimentos) {
  registrarJanelasFinanceiro(janelas, *ctx);
  // The day movement window as the factory makes it, looked at while it is open.
  std::vector<QString> abas;
  int abaAtual = -1;
  janelas.registrar(janela::FrmCadMovimentoFinanceiro, [&](QWidget* dono, const WindowArgs&) {
    QtUi ui(janelas);
    FrmCadMovimentoFinanceiro c(*ctx, ui, *dmFinanceiro);
    c.FormCreate();
    FrmCadMovimentoFinanceiroView v(c, ui, dono);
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
  opcoes->click();
  EXPECT_EQ(abas, (std::vector<QString>{"Movimento do Dia ", "Caixa", "Vencimentos", ""}));
  EXPECT_EQ(abaAtual, 2);
}

}  // namespace
