// Both lists show the notes under the same captions, each caption fitting its column, and the
// query's technical columns hidden. A right-click on a row of the NF-e and NFC-e lists, as the window system delivers it, opens the
// grid's popup with its items (the NFC-e list's resend item only on a row not authorised), and an
// item clicked in it runs; the popup is gone once it closed, and the window closes cleanly after.

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/qt_ui.h"
#include "frontend/vis/frm_vis_nfce_view.h"
#include "frontend/vis/frm_vis_nfe_view.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"
#include "tests/frontend/vis/vis_nfe_fixture.h"
#include "tests/support/popup_item.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

void mostrar(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testsupport::kWaitMs));
}

// The captions the grid shows, left to right, each with whether its column is at least as wide as
// the caption needs (the header's own measure of its text and margins).
struct Cabecalho {
  QString titulo;
  bool cabe;
  bool operator==(const Cabecalho&) const = default;
};
std::vector<Cabecalho> cabecalhosVisiveis(QTableView* grade) {
  QHeaderView* cab = grade->horizontalHeader();
  std::vector<Cabecalho> r;
  for (int v = 0; v < cab->count(); ++v) {
    const int i = cab->logicalIndex(v);
    if (cab->isSectionHidden(i)) continue;
    r.push_back({grade->model()->headerData(i, Qt::Horizontal).toString(), cab->sectionSize(i) >= cab->sectionSizeHint(i)});
  }
  return r;
}
std::vector<Cabecalho> todosCabendo() {
  std::vector<Cabecalho> r;
  for (const char* t : {"Emissão", "Número", "Destinatário", "CPF/CNPJ", "Valor", "Status", "Chave de Acesso",
                        "Natureza da Operação"})
    r.push_back({QString::fromUtf8(t), true});
  return r;
}
void PrintTo(const Cabecalho& c, std::ostream* os) { *os << c.titulo.toStdString() << (c.cabe ? "" : " (cortado)"); }

const std::string kChaveLonga = "35260111222333000181650010000000101204816320";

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
                                      "Imprimir Evento", "Inutilizar Numeração", "Numeração não utilizada"}));

  // "Re-Imprimir" of a row without a key says so.
  const auto escolha = testsupport::chooseInPopup(testsupport::rightClickOn(grade, 0, 1), "Re-Imprimir");
  EXPECT_TRUE(escolha.clicked);
  EXPECT_TRUE(escolha.menuGone);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"A nota selecionada não tem chave de acesso."});
  v.close();
}

TEST_F(VisNfePopupTest, TheNfeListShowsItsCaptionsEachFittingItsColumnInAWindowOfTheShopsScreen) {
  linha(1, 10, "2026-01-05", "S", kChaveLonga);
  auto& c = abrir();
  FrmVisNFeView v(c, qtui, nullptr);
  v.resize(1366, 700);
  mostrar(v);
  auto* grade = v.findChild<QTableView*>("RxDBGrid1");
  ASSERT_NE(grade, nullptr);
  EXPECT_EQ(cabecalhosVisiveis(grade), todosCabendo());
  v.close();
}

class VisNfcePopupTest : public visnfce::VisNfceFixture {};

TEST_F(VisNfcePopupTest, TheNfceListShowsTheNfeListsCaptionsEachFittingItsColumnAndHidesTheTechnicalOnes) {
  linha(1, 10, "S", kChaveLonga, "2026-01-05");
  db->executarSql("update nfe_dados set NATOP = 'VENDA DE MERCADORIA AO CONSUMIDOR FINAL' where NFE_DADOS_ID = 1");
  auto& c = lista();
  QtUi qt(janelas);
  FrmVisNFCeView v(c, qt, nullptr);
  v.resize(1366, 700);
  mostrar(v);
  auto* grade = v.findChild<QTableView*>("RxDBGrid1");
  ASSERT_NE(grade, nullptr);
  ASSERT_EQ(grade->model()->rowCount(), 1);
  EXPECT_EQ(cabecalhosVisiveis(grade), todosCabendo());
  // A narrow window: the columns keep their captions whole (the grid scrolls sideways instead).
  v.resize(500, 400);
  QApplication::processEvents();
  c.abriqry();
  EXPECT_EQ(cabecalhosVisiveis(grade), todosCabendo());
  v.close();
}

// A month without notes: the empty list still shows every caption whole, none over its neighbour.
TEST_F(VisNfcePopupTest, AnEmptyListShowsEachCaptionWhole) {
  auto& c = lista();
  QtUi qt(janelas);
  FrmVisNFCeView v(c, qt, nullptr);
  v.resize(1366, 700);
  mostrar(v);
  auto* grade = v.findChild<QTableView*>("RxDBGrid1");
  ASSERT_NE(grade, nullptr);
  ASSERT_EQ(grade->model()->rowCount(), 0);
  EXPECT_EQ(cabecalhosVisiveis(grade), todosCabendo());
  c.abriqry();
  QApplication::processEvents();
  EXPECT_EQ(cabecalhosVisiveis(grade), todosCabendo());
  v.close();
}

