// The finance windows' controllers with a scripted operator against the test database: the quick
// cash entry and the cash box, the day movement, the finance list, a person's finance filters and
// the payment of an instalment with its receipt.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

#include "app/finance/frm_cad_movimento_financeiro.h"
#include "app/finance/frm_vis_fin_cadastro.h"
#include "app/finance/frm_vis_financeiro.h"
#include "app/notes/recibo_impresso.h"
#include "app/notes/relatorio_vendas.h"
#include "platform/printers/printers.h"
#include "platform/text.h"
#include "platform/report/font_table.h"
#include "tests/app/finance/finance_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

// Flattens the cash box into one string, so a single comparison checks the groups, their order,
// their amounts and the total label. A day with a withdrawal of 12,25 and sales of 35,50 reads
// "MOV. CAIXA=-12,25;NOTA_SAIDA=35,50;R$ 23,25"; a day without cash leaves just "R$ 0,00".
std::string caixaComoTexto(const FrmCadMovimentoFinanceiro& c) {
  std::string out;
  for (const auto& l : c.caixa()) out += l.ORIGEM + "=" + platform::formatFloat("#,##0.00", l.valor) + ";";
  return out + c.lblTotalCaixa;
}

// Adds the movement window to the finance fixture. Its buttons open the quick entry through the
// scripted operator, which types the front item of `entradas` into the real controller.
class QuickCashEntry : public FinanceFixture {
 protected:
  // The controller is handed over after FormCreate, as the application would show it. It works on
  // the fixture's context, operator and data module, so rows inserted before this call are there
  // for its first reading, and later ones need a refresh or a date change.
  std::unique_ptr<FrmCadMovimentoFinanceiro> movimento() {
    auto c = std::make_unique<FrmCadMovimentoFinanceiro>(*ctx, operador, *dmFinanceiro);
    c->FormCreate();
    return c;
  }
};

// One quick entry as typed and what must come of it. `tipo` picks the button by its sign, 1 for
// money in and -1 for money out, and is also the TIPO expected in the row.
struct CasoCaixa {
  const char* nome;
  int tipo;
  const char* descricao;
  const char* valor;
  const char* mensagem;  // empty: the row is written
  // The field a refused entry leaves the focus on; compared just when a message is expected.
  const char* foco;
  // The amount expected in the row, without the sign of `tipo`; it is ignored for refused entries.
  double valorGravado;
  // The whole result of caixaComoTexto() afterwards.
  const char* caixa;
};

// The box shows TIPO times VALOR: a withdrawal of 50,00 is stored as 50 with TIPO -1 and shown as
// -50,00, while an entry of -10,00 is stored as -10 with TIPO 1 and shown as -10,00. The point is
// accepted as a thousands separator in "1.234,50" but refused as a decimal mark in "12.5".
const CasoCaixa kCasosCaixa[] = {
    {"AWithdrawalOf50", -1, "Sangria", "50,00", "", "", 50, "MOV. CAIXA=-50,00;R$ -50,00"},
    {"ANegativeEntryStaysNegative", 1, "Troco devolvido", "-10,00", "", "", -10, "MOV. CAIXA=-10,00;R$ -10,00"},
    {"AnAmountWithThousands", 1, "Reforço", "1.234,50", "", "", 1234.5, "MOV. CAIXA=1.234,50;R$ 1.234,50"},
    {"AnEmptyDescription", 1, "", "10,00", "Informe uma Descrição", "edtDescricao", 0, "R$ 0,00"},
    {"ABlankDescription", 1, "   ", "10,00", "Informe uma Descrição", "edtDescricao", 0, "R$ 0,00"},
    {"AnAmountOfZero", -1, "Sangria", "0,00", "Informe o Valor", "edtValor", 0, "R$ 0,00"},
    {"AnEmptyAmount", 1, "Reforço", "", "Informe o Valor", "edtValor", 0, "R$ 0,00"},
    {"AnAmountThatIsNotANumber", 1, "Reforço", "abc", "Valor: valor inválido: 'abc'", "edtValor", 0, "R$ 0,00"},
    {"AnAmountWithAPoint", 1, "Reforço", "12.5", "Valor: valor inválido: '12.5'", "edtValor", 0, "R$ 0,00"},
};

