// The point of sale ("Emitir Cupom Fiscal") worked by keyboard alone, with real key events: two
// codes scanned at scanner speed, stray Enters in the empty "Produto" box, Delete on a selected
// line, F6 and the payment split typed in the real windows, the tab order, and the question on
// closing a sale with items.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/admin/admin_windows.h"
#include "frontend/fiscal_windows.h"
#include "frontend/pdv/frm_cad_nfse_dados_view.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/frontend/pdv/teclas_no_dialogo.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace {

constexpr const char* kPergunta = "A venda em andamento será descartada. Deseja fechar mesmo assim?";

// The message boxes and questions the window shows while the test drives it: each one's text is
// recorded; a question is answered with Enter (its default button) or by clicking `resposta`.
class Caixas {
 public:
  Caixas() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!m || !m->isVisible()) return;
      textos.push_back(m->text().toStdString());
      if (m->defaultButton()) padroes.push_back(m->defaultButton()->text().toStdString());
      QPushButton* clicar = nullptr;
      for (QAbstractButton* b : m->buttons())
        if (!resposta.isEmpty() && b->text() == resposta) clicar = static_cast<QPushButton*>(b);
      if (clicar)
        clicar->click();
      else
        QTest::keyClick(m, Qt::Key_Return);
    });
    timer_.start(10);
  }
  QString resposta;  // the button clicked in a question; empty: Enter
  std::vector<std::string> textos;
  std::vector<std::string> padroes;  // each box's default button

 private:
  QTimer timer_;
};

class PdvTecladoTest : public PdvFixture {
 protected:
  void SetUp() override {
    PdvFixture::SetUp();
    registrarJanelasAdmin(janelas, *ctx);
    registrarJanelasFiscais(janelas, *fctx);
    abrir();
  }
  void TearDown() override {
    view.reset();
    PdvFixture::TearDown();
  }
  // A fresh point of sale on the Qt port, so the windows it opens are the real ones; shown and
  // active.
  void abrir() {
    view.reset();
    pdv.reset();
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro",
                                         "movimento_estoque", "arquivolog"});
    pdv = std::make_unique<FrmCadNFSeDados>(*fctx, qtui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    pdv->substituirEnvio = envioAcertado;
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    view = std::make_unique<FrmCadNFSeDadosView>(*pdv, qtui, nullptr);
    view->show();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  }
  // A window it opened closed: the window system gives the point of sale its activation back.
  void reativar() {
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  }
  QWidget* controle(const char* nome) { return view->findChild<QWidget*>(nome); }
  QTableView* grade() { return view->findChild<QTableView*>("DbgVendaTemp"); }
  int itens() { return grade()->model()->rowCount(); }
  std::string produto(int linha) { return grade()->model()->index(linha, 0).data().toString().toStdString(); }
  static void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), k, m);
  }
  // The control that has the focus, by the name of the window's control it belongs to.
  static QString focado() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
      if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) return w->objectName();
    return {};
  }
  // Two products scanned into the bar-code box at scanner speed: no pause between the keys.
  void escanearDois() {
    controle("edtPesEan")->setFocus();
    testsupport::typeKeys("7891000000014\n7891000000021\n");
    ASSERT_EQ(itens(), 2);
  }

  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNFSeDadosView> view;
};

TEST_F(PdvTecladoTest, TwoScansThenDeleteOnASelectedLine) {
  Caixas caixas;
  escanearDois();
  EXPECT_EQ(focado(), "edtPesEan");

  // The first line clicked, then Delete: it goes, and the cashier is back in the bar-code box.
  const QRect primeira = grade()->visualRect(grade()->model()->index(0, 0));
  QTest::mouseClick(grade()->viewport(), Qt::LeftButton, {}, primeira.center());
  ASSERT_EQ(focado(), "DbgVendaTemp");
  tecla(Qt::Key_Delete);
  ASSERT_EQ(itens(), 1);
  EXPECT_EQ(produto(0), "LAPIS");
  EXPECT_EQ(focado(), "edtPesEan");
  EXPECT_EQ(view->findChild<QLineEdit*>("edtTotal")->text(), "4,00");
  // Delete on the grid once it is empty does nothing.
  grade()->setFocus();
  tecla(Qt::Key_Delete);
  tecla(Qt::Key_Delete);
  EXPECT_EQ(itens(), 0);
  EXPECT_TRUE(caixas.textos.empty());
}

