// The windows as the operator meets them, through real events: a right-click on a row of every list
// with a grid popup opens the popup with its items; Escape and the close request cancel the
// dialogs that ask something.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

#include "app/admin/frm_vis_usuario.h"
#include "app/admin/frm_vis_usuario_view.h"
#include "app/dm_usuario.h"
#include "app/finance/finance_views.h"
#include "app/finance/frm_vis_fin_cadastro.h"
#include "app/notes/dm_nota.h"
#include "app/notes/frm_fil_nota.h"
#include "app/notes/frm_vis_nota_compra.h"
#include "app/notes/notes_browse_views.h"
#include "app/records/frm_pes_cadastro.h"
#include "app/records/frm_vis_cadastro.h"
#include "app/records/frm_vis_estoque.h"
#include "app/records/frm_vis_produto.h"
#include "app/records/people_views.h"
#include "app/records/product_views.h"
#include "platform/report/font_table.h"
#include "tests/app/finance/finance_fixture.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

// Seeds a database with at least one row for the lists under test, then drives real list windows
// through Qt events and checks which popup entries appear and which dialogs give up. SetUp extends
// the finance fixture with two data modules and lends them to the shared context, and TearDown
// takes them back. The popup tests go through clicarNaLinha, which creates the controller, shows
// its view, right-clicks the first row and returns what the popup held. The last test shows the
// note filter dialog directly and closes it in three ways, comparing the dialog's result with the
// controller's.
class GridPopupsWindowTest : public FinanceFixture {
 protected:
  void SetUp() override {
    FinanceFixture::SetUp();
    // The base SetUp must come first, because both modules are built on its db and then hung on
    // its ctx.
    dmUsuario = std::make_unique<DmUsuario>(*db);
    dmNota = std::make_unique<DmNota>(*db);
    ctx->dmUsuario = dmUsuario.get();
    ctx->dmNota = dmNota.get();
    // Product 880 and its stock movement of 3 give the product and stock lists something to click;
    // clicarNaLinha reports an empty grid as a failure.
    db->session().exec(
        "insert into produto (produto_id, nItem, cProd, DESCRICAO, xProd, PRECO, ativo) values "
        "(880, '0', '880', 'ARROZ', 'ARROZ', 18.9, 'S')");
    db->session().exec(
        "insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values "
        "(880, curdate(), 3, 'PRODUTO_NO', '0')");
    // ATIVO 'N' makes this the person the inactive search finds; the people search case needs such
    // a row for "Ativar".
    db->session().exec("insert into cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, ATIVO) values "
                       "(20, 'Inativo', '', 1, 'N')");
    // A quote of today, so the browse offers "Gerar Nota de Saida".
    db->session().exec(
        "insert into nota (NOTA_ID, NUM_NOTA, DATA, VALOR, TIPONOTA, CADASTRO_ID, AGENTE_ID, TIPOPAG_ID) "
        "values (7, 7, '2026-01-12', 18.9, 0, 50, 1, (select min(TIPOPAG_ID) from tipopag))");
    linha({});
    // The inner joins drop the quote if user 1 or its payment type is absent, so a count of 1
    // proves the seed is complete. A fatal failure here makes googletest skip the test body.
    ASSERT_EQ(scalar("select count(*) from nota n join usuario u on (n.AGENTE_ID = u.USUARIO_ID) join tipopag t on "
                     "(n.TIPOPAG_ID = t.TIPOPAG_ID) where n.TIPONOTA = 0"),
              "1");
  }
  void TearDown() override {
    // The context holds plain pointers, and the modules die with this class's members, before the
    // base fixture's. Clearing them first leaves nothing dangling.
    ctx->dmNota = nullptr;
    ctx->dmUsuario = nullptr;
  }

  QtUi qtui{janelas};
  std::unique_ptr<DmUsuario> dmUsuario;
  std::unique_ptr<DmNota> dmNota;
};

// Shows a list window and right-clicks its grid's first row.
template <class C, class V>
testsupport::PopupSeen clicarNaLinha(C& c, QtUi& ui, const char* grade, const std::function<void(C&)>& antes = {},
                                     const std::function<void(C&)>& depois = {}) {
  c.FormCreate();
  // The two hooks differ in timing: antes prepares the controller before a view exists, while
  // depois acts once the window is shown and active.
  if (antes) antes(c);
  V v(c, ui, nullptr);
  v.show();
  QApplication::setActiveWindow(&v);
  // EXPECT is used because googletest's ASSERT macros return void and cannot stand in a function
  // that returns a value.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&v, testsupport::kWaitMs));
  if (depois) {
    depois(c);
    // The hook changes the controller directly, so the view already on screen has to be notified
    // before its grid is read.
    c.changed();
  }
  auto* g = v.template findChild<QTableView*>(grade);
  EXPECT_NE(g, nullptr);
  // An empty result alone could pass for a popup that rightly stayed shut, so a missing row is
  // recorded as a failure of its own.
  if (!g || g->model()->rowCount() == 0) {
    ADD_FAILURE() << "the grid " << grade << " has no row";
    return {};
  }
  auto visto = testsupport::rightClickRow(g, 0, 1);
  v.close();
  return visto;
}