// The grid's text in the column titled `titulo` of every row, top to bottom.
QStringList colunaVisivel(QTableView* grade, const QString& titulo) {
  QStringList r;
  const QAbstractItemModel* m = grade->model();
  for (int i = 0; i < m->columnCount(); ++i) {
    if (grade->isColumnHidden(i) || m->headerData(i, Qt::Horizontal).toString() != titulo) continue;
    for (int l = 0; l < m->rowCount(); ++l) r << m->index(l, i).data().toString();
  }
  return r;
}

// The clerk reads the status in words; the row keeps its stored code, which the popup's choices
// (the resend offered only on a row not authorised) still follow.
TEST_F(VisNfcePopupTest, TheNfceListShowsEachStatusInWordsWhileTheRowsKeepTheirCodes) {
  const std::pair<const char*, const char*> casos[] = {{"S", "Autorizada"},  {"C", "Cancelada"}, {"N", "Pendente"},
                                                       {"I", "Inutilizada"}, {"E", "Rejeitada"}, {"G", "Gravada"}};
  int id = 0;
  for (const auto& [codigo, palavra] : casos) {
    ++id;
    linha(id, 10 + id, codigo, "", "2026-01-" + std::string(id < 10 ? "0" : "") + std::to_string(20 - id));
  }
  auto& c = lista();
  QtUi qt(janelas);
  FrmVisNFCeView v(c, qt, nullptr);
  mostrar(v);
  auto* grade = v.findChild<QTableView*>("RxDBGrid1");
  ASSERT_NE(grade, nullptr);
  ASSERT_EQ(grade->model()->rowCount(), static_cast<int>(std::size(casos)));
  QStringList esperadas, codigos;
  for (const auto& [codigo, palavra] : casos) {
    esperadas << QString::fromUtf8(palavra);
    codigos << QString::fromUtf8(codigo);
  }
  EXPECT_EQ(colunaVisivel(grade, "Status"), esperadas);
  QStringList guardados;
  for (int l = 0; l < grade->model()->rowCount(); ++l) {
    c.linhaAtual = l;
    guardados << c.campo("EMITIDA").toString();
  }
  // The rows were read behind the grid's back: the list is on the grid's row again.
  c.linhaAtual = grade->currentIndex().row();
  EXPECT_EQ(guardados, codigos);
  EXPECT_FALSE(testsupport::rightClickRow(grade, 0, 1).items.contains("Transmitir para SEFAZ"));
  EXPECT_TRUE(testsupport::rightClickRow(grade, 2, 1).items.contains("Transmitir para SEFAZ"));
  v.close();
}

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
  const QStringList comuns{"Re-Imprimir Cupon",    "Cancelar NFC-e", "Resgatar xml",      "Status do Serviço",
                           "Re-impressao por xml", "Duplicidade",    "Notas a recuperar"};
  const QStringList fim{"download XML", "Inutilizar Numeração", "Numeração não utilizada"};
  const auto autorizada = testsupport::rightClickRow(grade, 0, 1);
  EXPECT_TRUE(autorizada.opened);
  EXPECT_EQ(autorizada.items, comuns + fim);
  const auto naoAutorizada = testsupport::rightClickRow(grade, 1, 1);
  EXPECT_TRUE(naoAutorizada.opened);
  EXPECT_EQ(naoAutorizada.items, comuns + QStringList{"Transmitir para SEFAZ"} + fim);
  // Back on the authorised row, the popup is built for it again.
  EXPECT_EQ(testsupport::rightClickRow(grade, 0, 1).items, comuns + fim);
  v.close();
}

TEST_F(VisNfcePopupTest, AnItemClickedInThePopupRunsOnTheRowRightClicked) {
  linha(1, 10, "S", "", "2026-01-05");
  linha(2, 11, "E", "", "2026-01-04");
  auto& c = lista();
  QtUi qt(janelas);
  auto v = std::make_unique<FrmVisNFCeView>(c, qt, nullptr);
  mostrar(*v);
  auto* grade = v->findChild<QTableView*>("RxDBGrid1");
  ASSERT_NE(grade, nullptr);
  ASSERT_EQ(grade->model()->rowCount(), 2);
  // "Re-Imprimir Cupon" of a row without a key says so; the popup and its items are gone after.
  const auto escolha = testsupport::chooseInPopup(testsupport::rightClickOn(grade, 1, 1), "Re-Imprimir Cupon");
  EXPECT_TRUE(escolha.opened);
  EXPECT_TRUE(escolha.clicked);
  EXPECT_TRUE(escolha.menuGone);
  EXPECT_EQ(c.linhaAtual, 1);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"A nota selecionada não tem chave de acesso."});
  // A popup opened and closed without a choice, then the window closed and destroyed: nothing of
  // the popup outlives it.
  const auto deixado = testsupport::chooseInPopup(testsupport::rightClickOn(grade, 0, 1), "nenhum");
  EXPECT_TRUE(deixado.opened);
  EXPECT_FALSE(deixado.clicked);
  EXPECT_TRUE(deixado.menuGone);
  EXPECT_TRUE(v->findChildren<QMenu*>().isEmpty());
  v->close();
  v.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ui.messages().size(), 1u);
}

}  // namespace
