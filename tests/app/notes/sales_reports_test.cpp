// The sales queries on the test database: the browse footer's day, the daily and monthly reports
// by the filter dialog's values, a saved note read for its reprint, a paid instalment, and these
// printed on a printer mapped to a PDF file.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

#include <regex>

#include "app/notes/frm_fil_nota.h"
#include "app/notes/frm_vis_nota_compra.h"
#include "app/notes/relatorio_mensal.h"
#include "app/notes/relatorio_vendas.h"
#include "platform/report/report_preparer.h"
#include "tests/support/recording_preview.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "tests/app/notes/notes_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test starts with no note above id 1 and with a fresh person 90, so the counts and totals it
// expects come from the notes it inserts itself through nota().
class SalesReportsTest : public NotesFixture {
 protected:
  void SetUp() override {
    NotesFixture::SetUp();
    db->session().exec("delete from nota where NOTA_ID > 1");
    // Person 90 is inserted with a fixed key, so a row left by an earlier test has to go first or
    // the insert would fail on the duplicate.
    db->session().exec("delete from cadastro where CADASTRO_ID = 90");
    db->session().exec(
        "insert into cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, DATACAD, ATIVO, TIPO_PESSOA, SOCPF) values "
        "(90, 'MARIA COMPRADORA', '52998224725', 0, curdate(), 'S', 0, 'S')");
  }
  // A note straight into the table: type, date, value, payment type.
  long long nota(int tipo, const std::string& data, double valor, int tipoPag, long long cliente = 1) {
    // The bound values follow the column order, not the order of this method's parameters.
    // NUM_NOTA gets '0' for now because the note's id is not known before the insert.
    db->session().execBound(
        "insert into nota (CADASTRO_ID, AGENTE_ID, VALOR, DATA, TIPONOTA, NUM_NOTA, TIPOPAG_ID, CAMPOC) values "
        "(?, 1, ?, ?, ?, '0', ?, 'OBSERVADO')",
        {cliente, valor, QString::fromStdString(data), tipo, tipoPag});
    // The highest id is taken as the new note's, which holds while ids grow and nothing else
    // inserts notes in between.
    const long long id = std::stoll(scalar("select max(NOTA_ID) from nota"));
    db->session().exec("update nota set NUM_NOTA = NOTA_ID where NOTA_ID = " + std::to_string(id));
    return id;
  }
};

TEST_F(SalesReportsTest, TheFooterCountsTheDaysSalesPerPaymentType) {
  nota(-1, "2026-05-02", 10, 0);
  nota(-1, "2026-05-02", 5.5, 0);
  nota(1, "2026-05-02", 99, 0);   // a purchase
  nota(-1, "2026-05-03", 7, 0);   // another day
  const auto linhas = vendasDoDia(*db, {2026, 5, 2});
  // The two sales add up to 10 + 5,50 = 15,50. The three trailing spaces are part of the text, so
  // the comparison needs them.
  EXPECT_EQ(textoRodape(linhas), "Dinheiro(2) = 15,50   ");
  // A day without sales gives an empty footer, not an entry with zero.
  EXPECT_EQ(textoRodape(vendasDoDia(*db, {2026, 5, 4})), "");
}

TEST_F(SalesReportsTest, TheFilterBuildsItsConditionsWithBoundValues) {
  struct Caso {
    FiltroNotas filtro;
    std::string sql;
    size_t valores;
  };
  // Two dates give a "between" with two values, and a start date alone gives an equality with one.
  // An empty start, or one holding just the mask's slashes, drops the date condition even when an
  // end date is filled in, as the last case shows. "Todas" adds no condition on the type, and the
  // payment text with a quote in it goes into the values, never into the SQL.
  const Caso casos[] = {
      {{"Entrada", "01/05/2026", "31/05/2026", ""}, " and n.`TIPONOTA` = 1 and n.`DATA` between ? and ?", 2},
      {{"Saida", "02/05/2026", "  /  /    ", ""}, " and n.`TIPONOTA` = -1 and n.DATA = ?", 1},
      {{"Orçamento", "", "", "Cheque"}, " and n.`TIPONOTA` = 0 and T.`DESCRICAO` = ?", 1},
      {{"Todas", "  /  /    ", "31/05/2026", "x' or 1=1 -- "}, " and T.`DESCRICAO` = ?", 1},
  };
  for (const auto& c : casos) {
    const auto r = condicaoFiltro(c.filtro);
    EXPECT_EQ(r.sql, c.sql) << c.filtro.tipoNota;
    EXPECT_EQ(r.valores.size(), c.valores) << c.filtro.tipoNota;
  }
  // A date the calendar lacks raises an error instead of being treated as an empty field, which
  // would silently widen the report.
  EXPECT_THROW(condicaoFiltro({"Todas", "31/02/2026", "", ""}), std::invalid_argument);
}

