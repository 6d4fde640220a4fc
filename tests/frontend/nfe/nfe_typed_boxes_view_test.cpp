// The NF-e window's number and date boxes typed key by key as an operator types them: pt-BR
// numbers and dd/mm/aaaa dates accepted, everything else refused with one message naming the box's
// caption, the focus kept on that box, and nothing written.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <tuple>

#include "app/regras_item.h"
#include "platform/text.h"
#include "frontend/nfe/frm_cad_nfe_dados_view.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

// Drives the NF-e window with real key and mouse events and checks what follows: the messages
// shown, the box holding the focus, the items in memory and the rows stored. SetUp builds the
// window object, puts a view over it, activates the view and gives the note a recipient in São
// Paulo. A test then types with digitar, adds items through inserir or Button1 and saves with
// BtnGravar. The ui object collects messages and holds the answers to questions, so tests clear or
// set it before the step they check.
class NfeTypedBoxesTest : public NfeFixture {
 protected:
  QtUi qtui{janelas};
  std::unique_ptr<FrmCadNfeDados> janela;
  // Built over *janela, so it has to go before the window object does, both in TearDown and when a
  // test reopens the window.
  std::unique_ptr<FrmCadNfeDadosView> view;

  // The view must be the active window before a test types: QApplication::focusWidget() gives null
  // while no window of the application is active, and the focus checks would then fail for the
  // wrong reason.
  void SetUp() override {
    NfeFixture::SetUp();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    view = std::make_unique<FrmCadNfeDadosView>(*janela, *dmNFE, qtui, nullptr);
    view->show();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
    // No control is used to pick the recipient, so the field is set directly and the change
    // handler is then called by hand, through the view.
    janela->setCampo(janela->nota(), "CADASTRO_ID", kClienteSP);
    view->rodar([this] { janela->aoMudarDestinatario(); });
  }
  // Takes things down in the reverse order of SetUp: the view, the window object after its
  // FormDestroy, and last the base fixture, which still runs SQL. janela is used without a null
  // check, so a test that replaces the window must leave a live one here.
  void TearDown() override {
    view.reset();
    janela->FormDestroy();
    janela.reset();
    NfeFixture::TearDown();
  }
  // The window's controls by name.
  struct Form {
    QLineEdit *edtQuant, *edtValorUnit, *edtDesconti, *DBEdit1, *DBEdit7, *edtVALOR_FRETE, *edtParcelas, *edfCfop,
        *DATA_CONTIG;
    QPushButton *Button1, *BtnGravar;
    QTabWidget* PageControl1;
  };
  // Looks the controls up again on each call, so the pointers stay right after a test rebuilds the
  // view; one kept across view.reset() would dangle. The initialisers are positional and must
  // follow the order of Form's fields. A name the view lacks gives null.
  Form f() const {
    const auto e = [this](const char* nome) { return view->findChild<QLineEdit*>(nome); };
    return {e("edtQuant"), e("edtValorUnit"), e("edtDesconti"), e("DBEdit1"),
            e("DBEdit7"),  e("edtVALOR_FRETE"), e("edtParcelas"), e("edfCfop"), e("DATA_CONTIG"),
            view->findChild<QPushButton*>("Button1"), view->findChild<QPushButton*>("BtnGravar"),
            view->findChild<QTabWidget*>("PageControl1")};
  }
  // Types over a box's text as the operator does: into the box, everything selected, key by key.
  static void digitar(QLineEdit* caixa, const QString& texto) {
    // Ctrl+A and Backspace empty the box first, so an empty texto leaves it blank. The final
    // comparison catches a key that was not typed, which could otherwise pass for a refusal by the
    // window.
    caixa->setFocus();
    QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(caixa, Qt::Key_Backspace);
    const testsupport::Typed t = testsupport::typeKeys(texto);
    EXPECT_EQ(t.text, texto);
  }
  // Adds the notebook with the three texts given and checks nothing itself, so the caller looks at
  // the messages and the item count. The discount is typed last, which matters to the focus
  // checks.
  void inserir(const char* quant, const char* valorUnit, const char* desconto) {
    janela->produtoSelecionado = kCaderno;
    digitar(f().edtQuant, quant);
    digitar(f().edtValorUnit, valorUnit);
    digitar(f().edtDesconti, desconto);
    QTest::mouseClick(f().Button1, Qt::LeftButton);
  }
  std::string notas() { return scalar("select count(*) from nfe_dados"); }
  // Reaches the boxes that Form does not list.
  QLineEdit* caixa(const char* nome) const { return view->findChild<QLineEdit*>(nome); }
};

