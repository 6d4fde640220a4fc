// The payment split ("Formas de pagamento") worked by keyboard alone, with real key events and the
// real payment dialog: it opens on "Adicionar valores", Enter presses the focused button, the focus
// goes back to "Adicionar valores" while something remains and to "Continuar" once nothing does,
// Delete removes the selected payment, and Escape, "X" and the window system's close request do
// what "Cancelar" does, asking first when there are payments to lose; the focused button is framed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/admin/admin_windows.h"
#include "frontend/pdv/frm_cad_nfe_pagamento_view.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/pdv/teclas_no_dialogo.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace {

class FormasPagamentoTecladoTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_pagamento"});
    registrarJanelasAdmin(janelas, *ctx);
  }
  void TearDown() override {
    v.reset();
    c.reset();
    FiscalFixture::TearDown();
  }
  // The split of sale 7 (total 100,00), shown and active.
  void abrir() {
    v.reset();
    c = std::make_unique<FrmCadNfePagamento>(*ctx, *dmNFE, qtui);
    c->FormCreate();
    c->iddanota = 7;
    c->edtNumNota = "120";
    c->EdtTotal = platform::Currency::fromInt(100);
    v = std::make_unique<FrmCadNfePagamentoView>(*c, qtui, nullptr);
    v->show();
    QApplication::setActiveWindow(v.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get(), testsupport::kWaitMs));
  }
  // The dialog it opened closed: the window system gives the window its activation back.
  void reativar() {
    QApplication::setActiveWindow(v.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get(), testsupport::kWaitMs));
  }
  QWidget* botao(const char* nome) { return v->findChild<QPushButton*>(nome); }
  static void tecla(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
  std::string pagamentos() {
    return scalar(
        "select ifnull(group_concat(concat(NFE_TIPOPAG_ID, ':', VALOR) order by NFE_PAGAMENTO_ID), '') "
        "from nfe_pagamento where NFE_DADOS_ID = 7");
  }

  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNfePagamento> c;
  std::unique_ptr<FrmCadNfePagamentoView> v;
};

TEST_F(FormasPagamentoTecladoTest, TwoPaymentsTypedThenEnterOnContinuarKeepThem) {
  abrir();
  ASSERT_EQ(QApplication::focusWidget(), botao("btnAdicionar"));
  testsupport::TeclasNaJanela dialogo("edtValor", {"60,00\tCar\n", "40,00\tDi\n"});
  tecla(Qt::Key_Return);
  EXPECT_EQ(dialogo.abertas, 1);
  EXPECT_EQ(pagamentos(), "3:60");
  // Something remains: "Adicionar valores" again, and Space presses it as Enter does.
  reativar();
  ASSERT_EQ(QApplication::focusWidget(), botao("btnAdicionar"));
  tecla(Qt::Key_Space);
  EXPECT_EQ(dialogo.abertas, 2);
  EXPECT_EQ(dialogo.avisos, (QStringList{" Falta :  100,00  Para o Total", " Falta :  40,00  Para o Total"}));
  // "Di" at the point of sale is the NFC-e's own cash, type 1.
  EXPECT_EQ(pagamentos(), "3:60,1:40");
  reativar();
  ASSERT_EQ(QApplication::focusWidget(), botao("BtnGravar"));
  EXPECT_EQ(static_cast<QPushButton*>(botao("BtnGravar"))->text(), "Continuar");
  tecla(Qt::Key_Return);
  EXPECT_FALSE(v->isVisible());
  EXPECT_EQ(v->result(), QDialog::Accepted);
  EXPECT_EQ(pagamentos(), "3:60,1:40");
}

TEST_F(FormasPagamentoTecladoTest, DeleteInTheGridRemovesTheSelectedPaymentAndNothingOnAnEmptyGrid) {
  db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (7, 3, 60), (7, 4, 15.5)");
  abrir();
  auto* grade = v->findChild<QTableWidget*>("RxDBGrid1");
  grade->setFocus();
  grade->setCurrentCell(1, 0);
  tecla(Qt::Key_Delete);
  EXPECT_EQ(pagamentos(), "3:60");
  EXPECT_EQ(grade->rowCount(), 1);
  tecla(Qt::Key_Delete);
  EXPECT_EQ(pagamentos(), "");
  tecla(Qt::Key_Delete);
  EXPECT_EQ(grade->rowCount(), 0);
  EXPECT_TRUE(v->isVisible());
}

