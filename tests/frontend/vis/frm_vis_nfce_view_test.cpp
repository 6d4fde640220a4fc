// Offscreen checks of the NFC-e list's window: its bar and the popup's resend item.

#include <QAction>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/qt_ui.h"
#include "frontend/vis/frm_vis_nfce_view.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"

namespace {

class FrmVisNfceViewTest : public visnfce::VisNfceFixture {};

TEST_F(FrmVisNfceViewTest, TheBarCarriesTheListsCaptions) {
  auto& c = lista();
  QtUi qt(janelas);
  FrmVisNFCeView v(c, qt, nullptr);
  const std::pair<const char*, const char*> botoes[] = {
      {"BtnNovo", "&Novo"},         {"BtnAlterar", "&Alterar"}, {"BtnExcluir", "&Excluir"},
      {"BtnPesquisar", "&Pesquisar"}, {"btnConfig", "Ajustes"},   {"btnImprimir", "Imprimir"},
      {"btnZipadd", "zip"},         {"btnContabil", "Contábil"}, {"btnRelatorio", "Relatórios"},
  };
  for (const auto& [nome, texto] : botoes) {
    auto* b = v.findChild<QToolButton*>(nome);
    ASSERT_NE(b, nullptr) << nome;
    EXPECT_EQ(b->text().toStdString(), texto);
  }
  auto* pequeno = v.findChild<QToolButton*>("SpeedButton2");
  ASSERT_NE(pequeno, nullptr);
  EXPECT_EQ(pequeno->size(), QSize(23, 22));
  QStringList itens;
  for (QAction* a : v.menu()->actions()) itens << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(itens.join("|").toStdString(),
            "Re-Imprimir Cupon|Cancelar NFC-e|Resgatar xml|Status do Serviço|Re-impressao por xml|Duplicidade|-|"
            "Transmitir para SEFAZ|download XML|Inutilizar Numeração");
}

TEST_F(FrmVisNfceViewTest, TransmitirParaSefazShowsOnlyOnRowsNotAuthorised) {
  linha(1, 10, "S", "", "2026-01-05");
  linha(2, 11, "E", "", "2026-01-04");
  auto& c = lista();
  QtUi qt(janelas);
  FrmVisNFCeView v(c, qt, nullptr);
  auto* grade = v.findChild<QTableView*>("RxDBGrid1");
  QAction* trSefaz = v.findChild<QAction*>("TrSefaz");
  ASSERT_NE(trSefaz, nullptr);
  const std::pair<int, bool> casos[] = {{0, false}, {1, true}, {0, false}};
  for (const auto& [linha, visivel] : casos) {
    grade->setCurrentIndex(c.DtsModelo.index(linha, 0));
    v.prepararMenu();
    EXPECT_EQ(trSefaz->isVisible(), visivel) << "row " << linha;
  }
}

}  // namespace
