// Offscreen checks of the NFC-e list's window: its bar and the voiding dialog.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/qt_ui.h"
#include "frontend/vis/frm_vis_nfce_inutilizar_view.h"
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
}

TEST_F(FrmVisNfceViewTest, TheVoidingDialogShowsTheProposalsKeepsWhatIsTypedAndStaysOpenOnARefusal) {
  QtUi qt(janelas);
  FrmInutilizarNFCe c(*ctx, ui);
  c.FormCreate();
  c.preencher({{"edtSerie", "1"}, {"edtNumeroInicial", "160"}, {"edtNumeroFinal", "160"}, {"edtJustificativa", ""}});
  FrmInutilizarNFCeView v(c, qt, nullptr);
  v.show();
  auto* serie = v.findChild<QLineEdit*>("edtSerie");
  auto* de = v.findChild<QLineEdit*>("edtNumeroInicial");
  auto* ate = v.findChild<QLineEdit*>("edtNumeroFinal");
  auto* just = v.findChild<QPlainTextEdit*>("edtJustificativa");
  auto* salvar = v.findChild<QPushButton*>("BtnGravar");
  ASSERT_TRUE(serie && de && ate && just && salvar);
  EXPECT_EQ(serie->text(), "1");
  EXPECT_EQ(de->text(), "160");
  EXPECT_EQ(ate->text(), "160");
  EXPECT_TRUE(just->toPlainText().isEmpty());
  // Typed: the last number and a justification too short, then "Salvar": refused, still open.
  ate->selectAll();
  QTest::keyClicks(ate, "165");
  just->setFocus();
  QTest::keyClicks(just, "Pulados");
  salvar->click();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"A justificativa deve ter de 15 a 255 caracteres (digitados: 7)."});
  EXPECT_TRUE(v.isVisible());
  QTest::keyClicks(just, " pelo caixa");
  salvar->click();
  EXPECT_FALSE(v.isVisible());
  EXPECT_EQ(c.resultado(), (WindowArgs{{"edtSerie", "1"}, {"edtNumeroInicial", "160"}, {"edtNumeroFinal", "165"},
                                       {"edtJustificativa", "Pulados pelo caixa"}}));
}

}  // namespace