class QuickCashEntryCases : public QuickCashEntry, public testing::WithParamInterface<CasoCaixa> {};

// Runs one case through the button, the quick-entry window and the database, then looks at the
// cash box the movement window holds afterwards.
TEST_P(QuickCashEntryCases, WritesTheCashRowOrRefusesWithItsMessage) {
  const auto& k = GetParam();
  auto c = movimento();
  // Read before the click, because the new row takes this number; afterwards the counter would
  // already point at the next one.
  const long long proximo = db->GetAutoIncremento("financeiro");
  // Queued before the click, since the window opens, is filled in and closes inside the button's
  // handler.
  operador.entradas.push_back({k.descricao, k.valor});
  if (k.tipo > 0)
    c->btnEntradaCaixaClick();
  else
    c->btnRetiradaCaixaClick();
  // Fatal on failure, because the next check indexes the first window.
  ASSERT_EQ(operador.windows.size(), 1u);
  EXPECT_EQ(operador.windows[0].args,
            (WindowArgs{{"tipo", std::to_string(k.tipo)}, {"origem", "MOV. CAIXA"}}));
  // Tests the first character, so an empty message means that the row must have been written.
  if (*k.mensagem) {
    EXPECT_EQ(operador.messages(), std::vector<std::string>{k.mensagem});
    EXPECT_EQ(operador.focos, std::vector<std::string>{k.foco});
    EXPECT_EQ(scalar("select count(*) from financeiro"), "0");
  } else {
    EXPECT_TRUE(operador.messages().empty());
    // The query result has a decimal point, so the comma of the formatted number is replaced:
    // 1234.5 is compared as "1234.5", not "1234,5".
    const std::string v = platform::replaceAll(platform::floatToStr(k.valorGravado), ",", ".");
    // concat_ws leaves out NULL values, so a column left null would shorten the text and fail the
    // comparison. The brackets around DE and DETALHES tell an empty string, shown as [], from a
    // null, which would vanish together with its brackets.
    EXPECT_EQ(scalar("select concat_ws('|', FINANCEIRO_ID, NOTA_ID, DE_ID, ORIGEM_ID, JUROS_ID, TIPOPAG_ID, CONTA_ID, "
                     "CADASTRO_ID, CIAEMPRESA_ID, USUARIO_ID, TIPO, DESCRICAO, concat('[', DE, ']'), ORIGEM, "
                     "DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, DATA_PAGAMENTO, VALOR, VALORDADO, "
                     "VALORTOTAL, VALORPAGO, VALORJUROS, VALORMULTA, VALORACRESCIMO, VALORDESCONTO, "
                     "concat('[', DETALHES, ']')) from financeiro"),
              std::to_string(proximo) + "|0|0|0|0|0|0|0|1|1|" + std::to_string(k.tipo) + "|" + k.descricao +
                  "|[]|MOV. CAIXA|2026-01-12|2026-01-12|2026-01-12|2026-01-12|" + v + "|" + v + "|" + v + "|" + v +
                  "|0|0|0|0|[]");
  }
  // The cash box of the day is read again after an entry that was written.
  EXPECT_EQ(caixaComoTexto(*c), k.caixa);
}

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// without spaces.
INSTANTIATE_TEST_SUITE_P(Caixa, QuickCashEntryCases, testing::ValuesIn(kCasosCaixa),
                         [](const auto& i) { return std::string(i.param.nome); });

// With `entradas` empty the operator passes the opening on to the plain scripted UI, and the
// quick-entry controller is never built.
TEST_F(QuickCashEntry, ACancelledEntryWritesNothingAndLeavesTheCashBoxAsItWas) {
  auto c = movimento();
  c->btnRetiradaCaixaClick();  // no typing scripted: the window ends with Cancel
  EXPECT_EQ(scalar("select count(*) from financeiro"), "0");
  EXPECT_EQ(c->lblTotalCaixa, "R$ 0,00");
}

