// Offscreen checks of the issued NFC-e import's and the redirect's windows: their captions and
// buttons, the typed value reaching the controller, and each button's handler closing the window
// as the system's forms do.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "frontend/importacao/frm_cad_import_xml_db_view.h"
#include "frontend/importacao/frm_redirecionar_nfe_view.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/support/qt_app_environment.h"

namespace {

// The Qt port with the file dialog answered from the test.
class QtUiArquivo : public QtUi {
 public:
  using QtUi::QtUi;
  // The path the next file dialog returns; left empty, it plays a cancelled dialog.
  std::optional<std::string> arquivo;
  // Dialog captions and messages share this list in the order they occur, so one comparison checks
  // both what was opened and what was said.
  std::vector<std::string> mensagens;
  std::optional<std::string> pickOpenFile(const std::string& caption, const std::string&,
                                          const std::string&) override {
    mensagens.push_back("open: " + caption);
    return arquivo;
  }
  void message(const std::string& text, Icon, const std::string&) override { mensagens.push_back(text); }
};

// findChildren searches the whole widget tree, so texts inside nested panels are collected too,
// buttons first and then labels.
std::vector<std::string> textos(QWidget& w) {
  std::vector<std::string> r;
  for (auto* b : w.findChildren<QPushButton*>()) r.push_back(b->text().toStdString());
  for (auto* l : w.findChildren<QLabel*>()) r.push_back(l->text().toStdString());
  return r;
}

bool tem(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

class ImportacaoViewsTest : public FiscalFixture {
 protected:
  QtUiArquivo qtui{janelas};
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir pasta;
};

TEST_F(ImportacaoViewsTest, TheIssuedNfceImportRecordsTheChosenFileAndCloses) {
  // Emptied first so that the count of 1 below can only come from this import.
  testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
  testnota::consultarNaAutoridade(*componentes, raiz.path(), sefaz);
  FrmCadImportXmlDB c(*fctx, qtui);
  c.FormCreate();
  FrmCadImportXmlDBView v(c, qtui, nullptr);
  v.show();
  const auto t = textos(v);
  // The match is exact, so the leading space of the title label counts.
  for (const char* s : {"Abrir arquivo", "Salvar", "Cancelar", " Importar XML da NFC-e"}) EXPECT_TRUE(tem(t, s)) << s;

  // This overload registers the note with the fake authority and writes the protocol number it
  // gave into the file, so the two agree when the key is queried.
  qtui.arquivo = testnota::gravarAutorizada(testnota::NotaXml{}, pasta.path(), sefaz);
  QTest::mouseClick(v.findChild<QPushButton*>("butnAbrirXML"), Qt::LeftButton);
  // Comparing the whole list also proves that no message was shown.
  EXPECT_EQ(qtui.mensagens, std::vector<std::string>{"open: Abrir XML"});
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  EXPECT_FALSE(v.isVisible());
  // Rejected is also a QDialog's initial result, so the visibility check above is what proves the
  // window closed.
  EXPECT_EQ(v.result(), QDialog::Rejected);
}

TEST_F(ImportacaoViewsTest, TheRedirectTakesTheTypedValueAndClosesWithOkAfterTheButton) {
  FrmRedirecionarNfe c(*ctx, qtui);
  FrmRedirecionarNfeView v(c, qtui, nullptr);
  v.show();
  const auto t = textos(v);
  for (const char* s : {"Valor da Nota", "Abrir arquivo NF-e Origem"}) EXPECT_TRUE(tem(t, s)) << s;

  auto* valor = v.findChild<QDoubleSpinBox*>("edtTotalNota");
  ASSERT_NE(valor, nullptr);
  valor->setFocus();
  // Selecting the current text makes the typed keys replace it instead of adding to it.
  valor->selectAll();
  QTest::keyClicks(valor, "1234,56");
  // The raw value counts ten-thousandths: 1234,56 × 10000 = 12345600.
  EXPECT_EQ(c.edtTotalNota, platform::Currency::fromRaw(12345600));

  // The dialog cancelled: the window still closes with OK.
  qtui.arquivo.reset();
  QTest::mouseClick(v.findChild<QPushButton*>("butnAbrirXML"), Qt::LeftButton);
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(v.result(), QDialog::Accepted);
  // Accepted alone does not mean a note was recorded; the id still at 0 shows that none was.
  EXPECT_EQ(c.idnfeimport, 0);
}

}  // namespace
