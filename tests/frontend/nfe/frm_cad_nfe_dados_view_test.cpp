// Offscreen checks of the NF-e issuing window's widgets: Enter in the items grid, the tax page of a
// note without items, the menu bar's items, and the controls the window fills as it opens.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QSqlQuery>

#include "app/codigos_fiscais.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/frm_config_nfe.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/dados/aliquota_interestadual.h"
#include "frontend/nfe/frm_cad_nfe_dados_view.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/support/waits.h"

namespace {

class FrmCadNfeDadosViewTest : public NfeFixture {
 protected:
  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNfeDados> janela;
  std::unique_ptr<FrmCadNfeDadosView> view;

  void SetUp() override {
    NfeFixture::SetUp();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    view = std::make_unique<FrmCadNfeDadosView>(*janela, *dmNFE, qtui, nullptr);
    view->show();  // the first showing activates the window: a new note
  }
  void TearDown() override {
    view.reset();
    janela->FormDestroy();
    janela.reset();
    NfeFixture::TearDown();
  }
  template <class W>
  W* controle(const char* nome) {
    auto* w = view->findChild<W*>(nome);
    EXPECT_NE(w, nullptr) << nome;
    return w;
  }
  void inserir(int produto, double q, double u) {
    janela->setCampo(janela->nota(), "CADASTRO_ID", kClienteRJ);
    janela->aoMudarDestinatario();
    janela->produtoSelecionado = produto;
    janela->edtQuant = q;
    janela->edtValorUnit = u;
    view->rodar([this] { janela->inserirItem(); });
  }
};

TEST_F(FrmCadNfeDadosViewTest, OpensANewNoteWithItsCaptionPagesAndTheSettingsBoxesFilled) {
  EXPECT_EQ(view->windowTitle().toStdString(), FrmCadNfeDados::kCaption);
  EXPECT_EQ(janela->idnfe, 0);  // the database gives it when the note is saved
  auto* paginas = controle<QTabWidget>("PageControl1");
  std::vector<std::string> titulos;
  for (int i = 0; i < paginas->count(); ++i) titulos.push_back(paginas->tabText(i).toStdString());
  EXPECT_EQ(titulos, (std::vector<std::string>{"Mercadorias da NFE", "Impostos", " Frete   ", "Faturamento   ",
                                               "Informações", "Contingência", "Exportação"}));
  EXPECT_EQ(paginas->currentIndex(), 0);
  for (const char* nome :
       {"cbSSLLib", "cbCryptLib", "cbHttpLib", "cbXmlSignLib", "cbSSLType", "cbFormaEmissao", "cbModeloDF", "cbVersaoDF"}) {
    SCOPED_TRACE(nome);
    auto* cb = controle<QComboBox>(nome);
    const auto& itens = FrmConfigNfe::itens(nome);
    ASSERT_EQ(cb->count(), static_cast<int>(itens.size()));
    EXPECT_EQ(cb->itemText(cb->count() - 1).toStdString(), itens.back());
    EXPECT_EQ(cb->currentIndex(), 0);
    EXPECT_FALSE(cb->isVisibleTo(view.get()));
  }
  // The boxes whose index is the stored code list their items in code order.
  EXPECT_EQ(controle<QComboBox>("wwDBComboBox3")->itemText(8), "off-line");
  EXPECT_EQ(controle<QComboBox>("wwDBComboBox10")->itemText(12), "Outros");
  EXPECT_EQ(controle<QComboBox>("wwDBComboBox5")->itemText(3), "Devolução");
  EXPECT_FALSE(controle<QWidget>("btnVisualizarpreimpresssao")->isVisibleTo(view.get()));
}

// Whether `w` is shown whole inside the window's visible area (the scroll area's viewport
// included), its text not cut by its own width.
bool inteiroNaJanela(QWidget* janela, QWidget* w) {
  if (!w->isVisibleTo(janela)) return false;
  QRect r(w->mapTo(janela, QPoint(0, 0)), w->size());
  for (QWidget* p = w->parentWidget(); p && p != janela; p = p->parentWidget()) {
    const QRect visivel(p->mapTo(janela, QPoint(0, 0)), p->size());
    if (!visivel.contains(r)) return false;
  }
  return janela->rect().contains(r);
}

// The window opens within the shop's 1366 × 768 screen (and a smaller one) sized to its controls,
// "Cliente", "Inserir" and "Gravar e Enviar" in sight without resizing or scrolling; on a screen too
// small for the controls it fills the work area, maximised.
TEST_F(FrmCadNfeDadosViewTest, OpensWithinTheScreenSizedToItsControlsWithTheMainOnesInSight) {
  const struct {
    const char* nome;
    QRect area;
    bool tudoVisivel;
  } casos[] = {
      {"1366 x 768 with a panel", QRect(0, 0, 1366, 738), true},
      {"1366 x 768", QRect(0, 0, 1366, 768), true},
      {"1920 x 1080", QRect(0, 0, 1920, 1050), true},
      {"800 x 600", QRect(0, 0, 800, 600), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    view->encaixarNaTela(c.area);
    QApplication::processEvents();
    const QSize conteudo = view->findChild<QScrollArea*>()->widget()->sizeHint();
    if (!c.tudoVisivel) {
      // The window system gives a maximised window the work area.
      EXPECT_TRUE(view->windowState() & Qt::WindowMaximized);
      continue;
    }
    EXPECT_FALSE(view->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(c.area.contains(view->geometry())) << view->geometry().x() << "," << view->geometry().y() << " "
                                                   << view->width() << "x" << view->height() << ", controls "
                                                   << conteudo.width() << "x" << conteudo.height();
    for (const char* nome : {"Label14", "edtCliente", "Button1", "BtnGravarEnviar"})
      EXPECT_TRUE(inteiroNaJanela(view.get(), controle<QWidget>(nome))) << nome;
    // The buttons' captions are not cut by their own widths.
    for (const char* nome : {"Button1", "BtnGravarEnviar"}) {
      auto* b = controle<QPushButton>(nome);
      EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))), b->width()) << nome;
    }
  }
}