TEST_F(GridPopupsWindowTest, ARightClickOnARowOpensEveryListsPopupWithItsItems) {
  struct Caso {
    const char* lista;
    std::function<testsupport::PopupSeen()> clicar;
    // itens lists what the popup shows, in order, and habilitados what can be chosen. For quotes
    // the popup shows three entries but enables two: "Devolução" is visible and disabled.
    QStringList itens, habilitados;
  };
  const Caso casos[] = {
      {"people",
       [&] {
         FrmVisCadastro c(*ctx, qtui);
         return clicarNaLinha<FrmVisCadastro, FrmVisCadastroView>(c, qtui, "RxDBGrid1");
       },
       {"Movimentações > Financeiro", "Movimentações > Mercadorias"},
       {"Movimentações > Financeiro", "Movimentações > Mercadorias"}},
      {"people search (an inactive person)",
       [&] {
         FrmPesCadastro c(*ctx, qtui);
         // The search first lists active people, whose popup would be empty, so the switch to
         // inactive ones and the new search are passed as depois.
         return clicarNaLinha<FrmPesCadastro, FrmPesCadastroView>(c, qtui, "DBGrid1", {}, [](FrmPesCadastro& pesquisa) {
           pesquisa.estado = FrmPesCadastro::kDesativados;
           pesquisa.pesquisar();
         });
       },
       {"Ativar"},
       {"Ativar"}},
      {"products",
       [&] {
         FrmVisProduto c(*ctx, qtui);
         return clicarNaLinha<FrmVisProduto, FrmVisProdutoView>(c, qtui, "RxDBGrid1");
       },
       {"Abrir Embalagem", "Conferir cadastros fiscais"},
       {"Abrir Embalagem", "Conferir cadastros fiscais"}},
      {"stock",
       [&] {
         FrmVisEstoque c(*ctx, qtui);
         return clicarNaLinha<FrmVisEstoque, FrmVisEstoqueView>(c, qtui, "RxDBGrid1");
       },
       {"Histórico do produto"},
       {"Histórico do produto"}},
      {"notes browse (quotes)",
       [&] {
         FrmVisNotaCompra c(*ctx, qtui, 0);
         return clicarNaLinha<FrmVisNotaCompra, FrmVisNotaCompraView>(c, qtui, "RxDBGrid1");
       },
       {"Imprimir", "Devolução", "Gerar Nota de Saida"},
       {"Imprimir", "Gerar Nota de Saida"}},
      {"a person's accounts",
       [&] {
         FrmVisFinCadastro c(*ctx, qtui, *dmFinanceiro);
         // Passed as antes, so person 50 is set before the view is built.
         return clicarNaLinha<FrmVisFinCadastro, FrmVisFinCadastroView>(
             c, qtui, "RxDBGrid1", [](FrmVisFinCadastro& contas) { contas.preencher({{"idcadastro", "50"}}); });
       },
       {"Pagamento"},
       {"Pagamento"}},
      {"users",
       [&] {
         FrmVisUsuario c(*ctx, qtui);
         return clicarNaLinha<FrmVisUsuario, FrmVisUsuarioView>(c, qtui, "RxDBGrid1");
       },
       {"Total", "Parcial", "PDV", "Senha provisória"},
       {"Total", "Parcial", "PDV", "Senha provisória"}},
  };
  for (const Caso& caso : casos) {
    // Every case fails on the same shared lines, so the trace is what tells which list was at
    // fault.
    SCOPED_TRACE(caso.lista);
    const auto visto = caso.clicar();
    EXPECT_TRUE(visto.opened);
    EXPECT_EQ(visto.items, caso.itens);
    EXPECT_EQ(visto.enabledItems, caso.habilitados);
  }
}

// The popups that depend on the row or on the user open nothing when they would be empty.
TEST_F(GridPopupsWindowTest, APopupWithNothingToOfferDoesNotOpen) {
  {
    FrmPesCadastro c(*ctx, qtui);  // CONSUMIDOR FINAL, active
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_FALSE((clicarNaLinha<FrmPesCadastro, FrmPesCadastroView>(c, qtui, "DBGrid1").opened));
  }
  {
    // Set before the controller is built. Each test has its own fixture, so the level needs no
    // restoring.
    usuario.sPermiID = "2";
    FrmVisUsuario c(*ctx, qtui);
    EXPECT_FALSE((clicarNaLinha<FrmVisUsuario, FrmVisUsuarioView>(c, qtui, "RxDBGrid1").opened));
  }
}

TEST_F(GridPopupsWindowTest, EscapeTheXAndTheCloseRequestCancelPesquisarNotas) {
  platform::report::FontTable fontes;
  using Fechar = std::function<testsupport::DialogEnd(QWidget*)>;
  const std::pair<const char*, Fechar> modos[] = {
      {"Escape", testsupport::pressEscape},
      {"the close request", testsupport::requestClose},
      {"the title's X",
       [](QWidget* d) {
         QTest::mouseClick(d->findChild<QPushButton*>("btnCloseForm"), Qt::LeftButton);
         // Built by hand in the order hidden, result, to match what the two helpers return.
         return testsupport::DialogEnd{!d->isVisible(), qobject_cast<QDialog*>(d)->result()};
       }},
  };
  for (const auto& [modo, fechar] : modos) {
    SCOPED_TRACE(modo);
    // A new controller and view for each way of closing, so a Cancel left by one cannot satisfy
    // the next.
    FrmFilNota c(*ctx, qtui, fontes, nullptr, nullptr);
    c.FormCreate();
    FrmFilNotaView v(c, qtui, nullptr);
    v.show();
    QApplication::setActiveWindow(&v);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v, testsupport::kWaitMs));
    const auto fim = fechar(&v);
    // A QDialog's result is Rejected even before it is closed, so that check proves little alone;
    // the window being hidden and the controller's Cancel show that the request was handled.
    EXPECT_TRUE(fim.hidden);
    EXPECT_EQ(fim.result, QDialog::Rejected);
    EXPECT_EQ(c.modalResult, ModalResult::Cancel);
  }
}

}  // namespace
