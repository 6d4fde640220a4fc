// Offscreen checks of the fiscal settings window and the per-issuer defaults editor: the pages and
// boxes as the windows fill them, and the wiring of the boxes that drive the controllers.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include "app/consulta_grade.h"
#include "frontend/config/frm_config_nfe_view.h"
#include "frontend/info/frm_cad_nfe_info_view.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/waits.h"

namespace {

// The controllers in these tests take the inherited fixture's ui, while the views take this QtUi.
// The fixture's root folder is temporary, so a test that needs particular settings writes the file
// itself before it creates the controller.
class FiscalWindowsTest : public FiscalFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(FiscalWindowsTest, TheSettingsWindowHasItsPagesAndFillsItsBoxesInOrdinalOrder) {
  // The file holds ordinals, not names: SSLLib=1 must come out as "libOpenSSL" and FormaEmissao=8
  // as "teOffLine". It has to be on disk before the controller and view exist, because nothing
  // reloads it later in the test.
  testsupport::writeFile(componentes->arquivoIni(), "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\n"
                                                    "[WebService]\nUF=PE\nSSLType=5\n[Geral]\nFormaEmissao=8\n");
  FrmConfigNfe c(*fctx, ui);
  c.FormCreate();
  FrmConfigNfeView v(c, qtui, nullptr);
  v.show();

  std::vector<std::string> paginas;
  // findChildren searches the whole tree, so the titles of tab widgets nested inside pages land in
  // the same flat list. The check therefore holds at whatever level a page sits.
  for (auto* abas : v.findChildren<QTabWidget*>())
    for (int i = 0; i < abas->count(); ++i) paginas.push_back(abas->tabText(i).toStdString());
  for (const char* p : {"Configurações", "Certificado", "Geral", "WebService", "Emitente", "Arquivos", "DANFe", "Email"})
    EXPECT_NE(std::find(paginas.begin(), paginas.end(), p), paginas.end()) << p;