TEST_F(FrmCadNfeDadosViewTest, EnterInTheGridRecomputesTheCurrentLineAndTheTotals) {
  inserir(kCaneta, 3, 2.5);
  ASSERT_EQ(janela->itens().size(), 1u);
  EXPECT_EQ(controle<QLineEdit>("RxDBCalcEdit15")->text(), "7,50");
  // The quantity and price changed in the item; only Enter settles the line.
  ItemNota& item = janela->itens()[0];
  item.quant_com = 4;
  item.valor_unit_com = 1.255;
  auto* grade = controle<QTableView>("RxDBGrid1");
  grade->setFocus();
  QTest::keyClick(grade, Qt::Key_A);
  EXPECT_DOUBLE_EQ(item.valor_total_com, 7.5);
  QTest::keyClick(grade, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(item.valor_total_com, 5.02);
  EXPECT_DOUBLE_EQ(item.quant_tribut, 4);
  EXPECT_DOUBLE_EQ(item.valor_und_tribut, 1.255);
  EXPECT_DOUBLE_EQ(janela->nota().fieldByName("VALOR_PRODUTOS").toDouble(), 5.02);
  EXPECT_EQ(controle<QLineEdit>("RxDBCalcEdit15")->text(), "5,02");
  EXPECT_EQ(grade->focusWidget(), grade);  // Enter in the grid does not move to the next control
}

TEST_F(FrmCadNfeDadosViewTest, TheTaxPageWithoutItemsWarnsAndReturnsToTheFirstPage) {
  auto* paginas = controle<QTabWidget>("PageControl1");
  paginas->setCurrentIndex(1);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmCadNfeDados::kMsgSemProdutos});
  EXPECT_EQ(paginas->currentIndex(), 0);

  // With an item the page opens on it.
  inserir(kCaderno, 2, 10);
  paginas->setCurrentIndex(1);
  EXPECT_EQ(paginas->currentIndex(), 1);
  EXPECT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(controle<QLabel>("lblMercadoria")->text(), "CADERNO");
}