TEST_F(QuickCashEntry, ADescriptionWithQuotesBackslashesAndSqlIsStoredAndFoundAsTyped) {
  // Holds a quote, a backslash, a LIKE wildcard and the end of a statement, so text pasted into
  // the SQL instead of being bound or escaped would break the insert or change what it does.
  const std::string hostil = "O'Brien \\ 100% '; drop table financeiro; --";
  operador.entradas.push_back({hostil, "5,00"});
  // The decoy for the search below: were "%" a wildcard, "100%" would find this row too and the
  // count would be 2 instead of 1.
  operador.entradas.push_back({"100 reais", "7,00"});
  auto c = movimento();
  c->btnEntradaCaixaClick();
  c->btnEntradaCaixaClick();
  // Looked up by amount, so that the check itself does not depend on quoting the difficult text.
  EXPECT_EQ(scalar("select DESCRICAO from financeiro where VALOR = 5"), hostil);
  // The cash rows belong to no person (CADASTRO_ID 0); the description filter finds the row by
  // its text, "%" matching only itself.
  FrmVisFinCadastro p(*ctx, operador, *dmFinanceiro);
  // The arguments go in between creation and showing, so the person is already set when the window
  // is shown.
  p.FormCreate();
  p.preencher({{"idcadastro", "0"}});
  p.FormShow();
  for (const std::string& procura : {hostil, std::string("100%"), std::string("'; drop")}) {
    SCOPED_TRACE(procura);
    p.edtDescricao = procura;
    p.pesquisar();
    ASSERT_EQ(p.DtsModelo.rowCount(), 1);
    EXPECT_EQ(p.campo("DESCRICAO").toString().toStdString(), hostil);
  }
}

TEST_F(QuickCashEntry, TheCashDateShowsThatDaysBalanceOfCashRowsOnly) {
  // Of the rows of 10 January, 30 and 5,50 add up to 35,50 and the withdrawal takes off 12,25,
  // leaving 23,25. The card sale of 99 must stay out, and the 1.000 of the next day shows that
  // days are not accumulated.
  linha({0, 1, "Venda", "2026-01-10", "2026-01-10", "2026-01-10", 30, 0});
  linha({0, -1, "Sangria", "2026-01-10", "2026-01-10", "2026-01-10", 12.25, 0});
  linha({0, 1, "Cartão", "2026-01-10", "2026-01-10", "", 99, 3});  // not cash
  linha({0, 1, "Dinheiro NFC-e", "2026-01-10", "2026-01-10", "2026-01-10", 5.5, 1});  // the point of sale's cash
  linha({0, 1, "Venda", "2026-01-11", "2026-01-11", "2026-01-11", 1000, 0});
  // linha() gives every row the origin NOTA_SAIDA, so the withdrawal is moved to another origin to
  // get a line of its own in the box.
  db->session().exec("update financeiro set ORIGEM = 'MOV. CAIXA' where DESCRICAO = 'Sangria'");
  auto c = movimento();
  EXPECT_EQ(caixaComoTexto(*c), "R$ 0,00");  // today: nothing
  c->dataCaixaChange({2026, 1, 10});
  EXPECT_EQ(caixaComoTexto(*c), "MOV. CAIXA=-12,25;NOTA_SAIDA=35,50;R$ 23,25");
  c->dataCaixaChange({2026, 1, 11});
  EXPECT_EQ(caixaComoTexto(*c), "NOTA_SAIDA=1.000,00;R$ 1.000,00");
  // The movement date is the other picker's: it stays on today.
  EXPECT_EQ(c->dataMovimento, (platform::Date{2026, 1, 12}));
}

class DayMovement : public QuickCashEntry {};

