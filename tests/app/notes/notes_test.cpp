// The note entry window's controller and its saving, driven with a scripted operator against the
// test database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/janelas.h"
#include "platform/paths.h"
#include "tests/app/notes/notes_fixture.h"

namespace {

// Each test starts with two products that have a sale price and a cost: PARAFUSO at 10 and 4,
// PORCA at 2 and 0.5. The tests open a note with janela(tipo), where -1 is a sale, 1 a purchase
// and 0 a quote, put items in, save or cancel, and then compare the controller's fields with the
// rows in the database. Answers for dialogs go into the queues of ui before the call that opens
// the dialog.
class NotesTest : public NotesFixture {
 protected:
  void SetUp() override {
    NotesFixture::SetUp();
    parafuso = produto("PARAFUSO", "7890000000011", 10, 4);
    porca = produto("PORCA", "7890000000028", 2, 0.5);
  }
  // Database ids of the two products, set again in SetUp because gtest builds a new fixture object
  // for each test. Queries by PRODUTO_ID or ORIGEM_ID depend on them.
  long long parafuso = 0, porca = 0;
};

// Three PARAFUSO at 10 and one PORCA at 2 give 32. The line discount of 5 lowers the sub total to
// 27; the note's discount of 2 leaves the sub total alone and lowers only the total, to 25.
TEST_F(NotesTest, LineAndNoteDiscountsGiveTheSubtotalAndTheTotal) {
  auto c = janela(-1);
  item(*c, "7890000000011", "3");
  item(*c, "7890000000028", "1");
  ASSERT_EQ(c->itens().size(), 2u);
  descontoDaLinha(*c, 0, "5,00");  // PARAFUSO, first in product order
  EXPECT_EQ(ui.windows.back().window, janela::FrmCadVendaTemp);
  EXPECT_EQ(ui.windows.back().args.text("lblCaptionForm"), "PARAFUSO");
  EXPECT_DOUBLE_EQ(c->edtSubTotal, 27);
  c->aoMudarDesconto("2,00");
  // The typed discount reaches the totals at once, not at the next item.
  EXPECT_DOUBLE_EQ(c->edtSubTotal, 27);
  EXPECT_DOUBLE_EQ(c->edtTotalNota, 25);
  EXPECT_DOUBLE_EQ(c->qryEditNota.VALOR, 25);
}

// Amounts no shop sells: each road refuses them with its message and adds or changes nothing, for
// a sale, a purchase and a quote alike.
TEST_F(NotesTest, QuantitiesPricesAndDiscountsOutOfRangeAreRefusedOnEveryRoad) {
  // Amounts are typed in Brazilian form, with a dot between thousands and a comma before decimals.
  // Every row breaks one rule and keeps the other value valid, so the expected message can come
  // from one check only. Zero and negative share a message; 1.000.000 and 10.000.000,00 are the
  // first round values past the limits.
  const struct {
    const char* qtd;
    const char* preco;
    const char* mensagem;
  } itens[] = {
      {"0", "10,00", FrmCadNotaSaida::kMsgQtdZero},
      {"-2", "10,00", FrmCadNotaSaida::kMsgQtdZero},
      {"17.891.000.100.028", "10,00", FrmCadNotaSaida::kMsgQtdLimite},
      {"1.000.000", "10,00", FrmCadNotaSaida::kMsgQtdLimite},
      {"1", "0", FrmCadNotaSaida::kMsgValorZero},
      {"1", "-4,59", FrmCadNotaSaida::kMsgValorZero},
      {"1", "10.000.000,00", FrmCadNotaSaida::kMsgValorLimite},
  };
  for (int tipo : {-1, 1, 0}) {
    SCOPED_TRACE(tipo);
    auto c = janela(tipo);
    // The working rows of a note being typed sit in venda_temp under this key, so the count and
    // the rows read below belong to this window alone.
    const std::string n = std::to_string(c->chaveItens());
    // The add button.
    for (const auto& k : itens) {
      SCOPED_TRACE(std::string(k.qtd) + " x " + k.preco);
      // Messages pile up in ui.shown, so it is emptied before each attempt; otherwise the
      // comparison with a single expected message would also see the earlier refusals.
      ui.shown.clear();
      // Choosing the product fills the price box with the product's own price or cost, so the
      // values under test have to be typed after it.
      c->escolherProduto(*dmNota->produtoPorId(parafuso));
      c->edtqtd = k.qtd;
      c->edtvalorunit = k.preco;
      c->inserirProduto();
      EXPECT_EQ(ui.messages(), std::vector<std::string>{k.mensagem});
    }
    // The bar-code road takes the quantity box as it is.
    ui.shown.clear();
    item(*c, "7890000000011", "-2");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmCadNotaSaida::kMsgQtdZero});
    // Eight refusals, seven by the add button and one by bar code, must have left no working row
    // at all.
    EXPECT_EQ(venda_temp(n), "0");
    // The limits themselves are accepted.
    c->escolherProduto(*dmNota->produtoPorId(parafuso));
    c->edtqtd = "999.999,9999";
    c->edtvalorunit = "0,01";
    c->inserirProduto();
    c->escolherProduto(*dmNota->produtoPorId(porca));
    c->edtqtd = "0,001";
    c->edtvalorunit = "9.999.999,99";
    c->inserirProduto();
    ASSERT_EQ(c->itens().size(), 2u);
    // Each line is rounded to cents: 999999.9999 x 0.01 is 9999.999999 and 0.001 x 9999999.99 is
    // 9999.99999, so both come to 10000.00 and the sub total is 20000. The note discount of
    // 20.000,01 tried further down is therefore one cent too much.
    const double subtotal = c->edtSubTotal;
    // The item dialog's "Alterar": the row keeps its values.
    const struct {
      const char* qtd;
      const char* desconto;
      const char* preco;
      const char* mensagem;
    } alteracoes[] = {
        {"-1", "0", "10", FrmCadNotaSaida::kMsgQtdZero},
        {"1", "0", "0", FrmCadNotaSaida::kMsgValorZero},
        {"2", "-1", "10", FrmCadNotaSaida::kMsgDescontoItem},
        {"2", "20,01", "10", FrmCadNotaSaida::kMsgDescontoItem},
        {"2", "0", "99.999.999", FrmCadNotaSaida::kMsgValorLimite},
    };
    // The discount of a line may not be negative nor exceed quantity times price: 2 x 10 is 20, so
    // 20,01 is refused by a single cent.
    for (const auto& k : alteracoes) {
      SCOPED_TRACE(std::string("Alterar ") + k.qtd + " " + k.desconto + " " + k.preco);
      ui.shown.clear();
      // The scripted item dialog is accepted with these box values. The result has to be queued
      // before alterarItem, which opens the dialog and takes it.
      ui.windowResults.push_back({true, {{"edtQtd", k.qtd}, {"edtDesconto", k.desconto}, {"edtValorUnit", k.preco}}});
      c->linhaGrade = 1;  // PORCA
      c->alterarItem();
      EXPECT_EQ(ui.messages(), std::vector<std::string>{k.mensagem});
    }
    // The stored rows are read as well as the sub total, because a refused change could leave the
    // screen right and still have altered venda_temp.
    EXPECT_EQ(linhas("select concat(QUANTIDADE, ':', VALORUNIT, ':', DESCONTO) x from venda_temp where NOTA_ID = " + n +
                     " order by PRODUTO"),
              "999999.9999:0.01:0; 0.001:9999999.99:0");
    EXPECT_DOUBLE_EQ(c->edtSubTotal, subtotal);
    // The note's discount, typed or by percentage: below zero or above the sub total.
    for (const char* desconto : {"-0,01", "20.000,01"}) {
      ui.shown.clear();
      c->aoMudarDesconto(desconto);
      EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmCadNotaSaida::kMsgDescontoNota});
      EXPECT_EQ(c->RxDBCalcEdit2, "0,00");
    }
    // The percentage road ends in the same limits as the typed amount: -5 gives a discount below
    // zero, and 100,01 % of 20000 is 20002, more than the sub total.
    for (const char* porcento : {"-5", "100,01"}) {
      ui.shown.clear();
      ui.answers.push_back(std::string(porcento));
      c->descontoPorPercentual();
      EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmCadNotaSaida::kMsgDescontoNota});
    }
    EXPECT_DOUBLE_EQ(c->qryEditNota.DESCONTO, 0);
    EXPECT_DOUBLE_EQ(c->edtTotalNota, subtotal);
    // Cancelling only asks for the close; fecharSePedido carries it out. The pair ends this note
    // before the loop opens one of the next type.
    c->cancelar();
    c->fecharSePedido();
  }
}