// The menu bar's "Gravar" (F2) and "Cancelar" (F3) do what the buttons of the same names do.
TEST_F(FrmCadNfeDadosViewTest, TheMenusGravarAndCancelarRunTheButtons) {
  ASSERT_NE(view->menuGravar, nullptr);
  ASSERT_NE(view->menuCancelar, nullptr);
  EXPECT_EQ(view->menuGravar->shortcut(), QKeySequence(Qt::Key_F2));
  EXPECT_EQ(view->menuCancelar->shortcut(), QKeySequence(Qt::Key_F3));
  inserir(kCaneta, 2, 2.5);
  QApplication::setActiveWindow(view.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  ui.confirms.push_back(false);  // "Gravar" asks whether to show the DANFE
  QTest::keyClick(view.get(), Qt::Key_F2);
  EXPECT_TRUE(janela->gravada());
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  EXPECT_TRUE(ui.confirms.empty());
  EXPECT_TRUE(view->isVisible());
  QTest::keyClick(view.get(), Qt::Key_F3);
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(view->result(), QDialog::Rejected);
}

TEST_F(FrmCadNfeDadosViewTest, TheRecipientListShowsNameAndState) {
  auto* cb = controle<QComboBox>("edtCliente");
  auto* lista = qobject_cast<QTableView*>(cb->view());
  ASSERT_NE(lista, nullptr);
  std::vector<std::string> colunas;
  for (int c = 0; c < cb->model()->columnCount(); ++c)
    if (!lista->isColumnHidden(c)) colunas.push_back(cb->model()->headerData(c, Qt::Horizontal).toString().toStdString());
  EXPECT_EQ(colunas, (std::vector<std::string>{"NOME", "UF_SIGLA"}));
  const int linha = cb->findText(QStringLiteral("CLIENTE CARIOCA LTDA"));
  ASSERT_GE(linha, 0);
}

TEST_F(FrmCadNfeDadosViewTest, ComingBackFromAnotherWindowActivatesItAgainButNotFromABoxItOpened) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  const int id = janela->idnfe;
  janela->emit_nfe_id = 2;
  QWidget outra;
  outra.show();
  outra.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&outra, testsupport::kWaitMs));
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  EXPECT_EQ(janela->emit_nfe_id, 1);
  EXPECT_EQ(janela->idnfe, id);
  // A modal box of its own hands the activation back without a new one.
  janela->emit_nfe_id = 2;
  QDialog caixa(view.get());
  QTimer::singleShot(0, &caixa, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(&caixa, testsupport::kWaitMs));
    caixa.accept();
  });
  caixa.exec();
  EXPECT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(janela->emit_nfe_id, 2);
}

}  // namespace

namespace {

TEST_F(FrmCadNfeDadosViewTest, ConsumidorFinalShowsSimForANewNoteAndTheChoiceReachesTheNote) {
  auto* cb = controle<QComboBox>("cbConsumidorFinal");
  ASSERT_EQ(cb->count(), 2);
  EXPECT_EQ(cb->itemText(0), "Sim");
  EXPECT_EQ(cb->itemText(1), "Não");
  EXPECT_EQ(cb->currentText(), "Sim");
  // Chosen with the keyboard, as the operator does.
  cb->setFocus();
  QTest::keyClick(cb, Qt::Key_Down);
  EXPECT_EQ(janela->nota().fieldByName("IND_FINAL").toInt(), 0);
  EXPECT_FALSE(janela->consumidorFinal());
  QTest::keyClick(cb, Qt::Key_Up);
  EXPECT_EQ(janela->nota().fieldByName("IND_FINAL").toInt(), 1);
}

}  // namespace