// Keeps apart the rows read for the day, movimentoLido(), and the ones shown, movimentoVisivel():
// a direction change filters the second and leaves the first alone, while a refresh or a new date
// reads again.
TEST_F(DayMovement, TheDirectionChoiceNarrowsTheRowsReadWithoutReadingOthers) {
  // The launch date is the only date of these rows that falls on 12 January; they are due in
  // February and unpaid.
  linha({50, 1, "A", "2026-01-12", "2026-02-12", "", 100, 5});
  linha({51, 1, "B", "2026-01-12", "2026-02-12", "", 50.5, 5});
  linha({50, 1, "C", "2026-01-12", "2026-02-12", "", 20, 0});
  auto c = movimento();
  EXPECT_EQ(c->abaAtiva, 2);  // "Vencimentos"
  // Rows are summed by payment type and direction, whoever the person is: 100 and 50,50 make the
  // 150,50 of "Crédito Loja".
  const std::vector<DmFinanceiro::MovimentoDia> receber = {{"Crédito Loja", 150.5, "Entrada"},
                                                           {"Dinheiro", 20, "Entrada"}};
  EXPECT_EQ(c->movimentoVisivel(), receber);
  // "Saida" on a day of receivables only: nothing.
  c->direcaoChange(-1);
  EXPECT_TRUE(c->movimentoVisivel().empty());
  // Still complete although nothing is visible, so going back to receivables needs no new reading.
  EXPECT_EQ(c->movimentoLido(), receber);
  c->direcaoChange(1);
  EXPECT_EQ(c->movimentoVisivel(), receber);

  // Inserted behind the window's back. After the refresh the chosen direction still applies, so
  // the new payable stays hidden until -1 is chosen.
  linha({50, -1, "D", "2026-01-12", "2026-02-12", "", 7, 5});
  c->btnAtualizarClick();
  EXPECT_EQ(c->movimentoVisivel(), receber);
  c->direcaoChange(-1);
  EXPECT_EQ(c->movimentoVisivel(), (std::vector<DmFinanceiro::MovimentoDia>{{"Crédito Loja", 7, "Saida"}}));
  // Zero stands for both directions: the two receivable groups and the payable one.
  c->direcaoChange(0);
  EXPECT_EQ(c->movimentoVisivel().size(), 3u);
  // Another day.
  c->dataMovimentoChange({2026, 1, 11});
  // Checks the rows read rather than the visible ones, so a filter cannot be what empties the
  // list.
  EXPECT_TRUE(c->movimentoLido().empty());
}

TEST_F(FinanceFixture, TheFinanceListRunsTheRoutineBeforeReadingAndReadsAPageAtATime) {
  // 230 rows over 40 due dates, 1 January to 9 February, put five or six rows on each date, so the
  // order by id within a date is really exercised.
  for (int i = 0; i < 230; ++i) {
    Linha l;
    l.vencimento = platform::toIsoDate(platform::Date(2026, 1, 1).addDays(i % 40));
    l.valor = 10 + i;
    linha(l);
  }
  // Interest typed after the row was written: the total shown includes it.
  const long long atrasada = linha({51, -1, "Aluguel", "2026-01-12", "2027-01-01", "", 500, 0});
  // VALORTOTAL is set to 0 on purpose: the 525 expected below can then come only from 500 plus 25
  // of interest, not from a stored total.
  db->session().exec("update financeiro set VALORJUROS = 25, VALORTOTAL = 0 where FINANCEIRO_ID = " +
                     std::to_string(atrasada));
  FrmVisFinanceiro c(*ctx, operador);
  c.FormCreate();
  c.FormShow();
  EXPECT_EQ(c.lblCaptionForm, "  Movimentação Financeira do sistema");
  ASSERT_EQ(c.DtsModelo.rowCount(), FrmVisFinanceiro::kPagina);
  EXPECT_TRUE(c.maisLinhas);
  EXPECT_EQ(c.campo("FINANCEIRO_ID").toLongLong(), atrasada);
  EXPECT_EQ(c.campo("VALORTOTAL").toDouble(), 525);
  EXPECT_EQ(c.campo("tipo").toString(), "Saida");
  EXPECT_EQ(c.campo("TIPOPAGAMENTO").toString(), "Dinheiro");
  EXPECT_EQ(c.campo("CADASTRONOTA").toString(), "JOAO SOUZA");
  // Newest due date first; one date's rows newest id first.
  QDate antes = c.campo("DATA_VENCIMENTO").toDate();
  // One above the first row's id, so that the strict comparison in the loop also holds for the
  // first row, whose date equals the starting one.
  long long idAntes = atrasada + 1;
  for (int i = 0; i < c.DtsModelo.rowCount(); ++i) {
    const QDate d = consulta_grade::valor(c.DtsModelo, i, "DATA_VENCIMENTO").toDate();
    const long long id = consulta_grade::valor(c.DtsModelo, i, "FINANCEIRO_ID").toLongLong();
    ASSERT_TRUE(d < antes || (d == antes && id < idAntes)) << i;
    antes = d;
    idAntes = id;
  }
  // Two more pages must bring in the 230 rows and the late one, 231 in all, and clear the flag
  // that offers more.
  c.carregarMais();
  c.carregarMais();
  EXPECT_EQ(c.DtsModelo.rowCount(), 231);
  EXPECT_FALSE(c.maisLinhas);

  c.btnOpcoesClick();
  ASSERT_EQ(operador.windows.size(), 1u);
  EXPECT_EQ(operador.windows[0].window, janela::FrmCadMovimentoFinanceiro);
}

