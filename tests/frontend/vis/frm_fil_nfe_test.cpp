// The browsers' period dialog: the opener's dates in, the confirmed dates out, nothing on cancel.

#include <gtest/gtest.h>

#include "app/janelas.h"
#include "frontend/vis/frm_fil_nfe.h"
#include "tests/app/app_fixture.h"

namespace {

using platform::Date;

class FrmFilNfeTest : public AppFixture {};

// The dates travel as dd/mm/yyyy text and are held as dates in between. The second one is changed
// from 28 February to 5 March before confirming, so the result must come from the fields and not
// from what the opener passed.
TEST_F(FrmFilNfeTest, TheDialogShowsTheOpenersPeriodAndHandsBackTheConfirmedOne) {
  FrmFilNfe c(*ctx);
  c.FormCreate();
  EXPECT_EQ(c.lblCaptionForm, "Período Notas Fiscais");
  c.preencher({{"DateEdit1", "01/02/2026"}, {"DateEdit2", "28/02/2026"}});
  EXPECT_EQ(c.DateEdit1, Date(2026, 2, 1));
  EXPECT_EQ(c.DateEdit2, Date(2026, 2, 28));
  c.DateEdit2 = Date(2026, 3, 5);
  c.BtnGravarClick();
  EXPECT_EQ(c.fechar(c.modalResult), ModalResult::Ok);
  EXPECT_EQ(c.resultado(), (WindowArgs{{"DateEdit1", "01/02/2026"}, {"DateEdit2", "05/03/2026"}}));

  FrmFilNfe cancelado(*ctx);
  cancelado.FormCreate();
  cancelado.BtnCancelarClick();
  EXPECT_EQ(cancelado.fechar(cancelado.modalResult), ModalResult::Cancel);
}

TEST_F(FrmFilNfeTest, AskingForAPeriodReturnsItOnlyWhenTheDialogSaysOk) {
  // One result is used up by each of the three calls: a confirmed period, a cancelled dialog, and
  // a confirmed one whose dates cannot be read. The last two both give no period, so a caller has
  // one test to make.
  ui.windowResults = {WindowResult{true, {{"DateEdit1", "10/01/2026"}, {"DateEdit2", "20/01/2026"}}},
                      WindowResult{false, {}}, WindowResult{true, {{"DateEdit1", "xx"}, {"DateEdit2", ""}}}};
  const auto periodo = frontend::pedirPeriodo(ui, Date(2026, 1, 1), Date(2026, 1, 31));
  ASSERT_TRUE(periodo);
  EXPECT_EQ(periodo->first, Date(2026, 1, 10));
  EXPECT_EQ(periodo->second, Date(2026, 1, 20));
  // Checked after the first call alone; the dialog was opened with the caller's own period as
  // text.
  ASSERT_EQ(ui.windows.size(), 1u);
  EXPECT_EQ(ui.windows[0].window, janela::FrmFilNfe);
  EXPECT_EQ(ui.windows[0].args, (WindowArgs{{"DateEdit1", "01/01/2026"}, {"DateEdit2", "31/01/2026"}}));
  EXPECT_FALSE(frontend::pedirPeriodo(ui, Date(2026, 1, 1), Date(2026, 1, 31)));
  EXPECT_FALSE(frontend::pedirPeriodo(ui, Date(2026, 1, 1), Date(2026, 1, 31)));
}

}  // namespace