namespace {

TEST_F(FrmCadNfeDadosViewTest, AnIssuedNoteOpensWithEveryBoxAndGridDisabledLeavingVisualizarAndCancelar) {
  inserir(kCaneta, 2, 2.5);
  ASSERT_TRUE(janela->gravarNota());
  const int id = janela->idnfe;
  for (const char* emitida : {"S", "C", "I"}) {
    SCOPED_TRACE(emitida);
    db->executarSql("update nfe_dados set EMITIDA = ? where NFE_DADOS_ID = ?", {QString(emitida), id});
    FrmCadNfeDados nota(*fctx, ui);
    nota.novo = id;
    FrmCadNfeDadosView tela(nota, *dmNFE, qtui, nullptr);
    tela.show();
    ASSERT_TRUE(nota.somenteLeitura());
    std::vector<std::string> habilitados;
    for (QWidget* w : tela.findChildren<QWidget*>()) {
      const bool caixa = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QTableView*>(w) ||
                         qobject_cast<QPushButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                         qobject_cast<QCheckBox*>(w) || qobject_cast<QPlainTextEdit*>(w);
      if (caixa && w->isEnabled() && !w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
        habilitados.push_back(w->objectName().toStdString());
    }
    std::sort(habilitados.begin(), habilitados.end());
    EXPECT_EQ(habilitados, (std::vector<std::string>{"BtnCancelar", "btnCloseForm", "btnVisualizarpreimpresssao"}));
    EXPECT_FALSE(tela.menuGravar->isEnabled());
    // Clicking "Gravar" does nothing at all.
    QTest::mouseClick(tela.findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
    EXPECT_TRUE(ui.messages().empty());
    tela.close();
    nota.FormDestroy();
  }
  EXPECT_EQ(scalar("select concat(count(*), ' ', sum(QUANT_COM)) from nfe_produto_nota"), "1 2");
}

}  // namespace

namespace {

// The clerk's road through a sale to a private person in Rio from a normal-regime shop in São
// Paulo: each product chosen by typing its name (its price goes to "Vr. Unit"), the quantity typed,
// "Inserir" clicked, the freight typed on its page; then "Impostos" clicked.
TEST_F(FrmCadNfeDadosViewTest, TaxesShowTheDestinationsShareOfTheItemAndTheNoteAsTypedWithPricesFromTheProducts) {
  const auto rio = frontend::aliquotaDaUF(*db, "RJ");
  ASSERT_TRUE(rio && rio->interna == 20 && rio->fcp == 2) << "the shipped rates of RJ";
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  const long long pessoa = testsupport::pessoaPeloEditor(
      *ctx, ui, 0,
      {{"NOME", "MARIA CARIOCA"}, {"CPF_CNPJ", "52998224725"}, {"CEP", "20040-020"}, {"LOGRADOURO", "RUA DO OUVIDOR"},
       {"NUMERO", "5"}, {"BAIRRO", "CENTRO"}},
      "3304557");
  view.reset();
  janela->FormDestroy();
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  view = std::make_unique<FrmCadNfeDadosView>(*janela, *dmNFE, qtui, nullptr);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));

  // The recipient, with the keyboard on its list.
  auto* cliente = controle<QComboBox>("edtCliente");
  int linha = -1;
  for (int i = 0; i < cliente->count() && linha < 0; ++i)
    if (cliente->itemText(i).startsWith("MARIA CARIOCA")) linha = i;
  ASSERT_GT(linha, 0);
  cliente->setCurrentIndex(linha - 1);
  cliente->setFocus();
  QTest::keyClick(cliente, Qt::Key_Down);
  ASSERT_EQ(janela->nota().fieldByName("CADASTRO_ID").toLongLong(), pessoa);

  auto* produto = controle<QComboBox>("wwDBLookupCombo3");
  auto* quant = controle<QLineEdit>("edtQuant");
  auto* unit = controle<QLineEdit>("edtValorUnit");
  struct Item {
    const char* nome;
    const char* quant;
    const char* vrUnit;  // what the box shows once the product is chosen
  };
  for (const Item& i : {Item{"CANETA", "4", "R$ 2,500"}, Item{"CADERNO", "2", "R$ 10,000"}}) {
    SCOPED_TRACE(i.nome);
    // Reached with Tab (its text selected), the name typed over it and taken with Enter.
    produto->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(produto, i.nome);
    QTest::keyClick(produto, Qt::Key_Return);
    ASSERT_TRUE(produto->currentText().startsWith(i.nome)) << produto->currentText().toStdString();
    EXPECT_EQ(unit->text().toStdString(), i.vrUnit);
    quant->setFocus();
    quant->selectAll();
    QTest::keyClicks(quant, i.quant);
    QTest::mouseClick(controle<QPushButton>("Button1"), Qt::LeftButton);
  }
  ASSERT_EQ(janela->itens().size(), 2u) << (ui.shown.empty() ? "" : ui.shown.back().text);

  auto* paginas = controle<QTabWidget>("PageControl1");
  const auto clicarPagina = [&](int i) {
    QTest::mouseClick(paginas->tabBar(), Qt::LeftButton, {}, paginas->tabBar()->tabRect(i).center());
    ASSERT_EQ(paginas->currentIndex(), i);
  };
  clicarPagina(2);
  auto* frete = controle<QLineEdit>("edtVALOR_FRETE");
  frete->setFocus();
  frete->selectAll();
  QTest::keyClicks(frete, "3,00");
  QTest::keyClick(frete, Qt::Key_Tab);

  const auto mostrado = [&] {
    std::vector<std::string> r;
    for (const char* nome : {"edtIcmsUfDest", "edtFcpUfDest", "edtVALOR_ICMS_UF_DEST", "edtVALOR_FCP_UF_DEST"})
      r.push_back(controle<QLineEdit>(nome)->text().toStdString());
    return r;
  };
  // 10,00 of pens and 20,00 of notebooks carry 1,00 and 2,00 of the freight; SP to RJ is 12 %, RJ's
  // own rate 20 % and its fund 2 %. The notebooks are the current item.
  clicarPagina(1);
  EXPECT_EQ(controle<QLabel>("lblMercadoria")->text(), "CADERNO");
  EXPECT_EQ(mostrado(), (std::vector<std::string>{"1,76", "0,44", "2,64", "0,66"}));
  EXPECT_TRUE(controle<QLineEdit>("edtIcmsUfDest")->isReadOnly());

  // Imported goods cross at 4 %: the destination's part grows at once.
  auto* origem = controle<QComboBox>("wwDBComboBox6");
  origem->setFocus();
  QTest::keyClick(origem, Qt::Key_Down);
  ASSERT_EQ(origem->currentText(), "Importação Direta");
  EXPECT_EQ(mostrado(), (std::vector<std::string>{"3,52", "0,44", "4,40", "0,66"}));

  // The same goods to a buyer inside the state owe no share.
  cliente->setFocus();
  for (int i = 0; i < cliente->count(); ++i)
    if (cliente->itemText(i).startsWith("CLIENTE PAULISTA")) cliente->setCurrentIndex(i - 1);
  QTest::keyClick(cliente, Qt::Key_Down);
  ASSERT_EQ(janela->nota().fieldByName("CADASTRO_ID").toInt(), kClienteSP);
  EXPECT_EQ(mostrado(), (std::vector<std::string>{"0,00", "0,00", "0,00", "0,00"}));

  // A product picked from the open list also brings its price.
  clicarPagina(0);
  produto->showPopup();
  auto* lista = produto->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lista->window(), testsupport::kWaitMs));
  int lapis = -1;
  for (int i = 0; i < produto->count(); ++i)
    if (produto->itemText(i).startsWith("LAPIS")) lapis = i;
  ASSERT_GE(lapis, 0);
  const QModelIndex item = lista->model()->index(lapis, produto->modelColumn());
  lista->scrollTo(item);
  QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(item).center());
  ASSERT_TRUE(produto->currentText().startsWith("LAPIS")) << produto->currentText().toStdString();
  EXPECT_EQ(unit->text().toStdString(), "R$ 1,000");
  db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
}

}  // namespace