// The checks made while typing do not cover rows that reach venda_temp by another way, so saving
// has to repeat them. Each case pairs a valid PARAFUSO line with one bad PORCA line, which shows
// that a single bad row stops the whole note.
TEST_F(NotesTest, GravarChecksTheWorkingRowsAgainAndWritesNothingForABadOne) {
  const struct {
    const char* linha;  // QUANTIDADE, VALORUNIT, DESCONTO of a row written elsewhere
    const char* mensagem;
  } casos[] = {
      {"-2, 4.59, 0", FrmCadNotaSaida::kMsgQtdZero},
      {"17891000100028, 4.59, 0", FrmCadNotaSaida::kMsgQtdLimite},
      {"1, 0, 0", FrmCadNotaSaida::kMsgValorZero},
      {"1, 10000000, 0", FrmCadNotaSaida::kMsgValorLimite},
      {"1, 4.59, 5", FrmCadNotaSaida::kMsgDescontoItem},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.linha);
    ui.shown.clear();
    auto c = janela(-1);
    item(*c, "7890000000011", "2");
    const std::string n = std::to_string(c->chaveItens());
    // The row goes straight into the table under the window's key, past the checks of the add
    // button. These values are SQL literals, hence the decimal point where the typed amounts have
    // a comma.
    db->session().exec("insert into venda_temp (PRODUTO, QUANTIDADE, VALORUNIT, DESCONTO, PRODUTO_ID, NOTA_ID) values "
                       "('PORCA', " + std::string(k.linha) + ", " + std::to_string(porca) + ", " + n + ")");
    // The working rows are read again so that the one just inserted belongs to the note that
    // gravarEFechar is about to check.
    dmNota->abreVendaTemp(n);
    c->gravarEFechar();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{k.mensagem});
    EXPECT_EQ(c->modalResult, ModalResult::None);
    EXPECT_EQ(c->qryEditNota.NUM_NOTA, "");
    // The valid PARAFUSO line must not have been booked either: its stock is still at zero, not at
    // -2.
    EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = " + std::to_string(parafuso)), "0");
    c->cancelar();
    c->fecharSePedido();
  }
  // A discount typed before an item was removed is above the sub total at saving.
  ui.shown.clear();
  auto c = janela(-1);
  item(*c, "7890000000011", "2");
  item(*c, "7890000000028", "1");
  // At this moment 21 is allowed, since 2 x 10 + 1 x 2 is 22. Removing PORCA drops the sub total
  // to 20, and only the check at saving can notice that the discount no longer fits.
  c->aoMudarDesconto("21,00");
  c->linhaGrade = 1;  // PORCA
  c->excluirItem();
  c->gravarEFechar();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmCadNotaSaida::kMsgDescontoNota});
  EXPECT_EQ(c->qryEditNota.NUM_NOTA, "");
  EXPECT_EQ(scalar("select count(*) from nota"), "0");
}

// The stored code has mixed letter case because a plain MySQL comparison can ignore case and, with
// many collations, trailing spaces. The three refused inputs differ from it in case, in a missing
// last letter and in an added space.
TEST_F(NotesTest, ABarCodeIsFoundOnlyAsStoredLetterCaseIncluded) {
  produto("ETIQUETA", "ABC123x", 1, 1);
  auto c = janela(-1);
  for (const char* digitado : {"abc123X", "ABC123", "ABC123x "}) {
    SCOPED_TRACE(digitado);
    ui.shown.clear();
    c->lerCodigoDeBarras(digitado);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Produto não Cadastrado"});
    // The refused code stays in the box and is selected, so that the operator can see what was
    // read and the next input replaces it instead of being appended.
    EXPECT_TRUE(c->edtPesEanSelecionado);
    EXPECT_EQ(c->edtPesEan, digitado);
  }
  EXPECT_TRUE(c->itens().empty());
  c->lerCodigoDeBarras("ABC123x");
  ASSERT_EQ(c->itens().size(), 1u);
  EXPECT_EQ(c->itens()[0].PRODUTO, "ETIQUETA");
}

TEST_F(NotesTest, AScannedBarCodeIsInsertedAtOnceWithTheQuantityBoxAndTheFocusBackInTheBarCodeBox) {
  // Asked for the quantity first or not, the scanner's next code must land in the bar-code box.
  for (bool insereQuantidade : {false, true}) {
    SCOPED_TRACE(insereQuantidade);
    // With this setting on, a product found by search waits in the boxes for its quantity. A
    // scanned code must be inserted at once either way, so both settings expect identical results.
    db->insereQuantidade = insereQuantidade;
    auto c = janela(-1);
    c->lerCodigoDeBarras("7890000000011");
    // The quantity box counts for the next code read and then returns to 1: the first scan took
    // the initial 1, the second takes this 3, and the box must show 1 again afterwards.
    c->edtqtd = "3";  // typed before the next scan
    c->lerCodigoDeBarras("7890000000028");
    ASSERT_EQ(c->itens().size(), 2u);
    EXPECT_DOUBLE_EQ(c->itens()[0].QUANTIDADE, 1);
    EXPECT_DOUBLE_EQ(c->itens()[0].VALORUNIT, 10);
    EXPECT_DOUBLE_EQ(c->itens()[1].QUANTIDADE, 3);
    EXPECT_DOUBLE_EQ(c->itens()[1].VALORUNIT, 2);
    EXPECT_EQ(c->edtqtd, "1");
    EXPECT_EQ(c->edtPesEan, "");
    EXPECT_EQ(c->foco, "edtPesEan");
    EXPECT_EQ(venda_temp(std::to_string(c->chaveItens())), "2");
    ModalResult r = ModalResult::Cancel;
    c->FormClose(r);
  }
}