  for (const char* nome :
       {"cbSSLLib", "cbCryptLib", "cbHttpLib", "cbXmlSignLib", "cbSSLType", "cbFormaEmissao", "cbModeloDF", "cbVersaoDF"}) {
    SCOPED_TRACE(nome);
    auto* cb = v.findChild<QComboBox*>(nome);
    ASSERT_NE(cb, nullptr);
    // The controller's list is looked up by the box's object name and compared position by
    // position. Since an ordinal is what gets stored, a reordered entry would make the same file
    // select another option.
    const auto& itens = FrmConfigNfe::itens(nome);
    ASSERT_EQ(cb->count(), static_cast<int>(itens.size()));
    for (int i = 0; i < cb->count(); ++i) EXPECT_EQ(cb->itemText(i).toStdString(), itens[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(v.findChild<QComboBox*>("cbSSLLib")->currentText(), "libOpenSSL");
  EXPECT_EQ(v.findChild<QComboBox*>("cbFormaEmissao")->currentText(), "teOffLine");
  EXPECT_EQ(v.findChild<QComboBox*>("cbUF")->currentText(), "PE");
  // One entry for each of Brazil's 26 states and one for the Federal District.
  EXPECT_EQ(v.findChild<QComboBox*>("cbUF")->count(), 27);

  // Choosing libWinCrypt in the back-end box shows its trio and enables the TLS version.
  auto* lib = v.findChild<QComboBox*>("cbSSLLib");
  lib->setCurrentIndex(fiscal::libNone);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it by
  // hand to run the connected handler. Going through libNone first disables the TLS box, which
  // makes its enabling under libWinCrypt a real change.
  emit lib->activated(fiscal::libNone);
  EXPECT_FALSE(v.findChild<QComboBox*>("cbSSLType")->isEnabled());
  lib->setCurrentIndex(fiscal::libWinCrypt);
  emit lib->activated(fiscal::libWinCrypt);
  EXPECT_EQ(v.findChild<QComboBox*>("cbCryptLib")->currentText(), "cryWinCrypt");
  EXPECT_EQ(v.findChild<QComboBox*>("cbHttpLib")->currentText(), "httpWinHttp");
  EXPECT_EQ(v.findChild<QComboBox*>("cbXmlSignLib")->currentText(), "xsLibXml2");
  EXPECT_TRUE(v.findChild<QComboBox*>("cbSSLType")->isEnabled());
}

// "Gravar" stays where it is whichever page is shown: never inside one page, never moving.
TEST_F(FiscalWindowsTest, GravarIsInTheSamePlaceOnEveryPage) {
  FrmConfigNfe c(*fctx, ui);
  c.FormCreate();
  FrmConfigNfeView v(c, qtui, nullptr);
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v, testsupport::kWaitMs));
  auto* gravar = v.findChild<QPushButton*>("btnGravar");
  ASSERT_NE(gravar, nullptr);
  std::vector<std::string> ondeFalta;
  // Holds distinct positions only, so a button that never moves leaves exactly one entry after all
  // the pages have been visited.
  std::set<std::pair<int, int>> lugares;
  for (auto* abas : v.findChildren<QTabWidget*>()) {
    for (int i = 0; i < abas->count(); ++i) {
      // Selecting the page is not enough when this tab widget itself sits on a page of another
      // one. The walk below goes up the parents and selects each enclosing page too. QTabWidget
      // keeps its pages in an inner stacked widget, which is why the owner is two parents above
      // the page.
      abas->setCurrentIndex(i);
      // The page shown within its own parent pages.
      for (QWidget* p = abas->parentWidget(); p; p = p->parentWidget())
        if (auto* de = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
          de->setCurrentWidget(p);
      // Lets the pending layout and show events run, otherwise the visibility and position read
      // next could still be those of the previous page.
      QApplication::processEvents();
      if (!gravar->isVisible()) ondeFalta.push_back(abas->tabText(i).toStdString());
      // Measured relative to the window, so where the desktop places the window does not matter.
      const QPoint lugar = gravar->mapTo(&v, QPoint(0, 0));
      if (lugares.insert({lugar.x(), lugar.y()}).second)
        std::cout << abas->tabText(i).toStdString() << ": " << lugar.x() << "," << lugar.y() << " window "
                  << v.width() << "x" << v.height() << "\n";
    }
  }
  // Compared as a list of titles rather than a count, so a failure prints which pages hide the
  // button.
  EXPECT_EQ(ondeFalta, std::vector<std::string>{});
  EXPECT_EQ(lugares.size(), 1u);
}

// On a 1366 x 768 screen (a panel and the window's frame taking their share) the WebService page
// draws "Produção" and "Homologação" whole, a click chooses one and "Gravar" writes it.
TEST_F(FiscalWindowsTest, TheEnvironmentButtonsAreDrawnWholeAndAClickChoosesWhatGravarWrites) {
  // Starting from Ambiente=0 leaves the first button checked, so both the click on the second and
  // the Ambiente=1 found in the file at the end are real changes.
  testsupport::writeFile(componentes->arquivoIni(), "[WebService]\nUF=SP\nAmbiente=0\n");
  FrmConfigNfe c(*fctx, ui);
  c.FormCreate();
  FrmConfigNfeView v(c, qtui, nullptr);
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v, testsupport::kWaitMs));
  // 738 is the 768 of the screen less 30; the height of 500 repeats the checks with much less
  // room.
  for (const QRect tela : {QRect(0, 0, 1366, 738), QRect(0, 0, 1366, 500)}) {
    SCOPED_TRACE(tela.height());
    v.encaixarNaTela(tela);
    QApplication::processEvents();
    EXPECT_LE(v.height(), tela.height());
    for (auto* abas : v.findChildren<QTabWidget*>())
      for (int i = 0; i < abas->count(); ++i)
        if (abas->tabText(i) == "Configurações" || abas->tabText(i) == "WebService") abas->setCurrentIndex(i);
    QApplication::processEvents();
    auto* area = v.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    for (const char* nome : {"rgTipoAmb_0", "rgTipoAmb_1"}) {
      auto* b = v.findChild<QRadioButton*>(nome);
      ASSERT_NE(b, nullptr) << nome;
      // Scrolls the button into view first, so the checks below ask whether it can be shown whole,
      // not where the page happened to be scrolled.
      area->ensureWidgetVisible(b);
      QApplication::processEvents();
      // isVisible stays true for a widget that is clipped or scrolled out of sight, so the
      // geometry checks that follow are what prove it is drawn whole.
      EXPECT_TRUE(b->isVisible()) << nome;
      // Whole: its own least size, and inside what the scroll area shows.
      EXPECT_GE(b->height(), b->minimumSizeHint().height()) << nome;
      EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << nome;
      const QRect naArea(b->mapTo(area->viewport(), QPoint(0, 0)), b->size());
      EXPECT_TRUE(area->viewport()->rect().contains(naArea)) << nome;
      // Inside its group, under the group's title.
      EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry())) << nome;
    }
  }
  EXPECT_EQ(v.findChild<QRadioButton*>("rgTipoAmb_0")->text().toStdString(), "Produção");
  EXPECT_EQ(v.findChild<QRadioButton*>("rgTipoAmb_1")->text().toStdString(), "Homologação");
  EXPECT_TRUE(v.findChild<QRadioButton*>("rgTipoAmb_0")->isChecked());
  auto* homologacao = v.findChild<QRadioButton*>("rgTipoAmb_1");
  // Clicks near the left edge, at mid height, where the indicator is. A radio button reacts only
  // over its indicator and text, so the centre of a widget stretched wider than its label could
  // miss.
  QTest::mouseClick(homologacao, Qt::LeftButton, {}, QPoint(8, homologacao->height() / 2));
  EXPECT_TRUE(homologacao->isChecked());
  EXPECT_EQ(c.controles.Ambiente, 1);
  v.rodar([&] { c.gravarConfiguracoes(); });
  EXPECT_NE(testsupport::readFile(componentes->arquivoIni()).find("Ambiente=1"), std::string::npos)
      << testsupport::readFile(componentes->arquivoIni());
}