namespace {

// What a code list of "Impostos" shows: its chosen entry, or the stored code it no longer offers.
std::string mostrado(QComboBox* cb) {
  return (cb->currentIndex() >= 0 ? cb->currentText() : cb->placeholderText()).toStdString();
}

// A click on entry `linha` of a list, as the clerk picks it from the open list.
void clicarNaLista(QComboBox* cb, int linha) {
  cb->showPopup();
  QAbstractItemView* lista = cb->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lista->window(), testsupport::kWaitMs));
  const QModelIndex item = lista->model()->index(linha, cb->modelColumn());
  lista->scrollTo(item);
  QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(item).center());
}

// The clerk of a normal-regime shop selling to a company in Rio: one pen per ICMS code the CST list
// offers, each item selected in the grid, "Impostos" clicked, its code and an origin clicked there.
// Each choice is what the item row stores and what the built document carries; read back, each
// stored code shows as itself, the ones layout 4.00 no longer has included.
TEST_F(FrmCadNfeDadosViewTest, EveryCodeClickedOnImpostosIsTheOneStoredAndTheOneTheDocumentCarries) {
  namespace cf = codigos_fiscais;
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  view.reset();
  janela->FormDestroy();
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  view = std::make_unique<FrmCadNfeDadosView>(*janela, *dmNFE, qtui, nullptr);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));

  std::vector<const cf::Codigo*> csts, origens;
  for (const cf::Codigo& c : cf::kCST)
    if (c.oferecido) csts.push_back(&c);
  for (const cf::Codigo& c : cf::kOrigem) origens.push_back(&c);
  ASSERT_EQ(csts.size(), 11u);
  // As many items as stored CST codes, so that each can be shown read back.
  for (size_t k = 0; k < cf::kCST.size(); ++k) inserir(kCaneta, 1, 10);
  ASSERT_EQ(janela->itens().size(), cf::kCST.size());

  auto* grade = controle<QTableView>("RxDBGrid1");
  auto* paginas = controle<QTabWidget>("PageControl1");
  auto* cst = controle<QComboBox>("edtCST");
  auto* origem = controle<QComboBox>("wwDBComboBox6");
  std::vector<std::string> oferecidos;
  for (int i = 0; i < cst->count(); ++i) oferecidos.push_back(cst->itemText(i).toStdString());
  EXPECT_EQ(oferecidos, (std::vector<std::string>{"00 - Tributada Integralmente", "10 - Tributada por ST",
                                                  "20 - Com redução de base de cálculo",
                                                  "30 - Isenta ou não tributada e com cobrança por ST", "40 - Isenta",
                                                  "41 - Não tributada", "50 - Suspensão", "51 - Diferimento",
                                                  "60 - ICMS cobrado anteriormente por ST",
                                                  "70 - Com redução de base de cálculo e cobrança por ST",
                                                  "90 - Outras"}));
  ASSERT_EQ(origem->count(), 9);
  const auto selecionar = [&](size_t k) {
    paginas->setCurrentIndex(0);
    const QModelIndex linha = grade->model()->index(static_cast<int>(k), 0);
    grade->scrollTo(linha);
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(linha).center());
    QTest::mouseClick(paginas->tabBar(), Qt::LeftButton, {}, paginas->tabBar()->tabRect(1).center());
    ASSERT_EQ(paginas->currentIndex(), 1);
  };
  for (size_t k = 0; k < csts.size(); ++k) {
    SCOPED_TRACE(std::string(csts[k]->codigo));
    selecionar(k);
    clicarNaLista(cst, static_cast<int>(k));
    clicarNaLista(origem, static_cast<int>(k % origens.size()));
    const ItemNota& item = janela->itens()[k];
    EXPECT_EQ(item.icms_cst, csts[k]->ordinal);
    EXPECT_EQ(item.icms_origem, origens[k % origens.size()]->ordinal);
    EXPECT_EQ(mostrado(cst), csts[k]->legenda);
    EXPECT_EQ(mostrado(origem), origens[k % origens.size()]->legenda);
    // No CFOP typed: the code's own, to a company in another state.
    EXPECT_EQ(item.cfop, csts[k]->codigo == "60" ? "6404" : "6102");
  }
  ASSERT_TRUE(janela->gravarNota());
  const int id = janela->idnfe;

  // The rows, in the items' order, and the document built from them.
  QSqlQuery r = db->session().execBound(
      "select ICMS_CST, ICMS_ORIGEM, NFE_PRODUTO_NOTA_ID from nfe_produto_nota where NFE_DADOS_ID = ? "
      "order by NFE_PRODUTO_NOTA_ID",
      {id});
  std::vector<int> linhas;
  auto componente = frontend::criarComponenteFiscal(frontend::JanelaFiscal::CadNfe);
  fiscal::NotaFiscal& nf = frontend::gerarDocumento(*dmNFE, componente->NFe(), id, {clock.now(), {}});
  const std::string xml = nf.GerarXML();
  for (size_t k = 0; k < csts.size(); ++k) {
    SCOPED_TRACE(std::string(csts[k]->codigo));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toInt(), csts[k]->ordinal);
    EXPECT_EQ(r.value(1).toInt(), origens[k % origens.size()]->ordinal);
    linhas.push_back(r.value(2).toInt());
    const std::string det = "<det nItem=\"" + std::to_string(k + 1) + "\">";
    const size_t inicio = xml.find(det);
    ASSERT_NE(inicio, std::string::npos) << xml;
    const std::string item = xml.substr(inicio, xml.find("</det>", inicio) - inicio);
    const std::string icms = "<orig>" + std::string(origens[k % origens.size()]->codigo) + "</orig><CST>" +
                             std::string(csts[k]->codigo) + "</CST>";
    EXPECT_NE(item.find(icms), std::string::npos) << icms << "\n" << item;
  }

  // Every stored code, offered or not, read back into the window: each item shows its own.
  while (r.next()) linhas.push_back(r.value(2).toInt());
  ASSERT_EQ(linhas.size(), cf::kCST.size());
  for (size_t k = 0; k < cf::kCST.size(); ++k)
    db->executarSql("update nfe_produto_nota set ICMS_CST = ? where NFE_PRODUTO_NOTA_ID = ?",
                    {cf::kCST[k].ordinal, linhas[k]});
  view.reset();
  janela->FormDestroy();
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  janela->novo = id;
  view = std::make_unique<FrmCadNfeDadosView>(*janela, *dmNFE, qtui, nullptr);
  view->show();
  ASSERT_EQ(janela->itens().size(), cf::kCST.size());
  grade = controle<QTableView>("RxDBGrid1");
  paginas = controle<QTabWidget>("PageControl1");
  cst = controle<QComboBox>("edtCST");
  for (size_t k = 0; k < cf::kCST.size(); ++k) {
    SCOPED_TRACE(std::string(cf::kCST[k].codigo));
    selecionar(k);
    EXPECT_EQ(mostrado(cst), cf::kCST[k].legenda);
    EXPECT_EQ(cst->currentIndex() >= 0, cf::kCST[k].oferecido);
  }
  db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
}

}  // namespace

