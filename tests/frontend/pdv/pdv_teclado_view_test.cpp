// The point of sale ("Emitir Cupom Fiscal") worked by keyboard alone, with real key events: two
// codes scanned at scanner speed, stray Enters in the empty "Produto" box, Delete on a selected
// line, F6 and the payment split typed in the real windows, the tab order, and the question on
// closing a sale with items.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTableWidget>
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
#include "frontend/pdv/frm_cad_nfce_dados_view.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/frontend/pdv/teclas_no_dialogo.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/waits.h"
#include "tests/support/window_harness.h"

namespace {

constexpr const char* kPergunta = "A venda em andamento será descartada. Deseja fechar mesmo assim?";

// A box's text as read on the screen: its two lines joined again.
std::string mostrado(const QLabel* l) { return l->text().replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString(); }

using Caixas = testsupport::CaixasDeMensagem;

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
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, qtui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    pdv->substituirEnvio = envioAcertado;
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    view = std::make_unique<FrmCadNFCeDadosView>(*pdv, qtui, nullptr);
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
  std::unique_ptr<FrmCadNFCeDadosView> view;
};

TEST_F(PdvTecladoTest, TwoScansThenStrayEntersInProdutoThenDeleteOnASelectedLine) {
  Caixas caixas;
  escanearDois();
  EXPECT_EQ(focado(), "edtPesEan");
  // A scanner's stray Enter in the empty description box adds nothing and says nothing.
  controle("edtProduto")->setFocus();
  testsupport::typeKeys("\n\n");
  EXPECT_EQ(itens(), 2);
  EXPECT_TRUE(caixas.textos.empty());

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
  // In "Formas de pagamento": Enter on "Adicionar valores" twice, then Enter on "Continuar".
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

namespace {

// Runs `fazer` once on the first modal window holding the named control, as soon as it is the one
// the operator works in (the code about to run opens it).
class AoAbrir {
 public:
  AoAbrir(QString controle, std::function<void(QWidget*)> fazer)
      : controle_(std::move(controle)), fazer_(std::move(fazer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || !w->findChild<QWidget*>(controle_)) return;
      timer_.stop();
      feito = true;
      fazer_(w);
    });
    timer_.start(10);
  }
  bool feito = false;

 private:
  QString controle_;
  std::function<void(QWidget*)> fazer_;
  QTimer timer_;
};

constexpr const char* kDescartar = "Descartar os pagamentos lançados nesta venda?";

// The sale's document as F9 built it.
std::string documentoDoF9(FrmCadNFCeDados& j) { return j.componente().NFe().NotasFiscais().Items(0).GerarXML(); }