// One person's finance rows and the window listing them. Two rows are paid and two open, and a
// fifth row belongs to someone else and must not turn up in that person's searches.
class PersonFinance : public FinanceFixture {
 protected:
  void SetUp() override {
    FinanceFixture::SetUp();
    // Dates on both sides of each period, with days above 12 so that a month and day read the
    // wrong way round would find other rows or none.
    a = linha({50, 1, "Nota 12 parcela 1", "2026-02-05", "2026-03-10", "2026-03-09", 100, 5, 1});
    b = linha({50, 1, "NOTA 12 parcela 2", "2026-02-05", "2026-04-10", "", 100, 5, 2});
    // The one payable row. "anotações" contains "nota" inside a word, which the description search
    // relies on.
    c = linha({50, -1, "Compra de anotações", "2026-03-15", "2026-03-20", "2026-03-25", 40, 3, 1});
    d = linha({50, 1, "Serviço", "2026-04-15", "2026-05-13", "", 70, 0, 1});
    // Shares its launch and due dates with the first row, so a search that dropped the person's
    // condition would return it.
    linha({51, 1, "Nota de outra pessoa", "2026-02-05", "2026-03-10", "", 10, 5, 1});
  }
  std::unique_ptr<FrmVisFinCadastro> janela(const std::string& pessoa = "50") {
    auto j = std::make_unique<FrmVisFinCadastro>(*ctx, operador, *dmFinanceiro);
    j->FormCreate();
    j->preencher({{"idcadastro", pessoa}, {"lblCaptionForm", "Financeiro de : MARIA DA SILVA"}});
    j->FormShow();
    return j;
  }
  // Ids in the order the grid shows them, so comparing the vectors checks the sorting as well as
  // the selection.
  static std::vector<long long> ids(const FrmVisFinCadastro& j) {
    std::vector<long long> out;
    for (int i = 0; i < j.DtsModelo.rowCount(); ++i)
      out.push_back(consulta_grade::valor(j.DtsModelo, i, "FINANCEIRO_ID").toLongLong());
    return out;
  }
  // Ids given by the database, in rising order of insertion; a and c are paid, b and d are open.
  long long a = 0, b = 0, c = 0, d = 0;
};

TEST_F(PersonFinance, OpensOnEveryRowOfThePersonNewestDueDateFirst) {
  auto j = janela();
  EXPECT_EQ(j->lblCaptionForm, "Financeiro de : MARIA DA SILVA");
  EXPECT_EQ(ids(*j), (std::vector<long long>{d, b, c, a}));
  EXPECT_EQ(j->campo("tipo").toString(), "Receber");
  EXPECT_EQ(j->formasPagamento.front().DESCRICAO, "Boleto Bancário");  // ordered by description
}

