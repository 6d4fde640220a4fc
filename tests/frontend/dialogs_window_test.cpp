// Escape and the close request (the frame's X) on the fiscal dialogs that ask something and can be
// left unanswered: each is cancelled as its Cancel does, and nothing it would do is done.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>

#include "frontend/importacao/frm_redirecionar_nfe_view.h"
#include "frontend/relatorios/frm_rel_nfce.h"
#include "frontend/relatorios/relatorios_views.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "tests/frontend/relatorios/relatorios_fixture.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/window_harness.h"

namespace {

// The database, contexts, clock and temporary root used below are inherited; only the window layer
// and the report fonts are added here.
class FiscalDialogsWindowTest : public RelatoriosFixture {
 protected:
  QtUi qtui{janelas};
  platform::report::FontTable fontes;
};

TEST_F(FiscalDialogsWindowTest, EscapeTheXAndTheCloseRequestCancelTheDialogs) {
  const auto pdf = raiz.path() / "caixa.pdf";
  db->nomeimpressora = "Caixa";
  // Ties the printer name "Caixa", the same one set in nomeimpressora, to a PDF path under the
  // temporary root, so a print would show up as a file.
  platform::printers::Printers impressoras("Caixa=" + pdf.string());
  using Fechar = std::function<testsupport::DialogEnd(QWidget*)>;
  // Each way of closing takes a shown dialog and returns whether it is hidden and its result code.
  const std::pair<const char*, Fechar> modos[] = {
      {"Escape", testsupport::pressEscape},
      {"the close request", testsupport::requestClose},
      {"the title's X",
       [](QWidget* d) {
         QTest::mouseClick(d->findChild<QPushButton*>("btnCloseForm"), Qt::LeftButton);
         return testsupport::DialogEnd{!d->isVisible(), qobject_cast<QDialog*>(d)->result()};
       }},
  };
  // Every pass builds new controllers and views, so no result or choice carries over from the
  // previous way of closing.
  for (const auto& [modo, fechar] : modos) {
    SCOPED_TRACE(modo);
    {
      SCOPED_TRACE("Direcionar NF-e");
      FrmRedirecionarNfe c(*ctx, qtui);
      FrmRedirecionarNfeView v(c, qtui, nullptr);
      v.show();
      QApplication::setActiveWindow(&v);
      ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
      const auto fim = fechar(&v);
      EXPECT_TRUE(fim.hidden);
      // Rejected is 0, also a QDialog's initial result, so this proves a cancel only together with
      // the hidden check above.
      EXPECT_EQ(fim.result, QDialog::Rejected);
      EXPECT_EQ(c.idnfeimport, 0);
    }
    {
      SCOPED_TRACE("the NFC-e sales report");
      FrmRelNfce c(*dmNFE, clock, impressoras, fontes);
      FrmRelNfceView v(c, qtui, nullptr);
      v.show();
      QApplication::setActiveWindow(&v);
      ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
      const auto fim = fechar(&v);
      EXPECT_TRUE(fim.hidden);
      EXPECT_EQ(fim.result, QDialog::Rejected);
      // The path is shared by all three passes, so a file left by one would fail the later ones
      // too.
      EXPECT_FALSE(std::filesystem::exists(pdf));
    }
  }
}

}  // namespace
