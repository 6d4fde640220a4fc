// Offscreen checks of the point of sale's window: the entry box the reader flag shows, F3 and F9,
// Enter in the bar-code box, the CPF box's keys, the grid's popup, the window's size and its
// opening from the window factory.
#include "frontend/pdv/frm_cad_nfce_dados_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/janelas.h"
#include "frontend/fiscal_windows.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

// Each test runs a real view over the base fixture's controller, so a check can go through the
// widgets, the controller or the database. Helpers find widgets by object name, which makes those
// names part of what these tests pin down.
class FrmCadNFCeDadosViewTest : public PdvFixture {
 protected:
  void SetUp() override {
    PdvFixture::SetUp();
    view = std::make_unique<FrmCadNFCeDadosView>(*pdv, qtui, nullptr);
    view->show();
    view->activateWindow();
    // Focus and typed keys are dependable only in an active window. A failed ASSERT in SetUp also
    // keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  }
  void TearDown() override {
    // The view was built on *pdv, so it goes before the base fixture's teardown starts.
    view.reset();
    PdvFixture::TearDown();
  }
  template <class W>
  W* controle(const char* nome) {
    // The name and the type W must both match a child, also a nested one. A mismatch is reported
    // with the name and gives null, which the callers use without a check.
    auto* w = view->findChild<W*>(nome);
    EXPECT_NE(w, nullptr) << nome;
    return w;
  }
  std::string texto(const char* nome) { return controle<QLineEdit>(nome)->text().toStdString(); }
  // Reads the cell as displayed, already formatted, so comparisons use text such as "10,00". The
  // columns count from 0: 1 is the quantity, 3 the line total, 4 the CFOP and 6 the bar code.
  std::string celula(int linha, int coluna) {
    auto* grade = controle<QTableView>("DbgVendaTemp");
    return grade->model()->index(linha, coluna).data().toString().toStdString();
  }
  int itens() { return controle<QTableView>("DbgVendaTemp")->model()->rowCount(); }
  // Sends the keys straight to the bar-code box, wherever the focus would have gone in between.
  // Tests about where the keys land use testsupport::typeKeys instead, which names no widget. The
  // box is not cleared first: the code relies on the text being empty or selected after the scan
  // before.
  void bipar(const char* codigo) {
    auto* ean = controle<QLineEdit>("edtPesEan");
    ean->setFocus();
    QTest::keyClicks(ean, codigo);
    QTest::keyClick(ean, Qt::Key_Return);
  }
  // As the system delivers a double click: a click, then the second press as a double click.
  static void duploClique(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
    QTest::mouseDClick(w, Qt::LeftButton);
    // Ends the second press. A push button takes a double click as another press by default, so
    // with this release it can be clicked twice.
    QTest::mouseRelease(w, Qt::LeftButton);
  }
  QAction* popup(const char* nome) {
    // The popup's entries are actions of the grid itself, so a test can trigger one without
    // opening the menu. The text must match exactly.
    for (QAction* a : controle<QTableView>("DbgVendaTemp")->actions())
      if (a->text() == QLatin1String(nome)) return a;
    ADD_FAILURE() << nome;
    return nullptr;
  }

  // Declared before view, so it is destroyed after it: the view is built with a reference to it.
  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNFCeDadosView> view;
};

TEST_F(FrmCadNFCeDadosViewTest, IsABorderlessWindowOf958By680OnceActivatedWithItsCaptions) {
  EXPECT_TRUE(view->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(view->width(), 958);
  EXPECT_EQ(view->height(), 680);
  std::vector<std::string> botoes;
  // The buttons are gathered from the whole window and looked up by exact caption, in any order.
  // The space at the end of "F3 - Pesquisar Produtos " is part of the caption.
  for (auto* b : view->findChildren<QPushButton*>()) botoes.push_back(b->text().toStdString());
  for (const char* b : {"F3 - Pesquisar Produtos ", "F9 - Concluir Venda", "Outras", "X"})
    EXPECT_NE(std::find(botoes.begin(), botoes.end(), b), botoes.end()) << b;
  auto* estoque = controle<QCheckBox>("cbIncrementoEstoque");
  EXPECT_EQ(estoque->text(), "Incrementa o Estoque");
  EXPECT_TRUE(estoque->isChecked());
  auto* grade = controle<QTableView>("DbgVendaTemp");
  std::vector<std::string> colunas;
  for (int c = 0; c < grade->model()->columnCount(); ++c)
    colunas.push_back(grade->model()->headerData(c, Qt::Horizontal).toString().toStdString());
  // Comparing the whole list fixes the order as well as the names, and the column numbers passed
  // to celula depend on that order.
  EXPECT_EQ(colunas, (std::vector<std::string>{"Produto", "Quant", "Vr. Unit", "Vr. Total", "CFOP", "Un", "Codigo Barras"}));
  std::vector<std::string> menu;
  for (QAction* a : grade->actions()) menu.push_back(a->text().toStdString());
  EXPECT_EQ(menu, (std::vector<std::string>{"Alterar", "Excluir"}));
  // The status bar of the sale just started: no number before F9 takes one.
  EXPECT_EQ(controle<QLabel>("lblNumNota")->text(), "");
  EXPECT_EQ(controle<QLabel>("lblData")->text(), "12/01/2026");
  EXPECT_EQ(controle<QLabel>("lblAgente")->text(), "caixa1");
  EXPECT_EQ(texto("edtTotal"), "0,00");
  EXPECT_EQ(view->focusWidget(), controle<QWidget>("edtPesEan"));
}

TEST_F(FrmCadNFCeDadosViewTest, TheReaderFlagShowsTheBarCodeBoxOrTheCodeLookup) {
  // The fixture's own window goes away first, since this test builds a controller and a view for
  // each value of the flag.
  view.reset();
  for (const bool leitor : {true, false}) {
    SCOPED_TRACE(leitor);
    // Set before the controller and the view are created, so both start with this round's value.
    db->LeitorCB = leitor;
    FrmCadNFCeDados c(*fctx, ui);
    c.modoNovo = true;
    c.FormCreate();
    FrmCadNFCeDadosView v(c, qtui, nullptr);
    v.show();
    EXPECT_EQ(v.findChild<QLineEdit*>("edtPesEan")->isVisible(), leitor);
    EXPECT_EQ(v.findChild<QComboBox*>("edtCodigo")->isVisible(), !leitor);
    // The new sale starts in "Código", where a scan lands: the bar-code box, or the code lookup.
    auto* codigo = v.findChild<QComboBox*>("edtCodigo");
    // Asked of the window and not of the application, so the answer doesn't depend on the window
    // being active. An editable combo box may pass the focus to its inner line edit, which is why
    // either one is accepted for the lookup.
    QWidget* foco = v.focusWidget();
    if (leitor)
      EXPECT_EQ(foco, v.findChild<QLineEdit*>("edtPesEan"));
    else
      EXPECT_TRUE(foco == codigo || foco == codigo->lineEdit());
    if (!leitor) {
      // The code typed finds its product; Enter adds it at its price.
      QTest::keyClicks(codigo, "7891000000021");
      // The price is there before Enter: typing alone selects the product, and Enter only adds it.
      EXPECT_EQ(v.findChild<QLineEdit*>("edtvalorunit")->text(), "4,00");
      QTest::keyClick(codigo, Qt::Key_Return);
      ASSERT_EQ(c.dmNFE().memProdutos.linhas().size(), 1u);
      EXPECT_EQ(c.dmNFE().memProdutos.linhas()[0].descricao, "LAPIS");
    }
    c.descartarVenda();
  }
}

TEST_F(FrmCadNFCeDadosViewTest, EnterInTheBarCodeBoxAddsTheProductOrSaysItIsUnknown) {
  bipar("7891000000014");
  ASSERT_EQ(itens(), 1);
  EXPECT_EQ(celula(0, 0), "CANETA");
  EXPECT_EQ(celula(0, 1), "1,0000");
  // One unit at 10,00. Quantities show four decimals and amounts two.
  EXPECT_EQ(celula(0, 3), "10,00");
  EXPECT_EQ(celula(0, 4), "5102");
  EXPECT_EQ(celula(0, 6), "7891000000014");
  EXPECT_EQ(texto("edtTotal"), "10,00");
  auto* ean = controle<QLineEdit>("edtPesEan");
  EXPECT_EQ(ean->text(), "");
  EXPECT_EQ(view->focusWidget(), ean);

  bipar("999");
  // This compares the full list of messages, so it also proves that the good scan before it raised
  // none.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Produto não Cadastrado"});
  EXPECT_EQ(itens(), 1);
  // The refused code stays in the box but selected, so the keys of the next scan replace it and
  // are not appended to it.
  EXPECT_EQ(ean->selectedText(), "999");
  EXPECT_EQ(view->focusWidget(), ean);
}

// The scanner types a code and Enter as fast as it can: each scan is one item of quantity 1 and
// the keys of the next scan land in the bar-code box again, also where the quantity is asked.
TEST_F(FrmCadNFCeDadosViewTest, TwoScansAtScannerSpeedMakeTwoItemsAndLeaveTheFocusInTheBarCodeBox) {
  db->insereQuantidade = true;
  auto* ean = controle<QLineEdit>("edtPesEan");
  // Each scan is typed once with no interval between keys and once with a short one, so that both
  // a burst and a slower reader are covered.
  for (const int intervalo : {0, 10}) {
    SCOPED_TRACE(intervalo);
    // Items pile up over the two rounds, so rows are counted from here: the first round checks
    // rows 0 and 1, the second rows 2 and 3.
    const int antes = itens();
    ean->setFocus();
    const auto primeiro = testsupport::typeKeys("7891000000021\n", intervalo);
    EXPECT_EQ(primeiro.startedIn, ean);
    EXPECT_EQ(primeiro.endedIn, ean);
    // No setFocus before the second scan: its keys reach the box only if the first scan left the
    // focus there.
    const auto segundo = testsupport::typeKeys("7891000000014\n", intervalo);
    EXPECT_EQ(segundo.endedIn, ean);
    ASSERT_EQ(itens(), antes + 2);
    EXPECT_EQ(celula(antes, 0), "LAPIS");
    EXPECT_EQ(celula(antes, 1), "1,0000");
    EXPECT_EQ(celula(antes + 1, 0), "CANETA");
    EXPECT_EQ(celula(antes + 1, 1), "1,0000");
    EXPECT_EQ(ean->text(), "");
    EXPECT_EQ(texto("edtQuantidade"), "1,0000");
    EXPECT_EQ(QApplication::focusWidget(), ean);
  }
  // Two rounds of 4,00 + 10,00 make 28,00.
  EXPECT_EQ(texto("edtTotal"), "28,00");
  // An unknown code adds nothing; the next scan replaces its selected text.
  testsupport::typeKeys("7890000000000\n", 10);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Produto não Cadastrado"});
  EXPECT_EQ(itens(), 4);
  EXPECT_EQ(QApplication::focusWidget(), ean);
  // Nothing is cleared or focused in between. If the unknown code were not selected, the digits
  // would join it and this scan would fail too.
  testsupport::typeKeys("7891000000021\n", 10);
  ASSERT_EQ(itens(), 5);
  EXPECT_EQ(celula(4, 0), "LAPIS");
}

// A quantity or a price of the operator's own: typed before the scan, or the product chosen by F3
// and the item finished in the quantity and price boxes (Enter moves on, Enter in the price adds).
TEST_F(FrmCadNFCeDadosViewTest, AQuantityTypedBeforeTheScanOrAfterF3IsTheItems) {
  db->insereQuantidade = true;
  auto* quantidade = controle<QLineEdit>("edtQuantidade");
  auto* ean = controle<QLineEdit>("edtPesEan");
  quantidade->setFocus();
  // Without the selection the 2 would be typed into the "1,0000" already in the box.
  quantidade->selectAll();
  testsupport::typeKeys("2");
  ean->setFocus();
  testsupport::typeKeys("7891000000021\n");
  ASSERT_EQ(itens(), 1);
  EXPECT_EQ(celula(0, 1), "2,0000");
  // 2 x 4,00. The quantity then goes back to 1, so it doesn't carry over to the next scan.
  EXPECT_EQ(celula(0, 3), "8,00");
  EXPECT_EQ(quantidade->text(), "1,0000");
  EXPECT_EQ(view->focusWidget(), ean);

  // The answer must be queued before F3 is pressed, because the test's ui hands it out when the
  // search window is opened. Product 8 is LAPIS.
  ui.windowResults.push_back({true, {{"PRODUTO_ID", "8"}}});
  QTest::keyClick(ean, Qt::Key_F3);
  // Still the scanned item only: F3 fills the entry boxes and adds nothing.
  EXPECT_EQ(itens(), 1);
  quantidade->setFocus();
  quantidade->selectAll();
  testsupport::typeKeys("3\n");
  auto* preco = controle<QLineEdit>("edtvalorunit");
  // Enter in the quantity box moved the focus here, and typeKeys below depends on it.
  ASSERT_EQ(view->focusWidget(), preco);
  EXPECT_EQ(preco->text(), "4,00");
  preco->selectAll();
  testsupport::typeKeys("3,50\n");
  ASSERT_EQ(itens(), 2);
  EXPECT_EQ(celula(1, 0), "LAPIS");
  // 3 x 3,50 = 10,50 at the typed price, not the product's 4,00. With the 8,00 of the first item
  // the total is 18,50.
  EXPECT_EQ(celula(1, 3), "10,50");
  EXPECT_EQ(texto("edtTotal"), "18,50");
  EXPECT_EQ(quantidade->text(), "1,0000");
  // After an item chosen by F3 the focus returns to the description lookup, while after a scan it
  // stays in the bar-code box.
  EXPECT_EQ(view->focusWidget(), controle<QWidget>("edtProduto"));
}

TEST_F(FrmCadNFCeDadosViewTest, F3OpensTheProductSearchAndShowsTheChosenProductWithoutAddingIt) {
  ui.windowResults.push_back({true, {{"PRODUTO_ID", "8"}}});
  QTest::keyClick(controle<QLineEdit>("edtPesEan"), Qt::Key_F3);
  ASSERT_EQ(ui.windows.size(), 1u);
  EXPECT_EQ(ui.windows.back().window, "FrmPesProduto");
  EXPECT_EQ(controle<QComboBox>("edtProduto")->currentText(), "LAPIS");
  EXPECT_EQ(texto("edtvalorunit"), "4,00");
  EXPECT_EQ(itens(), 0);
  // Enter in the description lookup adds it.
  auto* produto = controle<QComboBox>("edtProduto");
  // The search moved the focus from the bar-code box to the description lookup, so the operator
  // can confirm with Enter at once.
  ASSERT_EQ(view->focusWidget(), produto);
  QTest::keyClick(produto, Qt::Key_Return);
  ASSERT_EQ(itens(), 1);
  EXPECT_EQ(celula(0, 0), "LAPIS");

  // Or Enter on the add button.
  ui.windowResults.push_back({true, {{"PRODUTO_ID", "7"}}});
  // F3 is pressed in another box this time: the shortcut isn't tied to the bar-code box.
  QTest::keyClick(produto, Qt::Key_F3);
  auto* inserir = controle<QPushButton>("btnInserirItem");
  EXPECT_EQ(inserir->toolTip(), "Inserir produto na Nota ");
  inserir->setFocus();
  QTest::keyClick(inserir, Qt::Key_Return);
  ASSERT_EQ(itens(), 2);
  EXPECT_EQ(celula(1, 0), "BORRACHA");
}

TEST_F(FrmCadNFCeDadosViewTest, TypingADescriptionFindsTheProductAndEnterAddsIt) {
  auto* produto = controle<QComboBox>("edtProduto");
  // The list of matches is the completer's popup, a widget apart from the combo box's own
  // drop-down, so its visibility is checked on its own.
  auto* lista = produto->completer()->popup();
  produto->setFocus();
  QTest::keyClicks(produto, "bor");
  // Lower-case "bor" finds BORRACHA and its price, yet the text stays as typed and isn't completed
  // in the box.
  EXPECT_EQ(produto->currentText(), "bor");
  EXPECT_EQ(texto("edtvalorunit"), "2,50");
  EXPECT_TRUE(lista->isVisible());
  EXPECT_EQ(pdv->campopesq, 1);
  QTest::keyClick(produto, Qt::Key_Return);
  ASSERT_EQ(itens(), 1);
  EXPECT_EQ(celula(0, 0), "BORRACHA");
  EXPECT_EQ(produto->currentText(), "");
  EXPECT_FALSE(lista->isVisible());

  // Enter in the open list adds the product highlighted there.
  QTest::keyClicks(produto, "L");
  ASSERT_TRUE(lista->isVisible());
  // While the list is open it takes the keyboard, so the keys are sent to it. Down highlights the
  // match and Return picks it.
  QTest::keyClick(lista, Qt::Key_Down);
  QTest::keyClick(lista, Qt::Key_Return);
  ASSERT_EQ(itens(), 2);
  EXPECT_EQ(celula(1, 0), "LAPIS");
  // 2,50 for BORRACHA plus 4,00 for LAPIS.
  EXPECT_EQ(texto("edtTotal"), "6,50");
  EXPECT_FALSE(lista->isVisible());
}

TEST_F(FrmCadNFCeDadosViewTest, TheProductPhotoIsShownOrClearedWithTheCurrentProduct) {
  // Lives until the end of the test, as the photos are looked up in this folder at each scan.
  testsupport::TempDir imagens;
  QImage foto(20, 10, QImage::Format_RGB32);
  // A new QImage holds undefined pixels until it is filled.
  foto.fill(Qt::red);
  // The file name carries the product's id: PRO6.JPG belongs to CANETA. LAPIS has no file here, so
  // scanning it must clear the photo and not leave the one before.
  ASSERT_TRUE(foto.save(QString::fromStdString((imagens.path() / "PRO6.JPG").string()), "JPG"));
  db->sImagens = imagens.path().string();
  auto* imagem = controle<QLabel>("Image1");
  bipar("7891000000014");
  EXPECT_FALSE(imagem->pixmap().isNull());
  bipar("7891000000021");
  EXPECT_TRUE(imagem->pixmap().isNull());
}

TEST_F(FrmCadNFCeDadosViewTest, ThePaymentTypeChosenIsRecordedAndASplitShowsItsPaymentsBox) {
  auto* tipo = controle<QComboBox>("edtTipoPag");
  EXPECT_EQ(tipo->currentText(), "Dinheiro (NFC-e)");
  const int cartao = tipo->findText(QStringLiteral("Cartão de Débito"));
  // findText gives -1 when the entry is missing, and selecting -1 would only empty the box, so the
  // test stops here instead.
  ASSERT_GE(cartao, 0);
  tipo->setCurrentIndex(cartao);
  // Qt emits activated only for a choice made by the user. setCurrentIndex changes the entry
  // without it, so the test emits it to reach the handler.
  emit tipo->activated(cartao);
  EXPECT_EQ(pdv->tipoPagSelecionado(), 4);

  bipar("7891000000014");
  // Writes the split's row directly, under the key of the sale on the screen, because the payments
  // window isn't really opened here. It must be in the table before the button is clicked, since
  // the view shows the split when that window returns.
  db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (?, 3, 10)",
                  {pdv->chavePagamentos});
  controle<QPushButton>("SpeedButton2")->click();
  EXPECT_EQ(ui.windows.back().window, "FrmCadNfePagamento");
  auto* varios = controle<QLabel>("edtTipopag_varios");
  EXPECT_TRUE(varios->isVisible());
  EXPECT_FALSE(tipo->isVisible());
  // The label puts a line break wherever its width asks for one, so breaks are turned back into
  // spaces. The accessible name is the unbroken text.
  EXPECT_EQ(varios->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), "Pagamento dividido: Cartão de Crédito 10,00");
  EXPECT_EQ(varios->accessibleName(), "Pagamento dividido: Cartão de Crédito 10,00");