// Both boxes need the complete text, although their look-up lists work with the beginning of it.
// The name is matched without regard to letter case; the code box accepts the bar code or the
// product code.
TEST_F(NotesTest, EnterInTheNameOrCodeBoxAddsOnlyTheProductItsWholeTextNames) {
  // PORCA gets a product code that is unlike its bar code, so a hit on P-10 can only come from
  // cProd.
  db->session().execBound("update produto set cProd = 'P-10' where produto_id = ?", {porca});
  const struct {
    const char* caso;
    // A pointer to the member function lets one table drive both boxes; texto is what the box
    // holds when Enter is pressed.
    void (FrmCadNotaSaida::*enter)(const std::string&);
    const char* texto;
    const char* produto;  // nothing: "Produto não Cadastrado"
  } casos[] = {
      {"name", &FrmCadNotaSaida::confirmarProduto, "PARAFUSO", "PARAFUSO"},
      {"name in another case", &FrmCadNotaSaida::confirmarProduto, "porca", "PORCA"},
      {"start of a name", &FrmCadNotaSaida::confirmarProduto, "PARA", nullptr},
      {"empty name box", &FrmCadNotaSaida::confirmarProduto, "", nullptr},
      {"bar code", &FrmCadNotaSaida::confirmarCodigo, "7890000000011", "PARAFUSO"},
      {"product code", &FrmCadNotaSaida::confirmarCodigo, "P-10", "PORCA"},
      {"start of a bar code", &FrmCadNotaSaida::confirmarCodigo, "789000000001", nullptr},
      {"empty code box", &FrmCadNotaSaida::confirmarCodigo, "", nullptr},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.caso);
    ui.shown.clear();
    auto c = janela(-1);
    // A product inserted before: an Enter that finds nothing must not add it again.
    c->lerCodigoDeBarras("7890000000028");
    ((*c).*k.enter)(k.texto);
    std::vector<std::string> itens;
    for (const auto& i : c->itens()) itens.push_back(i.PRODUTO);
    // When a product is expected, it joins the PORCA already there, and the case that names PORCA
    // again gives two PORCA lines. Without a match the grid must still hold the first line only,
    // along with the message.
    if (k.produto) {
      std::vector<std::string> esperados{"PORCA", k.produto};
      std::sort(esperados.begin(), esperados.end());  // the grid's order
      EXPECT_EQ(itens, esperados);
      EXPECT_TRUE(ui.messages().empty());
    } else {
      EXPECT_EQ(itens, std::vector<std::string>{"PORCA"});
      EXPECT_EQ(ui.messages(), std::vector<std::string>{"Produto não Cadastrado"});
    }
    ModalResult r = ModalResult::Cancel;
    c->FormClose(r);
  }
}

TEST_F(NotesTest, APurchaseTakesTheCostAndASaleOrQuoteThePrice) {
  for (int tipo : {-1, 0, 1}) {
    SCOPED_TRACE(tipo);
    auto c = janela(tipo);
    c->escolherProduto(*dmNota->produtoPorId(parafuso));
    // The boxes start with the cost only for a purchase, 4,00 here; a quote takes the sale price
    // because it can later become a sale.
    EXPECT_EQ(c->edtvalorunit, tipo == 1 ? "4,00" : "10,00");
    ModalResult r = ModalResult::Cancel;
    c->FormClose(r);
  }
}

TEST_F(NotesTest, QuantitiesAndPricesThatAreNotNumbersWriteNothing) {
  auto c = janela(-1);
  c->escolherProduto(*dmNota->produtoPorId(parafuso));
  // Three ways of not being a number: letters, two decimal commas and an empty box. Each attempt
  // must bring exactly one message, also where the other box holds a valid value.
  for (const auto& [qtd, preco] : std::vector<std::pair<std::string, std::string>>{{"x", "10"}, {"1", "1,2,3"}, {"", "1"}}) {
    ui.shown.clear();
    c->edtqtd = qtd;
    c->edtvalorunit = preco;
    c->inserirProduto();
    EXPECT_EQ(ui.messages().size(), 1u);
  }
  EXPECT_EQ(venda_temp(std::to_string(c->chaveItens())), "0");
}