// The seeded notes differ in day, month, type and payment, so each filter below has something to
// leave out.
TEST_F(SalesReportsTest, TheReportsCountTheFilteredNotesAndOrcamentoMeansQuotesOnly) {
  nota(-1, "2026-05-02", 10, 0);
  nota(-1, "2026-05-02", 20, 2);
  nota(-1, "2026-05-09", 5.25, 0);
  nota(-1, "2026-06-01", 100, 0);
  nota(0, "2026-05-02", 300, 0);  // a quote
  nota(1, "2026-05-02", 400, 0);  // a purchase
  // The rows are grouped by day and payment type: 2 May Cheque (20), 2 May Dinheiro (10) and 9 May
  // Dinheiro (5.25). The June sale falls outside the period, and the quote and the purchase have
  // another type.
  const auto diario = relatorioDiario(*db, {"Saida", "01/05/2026", "31/05/2026", ""});
  ASSERT_EQ(diario.size(), 3u);
  EXPECT_EQ(diario[0].TIPOPAG, "Cheque");
  EXPECT_EQ(diario[1].qtdnota, 1);
  EXPECT_EQ(diario[2].DATA, (platform::Date{2026, 5, 9}));

  const auto orcamentos = relatorioDiario(*db, {"Orçamento", "01/05/2026", "31/05/2026", ""});
  ASSERT_EQ(orcamentos.size(), 1u);
  EXPECT_DOUBLE_EQ(orcamentos[0].total, 300);
  // With "Todas" the sale of 10, the quote of 300 and the purchase of 400 share the day and the
  // payment type, so they fold into one row counting 3 notes. The Cheque sale of 20 stays out.
  EXPECT_EQ(relatorioDiario(*db, {"Todas", "02/05/2026", "", "Dinheiro"}).size(), 1u);
  EXPECT_EQ(relatorioDiario(*db, {"Todas", "02/05/2026", "", "Dinheiro"})[0].qtdnota, 3);

  const auto mensal = relatorioMensal(*db, {"Saida", "01/01/2026", "31/12/2026", ""});
  // May has one row per payment type, 20 in Cheque and 15.25 in Dinheiro, so the month's total has
  // to be summed over its rows: 35.25. June's single row makes the third and comes last.
  double maio = 0;
  for (const auto& m : mensal)
    if (m.mes == 5) maio += m.total;
  EXPECT_DOUBLE_EQ(maio, 35.25);
  ASSERT_EQ(mensal.size(), 3u);
  EXPECT_EQ(mensal.back().mes, 6);
  EXPECT_EQ(mensal.back().ano, 2026);
}