  QTest::keyClick(controle<QLineEdit>("edtPesEan"), Qt::Key_F9);
  // The sale keeps the single type chosen earlier, 4, while the payments table holds only the
  // split's type 3: F9 added no payment of its own.
  EXPECT_EQ(scalar("select IND_PAG from nfe_dados"), "4");
  EXPECT_EQ(scalar("select group_concat(NFE_TIPOPAG_ID) from nfe_pagamento"), "3");
  // The next sale starts with the single type's box.
  EXPECT_TRUE(tipo->isVisible());
  EXPECT_FALSE(varios->isVisible());
}

// Whether every line of a label's text fits the label's width, in the label's font.
bool linhasCabem(const QLabel* l) {
  const QFontMetrics fm(l->font());
  // A label is as wide as its longest line, so each line is measured alone. contentsRect leaves
  // out the frame and margins.
  for (const QString& linha : l->text().split(QLatin1Char('\n')))
    if (fm.horizontalAdvance(linha) > l->contentsRect().width()) return false;
  return true;
}

// The split's box shows the whole text, in two lines where one is too short; a text past two lines
// ends with "…" in the box, and its tooltip and accessible name keep every word.
TEST_F(FrmCadNFCeDadosViewTest, TheSplitsTextShowsWholeInTwoLinesAndALongerOneEndsWithAnEllipsis) {
  view->resize(1366, 700);
  // Lets the layout and resize events run, so the box has its final width before anything is
  // measured.
  QApplication::processEvents();
  auto* varios = controle<QLabel>("edtTipopag_varios");
  const QFontMetrics fm(varios->font());
  const struct {
    const char* nome;
    std::string texto;
    bool cortado;
  } casos[] = {
      {"two payments", "Pagamento dividido: Dinheiro 20,00 + Cartão 55,80", false},
      {"many payments",
       "Pagamento dividido: Dinheiro 1,00 + Cartão de Crédito 2,00 + Cartão de Débito 3,00 + PIX 4,00 + "
       "Vale Alimentação 5,00 + Vale Refeição 6,00 + Crédito Loja 7,00 + Boleto Bancário 8,00",
       true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Sets the controller's fields by hand, without payments in the database, and changed() makes
    // the view draw them. The two flags swap the boxes as a real split does.
    pdv->edtTipopag_varios = c.texto;
    pdv->edtTipopag_variosVisible = true;
    pdv->edtTipoPagVisible = false;
    pdv->changed();
    QApplication::processEvents();
    ASSERT_TRUE(varios->isVisible());
    const QString mostrado = varios->text();
    const QStringList linhas = mostrado.split(QLatin1Char('\n'));
    // Text without a line break counts as one line, so one or two lines pass.
    EXPECT_LE(linhas.size(), 2) << mostrado.toStdString();
    EXPECT_TRUE(linhasCabem(varios)) << mostrado.toStdString() << " in " << varios->contentsRect().width();
    // Two lines fit inside the box's height.
    EXPECT_LE(2 * fm.lineSpacing(), varios->contentsRect().height());
    if (c.cortado) {
      // U+2026 is the single character "…", not three dots.
      EXPECT_TRUE(mostrado.endsWith(QChar(0x2026))) << mostrado.toStdString();
    } else {
      // Broken between words, nothing left out.
      EXPECT_EQ(QString(mostrado).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified().toStdString(), c.texto);
    }
    EXPECT_EQ(varios->toolTip().toStdString(), c.texto);
    EXPECT_EQ(varios->accessibleName().toStdString(), c.texto);
  }
  // A narrower window breaks the text again to the box's new width.
  view->resize(958, 680);
  QApplication::processEvents();
  EXPECT_TRUE(linhasCabem(varios)) << varios->text().toStdString();
}

// After F9 the till says how the sale ended until the next item is scanned.
TEST_F(FrmCadNFCeDadosViewTest, TheResultLineShowsAfterF9UntilTheNextItemIsScanned) {
  // Replaces the sending step only. It first does what envioAcertado does for a successful sale
  // and then sets the result line the view is to show.
  pdv->substituirEnvio = [](FrmCadNFCeDados& j) {
    envioAcertado(j);
    // The raw value counts ten-thousandths: 42000 / 10000 = 4,20, the change expected in the text
    // below.
    j.lblResultado = FrmCadNFCeDados::linhaAutorizada(j.num_nfe, platform::Currency::fromRaw(42000));
  };
  bipar("7891000000014");
  auto* resultado = controle<QLabel>("lblResultado");
  EXPECT_EQ(resultado->text(), "");
  QTest::keyClick(controle<QLineEdit>("edtPesEan"), Qt::Key_F9);
  // The sale's number is read from this row next, so the test stops if the row isn't there.
  ASSERT_EQ(linhas("nfe_dados"), 1);
  const std::string numero = scalar("select NUMERO from nfe_dados");
  EXPECT_EQ(resultado->text().toStdString(), "NFC-e nº " + numero + " autorizada. Troco R$ 4,20");
  EXPECT_TRUE(resultado->isVisible());
  // The line must fit the label whole, as the change due stands at its end.
  EXPECT_LE(QFontMetrics(resultado->font()).horizontalAdvance(resultado->text()), resultado->contentsRect().width());
  bipar("7891000000014");
  EXPECT_EQ(resultado->text(), "");
}

TEST_F(FrmCadNFCeDadosViewTest, AReopenedSaleIsShownWithItsEntryAndF9Disabled) {
  bipar("7891000000014");
  QTest::keyClick(controle<QLineEdit>("edtPesEan"), Qt::Key_F9);
  ASSERT_EQ(linhas("nfe_dados"), 1);
  // The sale is recorded through the fixture's window, which then goes; a second controller loads
  // it from the database, so nothing shown below can be left over from the first.
  view.reset();
  FrmCadNFCeDados c(*fctx, ui);
  c.modoNovo = false;
  // The id of the only sale recorded so far. Both fields must be set before FormCreate, which
  // starts the window in the chosen mode.
  c.idnfe = 1;
  c.FormCreate();
  FrmCadNFCeDadosView v(c, qtui, nullptr);
  v.show();
  auto* grade = v.findChild<QTableView*>("DbgVendaTemp");
  ASSERT_EQ(grade->model()->rowCount(), 1);
  EXPECT_EQ(grade->model()->index(0, 0).data().toString(), "CANETA");
  EXPECT_EQ(v.findChild<QLineEdit*>("edtTotal")->text(), "10,00");
  EXPECT_EQ(v.findChild<QLabel*>("lblNumNota")->text(), "120");
  for (const char* nome : {"edtPesEan", "edtProduto", "btnInserirItem", "SpeedButton2", "RxSpeedButton2"})
    EXPECT_FALSE(v.findChild<QWidget*>(nome)->isEnabled()) << nome;
  // The CPF box is read-only and not disabled, so its text can still be selected and copied.
  EXPECT_TRUE(v.findChild<QLineEdit*>("edtCpf")->isReadOnly());
  for (QAction* a : grade->actions()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  // Sent to the window itself, because a disabled box takes no keys. The count staying at 1 shows
  // that the shortcut is blocked along with its button.
  QTest::keyClick(&v, Qt::Key_F9);
  EXPECT_EQ(linhas("nfe_dados"), 1);
  c.descartarVenda();
}

TEST_F(FrmCadNFCeDadosViewTest, F9RecordsTheSaleAndTheNextSaleIsReady) {
  bipar("7891000000014");
  bipar("7891000000014");
  // The box starts checked, so this click clears it, and the sale must then leave no stock
  // movement.
  controle<QCheckBox>("cbIncrementoEstoque")->click();
  QTest::keyClick(controle<QLineEdit>("edtPesEan"), Qt::Key_F9);
  // Two units at 10,00. Scanning the same product twice makes two rows of one unit, not one row of
  // two.
  EXPECT_EQ(scalar("select concat_ws('|', NUMERO, VALOR_NF) from nfe_dados"), "120|20");
  EXPECT_EQ(linhas("nfe_produto_nota"), 2);
  EXPECT_EQ(linhas("movimento_estoque"), 0);
  EXPECT_EQ(itens(), 0);
  EXPECT_EQ(pdv->idnfe, 0);
  // The next sale has no number yet: the label shows none, not the sale just recorded.
  EXPECT_EQ(controle<QLabel>("lblNumNota")->text(), "");
  EXPECT_EQ(texto("edtTotal"), "0,00");
  EXPECT_EQ(view->focusWidget(), controle<QWidget>("edtPesEan"));
  EXPECT_TRUE(view->isVisible());
}

TEST_F(FrmCadNFCeDadosViewTest, ADoubleClickOnConcluirVendaRecordsOneSaleAndOneOnTheReplyLineNothing) {
  bipar("7891000000014");
  auto* f9 = controle<QPushButton>("RxSpeedButton2");
  // The first click records the sale and starts the next one, so the second click meets a sale
  // without items and must record nothing.
  duploClique(f9);
  EXPECT_EQ(linhas("nfe_dados"), 1);
  EXPECT_EQ(pdv->idnfe, 0);

  bipar("7891000000014");
  duploClique(controle<QLineEdit>("MemoRespWS"));
  // This time an item is waiting, so a stray start of F9 would show up as a second row.
  EXPECT_EQ(linhas("nfe_dados"), 1);
  EXPECT_EQ(itens(), 1);
  EXPECT_TRUE(view->isVisible());
}

TEST_F(FrmCadNFCeDadosViewTest, TheCpfBoxTakesOnlyDigitsAndBackspace) {
  auto* cpf = controle<QLineEdit>("edtCpf");
  cpf->setFocus();
  QTest::keyClicks(cpf, "12a3.4-b5 ");
  // Letters, the dot, the dash and the space are dropped one by one, and the digits around them
  // stay in order.
  EXPECT_EQ(cpf->text(), "12345");
  QTest::keyClick(cpf, Qt::Key_Backspace);
  // Backspace leaves 1234, Left puts the cursor before the 4 and Delete removes it, giving 123. So
  // the digit filter lets the editing keys through.
  QTest::keyClick(cpf, Qt::Key_Left);
  QTest::keyClick(cpf, Qt::Key_Delete);
  EXPECT_EQ(cpf->text(), "123");
  EXPECT_EQ(pdv->edtCpf, "123");
}

TEST_F(FrmCadNFCeDadosViewTest, LeavingTheCpfBoxSettlesTheCustomerAndARefusedOneKeepsF9FromRecording) {
  auto* cpf = controle<QLineEdit>("edtCpf");
  cpf->setFocus();
  // The check digits of 111111111 work out to 11, so a number ending in 12 is refused.
  QTest::keyClicks(cpf, "11111111112");
  controle<QLineEdit>("edtPesEan")->setFocus();
  // Runs whatever leaving the box has queued, so the message and the selection are there to be
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(ui.messages().back(), "CPF inválido");
  EXPECT_EQ(cpf->selectedText(), "11111111112");
  // The refused number leaves the sale with customer 1, the one it had.
  EXPECT_EQ(pdv->campoNota("CADASTRO_ID").toInt(), 1);

  // A valid document typed and F9 pressed in the box names the sale's customer.
  bipar("7891000000014");
  cpf->setFocus();
  cpf->selectAll();
  QTest::keyClicks(cpf, "52998224725");
  // The focus is still in the box, so the customer hasn't been settled by leaving it. F9 has to do
  // that before it records, or the sale would go to the default customer.
  QTest::keyClick(cpf, Qt::Key_F9);
  EXPECT_EQ(scalar("select c.NOME from nfe_dados n join cadastro c on (c.CADASTRO_ID = n.CADASTRO_ID)"),
            "IDENTIFICADO CPF");

  // A refused one stops F9 with the sale still on the screen.
  bipar("7891000000014");
  cpf->setFocus();
  cpf->selectAll();
  QTest::keyClicks(cpf, "123");
  QTest::keyClick(cpf, Qt::Key_F9);
  EXPECT_EQ(ui.messages().back(), "CPF inválido");
  // The one row is the valid sale from above. The refused sale wrote nothing and keeps its item.
  EXPECT_EQ(linhas("nfe_dados"), 1);
  EXPECT_EQ(itens(), 1);
}

TEST_F(FrmCadNFCeDadosViewTest, ThePopupsAlterarAndExcluirChangeAndRemoveTheCurrentItem) {
  bipar("7891000000014");
  bipar("7891000000021");
  ASSERT_EQ(itens(), 2);
  auto* grade = controle<QTableView>("DbgVendaTemp");
  // Both actions work on the current row, so it is chosen explicitly after the scans.
  grade->setCurrentIndex(grade->model()->index(0, 0));
  ui.windowResults.push_back({true, {{"edtQtd", "3"}, {"edtDesconto", "1,00"}, {"edtValorUnit", "10,00"}}});
  popup("Alterar")->trigger();
  ASSERT_EQ(ui.windows.size(), 1u);
  EXPECT_EQ(ui.windows.back().window, "FrmCadVendaTemp");
  EXPECT_EQ(ui.windows.back().args.text("lblCaptionForm"), "CANETA");
  EXPECT_EQ(celula(0, 1), "3,0000");
  // The discount is taken from each unit: 3 x (10,00 - 1,00) = 27,00. With LAPIS at 4,00 the total
  // is 31,00.
  EXPECT_EQ(celula(0, 3), "27,00");
  EXPECT_EQ(texto("edtTotal"), "31,00");
  EXPECT_TRUE(grade->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());

  popup("Excluir")->trigger();
  ASSERT_EQ(itens(), 1);
  EXPECT_EQ(celula(0, 0), "LAPIS");
  EXPECT_EQ(texto("edtTotal"), "4,00");
  // The removal may leave no row current, so the remaining one is selected again.
  grade->setCurrentIndex(grade->model()->index(0, 0));
  popup("Excluir")->trigger();
  EXPECT_EQ(itens(), 0);
  EXPECT_EQ(texto("edtTotal"), "0,00");
  // With no item left both do nothing.
  popup("Alterar")->trigger();
  popup("Excluir")->trigger();
  // The one window is the one opened by the first Alterar.
  EXPECT_EQ(ui.windows.size(), 1u);
}

TEST_F(FrmCadNFCeDadosViewTest, ADoubleClickOnTheNumberLabelAsksANumberForTheLabelOnly) {
  // Queued before the double click, which asks for the number at once.
  ui.answers.push_back(std::string("777"));
  duploClique(controle<QLabel>("lblNumNota"));
  EXPECT_EQ(controle<QLabel>("lblNumNota")->text(), "777");
  // Only the label changes: the controller's number stays 0, as for a sale that has taken none.
  EXPECT_EQ(pdv->num_nfe, 0);
}

TEST_F(FrmCadNFCeDadosViewTest, TheWindowClosesWhenTheControllerEndsIt) {
  bipar("7891000000014");
  // Ends the window from inside the sending step. The sale's row is already written by then, which
  // is why one row is expected though the result is Cancel.
  pdv->substituirEnvio = [](FrmCadNFCeDados& j) { j.modalResult = ModalResult::Cancel; };
  QTest::keyClick(controle<QLineEdit>("edtPesEan"), Qt::Key_F9);
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(linhas("nfe_dados"), 1);
}

TEST_F(FrmCadNFCeDadosViewTest, TheMainWindowsOpeningStartsASaleAndClosingDropsItsSplit) {
  // The fixture's window goes first, so the one found below is the one the factory opens.
  view.reset();
  // qtui was built on janelas, so registering the windows there is what lets openWindow find this
  // one.
  registrarJanelasFiscais(janelas, *fctx);
  // Starts at -1 because an empty label reads as 0: the 0 expected at the end proves that the
  // label was really read.
  int numero = -1, altura = 0;
  std::string chave;
  QTimer vigia;
  // openWindow returns only when the window is closed, so the checks on the open window run from
  // this timer, inside the window's own event loop.
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* m = qobject_cast<QMessageBox*>(w)) {
      // A message box on top would keep the sale's window from being the active modal one and hold
      // up the test, so it is dismissed and the next tick looks again.
      m->done(0);
    } else if (auto* pdvView = dynamic_cast<FrmCadNFCeDadosView*>(w); pdvView && pdvView->isVisible()) {
      numero = pdvView->findChild<QLabel*>("lblNumNota")->text().toInt();
      altura = pdvView->height();
      // A split made for the sale on the screen (under the window's own key, the last one drawn
      // on this connection), then the window closed.
      db->executarSql(
          "insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (-((to_days(curdate()) - "
          "to_days('2020-01-01')) * 100000 + lastval(novachave_seq) % 100000), 1, 5)");
      // Read now, since closing the window is to delete the row. The key is minus (days since
      // 2020-01-01 x 100000 + the last five digits of the sequence): day 2203 and sequence value 7
      // give -220300007.
      chave = scalar("select NFE_DADOS_ID from nfe_pagamento");
      pdvView->findChild<QPushButton*>("btnCloseForm")->click();
    }
  });
  vigia.start(20);
  qtui.openWindow(janela::FrmCadNFCeDados, {{"modoNovo", "True"}, {"emit_nfce_id", "1"}});
  vigia.stop();
  EXPECT_EQ(numero, 0);
  // Being negative, the key of an unfinished sale can't meet the positive id of a recorded one.
  EXPECT_LT(std::stoll(chave), 0);
  EXPECT_EQ(altura, 680);
  EXPECT_EQ(linhas("nfe_dados"), 0);
  // Closing without F9 records no sale and takes the split's payment away with it.
  EXPECT_EQ(linhas("nfe_pagamento"), 0);
}

}  // namespace
