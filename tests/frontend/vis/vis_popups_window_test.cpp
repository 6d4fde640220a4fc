// A right-click on a row of the NF-e and NFC-e lists, as the window system delivers it, opens the
// grid's popup with its items (the NFC-e list's resend item only on a row not authorised).

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "app/qt_ui.h"
#include "frontend/vis/frm_vis_nfce_view.h"
#include "frontend/vis/frm_vis_nfe_view.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"
#include "tests/frontend/vis/vis_nfe_fixture.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
}

class VisNfePopupTest : public VisNfeFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(VisNfePopupTest, ARightClickOnANoteOpensTheNfeListsPopup) {
  linha(1, 10, "2026-01-05", "G");
  auto& c = abrir();
  FrmVisNFeView v(c, qtui, nullptr);
  mostrar(v);
  auto* grade = v.findChild<QTableView*>("RxDBGrid1");
  ASSERT_NE(grade, nullptr);
  ASSERT_GT(grade->model()->rowCount(), 0);
  const auto visto = testsupport::rightClickRow(grade, 0, 1);
  EXPECT_TRUE(visto.opened);
  EXPECT_EQ(visto.items, (QStringList{"Cancelar Nota ", "Re-Imprimir", "Status do Serviço", "Carta de Correção",
                                      "Imprimir Evento"}));
  v.close();
}

class VisNfcePopupTest : public visnfce::VisNfceFixture {};

TEST_F(VisNfcePopupTest, ARightClickOnANoteOpensTheNfceListsPopupForThatRow) {
  linha(1, 10, "S", "", "2026-01-05");
  linha(2, 11, "E", "", "2026-01-04");
  auto& c = lista();
  QtUi qt(janelas);
  FrmVisNFCeView v(c, qt, nullptr);
  mostrar(v);
  auto* grade = v.findChild<QTableView*>("RxDBGrid1");
  ASSERT_NE(grade, nullptr);
  ASSERT_EQ(grade->model()->rowCount(), 2);
  const QStringList comuns{"Re-Imprimir Cupon", "Cancelar NFC-e",       "Resgatar xml", "Status do Serviço",
                           "Re-impressao por xml", "Duplicidade"};
  const QStringList fim{"download XML", "Inutilizar Numeração"};
  const auto autorizada = testsupport::rightClickRow(grade, 0, 1);
  EXPECT_TRUE(autorizada.opened);
  EXPECT_EQ(autorizada.items, comuns + fim);
  const auto naoAutorizada = testsupport::rightClickRow(grade, 1, 1);
  EXPECT_TRUE(naoAutorizada.opened);
  EXPECT_EQ(naoAutorizada.items, comuns + QStringList{"Transmitir para SEFAZ"} + fim);
  v.close();
}

}  // namespace