// Tells apart texts that are no number from numbers out of range. In pt-BR the dot groups
// thousands, so "1.000" is 1000 while "2.5" is refused as invalid. "-3" does parse and gets the
// zero-quantity message, and "10.000.000,00" parses and meets the price limit.
TEST_F(NfeTypedBoxesTest, TheItemBoxesTakePtBrNumbersAndRefuseTheRestWithTheNoteEntrysTexts) {
  struct Caso {
    const char *quant, *valorUnit, *desconto;
    std::string mensagem;  // empty: the item is added
    const char* foco;      // the caption of the box that keeps the focus
    // Compared for accepted rows only; a refused row leaves them at zero and unread.
    double quantidade = 0, preco = 0, descontoValor = 0;
  } casos[] = {
      {"1,5", "1.234,50", "", "", nullptr, 1.5, 1234.5, 0},
      // The line's discount in cents: 10 % of 4,26663936.
      {"0,3456", "12,3456", "10", "", nullptr, 0.3456, 12.3456, 0.43},
      {"1.000", "R$ 2,000", "100", "", nullptr, 1000, 2, 2000},
      {"abc", "10,00", "", "Quant: valor inválido: 'abc'", "Quant"},
      {"2.5", "10,00", "", "Quant: valor inválido: '2.5'", "Quant"},
      {"1.2.3", "10,00", "", "Quant: valor inválido: '1.2.3'", "Quant"},
      {"", "10,00", "", "Quant: valor inválido: ''", "Quant"},
      {"-3", "10,00", "", regras_item::kMsgQtdZero, "Quant"},
      {"1.000.000", "10,00", "", regras_item::kMsgQtdLimite, "Quant"},
      {"1", "dez", "", "Vr. Unit: valor inválido: 'dez'", "Vr. Unit"},
      {"1", "0,00", "", regras_item::kMsgValorZero, "Vr. Unit"},
      {"1", "1.000.000.000.000.000", "", "Vr. Unit: valor inválido: '1.000.000.000.000.000'", "Vr. Unit"},
      {"1", "10.000.000,00", "", regras_item::kMsgValorLimite, "Vr. Unit"},
      {"1", "10,00", "150", "Desc %: valor inválido: '150'", "Desc %"},
      {"1", "10,00", "-5", "Desc %: valor inválido: '-5'", "Desc %"},
      {"1", "10,00", "1,2,3", "Desc %: valor inválido: '1,2,3'", "Desc %"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.quant) + " x " + k.valorUnit + " - " + k.desconto + "%");
    ui.shown.clear();
    // The rows share one window and the accepted items pile up, so the count is compared with the
    // one before this row and not with a fixed number.
    const size_t antes = janela->itens().size();
    inserir(k.quant, k.valorUnit, k.desconto);
    if (k.mensagem.empty()) {
      EXPECT_TRUE(ui.messages().empty());
      ASSERT_EQ(janela->itens().size(), antes + 1);
      const ItemNota& i = janela->itens().back();
      EXPECT_DOUBLE_EQ(i.quant_com, k.quantidade);
      EXPECT_DOUBLE_EQ(i.valor_unit_com, k.preco);
      EXPECT_NEAR(i.valor_desconto, k.descontoValor, 1e-9);
      continue;
    }
    // Comparing the whole vector also fails on a second message, so a refusal has to stop at the
    // first bad box.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{k.mensagem});
    EXPECT_EQ(janela->itens().size(), antes);
    // Any caption other than the first two falls through to the discount box, so a row about a
    // further box needs its own branch here.
    QLineEdit* foco = std::string(k.foco) == "Quant"      ? f().edtQuant
                      : std::string(k.foco) == "Vr. Unit" ? f().edtValorUnit
                                                          : f().edtDesconti;
    // The discount box was the last one typed into, so finding the focus on the quantity or the
    // price shows that the refusal moved it there.
    EXPECT_EQ(QApplication::focusWidget(), foco);
  }
}

