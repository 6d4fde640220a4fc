// Where the program's lists and row menus open: a combo box's or look-up's list right under its box
// (or right over it when the screen has no room below), wherever the toolkit first put it; a row
// menu where the click was, as the window system reported the click.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "app/lista_abaixo.h"
#include "app/menu_contexto.h"
#include "tests/support/waits.h"

namespace {

struct CasoDaLista {
  const char* nome;
  QRect caixa;
  int altura;
  QPoint esperado;
};

TEST(ListaAbaixo, AListOpensUnderItsBoxOrOverItWhenOnlyThereItFits) {
  const QRect tela(0, 0, 1280, 900);
  const CasoDaLista casos[] = {
      {"room below", QRect(100, 200, 170, 22), 142, QPoint(100, 222)},
      {"exactly the room below", QRect(100, 736, 170, 22), 142, QPoint(100, 758)},
      {"no room below, room above", QRect(100, 800, 170, 22), 142, QPoint(100, 658)},
      {"room on neither side, more below", QRect(100, 300, 170, 22), 1000, QPoint(100, 322)},
      {"room on neither side, more above", QRect(100, 600, 170, 22), 1000, QPoint(100, -400)},
  };
  for (const auto& c : casos) EXPECT_EQ(lista_abaixo::posicaoDaLista(c.caixa, c.altura, tela), c.esperado) << c.nome;
}

// A window away from the screen's corner holding one box, shown.
struct Janela {
  QWidget janela;
  QComboBox* caixa = new QComboBox;
  Janela() {
    auto* l = new QVBoxLayout(&janela);
    l->addSpacing(80);
    l->addWidget(caixa);
    l->addStretch();
    caixa->addItems({"Dinheiro (NFC-e)", "Cheque", "Cartão de Crédito", "Cartão de Débito"});
    janela.resize(400, 300);
    janela.move(300, 200);
  }
};

TEST(ListaAbaixo, AComboBoxListOpensRightUnderItsBoxAndIsPutBackWhenTheToolkitMovesItAway) {
  Janela j;
  lista_abaixo::abrirAbaixo(j.caixa);
  lista_abaixo::abrirAbaixo(j.caixa);  // wiring a box twice watches it once
  j.janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&j.janela));
  const QPoint sob = j.caixa->mapToGlobal(QPoint(0, j.caixa->height()));

  j.caixa->showPopup();
  QWidget* lista = j.caixa->view()->window();
  ASSERT_TRUE(lista->isVisible());
  EXPECT_EQ(lista->pos(), sob);

  // Placed from a stale idea of where the window is, the list goes back under its box.
  lista->move(sob - QPoint(11, 51));
  EXPECT_EQ(lista->pos(), sob);
  j.caixa->hidePopup();
}

TEST(ListaAbaixo, ARowMenuAskedWithTheMouseOpensWhereTheClickWasAndWithTheKeyboardAtTheRow) {
  QTableView grade;
  QStandardItemModel modelo(3, 2);
  grade.setModel(&modelo);
  grade.resize(400, 300);
  grade.move(300, 200);
  menuDeGrade(&grade, [](QMenu& m) { m.addAction("Alterar"); });
  grade.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grade));
  auto menuAberto = [&grade]() -> QMenu* {
    for (QMenu* m : grade.findChildren<QMenu*>())
      if (m->isVisible()) return m;
    return nullptr;
  };

  // The click as the window system reported it: its screen position is not the one the toolkit
  // would work out from the window's position (a window manager moved the window meanwhile).
  const QPoint dentro(40, 30);
  const QPoint clique = grade.viewport()->mapToGlobal(dentro) + QPoint(11, 51);
  QContextMenuEvent doMouse(QContextMenuEvent::Mouse, dentro, clique);
  QApplication::sendEvent(grade.viewport(), &doMouse);
  QMenu* menu = menuAberto();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->pos(), clique);
  menu->close();
  QApplication::processEvents();

  QContextMenuEvent doTeclado(QContextMenuEvent::Keyboard, dentro, grade.mapToGlobal(dentro));
  QApplication::sendEvent(&grade, &doTeclado);
  menu = menuAberto();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->pos(), grade.viewport()->mapToGlobal(dentro));
  menu->close();
}

}  // namespace