TEST_F(NotesTest, ThePaymentTypesInstalmentsFillTheList) {
  db->session().exec("insert into tipopag (TIPOPAG_ID, DESCRICAO, TIPO, IDENTIFICA_CREDIARIO, PARCELAS) values "
                     "(90, 'Três vezes', 1, 0, 3), (91, 'Sem parcelas', 1, 0, 0)");
  auto c = janela(-1);
  c->FormCreate();
  c->escolherTipoPagamento(90);
  // PARCELAS is the highest number of instalments, so 3 offers the choices 1 to 3 with the first
  // one selected.
  EXPECT_EQ(c->edtParcelas, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(c->edtParcelasIndex, 0);
  c->escolherTipoPagamento(91);
  // A type with PARCELAS 0 must empty the list left by the type chosen before; a leftover entry
  // would let the note be saved with instalments that the type does not have.
  EXPECT_TRUE(c->edtParcelas.empty());
}

TEST_F(NotesTest, APaymentTypeWithoutInstalmentsWritesNone) {
  db->session().exec("insert into tipopag (TIPOPAG_ID, DESCRICAO, TIPO, IDENTIFICA_CREDIARIO, PARCELAS) values "
                     "(91, 'Sem parcelas', 1, 0, 0)");
  auto c = janela(-1);
  c->FormCreate();
  item(*c, "7890000000011");
  c->escolherTipoPagamento(91);
  c->gravarEFechar();
  const std::string n = c->qryEditNota.NUM_NOTA;
  // The four counts are the note, its lines in the two movement tables and its instalments. The
  // sale is saved in full, only without a financeiro row.
  EXPECT_EQ(restos(n), "1 1 1 0");
  EXPECT_EQ(c->iparcelas, 0);
}

// The sale is 2 x 10 less 1, so 19, and takes 2 from stock; the purchase is 3 x 4, so 12, and adds
// 3. Each case follows the amounts through nota, movimento, movimento_estoque and financeiro.
TEST_F(NotesTest, SavingASaleAndAPurchaseWritesTheirRows) {
  const struct {
    int tipo;
    const char* qtd;
    const char* descontoLinha;
    const char* nota;
    const char* movimento;
    const char* estoque;
    const char* financeiro;
    const char* saldo;
  } casos[] = {
      {-1, "2", "1,00", "-1 19 0 1 1", "PRODUTOS 2 19", "-2 NOTA_SAIDA 0 10", "1 19 0 Nota de saida", "-2"},
      {1, "3", "0", "1 12 0 1 1", "PRODUTOS 3 12", "3 NOTA_ENTRA 4 0", "-1 12 0 Nota de saida", "3"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.tipo);
    // Movements other than those made with the product are removed so that each case starts from a
    // zero balance. Without this the purchase would follow the sale's -2 and end at 1 instead of
    // 3.
    db->session().exec("delete from movimento_estoque where ORIGEM <> 'PRODUTO_NO'");
    auto c = janela(k.tipo);
    if (k.tipo == 1) c->escolherProduto(*dmNota->produtoPorId(parafuso));
    c->edtqtd = k.qtd;
    if (k.tipo == 1) {
      c->edtvalorunit = "4,00";
      c->inserirProduto();
    } else {
      item(*c, "7890000000011", k.qtd);
      descontoDaLinha(*c, 0, k.descontoLinha);
    }
    ui.confirms.push_back(false);  // cash: no change
    c->gravarEFechar();
    EXPECT_EQ(c->modalResult, ModalResult::Ok);
    const std::string n = c->qryEditNota.NUM_NOTA;
    // The note's number is its database id as text, which is why the tests use NUM_NOTA directly
    // in conditions on NOTA_ID.
    EXPECT_EQ(scalar("select NOTA_ID from nota where NUM_NOTA = '" + n + "'"), n);
    // VALOR is already net of the line discount, while DESCONTO holds only the note's own discount
    // and so stays 0 although the sale's line was reduced by 1.
    EXPECT_EQ(scalar("select concat(TIPONOTA, ' ', VALOR, ' ', DESCONTO, ' ', CADASTRO_ID, ' ', AGENTE_ID) from nota "
                     "where NOTA_ID = " + n),
              k.nota);
    // The item row keeps a positive quantity and the net value of the line, 19 for the sale, not
    // the unit price.
    EXPECT_EQ(scalar("select concat(ORIGEM, ' ', QUANTIDADE, ' ', VALOR) from movimento where NOTA_ID = " + n +
                     " and ORIGEM_ID = " + std::to_string(parafuso)),
              k.movimento);
    // The stock row carries the sign, -2 for a sale and 3 for a purchase, and the unit price
    // before discount. A sale fills VALORVENDA and a purchase VALORCUSTO, with 0 in the other
    // column.
    EXPECT_EQ(scalar("select concat(QUANTIDADE, ' ', ORIGEM, ' ', VALORCUSTO, ' ', VALORVENDA, ' ', DATA) from "
                     "movimento_estoque where ORIGEM_ID = '" + n + "'"),
              std::string(k.estoque) + " 2026-01-12");
    // TIPO has the opposite sign of the note's type: money comes in when goods go out. The single
    // instalment falls due on the date of the note.
    EXPECT_EQ(scalar("select concat(TIPO, ' ', VALOR, ' ', VALORDESCONTO, ' ', DESCRICAO, ' ', NOTA_ID, ' ', "
                     "ORIGEM, ' ', ORIGEM_ID, ' ', DE, ' ', DE_ID, ' ', DATA_VENCIMENTO, ' ', PARCELA) from "
                     "financeiro where NOTA_ID = " + n),
              std::string(k.financeiro) + " " + n + " " + n + " NOTA_SAIDA " + n + " CADASTRO 1 2026-01-12 1");
    // The rest of the instalment's row, as the note entry has always written it, under the session's company
    // (the parameters' issuer, 1); VALORTOTAL is the server's (its trigger), VALORPAGO none: not paid.
    const std::string valor = k.tipo == -1 ? "19" : "12";
    // The nullable columns go through ifnull because concat_ws leaves nulls out without a trace,
    // and the values after them would then appear to belong to the wrong column.
    EXPECT_EQ(scalar("select concat_ws('|', ifnull(CIAEMPRESA_ID, '-'), USUARIO_ID, DATA_LANCAMENTO, DATA_VENCIMENTO_ORI, "
                     "ifnull(DATA_PAGAMENTO, '-'), VALORDADO, VALORJUROS, VALORMULTA, VALORACRESCIMO, "
                     "ifnull(VALORTOTAL, '-'), ifnull(VALORPAGO, '-'), cast(DETALHES as char), JUROS_ID, TIPOPAG_ID, "
                     "CONTA_ID, CADASTRO_ID) from financeiro where NOTA_ID = " + n),
              std::string("1|1|2026-01-12|2026-01-12|-|") + valor + "|0|0|0|" + valor + "|-||1|0|1|1");
    EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = " + std::to_string(parafuso)), k.saldo);
    // A saved quote keeps its items in venda_temp under the note's id; a saved sale or purchase
    // must have nothing there.
    EXPECT_EQ(venda_temp(n), "0");
    ModalResult r = ModalResult::Ok;
    c->FormClose(r);
  }
}

TEST_F(NotesTest, InstalmentsFallDueByCalendarMonthsWithTheDayClamped) {
  // Customer 2 is made active so that the note can use him. Customer 1 would not do, since store
  // credit does not ask him for a first due date.
  db->session().exec("update cadastro set ATIVO = 'S' where CADASTRO_ID = 2");
  const struct {
    const char* primeiro;
    const char* vencimentos;
  } casos[] = {
      {"31/01/2024", "2024-01-31 2024-02-29 2024-03-31"},
      {"31/01/2025", "2025-01-31 2025-02-28 2025-03-31"},
  };
  // Each date is counted from the first one, not from the one before: 31/01/2024 gives 29/02 in a
  // leap year and then 31/03 again. Adding a month to the shortened date would give 29/03.
  for (const auto& k : casos) {
    SCOPED_TRACE(k.primeiro);
    auto c = janela(-1);
    c->escolherProduto(*dmNota->produtoPorId(parafuso));
    c->edtqtd = "10";
    c->inserirProduto();
    c->escolherCliente(*dmNota->clientePorId(2));
    c->escolherTipoPagamento(5);
    // The list starts at 1, so index 2 stands for three instalments.
    c->edtParcelasIndex = 2;
    ui.answers.push_back(std::string(k.primeiro));
    c->gravarEFechar();
    const std::string n = c->qryEditNota.NUM_NOTA;
    EXPECT_EQ(ui.shown.back().text, "1° Vencimento: Informe o primeiro vencimento");
    EXPECT_EQ(scalar("select group_concat(DATA_VENCIMENTO order by PARCELA separator ' ') from financeiro where "
                     "NOTA_ID = " + n),
              k.vencimentos);
    EXPECT_EQ(scalar("select group_concat(DATA_VENCIMENTO_ORI order by PARCELA separator ' ') from financeiro where "
                     "NOTA_ID = " + n),
              k.vencimentos);
    EXPECT_EQ(scalar("select count(*) from financeiro where NOTA_ID = " + n + " and VALOR = VALORDADO and DE_ID = 2 "
                     "and CADASTRO_ID = 2 and TIPOPAG_ID = 5"),
              "3");
    // Ten pieces at 10 make 100, and 100 / 3 rounds to 33.33. The last instalment takes the cent
    // left over, 33.34, so that the three add up to the note's value.
    EXPECT_EQ(scalar("select group_concat(VALOR order by PARCELA separator ' ') from financeiro where NOTA_ID = " + n),
              "33.33 33.33 33.34");
    EXPECT_EQ(c->iparcelas, 3);
    ModalResult r = ModalResult::Ok;
    c->FormClose(r);
  }
}

TEST_F(NotesTest, StoreCreditAsksTheFirstDueDateOnlyForACustomerAboveOne) {
  db->session().exec("update cadastro set ATIVO = 'S' where CADASTRO_ID = 2");
  for (long long cliente : {1, 2}) {
    SCOPED_TRACE(cliente);
    ui.shown.clear();
    auto c = janela(-1);
    item(*c, "7890000000011");
    c->escolherCliente(*dmNota->clientePorId(cliente));
    c->escolherTipoPagamento(5);
    if (cliente > 1) ui.answers.push_back(std::nullopt);  // cancelled: the note's date stays
    c->gravarEFechar();
    // Customer 1, the final consumer, gets no question at all and customer 2 only the one for the
    // date. The question about change does not appear for store credit.
    EXPECT_EQ(ui.shown.size(), cliente > 1 ? 1u : 0u);
    EXPECT_EQ(c->datainicio, platform::Date(2026, 1, 12));
    EXPECT_EQ(c->modalResult, ModalResult::Ok);
  }
}

TEST_F(NotesTest, AFirstDueDateThatIsNotADateWritesNothingAndTheNoteCanBeSavedAgain) {
  db->session().exec("update cadastro set ATIVO = 'S' where CADASTRO_ID = 2");
  auto c = janela(-1);
  item(*c, "7890000000011");
  c->escolherCliente(*dmNota->clientePorId(2));
  c->escolherTipoPagamento(5);
  const std::string notas = scalar("select count(*) from nota");
  // The key is read before saving so that the rows can still be looked up by it whatever the
  // attempt does to the note.
  const std::string chave = std::to_string(c->chaveItens());
  ui.answers.push_back(std::string("31/02/2026"));
  c->gravarEFechar();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"1° Vencimento: data inválida: '31/02/2026'"});
  EXPECT_EQ(c->modalResult, ModalResult::None);
  EXPECT_EQ(scalar("select count(*) from nota"), notas);
  EXPECT_EQ(c->qryEditNota.NUM_NOTA, "");
  // The working row survives the refused date. That is what allows the second gravarEFechar below
  // to save the same note in the same window without typing the item again.
  EXPECT_EQ(venda_temp(chave), "1");
  ui.answers.push_back(std::string("28/02/2026"));
  c->gravarEFechar();
  const std::string n = c->qryEditNota.NUM_NOTA;
  EXPECT_EQ(restos(n), "1 1 1 1");
  EXPECT_EQ(scalar("select DATA_VENCIMENTO from financeiro where NOTA_ID = " + n), "2026-02-28");
}