size_t contar(const std::string& texto, const std::string& parte) {
  size_t n = 0;
  for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

// Escape on a finished split asks; Enter takes "Não", the split stays, Enter on "Continuar" keeps
// it, and F9 declares every payment of it, not the whole total in the sale's single type.
TEST_F(PdvTecladoTest, EscapeOnAFinishedSplitAnsweredNaoKeepsEveryPaymentForF9) {
  std::string documento;
  pdv->substituirEnvio = [&](FrmCadNFCeDados& j) {
    documento = documentoDoF9(j);
    envioAcertado(j);
  };
  escanearDois();
  {
    Caixas caixas;
    testsupport::TeclasNaJanela split("btnAdicionar", {"\n\n\x1b\n"});
    testsupport::TeclasNaJanela dialogo("edtValor", {"10,00\tCar\n", "4,00\tDi\n"});
    tecla(Qt::Key_F6);
    ASSERT_EQ(dialogo.abertas, 2);
    EXPECT_EQ(caixas.textos, std::vector<std::string>{kDescartar});
    EXPECT_EQ(caixas.padroes, std::vector<std::string>{"&Não"});
  }
  EXPECT_EQ(mostrado(view->findChild<QLabel*>("edtTipopag_varios")),
            "Pagamento dividido: Cartão de Crédito 10,00 + Dinheiro (NFC-e) 4,00");
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  Caixas mensagens;  // the connection check's warning
  tecla(Qt::Key_F9);
  ASSERT_FALSE(documento.empty());
  EXPECT_EQ(contar(documento, "<detPag>"), 2u) << documento;
  EXPECT_NE(documento.find("<tPag>03</tPag><vPag>10.00</vPag>"), std::string::npos) << documento;
  EXPECT_NE(documento.find("<tPag>01</tPag><vPag>4.00</vPag>"), std::string::npos) << documento;
}

// The till says a split is pending, in words anyone (the accessibility interface too) reads: every
// payment in the order entered; a payment removed and another added changes it; the split emptied
// brings the single-type box back.
TEST_F(PdvTecladoTest, TheTillReadsOutThePendingSplitAndShowsTheTypeBoxAgainOnceItIsEmptied) {
  Caixas caixas;
  escanearDois();
  auto* varios = view->findChild<QLabel*>("edtTipopag_varios");
  auto* tipo = view->findChild<QComboBox*>("edtTipoPag");
  const auto lido = [varios] {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(varios);
    return a ? a->text(QAccessible::Name).toStdString() : std::string();
  };
  // Kept with "Continuar".
  {
    testsupport::TeclasNaJanela split("btnAdicionar", {"\n\n\n"});
    testsupport::TeclasNaJanela dialogo("edtValor", {"10,00\tCar\n", "4,00\tDi\n"});
    tecla(Qt::Key_F6);
    ASSERT_EQ(dialogo.abertas, 2);
  }
  const std::string dividido = "Pagamento dividido: Cartão de Crédito 10,00 + Dinheiro (NFC-e) 4,00";
  EXPECT_TRUE(varios->isVisible());
  // Read, never typed into: the keyboard stays with the till.
  EXPECT_EQ(varios->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(tipo->isVisible());
  EXPECT_EQ(mostrado(varios), dividido);
  EXPECT_EQ(lido(), dividido);
  // The till has the keyboard back by itself, the cursor in the bar-code box.
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  EXPECT_EQ(focado(), "edtPesEan");

  // The cash payment removed in the grid, PIX added instead.
  {
    testsupport::TeclasNaJanela dialogo("edtValor", {"4,00\tPa\n"});
    AoAbrir split("btnAdicionar", [](QWidget* w) {
      auto* grade = w->findChild<QTableWidget*>("RxDBGrid1");
      grade->setFocus();
      grade->setCurrentCell(1, 0);
      QTest::keyClick(w->focusWidget(), Qt::Key_Delete);
      w->findChild<QPushButton*>("btnAdicionar")->setFocus();
      QTest::keyClick(w->focusWidget(), Qt::Key_Return);
      QTest::keyClick(w->focusWidget(), Qt::Key_Return);  // "Continuar", where the focus went
    });
    tecla(Qt::Key_F6);
    ASSERT_TRUE(split.feito);
    ASSERT_EQ(dialogo.abertas, 1);
  }
  const std::string trocado = "Pagamento dividido: Cartão de Crédito 10,00 + Pagamento Instantâneo (PIX) 4,00";
  EXPECT_EQ(mostrado(varios), trocado);
  EXPECT_EQ(lido(), trocado);

  // Emptied: Escape, "Sim".
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  caixas.resposta = "&Sim";
  {
    testsupport::TeclasNaJanela split("btnAdicionar", {"\x1b"});
    tecla(Qt::Key_F6);
    ASSERT_EQ(split.abertas, 1);
  }
  EXPECT_EQ(caixas.textos, std::vector<std::string>{kDescartar});
  EXPECT_FALSE(varios->isVisible());
  EXPECT_TRUE(tipo->isVisible());
  EXPECT_EQ(tipo->currentText().toStdString(), "Dinheiro (NFC-e)");
  EXPECT_EQ(scalar("select count(*) from nfe_pagamento"), "0");
}

// Two sales by keys alone: the second starts with a scan at scanner speed right after the first's
// F9, the third right after a split and F9, with no click to give the till its keyboard back. The
// number label stays empty while each sale has no number.
TEST_F(PdvTecladoTest, TheNextCustomersScanLandsRightAfterF9AndAfterASplit) {
  Caixas caixas;
  auto* numero = view->findChild<QLabel*>("lblNumNota");
  EXPECT_EQ(numero->text(), "");
  ASSERT_EQ(focado(), "edtPesEan");
  testsupport::typeKeys("7891000000014\n");
  ASSERT_EQ(itens(), 1);
  tecla(Qt::Key_F9);
  ASSERT_EQ(linhas("nfe_dados"), 1);
  EXPECT_EQ(numero->text(), "");
  // The second customer: a scan at once.
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  testsupport::typeKeys("7891000000021\n");
  ASSERT_EQ(itens(), 1);
  EXPECT_EQ(produto(0), "LAPIS");
  {
    testsupport::TeclasNaJanela split("btnAdicionar", {"\n\n"});
    testsupport::TeclasNaJanela dialogo("edtValor", {"4,00\tCar\n"});
    tecla(Qt::Key_F6);
    ASSERT_EQ(dialogo.abertas, 1);
  }
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  tecla(Qt::Key_F9);
  ASSERT_EQ(linhas("nfe_dados"), 2);
  EXPECT_EQ(scalar("select group_concat(concat(NFE_TIPOPAG_ID, ':', VALOR)) from nfe_pagamento where NFE_DADOS_ID = "
                   "(select max(NFE_DADOS_ID) from nfe_dados)"),
            "3:4");
  // The third customer.
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  EXPECT_EQ(focado(), "edtPesEan");
  testsupport::typeKeys("7891000000014\n");
  ASSERT_EQ(itens(), 1);
  EXPECT_EQ(produto(0), "CANETA");
  EXPECT_EQ(numero->text(), "");
  // F9's messages (the connection check's warning) closed, the till had the keyboard back each time.
  EXPECT_EQ(std::count(caixas.textos.begin(), caixas.textos.end(), kDescartar), 0);
}

}  // namespace