TEST_F(PersonFinance, ThePeriodFilterOfEachDateKindReturnsExactlyTheRowsInRange) {
  struct Caso {
    const char* chave;
    const char* inicio;
    const char* fim;
    std::vector<long long> esperado;
  };
  // Both ends are inclusive, and a start date without an end means that single day. The order
  // follows the chosen date, newest first, then the highest id: by "Lançamento", b precedes a
  // because both are of 05/02. By "Pagamento" without a period, the unpaid d and b come last.
  const Caso casos[] = {
      {"Vencimento", "10/03/2026", "13/05/2026", {d, b, c, a}},
      {"Vencimento", "11/03/2026", "12/05/2026", {b, c}},
      {"Vencimento", "10/03/2026", "  /  /    ", {a}},
      {"Lançamento", "05/02/2026", "15/03/2026", {c, b, a}},
      {"Lançamento", "06/02/2026", "14/04/2026", {c}},
      {"Pagamento", "09/03/2026", "25/03/2026", {c, a}},
      {"Pagamento", "25/03/2026", "  /  /    ", {c}},
      {"Pagamento", "01/01/2020", "31/12/2030", {c, a}},
      // No start date: no period, whatever the end says.
      {"Pagamento", "  /  /    ", "25/03/2026", {c, a, d, b}},
  };
  // One window serves all the cases, so a condition left over from the previous search would show
  // up in the next.
  auto j = janela();
  for (const auto& k : casos) {
    SCOPED_TRACE(std::string(k.chave) + " " + k.inicio + " - " + k.fim);
    j->cbData = k.chave;
    j->edtDataInicial = k.inicio;
    j->edtDataFinal = k.fim;
    j->pesquisar();
    EXPECT_EQ(ids(*j), k.esperado);
  }
}

TEST_F(PersonFinance, SituationAccountsPaymentTypeAndDescriptionNarrowTheRows) {
  struct Caso {
    const char* situacao;
    const char* contas;
    const char* forma;
    const char* descricao;
    std::vector<long long> esperado;
  };
  // Open or paid follows the payment date, and receivable or payable follows TIPO. A lone "_" must
  // find nothing: as a LIKE wildcard it would match all four rows.
  const Caso casos[] = {
      {"Aberto", "Todas", "", "", {d, b}},
      {"Pago", "Todas", "", "", {c, a}},
      {"Todas", "Receber", "", "", {d, b, a}},
      {"Todas", "Pagar", "", "", {c}},
      {"Todas", "Todas", "Crédito Loja", "", {b, a}},
      {"Aberto", "Receber", "Crédito Loja", "", {b}},
      // "nota" finds "Nota" and "NOTA" in any case, and inside a word.
      {"Todas", "Todas", "", "nota", {b, c, a}},
      {"Todas", "Todas", "", "NOTA 12", {b, a}},
      {"Todas", "Todas", "", "_", {}},
      {"Todas", "Todas", "", "serviço", {d}},
  };
  auto j = janela();
  for (const auto& k : casos) {
    SCOPED_TRACE(std::string(k.situacao) + " " + k.contas + " " + k.forma + " " + k.descricao);
    j->cbSituacao = k.situacao;
    j->cbContas = k.contas;
    j->edtFormaPagamento = k.forma;
    j->edtDescricao = k.descricao;
    j->pesquisar();
    EXPECT_EQ(ids(*j), k.esperado);
  }
}

TEST_F(PersonFinance, ADateThatIsNotADateIsRefusedAndTheListStays) {
  auto j = janela();
  // Narrows the list to c and a first, so that both a list emptied by the refused search and one
  // that lost its conditions would differ from it.
  j->cbSituacao = "Pago";
  j->pesquisar();
  const auto antes = ids(*j);
  // Well formed, but February has no 31st day, so checking the mask alone would let it through.
  j->edtDataInicial = "31/02/2026";
  EXPECT_EQ(erroDe([&] { j->pesquisar(); }), "Data Inicial: data inválida: '31/02/2026'");
  EXPECT_EQ(ids(*j), antes);
  // The next search runs with the list's conditions intact.
  j->edtDataInicial = "  /  /    ";
  j->pesquisar();
  EXPECT_EQ(ids(*j), antes);
}