// The note is 2 x 10, so 20: 25 gives 5,00 change, 1.020,5 gives 1.000,50 and 30,82 gives 10,82,
// while 19,99 is one cent short.
TEST_F(NotesTest, TheChangeDialogShowsTheChangeOrSaysTheAmountIsShort) {
  const struct {
    bool calcular;
    const char* dado;
    std::vector<std::string> mensagens;
  } casos[] = {
      {true, "25", {"Valor do Troco :  5,00"}},
      {true, "1.020,5", {"Valor do Troco :  1.000,50"}},
      {true, "30,82", {"Valor do Troco :  10,82"}},
      {true, "19,99", {"O valor em Dinheiro esta menor que o valor total da nota."}},
      {true, "vinte", {"Dinheiro: valor inválido: 'vinte'"}},
      {false, nullptr, {}},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.dado ? k.dado : "-");
    ui.shown.clear();
    auto c = janela(-1);
    item(*c, "7890000000011", "2");
    ui.confirms.push_back(k.calcular);
    // Where the operator declines the calculation, dado is null and no amount is queued, because
    // no amount is asked for.
    if (k.dado) ui.answers.push_back(std::string(k.dado));
    c->gravarEFechar();
    EXPECT_EQ(ui.shown.front().text, "Deseja calcular o troco ?");
    EXPECT_EQ(ui.messages(), k.mensagens);
    // The change is only information for the operator. The note is saved in full in every case,
    // also when the amount is short or is not a number.
    EXPECT_EQ(restos(c->qryEditNota.NUM_NOTA), "1 1 1 1");
  }
}

TEST_F(NotesTest, AFailingInstalmentInsertLeavesNothingOfTheNoteAndKeepsItsItems) {
  // The trigger makes the database reject the instalment when the insert arrives. Note, lines and
  // stock must share its transaction, since otherwise they would remain without the money that
  // belongs to them.
  db->session().exec(
      "create trigger recusa_parcela before insert on financeiro for each row "
      "signal sqlstate '45000' set message_text = 'parcela recusada'");
  auto c = janela(-1);
  item(*c, "7890000000011", "2");
  item(*c, "7890000000028");
  const std::string notas = scalar("select count(*) from nota");
  const std::string chave = std::to_string(c->chaveItens());
  c->gravarEFechar();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_NE(ui.messages()[0].find("parcela recusada"), std::string::npos);
  EXPECT_EQ(c->modalResult, ModalResult::None);
  EXPECT_EQ(scalar("select count(*) from nota"), notas);
  EXPECT_EQ(c->qryEditNota.NUM_NOTA, "");
  // The stock is back at zero, so the movement was rolled back together with the note.
  EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = " + std::to_string(parafuso)), "0");
  EXPECT_EQ(venda_temp(chave), "2");
  // No receipt may be handed out for a note that the database does not hold.
  EXPECT_TRUE(recibo->chamadas.empty());

  // With the cause gone, the same window saves the same two items, which shows that the failed
  // attempt left the controller usable and did not use up its working rows.
  db->session().exec("drop trigger recusa_parcela");
  ui.confirms.push_back(false);
  c->gravarEFechar();
  EXPECT_EQ(c->modalResult, ModalResult::Ok);
  const std::string n = c->qryEditNota.NUM_NOTA;
  EXPECT_EQ(restos(n), "1 2 2 1");
  EXPECT_EQ(venda_temp(chave), "0");
}

// A quote moves neither stock nor money, so venda_temp is the only place that holds its items.
// They must outlive the window until the quote is turned into a sale.
TEST_F(NotesTest, AQuoteKeepsItsItemsAndBecomesASaleThroughTheSameWindow) {
  auto q = janela(0);
  EXPECT_FALSE(q->RxSpeedButton1Visible);
  EXPECT_FALSE(q->cbPrint);
  item(*q, "7890000000011", "2");
  item(*q, "7890000000028", "3");
  q->gravarEFechar();
  const std::string n = q->qryEditNota.NUM_NOTA;
  ModalResult r = ModalResult::Ok;
  q->FormClose(r);
  EXPECT_EQ(restos(n), "1 0 0 0");
  // On saving, the items pass from the window's temporary key to the id of the note, where a later
  // opening finds them.
  EXPECT_EQ(venda_temp(n), "2");
  EXPECT_EQ(scalar("select concat(TIPONOTA, ' ', VALOR) from nota where NOTA_ID = " + n), "0 26");
  EXPECT_TRUE(recibo->chamadas.empty());

  // Opened and closed again: the quote's items stay.
  auto aberta = janela(0, false, std::stoll(n));
  EXPECT_EQ(aberta->itens().size(), 2u);
  EXPECT_FALSE(aberta->cbPrintEnabled);
  EXPECT_FALSE(aberta->RxSpeedButton1Visible);
  r = ModalResult::Cancel;
  aberta->FormClose(r);
  EXPECT_EQ(venda_temp(n), "2");

  // With the last argument set, the saved quote is opened to be turned into a sale. Saving then
  // changes the type to -1 and books the lines.
  auto g = janela(0, false, std::stoll(n), true);
  ui.confirms.push_back(false);
  g->gravarEFechar();
  EXPECT_EQ(g->tiponota, -1);
  r = ModalResult::Ok;
  g->FormClose(r);
  EXPECT_EQ(scalar("select TIPONOTA from nota where NOTA_ID = " + n), "-1");
  // Still a single note row: the quote itself became the sale and kept its number. The two lines
  // and the instalment are new, and the working rows are used up.
  EXPECT_EQ(restos(n), "1 2 2 1");
  EXPECT_EQ(linhas("select concat(PRODUTO_ID, ':', QUANTIDADE) x from movimento_estoque where ORIGEM_ID = '" + n +
                   "' order by PRODUTO_ID"),
            std::to_string(parafuso) + ":-2; " + std::to_string(porca) + ":-3");
  EXPECT_EQ(venda_temp(n), "0");
  // The quote's print box stayed ticked: the sale's receipt, after the commit.
  ASSERT_EQ(recibo->chamadas.size(), 1u);
  EXPECT_EQ(recibo->chamadas[0].notaGravada, n + " -1");
}