// The back-end list opens under its box.
TEST_F(FiscalWindowsTest, TheSslLibListOpensUnderItsBox) {
  FrmConfigNfe c(*fctx, ui);
  c.FormCreate();
  FrmConfigNfeView v(c, qtui, nullptr);
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v, testsupport::kWaitMs));
  auto* lib = v.findChild<QComboBox*>("cbSSLLib");
  ASSERT_NE(lib, nullptr);
  lib->showPopup();
  // The popup list lives in a top-level window of its own, so its position is in screen
  // coordinates and the box's corners are mapped to global before comparing.
  QWidget* lista = lib->view()->window();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lista->isVisible(); }, testsupport::kWaitMs));
  QApplication::processEvents();
  EXPECT_EQ(lista->pos().x(), lib->mapToGlobal(QPoint(0, 0)).x());
  const int abaixo = lib->mapToGlobal(QPoint(0, lib->height())).y();
  // The list may also open upwards, ending where the box starts. QRect::bottom() is top + height -
  // 1, hence the + 1: a list at 100 with height 50 has bottom 149 and touches a box whose top is
  // 150.
  EXPECT_TRUE(lista->pos().y() == abaixo || lista->geometry().bottom() + 1 == lib->mapToGlobal(QPoint(0, 0)).y())
      << lista->pos().y() << " box bottom " << abaixo;
  lib->hidePopup();
}

TEST_F(FiscalWindowsTest, TheCertificadoPageHoldsTheServerCAFileBoxAndGravarWritesWhatIsTyped) {
  testsupport::writeFile(componentes->arquivoIni(), "[Certificado]\nArquivoCAServidor=/pki/velha.pem\n");
  FrmConfigNfe c(*fctx, ui);
  c.FormCreate();
  FrmConfigNfeView v(c, qtui, nullptr);
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v, testsupport::kWaitMs));
  QWidget* pagina = nullptr;
  for (auto* abas : v.findChildren<QTabWidget*>())
    for (int i = 0; i < abas->count(); ++i)
      if (abas->tabText(i) == "Certificado") pagina = abas->widget(i);
  ASSERT_NE(pagina, nullptr);
  // Searched from the page, not from the window, so a box of this name placed on another page
  // would not pass.
  auto* rotulo = pagina->findChild<QLabel*>("lblArquivoCAServidor");
  ASSERT_NE(rotulo, nullptr);
  EXPECT_EQ(rotulo->text(), "Arquivo CA Servidor");
  auto* caixa = pagina->findChild<QLineEdit*>("edtArquivoCAServidor");
  ASSERT_NE(caixa, nullptr);
  EXPECT_EQ(caixa->text(), "/pki/velha.pem");
  // Without the selection the typed text would be added to the old path instead of replacing it.
  caixa->selectAll();
  QTest::keyClicks(caixa, "/pki/nova.pem");
  v.rodar([&] { c.gravarConfiguracoes(); });
  // Read back through the settings reader, as the CadNFSe window's configuration, so the check
  // covers the key being understood and not just present in the text.
  EXPECT_EQ(frontend::lerArquivoConfiguracao(componentes->arquivoIni(), frontend::JanelaFiscal::CadNFSe).ArquivoCAServidor,
            "/pki/nova.pem");
}

TEST_F(FiscalWindowsTest, TheDefaultsEditorsLabelSwitchesBetweenCSTAndCSOSNWithTheIssuer) {
  // Clears issuers a previous run may have left, for instance when a failed ASSERT skipped the
  // delete at the end; otherwise the insert of id 2 could clash.
  db->executarSql("delete from emitente where NFE_EMITENTE_ID > 1");
  // CRT 3 is the normal tax regime, which uses CST codes, while Simples Nacional issuers use
  // CSOSN. The row goes in before the window is created so that the issuer list can include it.
  db->executarSql(
      "insert into emitente (NFE_EMITENTE_ID, CPF_CNPJ, RAZAO_SOCIAL, CRT) values (2, '11444777000161', 'NORMAL LTDA', 3)");
  FrmCadNfeInfo c(*fctx, ui);
  c.FormCreate();
  c.idnfeinfo = 1;
  FrmCadNfeInfoView v(c, qtui, nullptr);
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v, testsupport::kWaitMs));
  EXPECT_EQ(v.Label11->text().toStdString(), "CSOSN");
  EXPECT_TRUE(v.edtCSON->isVisible());
  EXPECT_FALSE(v.edtCST->isVisible());

  // The dataset row found here is used directly as the combo's index, so the box must list the
  // issuers in the dataset's order.
  const int normal = consulta_grade::localizar(dmNFE->listas().qryLookEmitente, "NFE_EMITENTE_ID", 2);
  ASSERT_GE(normal, 0);
  v.RxDBLookupCombo1->setCurrentIndex(normal);
  emit v.RxDBLookupCombo1->activated(normal);
  EXPECT_EQ(v.Label11->text().toStdString(), "CST");
  EXPECT_TRUE(v.edtCST->isVisible());
  EXPECT_FALSE(v.edtCSON->isVisible());
  EXPECT_EQ(v.edtCST->itemText(0).toStdString(), "00 - Tributada Integralmente");
  v.close();
  db->executarSql("delete from emitente where NFE_EMITENTE_ID > 1");
}

}  // namespace