// Note 1 is left out of the reports and the browse's filter, whichever index the server reads the
// period by, with or without dates.
TEST_F(SalesReportsTest, NoteOneIsNeitherCountedByTheReportsNorFoundByTheBrowsesFilter) {
  // This note matches all three filters below, and its 1000 would show at once in a total that
  // should be 5.
  db->session().exec(
      "insert into nota (NOTA_ID, CADASTRO_ID, AGENTE_ID, VALOR, DATA, TIPONOTA, NUM_NOTA, TIPOPAG_ID) values "
      "(1, 1, 1, 1000, '2026-05-02', -1, '1', 0)");
  const long long outra = nota(-1, "2026-05-02", 5, 0);
  for (const FiltroNotas& f : {FiltroNotas{"Saida", "01/05/2026", "31/05/2026", ""},
                               FiltroNotas{"Todas", "02/05/2026", "", ""}, FiltroNotas{"Todas", "", "", ""}}) {
    SCOPED_TRACE(f.tipoNota + " " + f.inicio);
    const auto diario = relatorioDiario(*db, f);
    ASSERT_EQ(diario.size(), 1u);
    EXPECT_EQ(diario[0].qtdnota, 1);
    EXPECT_DOUBLE_EQ(diario[0].total, 5);
    const auto mensal = relatorioMensal(*db, f);
    ASSERT_EQ(mensal.size(), 1u);
    EXPECT_DOUBLE_EQ(mensal[0].total, 5);
    FrmVisNotaCompra browse(*ctx, ui, -1);
    // A new browse is created for each filter, so no earlier filter can affect the row count.
    browse.FormCreate();
    browse.aplicarFiltro(f);
    ASSERT_EQ(browse.DtsModelo.rowCount(), 1);
    EXPECT_EQ(browse.campo("NOTA_ID").toLongLong(), outra);
  }
}