// A saved note reopened shows each line's unit price from its stock movement and its line
// discount, so the lines, the sub total and the note's discount give the stored total; "Parcelas"
// and the payment type are the note's own.
TEST_F(NotesTest, AnOpenedSaleOrPurchaseShowsItsPricesDiscountsTotalsAndInstalments) {
  const long long sabao = produto("SABAO", "7890000000042", 4.59, 2.1);
  for (int tipo : {-1, 1}) {
    SCOPED_TRACE(tipo);
    auto c = janela(tipo);
    const struct {
      long long produto;
      const char* qtd;
      // PARAFUSO appears twice at different prices, so a reopened note has to pair each line with
      // its own stock movement; matching by product alone would show the wrong price on one of
      // them.
      const char* preco;
    } linhasNota[] = {{sabao, "3", "4,59"}, {parafuso, "2", "10,00"}, {parafuso, "1", "9,50"}};
    for (const auto& l : linhasNota) {
      c->escolherProduto(*dmNota->produtoPorId(l.produto));
      c->edtqtd = l.qtd;
      c->edtvalorunit = l.preco;
      c->inserirProduto();
    }
    descontoDaLinha(*c, 0, "1,00");  // PARAFUSO: 2 x 10,00 - 1,00
    c->aoMudarDesconto("0,27");
    c->escolherTipoPagamento(3);  // Cartão de Crédito, up to 12
    c->edtParcelasIndex = 2;
    c->gravarEFechar();
    ASSERT_EQ(c->modalResult, ModalResult::Ok);
    const std::string n = c->qryEditNota.NUM_NOTA;
    EXPECT_EQ(scalar("select VALOR from nota where NOTA_ID = " + n), "42");
    ModalResult r = ModalResult::Ok;
    c->FormClose(r);

    auto a = janela(tipo, false, std::stoll(n));
    std::string grade;
    for (const auto& i : a->itens())
      grade += i.PRODUTO + " " + platform::formatFloat("#,##0.00", i.QUANTIDADE) + " x " +
               platform::formatFloat("#,##0.00", i.VALORUNIT) + " - " + platform::formatFloat("#,##0.00", i.DESCONTO) +
               "; ";
    EXPECT_EQ(grade, "PARAFUSO 2,00 x 10,00 - 1,00; PARAFUSO 1,00 x 9,50 - 0,00; SABAO 3,00 x 4,59 - 0,00; ");
    // 3 x 4.59 is 13.77, then 2 x 10 less 1 is 19, and 1 x 9.50 completes 42.27. Less the note's
    // 0.27 the total is 42, the value stored above.
    EXPECT_DOUBLE_EQ(a->edtSubTotal, 42.27);
    EXPECT_EQ(a->RxDBCalcEdit2, "0,27");
    EXPECT_DOUBLE_EQ(a->edtTotalNota, 42);
    EXPECT_EQ(a->qryEditNota.TIPOPAG_ID, 3);
    ASSERT_EQ(a->edtParcelasIndex, 2);
    EXPECT_EQ(a->edtParcelas[a->edtParcelasIndex], "3");
    // A saved sale or purchase is opened for viewing, so both save buttons are hidden, and showing
    // its lines leaves no working rows under its id.
    EXPECT_FALSE(a->btnGravarVisible);
    EXPECT_FALSE(a->RxSpeedButton1Visible);
    EXPECT_EQ(venda_temp(n), "0");
  }
  // A note whose movement lost its price falls back to the stored line value.
  auto c = janela(-1);
  item(*c, "7890000000028", "4");
  ui.confirms.push_back(false);
  c->gravarEFechar();
  const std::string n = c->qryEditNota.NUM_NOTA;
  db->session().exec("update movimento_estoque set VALORVENDA = null where ORIGEM_ID = '" + n + "'");
  auto a = janela(-1, false, std::stoll(n));
  ASSERT_EQ(a->itens().size(), 1u);
  // With the price gone, it is worked out from the item row: the stored 8 divided by 4 pieces
  // gives 2. A line discount can no longer be told apart and is shown as 0.
  EXPECT_DOUBLE_EQ(a->itens()[0].VALORUNIT, 2);
  EXPECT_DOUBLE_EQ(a->itens()[0].DESCONTO, 0);
  EXPECT_EQ(a->edtParcelas[a->edtParcelasIndex], "1");
}

// A reopened sale shows each line at the net value its item row keeps, |quantity| × unit price less
// the line's discount in cents, so the lines add up to the sub total, which less the note's
// discount is the stored total.
TEST_F(NotesTest, AReopenedSalesLinesShowTheirStoredNetValues) {
  const long long arruela = produto("ARRUELA", "7890000000035", 1, 0.2);
  const struct {
    long long produto;
    const char *qtd, *preco, *desconto;
    const char* linha;  // the line as the reopened grid shows it
    double valor;       // the stored line
  } linhasNota[] = {
      {arruela, "1", "3,33", "0,50", "ARRUELA 1,00 x 3,33 - 0,50 = 2,83", 2.83},
      {parafuso, "3", "0,335", "0,00", "PARAFUSO 3,00 x 0,34 - 0,00 = 1,01", 1.01},  // 1,005 to the cent
      {porca, "1,5", "3,33", "0,50", "PORCA 1,50 x 3,33 - 0,50 = 4,50", 4.5},       // 4,995 - 0,50
  };
  auto c = janela(-1);
  for (const auto& l : linhasNota) {
    c->escolherProduto(*dmNota->produtoPorId(l.produto));
    c->edtqtd = l.qtd;
    c->edtvalorunit = l.preco;
    c->inserirProduto();
  }
  // The table is written in product order, the order of the grid, so its index is also the number
  // of the line.
  for (size_t i = 0; i < std::size(linhasNota); ++i) descontoDaLinha(*c, static_cast<int>(i), linhasNota[i].desconto);
  // The lines are rounded to cents before they are added: 2.83 + 1.01 + 4.50 is 8.34. For PORCA
  // 1.5 x 3.33 is 4.995, rounded to 5.00 before the 0.50 comes off.
  EXPECT_DOUBLE_EQ(c->edtSubTotal, 8.34);
  c->aoMudarDesconto("0,34");
  ui.confirms.push_back(false);
  c->gravarEFechar();
  ASSERT_EQ(c->modalResult, ModalResult::Ok);
  const std::string n = c->qryEditNota.NUM_NOTA;
  EXPECT_EQ(scalar("select VALOR from nota where NOTA_ID = " + n), "8");
  ModalResult r = ModalResult::Ok;
  c->FormClose(r);

  auto a = janela(-1, false, std::stoll(n));
  ASSERT_EQ(a->itens().size(), std::size(linhasNota));
  for (size_t i = 0; i < std::size(linhasNota); ++i) {
    const ItemVendaTemp& it = a->itens()[i];
    SCOPED_TRACE(it.PRODUTO);
    // Two decimals are for display only. The price 0,335 appears as 0,34, yet the line stays at
    // 1,01; multiplying the displayed price by 3 would give 1,02.
    const auto fmt = [](double v) { return platform::formatFloat("#,##0.00", v); };
    EXPECT_EQ(it.PRODUTO + " " + fmt(it.QUANTIDADE) + " x " + fmt(it.VALORUNIT) + " - " + fmt(it.DESCONTO) + " = " +
                  fmt(it.VALORTOTAL()),
              linhasNota[i].linha);
    EXPECT_DOUBLE_EQ(it.VALORTOTAL(), linhasNota[i].valor);
    EXPECT_EQ(std::stod(scalar("select VALOR from movimento where NOTA_ID = " + n + " and ORIGEM_ID = " +
                               std::to_string(linhasNota[i].produto))),
              linhasNota[i].valor);
  }
  EXPECT_DOUBLE_EQ(a->edtSubTotal, 8.34);
  EXPECT_EQ(a->RxDBCalcEdit2, "0,34");
  EXPECT_DOUBLE_EQ(a->edtTotalNota, 8);
}