TEST_F(NfeTypedBoxesTest, ABoxTheSaveRefusesIsNamedKeepsTheFocusAndNothingIsWritten) {
  // A valid item goes in first, so the box under test is the one thing wrong with the note.
  inserir("1,5", "1.234,50", "");
  ASSERT_EQ(janela->itens().size(), 1u);
  // The contingency page is found by its caption, with -1 when there is none. The freight and
  // invoice pages are given below by index, 2 and 3, so reordering the tabs breaks those rows.
  const int contingencia = [this] {
    for (int i = 0; i < f().PageControl1->count(); ++i)
      if (f().PageControl1->tabText(i) == QStringLiteral("Contingência")) return i;
    return -1;
  }();
  ASSERT_GE(contingencia, 0);
  struct Caso {
    QLineEdit* caixa;
    // The page to open before typing; -1 opens none.
    int pagina;
    const char* texto;
    std::string mensagem;
    const char* certo;  // what puts it right, so the next case meets only its own box
  } casos[] = {
      {f().DBEdit7, -1, "31/02/2027", "Entrada: data inválida: '31/02/2027'", "15/12/2026"},
      {f().DBEdit7, -1, "2027-03-15", "Entrada: data inválida: '2027-03-15'", "15/12/2026"},
      {f().DBEdit7, -1, "15/13/2027", "Entrada: data inválida: '15/13/2027'", "15/12/2026"},
      {f().DBEdit1, -1, "abc", "Número: valor inválido: 'abc'", "1"},
      {f().edtVALOR_FRETE, 2, "1.2.3", "Valor do Frete: valor inválido: '1.2.3'", "0,00"},
      {f().edtParcelas, 3, "duas", "Parcelas: valor inválido: 'duas'", "1"},
      {caixa("edtDescFatura"), 3, "1,2,3", "Desconto da Fatura: valor inválido: '1,2,3'", ""},
      {f().DATA_CONTIG, contingencia, "31/02/2027", "Data: data inválida: '31/02/2027'", ""},
      {f().DATA_CONTIG, contingencia, "2027-03-15", "Data: data inválida: '2027-03-15'", ""},
      {f().DATA_CONTIG, contingencia, "hoje", "Data: data inválida: 'hoje'", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.texto);
    ui.shown.clear();
    if (k.pagina >= 0) f().PageControl1->setCurrentIndex(k.pagina);
    digitar(k.caixa, k.texto);
    // Leaves the box's page before saving. A box on a hidden page cannot hold the focus, so the
    // check below passes only if the save brought its page back.
    f().PageControl1->setCurrentIndex(0);
    QTest::mouseClick(f().BtnGravar, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{k.mensagem});
    EXPECT_EQ(QApplication::focusWidget(), k.caixa);
    // The refused text stays as typed for the operator to correct.
    EXPECT_EQ(k.caixa->text().toStdString(), k.texto);
    EXPECT_EQ(notas(), "0");
    // Without this the bad text would still be there for the next row's save. The invoice discount
    // is put right by emptying it, and the last save goes through with it blank.
    digitar(k.caixa, k.certo);
  }
  // Once every box holds a value the note is written as typed.
  ui.shown.clear();
  ui.confirms = {false};  // "Deseja visualizar a nota ?"
  digitar(f().DBEdit7, "15/12/2026");
  f().PageControl1->setCurrentIndex(contingencia);
  // One day earlier than the entry date, so that two swapped date columns would show in the checks
  // below.
  digitar(f().DATA_CONTIG, "14/12/2026");
  QTest::mouseClick(f().BtnGravar, Qt::LeftButton);
  ASSERT_EQ(notas(), "1") << testing::PrintToString(ui.messages());
  EXPECT_EQ(scalar("select DATA_ENT from nfe_dados"), "2026-12-15");
  EXPECT_EQ(scalar("select DATA_CONTIG from nfe_dados"), "2026-12-14");
  EXPECT_EQ(f().DATA_CONTIG->text().toStdString(), "14/12/2026");
  EXPECT_EQ(scalar("select concat(QUANT_COM, ' ', VALOR_UNIT_COM) from nfe_produto_nota"), "1.5 1234.5");
  // The box shows the stored date as the operator writes it.
  EXPECT_EQ(f().DBEdit7->text().toStdString(), "15/12/2026");
}