TEST_F(PdvTecladoTest, F6ThenTheSplitTypedRecordsTheTwoPayments) {
  Caixas caixas;
  escanearDois();
  EXPECT_EQ(controle("SpeedButton2")->toolTip(), "F6 - Outras formas de pagamento");
  // In "Formas de pagamento": Enter on "Adiconar valores " twice, then Enter on "Continuar".
  testsupport::TeclasNaJanela split("btnAdicionar", {"\n\n\n"});
  testsupport::TeclasNaJanela dialogo("edtValor", {"10,00\tCar\n", "4,00\tDi\n"});
  tecla(Qt::Key_F6);
  EXPECT_EQ(split.abertas, 1);
  EXPECT_EQ(dialogo.abertas, 2);
  EXPECT_EQ(dialogo.avisos, (QStringList{" Falta :  14,00  Para o Total", " Falta :  4,00  Para o Total"}));
  EXPECT_TRUE(caixas.textos.empty());
  EXPECT_EQ(scalar("select group_concat(concat(NFE_TIPOPAG_ID, ':', VALOR) order by NFE_PAGAMENTO_ID) "
                   "from nfe_pagamento where NFE_DADOS_ID = " + std::to_string(pdv->chavePagamentos)),
            "3:10,1:4");
  // The sale shows its split.
  EXPECT_TRUE(controle("edtTipopag_varios")->isVisible());
  EXPECT_FALSE(controle("edtTipoPag")->isVisible());
  // F9 records it with the two payments.
  reativar();
  tecla(Qt::Key_F9);
  EXPECT_EQ(scalar("select group_concat(concat(NFE_TIPOPAG_ID, ':', VALOR) order by NFE_PAGAMENTO_ID) "
                   "from nfe_pagamento where NFE_DADOS_ID = (select max(NFE_DADOS_ID) from nfe_dados)"),
            "3:10,1:4");
  EXPECT_EQ(itens(), 0);
}

TEST_F(PdvTecladoTest, TabAndShiftTabFollowTheScreen) {
  escanearDois();
  const QStringList ordem = {"edtPesEan", "edtProduto",   "edtQuantidade",  "edtvalorunit",
                             "btnInserirItem", "DbgVendaTemp", "edtCpf", "btnPesCadastro",
                             "edtTipoPag", "SpeedButton2"};
  controle("edtPesEan")->setFocus();
  QStringList adiante = {focado()};
  for (int i = 1; i < ordem.size(); ++i) {
    tecla(Qt::Key_Tab);
    adiante << focado();
  }
  EXPECT_EQ(adiante, ordem);
  QStringList atras = {focado()};
  for (int i = 1; i < ordem.size(); ++i) {
    tecla(Qt::Key_Backtab, Qt::ShiftModifier);
    atras << focado();
  }
  std::reverse(atras.begin(), atras.end());
  EXPECT_EQ(atras, ordem);
}

TEST_F(PdvTecladoTest, ClosingASaleWithItemsAsksFirstWithNaoAsTheDefault) {
  struct Caso {
    const char* nome;
    std::function<void(QWidget*)> fechar;
  } casos[] = {
      {"X", [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnCloseForm"), Qt::LeftButton); }},
      {"Escape", [](QWidget* w) { testsupport::pressEscape(w); }},
      {"close request", [](QWidget* w) { testsupport::requestClose(w); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    abrir();
    escanearDois();
    // "Não" (Enter takes the default): the window and the sale stay as they were.
    {
      Caixas caixas;
      k.fechar(view.get());
      EXPECT_EQ(caixas.textos, std::vector<std::string>{kPergunta});
      EXPECT_EQ(caixas.padroes, std::vector<std::string>{"&Não"});
      EXPECT_TRUE(view->isVisible());
      EXPECT_EQ(itens(), 2);
      reativar();
    }
    // "Sim": it closes.
    Caixas caixas;
    caixas.resposta = "&Sim";
    k.fechar(view.get());
    EXPECT_EQ(caixas.textos, std::vector<std::string>{kPergunta});
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Rejected);
  }
}

TEST_F(PdvTecladoTest, AnEmptySaleAndTheFreshSaleAfterF9CloseWithoutAQuestion) {
  for (const bool depoisDoF9 : {false, true}) {
    SCOPED_TRACE(depoisDoF9 ? "after F9" : "empty sale");
    abrir();
    Caixas caixas;
    if (depoisDoF9) {
      escanearDois();
      tecla(Qt::Key_F9);
      ASSERT_EQ(linhas("nfe_dados"), 1);
      ASSERT_EQ(itens(), 0);
    }
    testsupport::pressEscape(view.get());
    EXPECT_EQ(std::count(caixas.textos.begin(), caixas.textos.end(), kPergunta), 0);
    EXPECT_FALSE(view->isVisible());
  }
}

}  // namespace

namespace {

TEST_F(PdvTecladoTest, ThePaymentTypeListDropsDownOutsideItsBoxWhateverTheEntryChosen) {
  auto* tipo = view->findChild<QComboBox*>("edtTipoPag");
  ASSERT_GT(tipo->count(), 5);
  for (int atual : {0, 5, tipo->count() - 1}) {
    SCOPED_TRACE(atual);
    tipo->setCurrentIndex(atual);
    tipo->showPopup();
    QWidget* lista = tipo->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista, testsupport::kWaitMs));
    const QRect caixa(tipo->mapToGlobal(QPoint(0, 0)), tipo->size());
    const QRect aberta = lista->geometry();
    EXPECT_TRUE(aberta.top() >= caixa.bottom() || aberta.bottom() <= caixa.top())
        << "list " << aberta.top() << ".." << aberta.bottom() << ", box " << caixa.top() << ".." << caixa.bottom();
    tipo->hidePopup();
  }
}

}  // namespace