TEST_F(NotesTest, ClosingANewUnsavedNoteClearsItsWorkingItems) {
  for (int tipo : {-1, 0, 1}) {
    SCOPED_TRACE(tipo);
    auto c = janela(tipo);
    item(*c, "7890000000011");
    const std::string chave = std::to_string(c->chaveItens());
    // An unsaved note has a negative key and no number, so its working rows cannot mix with those
    // of a saved quote, which are kept under a positive note id.
    EXPECT_LT(c->chaveItens(), 0);
    EXPECT_EQ(c->qryEditNota.NUM_NOTA, "");
    EXPECT_EQ(venda_temp(chave), "1");
    const std::string notas = scalar("select count(*) from nota");
    c->cancelar();
    EXPECT_EQ(c->fecharSePedido(), ModalResult::Cancel);
    EXPECT_EQ(venda_temp(chave), "0");
    // Typing and cancelling a note must not leave a row in nota; the note gets its row only when
    // it is saved.
    EXPECT_EQ(scalar("select count(*) from nota"), notas);
  }
  // Rows a window killed two days ago left go at the next opening; rows of a window opened
  // today (another station typing a note) stay, and neither is taken into the new note.
  const auto chaveDoDia = [&](int diasAtras, int n) {
    return scalar("select -((to_days(curdate()) - to_days('2020-01-01') - " + std::to_string(diasAtras) +
                  ") * 100000 + " + std::to_string(n) + ")");
  };
  // Yesterday's key is tested too: its rows stay, so a window that is still open after midnight
  // does not lose its items.
  const std::string velha = chaveDoDia(2, 7), ontem = chaveDoDia(1, 8), viva = chaveDoDia(0, 9);
  for (const std::string& k : {velha, ontem, viva})
    db->session().exec("insert into venda_temp (PRODUTO, QUANTIDADE, VALORUNIT, DESCONTO, PRODUTO_ID, NOTA_ID) values "
                       "('PARAFUSO', 1, 10, 0, " + std::to_string(parafuso) + ", " + k + ")");
  auto c = janela(0);
  EXPECT_TRUE(c->itens().empty());
  EXPECT_EQ(venda_temp(velha), "0");
  EXPECT_EQ(venda_temp(ontem), "1");
  EXPECT_EQ(venda_temp(viva), "1");
}

TEST_F(NotesTest, ThePercentageDiscountAppliesTheAnswerAndCancellingChangesNothing) {
  auto c = janela(-1);
  item(*c, "7890000000011", "3");
  // The cases build on each other in one note with a sub total of 30. 10 % gives 3, a word leaves
  // that 3 in place, and 12,5 % gives 3.75, taken from the 30 and not from the 27 already reduced.
  const struct {
    std::optional<std::string> resposta;
    double desconto;
    std::vector<std::string> mensagens;
  } casos[] = {
      {std::nullopt, 0, {}},
      {std::string("10"), 3, {}},
      {std::string("dez"), 3, {"Erro na fórmula percentual"}},
      {std::string("12,5"), 3.75, {}},
  };
  for (const auto& k : casos) {
    ui.shown.clear();
    ui.answers.push_back(k.resposta);
    c->descontoPorPercentual();
    EXPECT_EQ(ui.shown.front().text, "Desconto: Digite o porcentual");
    EXPECT_DOUBLE_EQ(c->qryEditNota.DESCONTO, k.desconto);
    EXPECT_DOUBLE_EQ(c->edtTotalNota, 30 - k.desconto);
    EXPECT_EQ(ui.messages(), k.mensagens);
  }
}

TEST_F(NotesTest, ADiscountThatIsNotANumberIsRefusedAndTheLastOneStays) {
  auto c = janela(-1);
  item(*c, "7890000000011", "3");
  c->aoMudarDesconto("4,5");
  c->aoMudarDesconto("quatro");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Desconto: valor inválido: 'quatro'"});
  EXPECT_DOUBLE_EQ(c->edtTotalNota, 25.5);
  // The box returns to the last accepted amount in its own format, 4,50, although 4,5 had been
  // typed.
  EXPECT_EQ(c->RxDBCalcEdit2, "4,50");
}

TEST_F(NotesTest, TheReceiptIsHandedTheWindowsStateAfterTheCommitAndNotForANewQuote) {
  // The configured roll width is translated into the paper width of the receipt: 180 gives 58 mm
  // here and 280 gives 80 mm further down.
  db->largbobina = 180;
  auto c = janela(-1);
  c->Memo1 = "entregar à tarde";
  item(*c, "7890000000011", "2");
  c->aoMudarDesconto("1,00");
  ui.confirms.push_back(false);
  c->gravarEFechar();
  ASSERT_EQ(recibo->chamadas.size(), 1u);
  const auto& ch = recibo->chamadas[0];
  // The receipt is requested outside the transaction, so a slow or failing printer cannot hold up
  // or undo the save, and the note printed is one that is already stored.
  EXPECT_FALSE(ch.emTransacao);
  EXPECT_EQ(ch.notaGravada, c->qryEditNota.NUM_NOTA + " -1");
  EXPECT_EQ(ch.dados.numero, c->qryEditNota.NUM_NOTA);
  EXPECT_EQ(ch.dados.CADASTRO_ID, 1);
  EXPECT_EQ(ch.dados.NOME, "CONSUMIDOR FINAL");
  ASSERT_EQ(ch.dados.itens.size(), 1u);
  EXPECT_DOUBLE_EQ(ch.dados.itens[0].QUANTIDADE, 2);
  EXPECT_DOUBLE_EQ(ch.dados.total, 19);
  EXPECT_EQ(ch.dados.TIPOPAG_ID, 0);
  EXPECT_EQ(ch.dados.tipoPagDescricao, "Dinheiro");
  EXPECT_EQ(ch.dados.memo, "entregar à tarde");
  EXPECT_EQ(ch.dados.iparcelas, 1);
  EXPECT_EQ(ch.dados.datainicio, platform::Date(2026, 1, 12));
  EXPECT_EQ(ch.dados.data, platform::Date(2026, 1, 12));
  EXPECT_EQ(ch.dados.larguraMm, 58);
  EXPECT_EQ(ch.dados.razao, c->razao);

  auto q = janela(0);
  // Even with the print box ticked, saving a new quote gives no receipt, so the number of calls
  // stays at one.
  q->cbPrint = true;
  item(*q, "7890000000011");
  q->gravarEFechar();
  EXPECT_EQ(recibo->chamadas.size(), 1u);

  db->largbobina = 280;
  auto p = janela(1);
  p->cbPrint = true;
  item(*p, "7890000000028");
  ui.confirms.push_back(false);
  p->gravarEFechar();
  ASSERT_EQ(recibo->chamadas.size(), 2u);
  EXPECT_EQ(recibo->chamadas[1].dados.larguraMm, 80);
}

TEST_F(NotesTest, GravarEContinuarSavesAndStartsTheNextNoteOfTheSameType) {
  auto c = janela(-1);
  EXPECT_TRUE(c->RxSpeedButton1Visible);
  item(*c, "7890000000011");
  const long long primeiraChave = c->chaveItens();
  ui.confirms.push_back(false);
  c->gravarEContinuar();
  EXPECT_EQ(c->modalResult, ModalResult::None);
  // The id is read from the table because the controller has already moved on to the next note and
  // its NUM_NOTA is blank again.
  const std::string n = scalar("select max(NOTA_ID) from nota");
  EXPECT_EQ(restos(n), "1 1 1 1");
  EXPECT_EQ(scalar("select NUM_NOTA from nota where NOTA_ID = " + n), n);
  EXPECT_EQ(venda_temp(std::to_string(primeiraChave)), "0");
  EXPECT_EQ(c->qryEditNota.NUM_NOTA, "");
  // The next note needs a key of its own; with the old one, its items would share rows with the
  // note just saved.
  EXPECT_NE(c->chaveItens(), primeiraChave);
  EXPECT_TRUE(c->itens().empty());
  EXPECT_EQ(c->tiponota, -1);
  item(*c, "7890000000028");
  const std::string segunda = std::to_string(c->chaveItens());
  c->cancelar();
  c->fecharSePedido();
  // The second note was cancelled, so the highest id is still that of the first.
  EXPECT_EQ(scalar("select max(NOTA_ID) from nota"), n);
  EXPECT_EQ(venda_temp(segunda), "0");
}