// Every way out but "Continuar" (Escape, Enter on "Cancelar", "X", the window system's close
// request) on a sale with payments, whether from an earlier opening or a split just finished, asks
// first with "Não" as its default: "Não" leaves the window as it was (rows, "Resto", the focus and
// the keyboard), "Sim" removes every payment of the sale and closes. Without payments nothing is
// asked. Another sale's payments are never touched.
TEST_F(FormasPagamentoTecladoTest, EveryClosingButContinuarAsksBeforeThePaymentsGoAndNaoKeepsTheWindowAsItWas) {
  struct Fechamento {
    const char* nome;
    std::function<void()> fechar;
  };
  const Fechamento fechamentos[] = {
      {"Escape", [this] { testsupport::pressEscape(v.get()); }},
      {"Enter on Cancelar",
       [this] {
         botao("BtnCancelar")->setFocus();
         tecla(Qt::Key_Return);
       }},
      {"X", [this] { QTest::mouseClick(v->findChild<QPushButton*>("btnCloseForm"), Qt::LeftButton); }},
      {"close request", [this] { testsupport::requestClose(v.get()); }},
  };
  enum class Linhas { Nenhuma, UmaDeOutraAbertura, SplitCompleto };
  const std::pair<Linhas, const char*> situacoes[] = {{Linhas::Nenhuma, "no payment"},
                                                      {Linhas::UmaDeOutraAbertura, "a payment of an earlier opening"},
                                                      {Linhas::SplitCompleto, "a finished split"}};
  for (const Fechamento& f : fechamentos) {
    for (const auto& [linhas, situacao] : situacoes) {
      for (const bool sim : {false, true}) {
        if (linhas == Linhas::Nenhuma && sim) continue;  // nothing is asked
        SCOPED_TRACE(std::string(f.nome) + ", " + situacao + (sim ? ", Sim" : ", Não"));
        testsupport::TestDatabase::truncate({"nfe_pagamento"});
        db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (8, 4, 1)");
        if (linhas == Linhas::UmaDeOutraAbertura)
          db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (7, 3, 60)");
        abrir();
        if (linhas == Linhas::SplitCompleto) {
          testsupport::TeclasNaJanela dialogo("edtValor", {"60,00\tCar\n", "40,00\tDi\n"});
          tecla(Qt::Key_Return);
          reativar();
          tecla(Qt::Key_Return);
          reativar();
          ASSERT_EQ(dialogo.abertas, 2);
          ASSERT_EQ(QApplication::focusWidget(), botao("BtnGravar"));
        }
        const std::string antes = pagamentos();
        const QString resto = v->findChild<QLineEdit*>("EdtResto")->text();
        QWidget* foco = std::string(f.nome) == "Enter on Cancelar" ? botao("BtnCancelar") : QApplication::focusWidget();

        testsupport::CaixasDeMensagem caixas;
        if (sim) caixas.resposta = "&Sim";
        f.fechar();
        EXPECT_EQ(scalar("select count(*) from nfe_pagamento where NFE_DADOS_ID = 8"), "1");
        if (linhas == Linhas::Nenhuma) {
          EXPECT_TRUE(caixas.textos.empty());
          EXPECT_FALSE(v->isVisible());
          EXPECT_EQ(v->result(), QDialog::Rejected);
          continue;
        }
        EXPECT_EQ(caixas.textos, std::vector<std::string>{FrmCadNfePagamento::kPerguntaDescartar});
        EXPECT_EQ(caixas.padroes, std::vector<std::string>{"&Não"});
        if (sim) {
          EXPECT_FALSE(v->isVisible());
          EXPECT_EQ(v->result(), QDialog::Rejected);
          EXPECT_EQ(pagamentos(), "");
          continue;
        }
        // "Não": as it was, and the window has the keyboard back with the focus where it was.
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(pagamentos(), antes);
        EXPECT_EQ(v->findChild<QTableWidget*>("RxDBGrid1")->rowCount(), linhas == Linhas::SplitCompleto ? 2 : 1);
        EXPECT_EQ(v->findChild<QLineEdit*>("EdtResto")->text(), resto);
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get(), testsupport::kWaitMs));
        EXPECT_EQ(QApplication::focusWidget(), foco);
      }
    }
  }
}

// The window's number box shows what the till's number label shows: nothing while the sale has
// no number yet, never "0".
TEST_F(FormasPagamentoTecladoTest, TheNumberBoxIsEmptyWhileTheSaleHasNoNumber) {
  abrir();
  EXPECT_EQ(v->findChild<QLineEdit*>("edtNumNota")->text(), "120");
  v.reset();
  c = std::make_unique<FrmCadNfePagamento>(*ctx, *dmNFE, qtui);
  c->FormCreate();
  c->iddanota = 7;
  c->EdtTotal = platform::Currency::fromInt(100);
  v = std::make_unique<FrmCadNfePagamentoView>(*c, qtui, nullptr);
  v->show();
  EXPECT_EQ(v->findChild<QLineEdit*>("edtNumNota")->text(), "");
}

// The focused button is framed whatever put the focus there (the window's own choice included):
// its picture differs from the same button's without the focus.
TEST_F(FormasPagamentoTecladoTest, TheFocusedButtonShowsAFocusFrame) {
  abrir();
  for (const char* nome : {"btnAdicionar", "BtnGravar", "BtnCancelar"}) {
    SCOPED_TRACE(nome);
    auto* b = static_cast<QPushButton*>(botao(nome));
    b->setFocus();
    ASSERT_TRUE(b->hasFocus());
    const QImage focado = b->grab().toImage();
    v->findChild<QTableWidget*>("RxDBGrid1")->setFocus();
    ASSERT_FALSE(b->hasFocus());
    const QImage solto = b->grab().toImage();
    EXPECT_NE(focado, solto);
  }
}

}  // namespace
