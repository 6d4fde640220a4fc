// Offscreen checks of the NF-e browser's window: the tool bar as the operator sees it, the period
// dialog's dates, and the selected row drawn bold, white on dark blue.

#include "frontend/vis/frm_vis_nfe_view.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QToolButton>


#include "app/grade_view.h"
#include "frontend/vis/frm_fil_nfe_view.h"
#include "tests/frontend/vis/vis_nfe_fixture.h"
#include "tests/support/qt_app_environment.h"

namespace {

class VisNfeJanelaTest : public VisNfeFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(VisNfeJanelaTest, TheToolBarCarriesTheBrowsersCaptions) {
  linha(1, 10, "2026-01-05", "G");
  auto& c = abrir();
  FrmVisNFeView v(c, qtui, nullptr);
  v.show();

  std::vector<std::string> barra;
  for (const char* nome : {"BtnNovo", "BtnAlterar", "BtnExcluir", "BtnPesquisar", "btnImprimir", "btnSintegra",
                           "btnDirect", "btnSair"}) {
    auto* b = v.findChild<QToolButton*>(nome);
    ASSERT_NE(b, nullptr) << nome;
    barra.push_back(b->text().toStdString());
  }
  EXPECT_EQ(barra, (std::vector<std::string>{"&Novo", "&Consultar", "&Excluir", "&Pesquisar", "Imprimir", "Sintegra",
                                             "Direcionar", "Sair"}));
  auto* titulo = v.findChild<QLabel*>("lblCaptionForm");
  ASSERT_NE(titulo, nullptr);
  EXPECT_EQ(titulo->text().toStdString(), "   Notas Fiscais Eletrônica geradas no sistema");
  v.close();
}

TEST_F(VisNfeJanelaTest, TheSelectedRowIsDrawnBoldWhiteOnDarkBlue) {
  linha(1, 10, "2026-01-05", "G");
  linha(2, 11, "2026-01-06", "G");
  auto& c = abrir();
  FrmVisNFeView v(c, qtui, nullptr);
  v.show();
  auto* grade = v.findChild<QTableView*>("RxDBGrid1");
  ASSERT_NE(grade, nullptr);
  auto* delegate = dynamic_cast<GradeDelegate*>(grade->itemDelegate());
  ASSERT_NE(delegate, nullptr);
  const QModelIndex celula = grade->model()->index(0, 1);

  // The same cell drawn selected and not: the selected one on navy with white ink, and its ink
  // heavier (bold) than the plain one's.
  auto desenhar = [&](bool selecionada, QColor& fundo, int& tinta) {
    QImage img(160, 24, QImage::Format_RGB32);
    img.fill(Qt::white);
    QStyleOptionViewItem opcao;
    opcao.rect = img.rect();
    opcao.state = QStyle::State_Enabled | (selecionada ? QStyle::State_Selected : QStyle::State_None);
    opcao.palette = grade->palette();
    opcao.font = grade->font();
    opcao.widget = grade;
    {
      QPainter p(&img);
      delegate->paint(&p, opcao, celula);
    }
    // The style fills the text's box: its left edge.
    fundo = img.pixelColor(1, img.height() / 2);
    // Ink: white inside the navy box of a selected cell, dark anywhere in a plain one.
    int fim = img.width();
    if (selecionada)
      for (fim = 0; fim < img.width() && img.pixelColor(fim, 1) == fundo; ++fim) {
      }
    tinta = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < fim; ++x) {
        const QColor cor = img.pixelColor(x, y);
        if (selecionada ? cor.lightness() > 160 : cor.lightness() < 100) ++tinta;
      }
  };
  QColor fundoSelecionada, fundoNormal;
  int tintaSelecionada = 0, tintaNormal = 0;
  desenhar(true, fundoSelecionada, tintaSelecionada);
  desenhar(false, fundoNormal, tintaNormal);
  EXPECT_EQ(fundoSelecionada, QColor(0, 0, 128));
  EXPECT_GT(tintaNormal, 0);
  EXPECT_GT(tintaSelecionada, tintaNormal);
  v.close();
}

TEST_F(VisNfeJanelaTest, ThePeriodDialogShowsTheOpenersDatesAndKeepsTheOnesTyped) {
  FrmFilNfe c(*ctx);
  c.FormCreate();
  c.preencher({{"DateEdit1", "01/01/2026"}, {"DateEdit2", "31/01/2026"}});
  FrmFilNfeView v(c, qtui, nullptr);
  v.show();
  auto* inicio = v.findChild<QDateEdit*>("DateEdit1");
  auto* fim = v.findChild<QDateEdit*>("DateEdit2");
  ASSERT_NE(inicio, nullptr);
  ASSERT_NE(fim, nullptr);
  EXPECT_EQ(inicio->date(), QDate(2026, 1, 1));
  EXPECT_EQ(fim->date(), QDate(2026, 1, 31));
  fim->setDate(QDate(2026, 1, 15));
  EXPECT_EQ(c.resultado(), (WindowArgs{{"DateEdit1", "01/01/2026"}, {"DateEdit2", "15/01/2026"}}));
  v.close();
}

}  // namespace