TEST_F(NotesTest, ANewPersonAndANewProductAreTakenIntoTheNote) {
  db->session().exec("update cadastro set ATIVO = 'S' where CADASTRO_ID = 2");
  auto c = janela(-1);
  // The registration window is scripted to return the id of the person just entered, which the
  // note takes as its customer.
  ui.windowResults.push_back({true, {{"idcadastro", "2"}}});
  c->cadastrarCliente();
  EXPECT_EQ(ui.windows.back().window, janela::FrmCadCadastro);
  EXPECT_EQ(ui.windows.back().args.text("tipoCadastro"), "0");
  EXPECT_EQ(c->qryEditNota.CADASTRO_ID, 2);

  ui.windowResults.push_back({true, {{"idproduto", std::to_string(porca)}}});
  c->cadastrarProduto();
  EXPECT_EQ(ui.windows.back().window, janela::FrmCadProduto);
  EXPECT_EQ(ui.windows.back().args.text("notaid"), c->qryEditNota.NUM_NOTA);
  ASSERT_EQ(c->itens().size(), 1u);
  EXPECT_EQ(c->itens()[0].PRODUTO_ID, porca);

  // The search window also returns xPed, which is shown to the operator after the product's name
  // in a message; the product itself goes into the note at once.
  ui.windowResults.push_back({true, {{"produto_id", std::to_string(parafuso)}, {"xProd", "PARAFUSO"}, {"xPed", "R1"}}});
  c->pesquisarProduto();
  EXPECT_EQ(ui.messages().back(), "PARAFUSO : R1");
  EXPECT_EQ(c->itens().size(), 2u);

  // Asked for the quantity first, the product found stays in the boxes until it is inserted.
  db->insereQuantidade = true;
  ui.windowResults.push_back({true, {{"produto_id", std::to_string(porca)}, {"xProd", "PORCA"}, {"xPed", ""}}});
  c->pesquisarProduto();
  EXPECT_EQ(c->itens().size(), 2u);
  EXPECT_EQ(c->foco, "edtqtd");
  EXPECT_EQ(c->edtProduto, "PORCA");
  EXPECT_EQ(c->edtCodigo, "7890000000028");
  EXPECT_EQ(c->edtvalorunit, "2,00");
}

TEST_F(NotesTest, TheLookUpsFetchWhatIsTypedAndOnlyActiveProductsWithStock) {
  // The percent sign in the name checks that typed text is taken literally. If _ kept its meaning
  // in LIKE, the search for "PARAFUSO _" would find "PARAFUSO 5%".
  produto("PARAFUSO 5%", "7890000000035", 1, 1);
  // Inserted directly into produto, this product has no stock entry, and the look-ups must leave
  // it out although it is active and its name matches.
  db->session().exec("insert into produto (produto_id, nItem, cProd, DESCRICAO, ativo) values (900, '0', '900', "
                     "'PARAFUSO SEM ESTOQUE', 'S')");
  db->session().execBound("update produto set ativo = 'N' where produto_id = ?", {porca});
  auto nomes = [](const std::vector<ProdutoEstoque>& v) {
    std::string out;
    for (const auto& p : v) out += p.DESCRICAO + ";";
    return out;
  };
  EXPECT_EQ(nomes(dmNota->produtosPorNome("paraf")), "PARAFUSO;PARAFUSO 5%;");
  EXPECT_EQ(nomes(dmNota->produtosPorNome("PARAFUSO 5%")), "PARAFUSO 5%;");
  EXPECT_EQ(nomes(dmNota->produtosPorNome("PARAFUSO _")), "");
  EXPECT_EQ(nomes(dmNota->produtosPorNome("POR")), "");
  // PORCA's bar code begins with the same eleven digits and is missing only because the product
  // was made inactive above.
  EXPECT_EQ(nomes(dmNota->produtosPorCodigo("78900000000")), "PARAFUSO;PARAFUSO 5%;");
  EXPECT_FALSE(dmNota->produtoPorEAN("7890000000028"));
  EXPECT_EQ(dmNota->clientesPorNome("CONSUMIDOR").size(), 1u);
}

TEST_F(NotesTest, AProductsPhotoComesFromTheImagesFolderWithFailureJpgAsFallbackAndNoneIsNoMessage) {
  namespace fs = std::filesystem;
  const fs::path pasta = platform::paths::root() / "Imagens";
  fs::remove_all(pasta);
  fs::create_directories(pasta);
  // The setting can hold a Windows path from another machine; the photo is still expected in the
  // Imagens folder under the program's root.
  db->sImagens = "C:\\Corvanex\\Imagens";
  auto c = janela(-1);
  // A photo is found by its file name, "pro" followed by the product's id and ".jpg". The content
  // does not matter here, as only the resulting path is compared.
  std::ofstream(pasta / ("pro" + std::to_string(parafuso) + ".jpg")) << "x";
  c->escolherProduto(*dmNota->produtoPorId(parafuso));
  EXPECT_EQ(c->Image1, (pasta / ("pro" + std::to_string(parafuso) + ".jpg")).string());
  std::ofstream(pasta / "failure.jpg") << "x";
  c->escolherProduto(*dmNota->produtoPorId(porca));
  EXPECT_EQ(c->Image1, (pasta / "failure.jpg").string());
  EXPECT_TRUE(ui.messages().empty());
  fs::remove(pasta / "failure.jpg");
  c->escolherProduto(*dmNota->produtoPorId(porca));
  // With neither photo nor failure.jpg the path must be emptied, or the picture of the product
  // chosen before would remain beside the new one. A missing photo is no reason to interrupt the
  // operator with a message.
  EXPECT_EQ(c->Image1, "");
  EXPECT_TRUE(ui.messages().empty());
  // A fresh installation names no images folder: <root>/Imagens is the one.
  db->sImagens.clear();
  c->escolherProduto(*dmNota->produtoPorId(parafuso));
  EXPECT_EQ(c->Image1, (pasta / ("pro" + std::to_string(parafuso) + ".jpg")).string());
  fs::remove_all(pasta);
  c->escolherProduto(*dmNota->produtoPorId(porca));
  EXPECT_EQ(c->Image1, "");
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(NotesTest, AnOpenedSaleIsNotSavedAgainEvenWhenAskedTo) {
  auto c = janela(-1);
  item(*c, "7890000000011", "2");
  descontoDaLinha(*c, 0, "1,00");
  ui.confirms.push_back(false);
  c->gravarEFechar();
  const std::string n = c->qryEditNota.NUM_NOTA;
  auto a = janela(-1, false, std::stoll(n));
  // Hiding the buttons is not enough, since the method can still be called. It must refuse by
  // itself, or the stock and the instalment of the sale would be booked a second time.
  a->gravarEFechar();
  EXPECT_EQ(a->modalResult, ModalResult::None);
  EXPECT_EQ(scalar("select VALOR from nota where NOTA_ID = " + n), "19");
}

}  // namespace