// The freight, the other expenses and the invoice's discount typed key by key show the note's
// whole value in "Total da Nota" and in the group "Fatura" at once; "Gravar" bills it.
TEST_F(NfeTypedBoxesTest, ExpensesAndTheInvoiceDiscountTypedShowTheNotesValueAndTheSaveBillsIt) {
  inserir("10", "10,00", "");  // 100,00
  ASSERT_EQ(janela->itens().size(), 1u);
  f().PageControl1->setCurrentIndex(2);
  digitar(f().edtVALOR_FRETE, "12,50");
  digitar(caixa("edtVALOR_OUTRO"), "0,49");
  // Read while edtVALOR_OUTRO still has the focus, so the total has to follow the keys and not
  // wait for the box to be left: 100,00 + 12,50 + 0,49 = 112,99.
  EXPECT_EQ(caixa("RxDBCalcEdit15")->text().toStdString(), "112,99");
  f().PageControl1->setCurrentIndex(3);
  QTest::mouseClick(view->findChild<QCheckBox*>("cbDuplicatas"), Qt::LeftButton);
  digitar(f().edtParcelas, "2");
  digitar(caixa("edtDescFatura"), "2,99");
  EXPECT_EQ(caixa("edtValorFatura")->text().toStdString(), "112,99");
  // 112,99 less the 2,99 of discount; the two instalments checked below are halves of this 110,00.
  EXPECT_EQ(caixa("edtLiqFatura")->text().toStdString(), "110,00");
  EXPECT_TRUE(caixa("edtValorFatura")->isReadOnly());
  EXPECT_TRUE(caixa("edtLiqFatura")->isReadOnly());
  ui.confirms = {false};  // "Deseja visualizar a nota ?"
  QTest::mouseClick(f().BtnGravar, Qt::LeftButton);
  ASSERT_EQ(notas(), "1") << testing::PrintToString(ui.messages());
  // format(..., 2) fixes two decimals, so the text compared does not depend on the scale the
  // columns are stored with.
  EXPECT_EQ(scalar("select concat(format(VALOR_ORIG, 2), ' ', format(DESCONTO, 2), ' ', format(VALOR_LIQ, 2)) from "
                   "nfe_fatura"),
            "112.99 2.99 110.00");
  EXPECT_EQ(scalar("select group_concat(format(VALOR_DUPLICATA, 2) order by NFE_DUPLICATA_ID) from nfe_duplicata"),
            "55.00,55.00");
  // The invoice's discount lowers what is billed, not the value of the note itself.
  EXPECT_EQ(scalar("select format(VALOR_NF, 2) from nfe_dados"), "112.99");
  // The group shows the invoice's number once it is written.
  EXPECT_EQ(caixa("edtNumFatura")->text().toStdString(), scalar("select NUM_FATURA from nfe_fatura"));
}

