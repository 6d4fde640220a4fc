// The states' rates reached as the operator reaches them on the real windows: "Informações da
// NF-e" opened through the window factory, its button "Alíquotas por UF", a click on a state's row
// and "Alterar", the rates typed key by key into the editor's boxes, "Salvar".

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/frm_vis_mod_view.h"
#include "app/grade_view.h"
#include "app/janelas.h"
#include "app/qt_ui.h"
#include "frontend/fiscal_windows.h"
#include "frontend/info/frm_cad_aliquota_uf_view.h"
#include "frontend/info/frm_vis_nfe_info_view.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/info/aliquotas_guardadas.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/window_harness.h"

namespace {

class AliquotasUFJanelaTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    guardadas = std::make_unique<AliquotasGuardadas>(*db);
    registrarJanelasFiscais(janelas, *fctx);
  }
  void TearDown() override {
    guardadas.reset();
    FiscalFixture::TearDown();
  }
  std::unique_ptr<AliquotasGuardadas> guardadas;
};

// Replaces the focused box's text by typing, as the operator selects it and types over it.
void digitar(const QString& texto) {
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  testsupport::typeKeys(texto);
}

TEST_F(AliquotasUFJanelaTest, TheOperatorTypesAStatesRatesThroughTheDefaultsListsButton) {
  std::vector<std::string> mensagens;
  std::string focoDepoisDaRecusa, celulasRJ, rotuloDoBotao;
  int editor = 0;      // times the editor was worked
  bool lista = false;  // "Alterar" pressed on the rates list
  bool defaults = false;
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || w->property("ocupada").toBool()) return;
    if (auto* m = qobject_cast<QMessageBox*>(w)) {
      mensagens.push_back(m->text().toStdString());
      m->setProperty("ocupada", true);
      QTimer::singleShot(0, m, [m] { m->done(0); });
      return;
    }
    QApplication::setActiveWindow(w);
    if (auto* ed = dynamic_cast<FrmCadAliquotaUFView*>(w)) {
      if (ed->focusWidget() == nullptr) return;  // not shown whole yet
      ed->setProperty("ocupada", true);
      if (editor++ == 0) {
        // The box shows the row's rate and has the focus; a word is refused.
        EXPECT_EQ(ed->lblUF->text(), "RJ");
        EXPECT_EQ(ed->edtInterna->text(), "20,00");
        EXPECT_EQ(ed->edtFcp->text(), "2,00");
        EXPECT_EQ(QApplication::focusWidget(), ed->edtInterna);
        digitar("vinte");
      } else {
        focoDepoisDaRecusa = QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "";
        digitar("20,5");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // Enter moves to the next box
        digitar("2,25");
      }
      // The editor stays busy until the click returns: a refusal's message box is worked inside
      // the click, and the editor must not be worked again before that box has been seen.
      QTimer::singleShot(0, ed, [ed] {
        const QPointer<FrmCadAliquotaUFView> editorAberto(ed);
        QTest::mouseClick(ed->findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
        if (editorAberto) editorAberto->setProperty("ocupada", false);
      });
      return;
    }
    if (auto* v = dynamic_cast<FrmVisNfeInfoView*>(w)) {
      v->setProperty("ocupada", true);
      QToolButton* botao = defaults ? v->findChild<QToolButton*>("btnSair") : v->btnAliquotasUF;
      rotuloDoBotao = v->btnAliquotasUF->text().toStdString();
      defaults = true;
      QTimer::singleShot(0, botao, [botao, v] {
        v->setProperty("ocupada", false);
        botao->click();
      });
      return;
    }
    if (auto* v = dynamic_cast<FrmVisModView*>(w)) {
      v->setProperty("ocupada", true);
      auto* grade = v->findChild<QTableView*>("RxDBGrid1");
      int rj = -1;
      for (int r = 0; r < grade->model()->rowCount(); ++r)
        if (grade->model()->index(r, 0).data().toString() == "RJ") rj = r;
      if (lista) {
        // Back from the editor: the list shows the new rates.
        auto* d = static_cast<GradeDelegate*>(grade->itemDelegate());
        for (int c = 0; c < 3; ++c) celulasRJ += d->textoDaCelula(grade->model()->index(rj, c)).toStdString() + "|";
        QTimer::singleShot(0, v, [v] {
          v->setProperty("ocupada", false);
          v->findChild<QToolButton*>("btnSair")->click();
        });
        return;
      }
      lista = true;
      EXPECT_EQ(grade->model()->rowCount(), 27);
      EXPECT_EQ(grade->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Alíquota interna %");
      EXPECT_EQ(grade->model()->headerData(2, Qt::Horizontal).toString().toStdString(), "FCP %");
      grade->scrollTo(grade->model()->index(rj, 0));
      QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
                        grade->visualRect(grade->model()->index(rj, 0)).center());
      QTimer::singleShot(0, v, [v] {
        v->setProperty("ocupada", false);
        v->findChild<QToolButton*>("BtnAlterar")->click();
      });
    }
  });
  vigia.start(25);
  QtUi qtui(janelas);
  qtui.openWindow(janela::FrmVisNfeInfo, {});
  vigia.stop();

  EXPECT_EQ(rotuloDoBotao, "Alíquotas por UF");
  EXPECT_EQ(mensagens, std::vector<std::string>{"Alíquota inválida para RJ: 'vinte'"});
  EXPECT_EQ(editor, 2);
  EXPECT_EQ(focoDepoisDaRecusa, "edtInterna");
  EXPECT_EQ(scalar("select concat_ws('|', ALIQ_INTERNA, ALIQ_FCP) from aliquota_uf where UF = 'RJ'"), "20.50|2.25");
  EXPECT_EQ(celulasRJ, "RJ|20,50|2,25|");
}

}  // namespace