// Paying an instalment: the two questions, the statement, the list back on the row and the receipt
// on a printer mapped to a PDF file.
class InstalmentPayment : public PersonFinance {
 protected:
  // The base SetUp comes first, since it creates the database, the context and instalment b used
  // here. The printer name set on the database must equal the one mapped in `impressoras`, or the
  // receipt would not reach the PDF. The amount 1234.5 makes the thousands separator visible in
  // prompts and receipt.
  void SetUp() override {
    PersonFinance::SetUp();
    db->sImagens = pasta.path().string();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(QString::fromStdString((pasta / "logo.bmp").string()), "BMP"));
    db->nomeimpressora = "Recibo";
    db->sEndereco = "RUA DAS FLORES, 10";
    db->sTelefone = "5555-1234";
    impressos = std::make_unique<ImpressosVendas>(*db, impressora, operador);
    ctx->impressosVendas = impressos.get();
    db->session().exec("update financeiro set VALOR = 1234.5, VALORTOTAL = 1234.5 where FINANCEIRO_ID = " +
                       std::to_string(b));
  }
  // The person's list standing on instalment b.
  std::unique_ptr<FrmVisFinCadastro> naParcela() {
    auto j = janela();
    // The list opens on its newest due date, which is d, so the current row has to be moved to b
    // before paying.
    j->linhaAtual = consulta_grade::localizar(j->DtsModelo, "FINANCEIRO_ID", QVariant(b));
    return j;
  }
  // coalesce keeps both places filled: an unpaid row reads "null|null", where concat_ws alone
  // would give an empty text.
  std::string pago() {
    return scalar("select concat_ws('|', coalesce(VALORPAGO, 'null'), coalesce(DATA_PAGAMENTO, 'null')) from "
                  "financeiro where FINANCEIRO_ID = " + std::to_string(b));
  }
  // Needs the pdftotext command on the machine. The status check is not fatal because a fatal
  // assertion cannot be used in a function that returns a value.
  std::string textoPdf() {
    auto r = testsupport::runCommand("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_EQ(r.status, 0);
    return r.output;
  }
  // The order of these members matters: the PDF path is built from the folder, the printer map
  // from the path, and the receipt printer from the map and the fonts.
  testsupport::TempDir pasta;
  std::filesystem::path pdf = pasta / "recibo.pdf";
  platform::printers::Printers impressoras{"Recibo=" + pdf.string()};
  platform::report::FontTable fontes;
  ImpressoraRecibo impressora{impressoras, fontes, operador};
  std::unique_ptr<ImpressosVendas> impressos;
};

TEST_F(InstalmentPayment, TheDefaultAnswersPayTheValueTodayAndPrintTheReceipt) {
  // A fresh instalment, as a note's saving writes it (no total): the database fills it in.
  db->session().exec("update financeiro set VALORTOTAL = null where FINANCEIRO_ID = " + std::to_string(b));
  auto j = naParcela();
  EXPECT_EQ(j->campo("VALORTOTAL").toDouble(), 1234.5);
  operador.answers = {kPadrao, kPadrao};
  j->PagamentoClick();
  EXPECT_EQ(operador.padroes, (std::vector<std::string>{"12/01/2026", "1.234,50"}));
  EXPECT_EQ(operador.shown[0].text, "Confirmar: Data do Pagamento");
  EXPECT_EQ(operador.shown[1].text, "Confirmar: Valor Pago");
  EXPECT_TRUE(operador.messages().empty());
  EXPECT_EQ(pago(), "1234.5|2026-01-12");
  // The prompt offered "1.234,50" and "12/01/2026", but the statement must carry a decimal point
  // and an ISO date.
  EXPECT_EQ(trace(), "update financeiro set valorpago = 1234.5, data_pagamento = '2026-01-12' where financeiro_id = " +
                         std::to_string(b));
  // The list was read again and stands on the paid row.
  EXPECT_EQ(j->campo("FINANCEIRO_ID").toLongLong(), b);
  EXPECT_EQ(j->campo("VALORPAGO").toDouble(), 1234.5);
  // The receipt of that row, as the receipt printer draws it.
  const auto esperado =
      desenhaReciboPagamento(leParcelaPaga(*db, b, clock.now()), impressora.medidor())[0];
  EXPECT_EQ(esperado.textos[4].texto, "Comprovante de Pagamento n°: " + std::to_string(b) + "120120261530");
  EXPECT_EQ(esperado.textos[9].texto, "Data do Pagamento : 12/01/2026");
  EXPECT_EQ(esperado.textos[8].texto, "Valor 1.234,50");
  EXPECT_EQ(esperado.textos[10].texto, "Valor Pago : 1.234,50");
  const std::string t = textoPdf();
  for (const std::string& linha : {std::string("RUA DAS FLORES, 10"), esperado.textos[4].texto,
                                   std::string("Compra : NOTA 12 parcela 2"), std::string("DATA : 05/02/2026"),
                                   std::string("Parcela : 2"), std::string("Vencimento 10/04/2026"),
                                   std::string("Data do Pagamento : 12/01/2026"), std::string("Valor 1.234,50"),
                                   std::string("Valor Pago : 1.234,50")})
    EXPECT_NE(t.find(linha), std::string::npos) << linha << "\n" << t;
}