TEST_F(NfeTypedBoxesTest, TheItemsRateBoxesRefuseWhatTheIcmsBoxRefusesAndAnAcceptedRateComputesTheValueInCents) {
  // The fixture leaves the issuer under the Simples Nacional. The normal regime is set before the
  // item is added, so that the item has an ICMS base for the rate to act on.
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  // 2 × 25,90 less 10 %: the net value 46,62 is every base.
  janela->produtoSelecionado = kCaneta;
  // Typed here and not through inserir, which would choose the notebook.
  digitar(f().edtQuant, "2");
  digitar(f().edtValorUnit, "25,90");
  digitar(f().edtDesconti, "10");
  QTest::mouseClick(f().Button1, Qt::LeftButton);
  ASSERT_EQ(janela->itens().size(), 1u) << testing::PrintToString(ui.messages());
  f().PageControl1->setCurrentIndex(1);
  const auto caixa = [this](const char* nome) { return view->findChild<QLineEdit*>(nome); };
  struct Caixa {
    QLineEdit* caixa;
    const char* legenda;
  } caixas[] = {{caixa("DBEdit20"), "Alíquota ICMS"}, {caixa("DBEdit36"), "Alíquota PIS"}, {caixa("DBEdit39"), "Alíquota COFINS"}};
  // A snapshot of the three rates and their values, taken before and after a refused text to show
  // that neither changed.
  const auto estado = [this] {
    const ItemNota& i = janela->itens()[0];
    return std::make_tuple(i.icms_aliquota, i.icms_valor, i.pis_ppis, i.pis_valor, i.cofins_pcofins, i.cofins_valor);
  };
  for (const Caixa& c : caixas) {
    ASSERT_NE(c.caixa, nullptr) << c.legenda;
    // "1e1" and "0x10" are numbers to a C-style parser (10 and 16), and "1.65" is one with a
    // decimal point; none of them is a pt-BR number.
    for (const char* texto : {"abc", "1e1", "0x10", "1.65", "-1"}) {
      SCOPED_TRACE(std::string(c.legenda) + " = " + texto);
      ui.shown.clear();
      const auto antes = estado();
      digitar(c.caixa, texto);
      // Tab leaves the box, which is when the rate is checked; a refusal has to bring the focus
      // back.
      QTest::keyClick(c.caixa, Qt::Key_Tab);
      EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(c.legenda) + ": valor inválido: '" + texto + "'"});
      EXPECT_EQ(QApplication::focusWidget(), c.caixa);
      EXPECT_EQ(estado(), antes);
    }
  }
  // An accepted rate computes the value over the item's base, in cents: 46,62 × 1,65 % is 0,76923.
  for (const Caixa& c : caixas) {
    SCOPED_TRACE(c.legenda);
    ui.shown.clear();
    digitar(c.caixa, "1,65");
    QTest::keyClick(c.caixa, Qt::Key_Tab);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  }
  const ItemNota& i = janela->itens()[0];
  EXPECT_DOUBLE_EQ(i.icms_aliquota, 1.65);
  EXPECT_DOUBLE_EQ(i.icms_valor, 0.77);
  EXPECT_DOUBLE_EQ(i.pis_ppis, 1.65);
  EXPECT_DOUBLE_EQ(i.pis_valor, 0.77);
  EXPECT_DOUBLE_EQ(i.cofins_pcofins, 1.65);
  EXPECT_DOUBLE_EQ(i.cofins_valor_bc, 46.62);
  EXPECT_DOUBLE_EQ(i.cofins_valor, 0.77);
  // With a single item the header's COFINS equals the item's, so this shows the header was brought
  // up to date as well.
  EXPECT_DOUBLE_EQ(janela->nota().fieldByName("VALOR_COFINS").toDouble(), 0.77);
  EXPECT_EQ(caixa("DBEdit39")->text().toStdString(), "1,65");
  EXPECT_EQ(caixa("DBEdit40")->text().toStdString(), "0,77");
}