namespace {

TEST_F(FrmCadNfeDadosViewTest, GerarDuplicatasAndDevolucaoProposeTheirMeansOfPaymentInTheBox) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  auto* pagamento = controle<QComboBox>("wwDBComboBox10");
  EXPECT_EQ(pagamento->currentText(), "Dinheiro");
  auto* paginas = controle<QTabWidget>("PageControl1");
  QTest::mouseClick(paginas->tabBar(), Qt::LeftButton, {}, paginas->tabBar()->tabRect(3).center());
  ASSERT_EQ(paginas->currentIndex(), 3);
  auto* duplicatas = controle<QCheckBox>("cbDuplicatas");
  QTest::mouseClick(duplicatas, Qt::LeftButton, {}, QPoint(5, duplicatas->height() / 2));
  EXPECT_TRUE(janela->cbDuplicatas);
  EXPECT_EQ(pagamento->currentText(), "Duplicata Mercantil");
  // "Devolução" chosen with the keyboard in "Finalidade" and left: nothing is paid.
  auto* finalidade = controle<QComboBox>("wwDBComboBox5");
  finalidade->setFocus();
  while (finalidade->currentText() != "Devolução" && finalidade->currentIndex() < finalidade->count() - 1)
    QTest::keyClick(finalidade, Qt::Key_Down);
  ASSERT_EQ(finalidade->currentText(), "Devolução");
  QTest::keyClick(finalidade, Qt::Key_Tab);
  EXPECT_EQ(janela->nota().fieldByName("FINNFE").toInt(), 3);
  EXPECT_EQ(pagamento->currentText(), "Sem Pagamento");
  EXPECT_EQ(janela->nota().text("NATOP"),
            janela->nota().text("TIPONF") == "1" ? "DEVOLUÇÃO DE COMPRA" : "DEVOLUÇÃO DE VENDA");
}