// The texts of the prepared report's lines of one band name, in order.
std::vector<std::string> textosDe(const std::string& dump, const std::string& elemento) {
  std::vector<std::string> out;
  // The space after the name keeps QRLabel1 from also matching a longer name such as QRLabel10.
  // The group captures what stands between the quotes, so a text that itself holds a quote would
  // be cut there.
  const std::regex linha("    text " + elemento + " [^\"]*\"([^\"]*)\"");
  // The iterator refers to the string and the regex without copying them, so both must be named
  // objects that outlive the loop.
  for (auto it = std::sregex_iterator(dump.begin(), dump.end(), linha); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// The quote of 7 in June must not appear: with it, June's footer would read 1.007,00.
TEST_F(SalesReportsTest, TheMonthlyReportGroupsByMonthWithFooterTotalsEqualToTheNotes) {
  nota(-1, "2026-05-02", 10, 0);
  nota(-1, "2026-05-09", 5.25, 0);
  nota(-1, "2026-05-20", 20, 2);
  nota(-1, "2026-06-01", 1000, 0);
  nota(0, "2026-06-02", 7, 0);
  RelatorioMensal rel(relatorioMensal(*db, {"Saida", "01/01/2026", "31/12/2026", ""}));
  platform::report::FontTable fontes;
  platform::report::ReportPreparer preparer(fontes, clock);
  const std::string dump = preparer.prepare(rel.report).textDump();
  EXPECT_EQ(textosDe(dump, "QRLabel1"), (std::vector<std::string>{"Relatório Anual "}));
  // The month and year are printed once per group, while the payment type and count below are
  // printed once per row, hence two texts here and three there.
  EXPECT_EQ(textosDe(dump, "QRDBText2"), (std::vector<std::string>{"5", "6"}));
  EXPECT_EQ(textosDe(dump, "QRDBText1"), (std::vector<std::string>{"2026", "2026"}));
  EXPECT_EQ(textosDe(dump, "QRDBText3"), (std::vector<std::string>{"Cheque", "Dinheiro", "Dinheiro"}));
  EXPECT_EQ(textosDe(dump, "QRDBText4"), (std::vector<std::string>{"1", "2", "1"}));
  EXPECT_EQ(textosDe(dump, "QRLabel5"), (std::vector<std::string>{"5", "6"}));
  // May's footer is 10 + 5.25 + 20 = 35,25, the sum over both payment types.
  EXPECT_EQ(textosDe(dump, "QRExpr1"), (std::vector<std::string>{"35,25", "1.000,00"}));
}

TEST_F(SalesReportsTest, TheFilterDialogHandsTheFilterBackOrPreviewsTheMonthlyReport) {
  platform::report::FontTable fontes;
  testsupport::RecordingPreview preview;
  FrmFilNota f(*ctx, ui, fontes, &preview, nullptr);
  f.FormCreate();
  // The later steps depend on these opening values: edtIni is never changed, and edtTipoNota stays
  // "Entrada" until the last report.
  EXPECT_EQ(f.edtTipoNota, "Entrada");
  EXPECT_EQ(f.edtIni, "01/01/2026");
  EXPECT_EQ(f.edtFim, "31/01/2026");

  f.BtnGravarClick();  // no option: closes with Cancel, nothing else
  EXPECT_EQ(f.modalResult, ModalResult::Cancel);
  // The result is cleared so that the next check shows what the next click did, not what the
  // previous one left.
  f.modalResult = ModalResult::None;
  f.RadioGroup1 = FrmFilNota::PesquisarEmTela;
  f.edtFim = "32/01/2026";
  EXPECT_THROW(f.BtnGravarClick(), std::invalid_argument);
  EXPECT_EQ(f.modalResult, ModalResult::None);  // stays open
  f.edtFim = "31/01/2026";
  f.BtnGravarClick();
  EXPECT_EQ(f.modalResult, ModalResult::Ok);
  EXPECT_EQ(f.resultado().text("edtIni"), "01/01/2026");

  // The sale lies within the dialog's period, but the type is still "Entrada", so the first report
  // finds nothing. Switching to "Saida" is enough for the second one to find it.
  nota(-1, "2026-01-05", 10, 0);
  f.RadioGroup1 = FrmFilNota::RelatorioMesAno;
  f.BtnGravarClick();  // purchases of the month: none
  EXPECT_EQ(f.modalResult, ModalResult::Cancel);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Não existem dados suficientes para gerar relatório"}));
  EXPECT_TRUE(preview.shown.empty());
  f.edtTipoNota = "Saida";
  f.BtnGravarClick();
  EXPECT_EQ(preview.shown, (std::vector<std::string>{"Relatório Anual : preview of 1 pages"}));
}

// Printing goes to a file that texto() turns back into text, so these tests check what reaches the
// paper and not just what the queries return.
class SalesPrintingTest : public SalesReportsTest {
 protected:
  void SetUp() override {
    SalesReportsTest::SetUp();
    // The logo is saved in the folder that sImagens names, so both must point to the same place.
    db->sImagens = pasta.path().string();
    QImage logo(16, 16, QImage::Format_RGB32);
    logo.fill(Qt::white);
    ASSERT_TRUE(logo.save(QString::fromStdString((pasta / "logo.bmp").string()), "BMP"));
    // This name must equal the one on the left of the "=" in the mapping given to impressoras, or
    // the job would not reach the PDF file.
    db->nomeimpressora = "Recibo";
    db->imprimecnpj = false;
    db->largbobina = 180;
  }
  std::string texto() {
    // The final "-" sends the text to standard output, and -layout keeps words of one printed line
    // together, which the searches for whole phrases need.
    auto r = testsupport::runCommand("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_EQ(r.status, 0);
    return r.output;
  }
  // The order of these members matters, since C++ initialises them as declared: pdf needs pasta,
  // impressoras needs pdf, and impressora needs impressoras and fontes.
  testsupport::TempDir pasta;
  std::filesystem::path pdf = pasta / "saida.pdf";
  platform::printers::Printers impressoras{"Recibo=" + pdf.string()};
  platform::report::FontTable fontes;
  ImpressoraRecibo impressora{impressoras, fontes, ui};
  ImpressosVendas impressos() { return {*db, impressora, ui}; }
};

TEST_F(SalesPrintingTest, TheReprintReadsTheSavedSaleItsItemsAndInstalments) {
  const long long id = nota(-1, "2026-03-10", 1250, 5, 90);
  const long long prod = produto("SERRA CIRCULAR", "7890000000035", 625, 300);
  // The item is tied to the note through ORIGEM and ORIGEM_ID. Its quantity is negative because a
  // sale takes goods out of stock.
  db->session().execBound(
      "insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORVENDA) values "
      "(?, '2026-03-10', -2, 'NOTA_SAIDA', ?, 625)",
      {prod, QString::number(id)});
  for (const char* venc : {"2026-04-10", "2026-05-10"})
    db->session().execBound(
        "insert into financeiro (NOTA_ID, TIPO, DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, ORIGEM) values "
        "(?, 1, 90, ?, ?, 625, 'NOTA_SAIDA')",
        {id, venc, venc});
  const auto n = leNotaReimpressa(*db, id, 58);
  ASSERT_EQ(n.linhas.size(), 1u);
  // The quantity comes back with the stock's sign, and the note's type cancels it in the total: -2
  // x 625 x -1 = 1250.
  EXPECT_DOUBLE_EQ(n.linhas[0].quantidade, -2);
  EXPECT_DOUBLE_EQ(n.linhas[0].total, 1250);  // quantity x price x the note's type
  EXPECT_EQ(n.parcelas.size(), 2u);
  EXPECT_EQ(n.CPF_CNPJ, "52998224725");
  // An id with no note raises an error instead of returning an empty note.
  EXPECT_THROW(leNotaReimpressa(*db, id + 1000, 58), std::runtime_error);

  ASSERT_TRUE(impressos().imprimeNota(id));
  const std::string t = texto();
  for (const char* esperado : {"Nota nº: ", "MARIA COMPRADORA", "SERRA CIRCULAR", "1.250,00", "Parcelas: 2",
                               "Descriminação das prestações da nota:", "10/05/2026", "Data de pagameto"})
    EXPECT_NE(t.find(esperado), std::string::npos) << esperado << "\n" << t;
}

// An NFC-e sale's receivable keeps the sale's id in NOTA_ID, so a note of the same id must pick
// its instalments by their origin too.
TEST_F(SalesPrintingTest, AStoreCreditReprintListsOnlyTheNotesOwnInstalments) {
  // The value is chosen so that the note's total, 19,90, does not contain "9,95". Each "9,95" in
  // the printed text is then one of the two instalments.
  const long long id = nota(-1, "2026-03-10", 19.9, 5, 90);
  for (const char* venc : {"2026-04-10", "2026-05-10"})
    db->session().execBound(
        "insert into financeiro (NOTA_ID, TIPO, DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, ORIGEM, ORIGEM_ID) "
        "values (?, 1, 90, ?, ?, 9.95, 'NOTA_SAIDA', ?)",
        {id, venc, venc, id});
  // The point of sale's receivable of the NFC-e sale whose nfe_dados id is the same number.
  db->session().execBound(
      "insert into financeiro (NOTA_ID, TIPO, DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, ORIGEM, ORIGEM_ID) "
      "values (?, 1, 1, '2026-03-11', '2026-03-11', 7, 'NFSE', ?)",
      {id, id});

  EXPECT_EQ(leNotaReimpressa(*db, id, 58).parcelas.size(), 2u);
  ASSERT_TRUE(impressos().imprimeNota(id));
  const std::string t = texto();
  EXPECT_NE(t.find("Parcelas: 2"), std::string::npos) << t;
  size_t parcelas = 0;
  for (size_t p = t.find("9,95"); p != std::string::npos; p = t.find("9,95", p + 1)) ++parcelas;
  EXPECT_EQ(parcelas, 2u) << t;
  // Neither the value nor the due date of the NFC-e receivable may be printed, although its
  // NOTA_ID is this note's id.
  EXPECT_EQ(t.find("7,00"), std::string::npos) << t;
  EXPECT_EQ(t.find("11/03/2026"), std::string::npos) << t;
}

TEST_F(SalesPrintingTest, LargbobinaUpTo200ChoosesThe58mmPaper) {
  const long long id = nota(-1, "2026-03-10", 12, 0);
  const struct {
    int largbobina;
    const char* largura;  // the page width in points
  } casos[] = {{180, "164 x"}, {200, "164 x"}, {280, "227 x"}, {290, "227 x"}};
  // At 72 points to the inch, 58 mm is about 164 points and 80 mm about 227. The setting 200 is
  // the upper edge of the narrow paper, and 280 already gives the wide one.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.largbobina);
    db->largbobina = c.largbobina;
    ASSERT_TRUE(impressos().imprimeNota(id));
    const auto info = testsupport::runCommand("pdfinfo '" + pdf.string() + "'");
    // The run of spaces copies pdfinfo's own column layout, so it must stay as it is for the
    // search to match.
    EXPECT_NE(info.output.find(std::string("Page size:       ") + c.largura), std::string::npos) << info.output;
  }
}

TEST_F(SalesPrintingTest, ThePaymentReceiptReadsTheInstalmentRow) {
  db->sEndereco = "RUA DAS FLORES, 10";
  db->largbobina = 290;  // the receipt's number line is wider than 58 mm paper
  db->session().exec(
      "insert into financeiro (NOTA_ID, TIPO, DESCRICAO, DE_ID, DATA_LANCAMENTO, DATA_VENCIMENTO, "
      "DATA_VENCIMENTO_ORI, DATA_PAGAMENTO, VALOR, VALORTOTAL, VALORPAGO, PARCELA, ORIGEM) values (0, 1, 'Nota 5', 90, "
      "'2026-03-10', '2026-04-10', '2026-04-10', '2026-04-12', 625, 625, 630.5, 1, 'NOTA_SAIDA')");
  const long long id = std::stoll(scalar("select max(FINANCEIRO_ID) from financeiro"));
  // The time given here ends up in the receipt's number: the instalment's id is followed by day,
  // month, year, hour and minute, so 12/04/2026 14:30 becomes 120420261430.
  ASSERT_TRUE(impressos().imprimeRecibo(id, platform::DateTime(2026, 4, 12, 14, 30)));
  const std::string t = texto();
  for (const std::string& esperado : std::vector<std::string>{"RUA DAS FLORES, 10", "Comprovante de Pagamento n°: " + std::to_string(id) +
                                                               "120420261430",
                                     "Compra : Nota 5", "Vencimento 10/04/2026", "Valor 625,00", "Valor Pago : 630,50"})
    EXPECT_NE(t.find(esperado), std::string::npos) << esperado << "\n" << t;
}

TEST_F(SalesPrintingTest, TheDailyReportPrintsOrSaysThereIsNoData) {
  nota(-1, "2026-05-02", 10, 0);
  nota(-1, "2026-05-03", 5.5, 0);
  // The empty period has to come first: the check that no PDF exists would mean nothing after a
  // successful print.
  EXPECT_FALSE(impressos().imprimeRelatorioDiario({"Saida", "01/04/2026", "30/04/2026", ""}));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "Não existem dados suficientes para gerar relatório");
  EXPECT_FALSE(std::filesystem::exists(pdf));

  ASSERT_TRUE(impressos().imprimeRelatorioDiario({"Saida", "01/05/2026", "31/05/2026", ""}));
  const std::string t = texto();
  // Each day closes with its own total, and the period's total adds them: 10,00 + 5,50 = 15,50.
  for (const char* esperado : {"Relatório vendas : 01/05/2026", "TOTAL DO DIA 02/05/2026 = 10,00",
                               "TOTAL DO DIA 03/05/2026 = 5,50", "TOTAL DO PERIODO : 15,50"})
    EXPECT_NE(t.find(esperado), std::string::npos) << esperado << "\n" << t;
}

// The browse's day report, as its print button prints it for the footer's day: the date with its
// separators, and the day's sales (not its purchases nor another day's sales) per payment type.
TEST_F(SalesPrintingTest, TheBrowsesDayReportPrintsItsDateAsDdMmYyyyAndTheDaysSales) {
  nota(-1, "2026-12-13", 10, 0);
  nota(-1, "2026-12-13", 5.5, 0);
  nota(1, "2026-12-13", 99, 0);   // a purchase
  nota(-1, "2026-12-14", 7, 0);   // the next day
  // The local variable hides the method of the same name, hence this->. It is declared before the
  // browse, which receives its address, so it is also destroyed after it.
  ImpressosVendas impressos = this->impressos();
  FrmVisNotaCompra vendas(*ctx, ui, -1, &impressos);
  vendas.FormCreate();
  vendas.FormShow();
  // The day is set after FormShow and before the click, because the button prints the day the
  // footer holds at that moment.
  vendas.dataRodapeChange({2026, 12, 13});
  vendas.btnPrintRodapeClick();
  const std::string t = texto();
  // The two sales of the 13th give 10 + 5,50 = 15,50. The purchase would have raised it to 114,50
  // and the next day's sale to 22,50.
  for (const char* esperado : {"Relatório vendas : 13/12/2026", "Dinheiro(2) = 15,50", "Total das vendas : 15,50"})
    EXPECT_NE(t.find(esperado), std::string::npos) << esperado << "\n" << t;
  EXPECT_EQ(t.find("13122026"), std::string::npos) << t;
}

}  // namespace