TEST_F(InstalmentPayment, TypedAnswersAreReadAsPtBrAndBadOnesWriteNothing) {
  struct Caso {
    const char* nome;
    std::vector<std::optional<std::string>> respostas;
    const char* mensagem;
    const char* gravado;  // VALORPAGO|DATA_PAGAMENTO afterwards
    bool recibo;
  };
  // The date is asked and checked before the amount, so a cancelled or invalid date has just one
  // answer listed. An amount below the instalment's value is accepted: "99,9" is stored as 99.9.
  const Caso casos[] = {
      {"typed", {"15/03/2026", "1.234,50"}, "", "1234.5|2026-03-15", true},
      {"less", {"15/03/2026", "99,9"}, "", "99.9|2026-03-15", true},
      {"date cancelled", {std::nullopt}, "", "null|null", false},
      {"amount cancelled", {"15/03/2026", std::nullopt}, "", "null|null", false},
      {"not a number", {"15/03/2026", "abc"}, "Valor Pago: valor inválido: 'abc'", "null|null", false},
      {"pasted SQL", {"15/03/2026", "1; delete from financeiro"},
       "Valor Pago: valor inválido: '1; delete from financeiro'", "null|null", false},
      {"not a date", {"32/01/2026"}, "Data do Pagamento: data inválida: '32/01/2026'", "null|null", false},
      {"date as text", {"amanhã"}, "Data do Pagamento: data inválida: 'amanhã'", "null|null", false},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nome);
    // The cases share instalment b, so a payment made by an earlier one is undone here, and its
    // PDF is removed below; otherwise a leftover could pass for this case's result.
    db->session().execBound("update financeiro set VALORPAGO = null, DATA_PAGAMENTO = null where FINANCEIRO_ID = ?",
                            {b});
    std::filesystem::remove(pdf);
    operador.shown.clear();
    operador.answers.assign(k.respostas.begin(), k.respostas.end());
    auto j = naParcela();
    // Marked after the window has read its list, so that the trace covers the payment alone; a
    // case that writes nothing must leave "do 0" there.
    marcarTrace();
    j->PagamentoClick();
    // All answers used up means that exactly the expected questions were asked.
    EXPECT_TRUE(operador.answers.empty());
    EXPECT_EQ(operador.messages(), *k.mensagem ? std::vector<std::string>{k.mensagem} : std::vector<std::string>{});
    EXPECT_EQ(pago(), k.gravado);
    EXPECT_EQ(std::filesystem::exists(pdf), k.recibo);
    if (!k.recibo) {
      EXPECT_EQ(trace(), "do 0");
    }
  }
  // The four rows of the person and the one of the other are still there, so the typed "delete"
  // never ran.
  EXPECT_EQ(scalar("select count(*) from financeiro"), "5");
}

TEST_F(InstalmentPayment, AnInstalmentDeletedMeanwhileIsReportedAndNoOtherReceiptPrints) {
  auto j = naParcela();
  // The open window still shows the row, so both questions are asked and the update then matches
  // nothing.
  db->session().execBound("delete from financeiro where FINANCEIRO_ID = ?", {b});
  operador.answers = {kPadrao, kPadrao};
  EXPECT_EQ(erroDe([&] { j->PagamentoClick(); }), "Não foi encontrado nenhum registro para ser alterado");
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // linha() does not fill VALORPAGO, not even for rows with a payment date, so a value here could
  // come only from this click having paid another row.
  EXPECT_EQ(scalar("select count(*) from financeiro where VALORPAGO is not null"), "0");
}

// The person has a row, but the filter matches none of them, leaving no current row; the click
// must end before the first question.
TEST_F(InstalmentPayment, AnEmptyListAsksNothing) {
  auto j = janela("51");
  j->edtDescricao = "não existe";
  j->pesquisar();
  j->PagamentoClick();
  EXPECT_TRUE(operador.shown.empty());
}

}  // namespace