TEST_F(FrmCadNfeDadosViewTest, AReturnsNatureFollowsBothBoxesAndAMissingKeyFocusesChaveReferenciadaInTheHeader) {
  inserir(kCaneta, 2, 2.5);
  QApplication::setActiveWindow(view.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  auto* finalidade = controle<QComboBox>("wwDBComboBox5");
  auto* tipo = controle<QComboBox>("wwDBComboBox2");
  auto* natureza = controle<QLineEdit>("DBEdit2");
  auto* chave = controle<QLineEdit>("CH_NFE_REF");
  // The key's box sits in the header beside "Finalidade", captioned, closed for a normal note.
  auto* legenda = controle<QLabel>("lbl102");
  EXPECT_EQ(legenda->text(), "Chave referenciada");
  EXPECT_EQ(legenda->buddy(), chave);
  EXPECT_FALSE(controle<QTabWidget>("PageControl1")->isAncestorOf(chave));
  EXPECT_EQ(chave->parentWidget(), finalidade->parentWidget());
  EXPECT_FALSE(chave->isEnabled());
  // A choice made with the keyboard, then Tab out of the box.
  const auto escolher = [](QComboBox* caixa, const char* texto) {
    const int alvo = caixa->findText(QString::fromUtf8(texto));
    ASSERT_GE(alvo, 0) << texto;
    caixa->setFocus();
    while (caixa->currentIndex() < alvo) QTest::keyClick(caixa, Qt::Key_Down);
    while (caixa->currentIndex() > alvo) QTest::keyClick(caixa, Qt::Key_Up);
    QTest::keyClick(caixa, Qt::Key_Tab);
  };
  escolher(finalidade, "Devolução");
  EXPECT_TRUE(chave->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), chave);  // Tab from "Finalidade" reaches the key
  escolher(tipo, "Entrada");
  EXPECT_EQ(natureza->text().toStdString(), "DEVOLUÇÃO DE VENDA");
  escolher(tipo, "Saida");
  EXPECT_EQ(natureza->text().toStdString(), "DEVOLUÇÃO DE COMPRA");
  // The other order: "Tipo" first.
  escolher(finalidade, "Normal");
  EXPECT_FALSE(chave->isEnabled());
  EXPECT_EQ(natureza->text().toStdString(), "VENDA DE MERCADORIA");
  escolher(tipo, "Entrada");
  escolher(finalidade, "Devolução");
  EXPECT_EQ(natureza->text().toStdString(), "DEVOLUÇÃO DE VENDA");
  for (const char* f : {"Complementar", "Ajuste"}) {
    escolher(finalidade, f);
    EXPECT_TRUE(chave->isEnabled()) << f;
    EXPECT_EQ(natureza->text().toStdString(), "DEVOLUÇÃO DE VENDA") << f;
  }
  // A nature typed in its box is kept.
  natureza->setFocus();
  natureza->selectAll();
  QTest::keyClicks(natureza, "REMESSA PARA CONSERTO");
  QTest::keyClick(natureza, Qt::Key_Tab);
  escolher(finalidade, "Devolução");
  escolher(tipo, "Saida");
  EXPECT_EQ(natureza->text().toStdString(), "REMESSA PARA CONSERTO");
  EXPECT_EQ(janela->nota().text("NATOP"), "REMESSA PARA CONSERTO");
  // "Gravar" without the key: the refusal names the box, and the focus is there.
  ui.shown.clear();
  QTest::keyClick(view.get(), Qt::Key_F2);
  EXPECT_FALSE(janela->gravada());
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().text,
            "Informe a chave de acesso da nota devolvida (44 dígitos) em \"Chave referenciada\".");
  EXPECT_EQ(QApplication::focusWidget(), chave);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
}

}  // namespace