TEST_F(NfeTypedBoxesTest, AnIcmsRateTypedAboveTheInterstateOneIsRefusedAtItsBoxWhichKeepsTheFocus) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  // Replaces the São Paulo recipient of SetUp before the item is added, because the item's rate
  // depends on the recipient's state.
  janela->setCampo(janela->nota(), "CADASTRO_ID", kClienteRJ);
  view->rodar([this] { janela->aoMudarDestinatario(); });
  // 2 × 25,90 less 10 % to RJ: the interstate 12 % over 46,62.
  janela->produtoSelecionado = kCaneta;
  digitar(f().edtQuant, "2");
  digitar(f().edtValorUnit, "25,90");
  digitar(f().edtDesconti, "10");
  QTest::mouseClick(f().Button1, Qt::LeftButton);
  ASSERT_EQ(janela->itens().size(), 1u) << testing::PrintToString(ui.messages());
  // The pen's own record holds 18 %, so the 12 % comes from the destination.
  EXPECT_EQ(janela->itens()[0].icms_aliquota, 12);
  f().PageControl1->setCurrentIndex(1);
  QLineEdit* aliquota = view->findChild<QLineEdit*>("DBEdit20");
  ASSERT_NE(aliquota, nullptr);
  ui.shown.clear();
  // A well-formed number, refused only because it is above the interstate 12 %.
  digitar(aliquota, "18");
  QTest::keyClick(aliquota, Qt::Key_Tab);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Alíquota ICMS: numa saída para outro estado a alíquota é no "
                                                    "máximo a interestadual (12,00 %)."});
  EXPECT_EQ(QApplication::focusWidget(), aliquota);
  EXPECT_EQ(janela->itens()[0].icms_aliquota, 12);
  // Still the value at 12 %: 46,62 × 12 % = 5,5944, so 5,59.
  EXPECT_DOUBLE_EQ(janela->itens()[0].icms_valor, 5.59);
  ui.shown.clear();
  // A rate below the ceiling is accepted: 46,62 × 7 % = 3,2634, so 3,26.
  digitar(aliquota, "7");
  QTest::keyClick(aliquota, Qt::Key_Tab);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  EXPECT_EQ(janela->itens()[0].icms_aliquota, 7);
  EXPECT_DOUBLE_EQ(janela->itens()[0].icms_valor, 3.26);
}

TEST_F(NfeTypedBoxesTest, AReopenedNoteOffersItsCfopToTheItemsAddedNext) {
  inserir("2", "10,00", "");
  // Written straight into the item. It differs from the 5102 proposed for an ordinary sale within
  // the state, so finding it again after reopening points to the stored note.
  janela->itens().back().cfop = "5405";
  ui.confirms = {false};
  QTest::mouseClick(f().BtnGravar, Qt::LeftButton);
  const int id = std::stoi(scalar("select NFE_DADOS_ID from nfe_dados"));
  // The old view goes and FormDestroy runs before the new window is made. The assignment that
  // follows builds the new object first and destroys the old one afterwards, so for a moment both
  // exist.
  view.reset();
  janela->FormDestroy();
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  // Takes the id of the stored note to reopen, and is set before the view is built over the
  // window.
  janela->novo = id;
  view = std::make_unique<FrmCadNfeDadosView>(*janela, *dmNFE, qtui, nullptr);
  view->show();
  QApplication::setActiveWindow(view.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::kWaitMs));
  EXPECT_EQ(f().edfCfop->text().toStdString(), "5405");
  ui.shown.clear();
  inserir("1", "3,00", "");
  ui.confirms = {false};
  QTest::mouseClick(f().BtnGravar, Qt::LeftButton);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  // The first 5405 is the stored item's; the second belongs to the item just added, which took it
  // from the box.
  EXPECT_EQ(scalar("select group_concat(PROD_CFOP order by NFE_PRODUTO_NOTA_ID) from nfe_produto_nota"), "5405,5405");
}

}  // namespace
