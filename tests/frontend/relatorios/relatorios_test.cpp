// The NF-e list report, the NFC-e sales report, the XML archives (routine and window) and the
// accountant export against the loopback SMTP sink.

#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>

#include <map>

#include "frontend/config/configuracao_fiscal.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/importacao/frm_redirecionar_nfe_view.h"
#include "frontend/relatorios/criar_zip_file.h"
#include "frontend/relatorios/frm_cad_zip_file.h"
#include "frontend/relatorios/frm_rel_nfce.h"
#include "frontend/relatorios/frm_rel_nfe.h"
#include "frontend/relatorios/frm_sintegra.h"
#include "frontend/relatorios/processo_contabil.h"
#include "frontend/relatorios/relatorios_views.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/report/report_preparer.h"
#include "platform/report/page_store.h"
#include "platform/text.h"
#include "tests/frontend/relatorios/linhas_do_relatorio.h"
#include "tests/frontend/relatorios/relatorios_fixture.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/recording_preview.h"
#include "tests/support/run_command.h"
#include "tests/support/smtp_sink.h"
#include "tests/support/window_harness.h"
#include "tests/support/waits.h"

namespace {

// One entry of a ZIP read back: its stored name, libzip's number for the compression method and
// its contents after decompression, so a test can compare the three without touching libzip
// itself.
struct Entrada {
  std::string nome;
  int metodo;
  std::string conteudo;
};

// Entries are read by index, so the vector keeps the order of the archive and tests may rely on
// positions. A path that libzip cannot open raises an error instead of giving an empty list, so a
// missing archive is not mistaken for one without entries.
std::vector<Entrada> entradasDo(const std::filesystem::path& arquivo) {
  int erro = 0;
  zip_t* za = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
  if (!za) throw std::runtime_error("not a ZIP: " + arquivo.string());
  std::vector<Entrada> r;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    // The size libzip reports here is the uncompressed one, so the buffer has room for the whole
    // entry and a single read fills it.
    std::string dados(st.size, '\0');
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, dados.data(), st.size);
    zip_fclose(f);
    // The name belongs to the open archive; it is copied into the entry's own string here, before
    // zip_close below releases it.
    r.push_back({st.name, st.comp_method, dados});
  }
  zip_close(za);
  return r;
}

// Hands the file to pdftotext. The final "-" sends the text to standard output, where it is
// captured, and -layout keeps the columns of a line side by side. The quotes let a path with
// spaces through the shell as one argument.
std::string textoPdf(const std::filesystem::path& pdf) {
  return testsupport::runCommand("pdftotext -layout '" + pdf.string() + "' -").output;
}

class RelatoriosTest : public RelatoriosFixture {
 protected:
  // GoogleTest builds a new fixture for each test, so this table is shared by the preparations
  // within one test but not between tests.
  platform::report::FontTable fontes;
};

// --- The NF-e list report ----------------------------------------------------------------------

TEST_F(RelatoriosTest, TheListReportShowsEachNoteOfTheListAndTheirSum) {
  // The second note has status C and still counts: 1234.56 + 10 = 1244.56, printed as "1.244,56"
  // with a point for thousands and a comma for decimals. The fifth value, 1, makes both notes NF-e
  // instead of the default NFC-e.
  inserirNotas({{1, 101, "2026-01-05", 1234.56, "S", 1, 0, 0, "VENDA DE MERCADORIA"},
                {2, 102, "2026-01-06", 10, "C", 1, 0, 0, "DEVOLUCAO"}});
  // The list's SQL is joined with an order of its own, so the number decides the print order and
  // not whatever order the database returns.
  FrmRelNfe rel(FrmRelNfe::consulta(db->session(), std::string(ListasNfe::kQryPesNfe) + " order by nd.NUMERO", {}));
  rel.lbltextRelatorio = "Relatório de NF-e";
  rel.lblPeriodo = "01/2026";
  const std::string dump = rel.preparar(fontes, clock).textDump();
  for (const std::string& texto : std::vector<std::string>{
           "\"Relatório de NF-e\"", "\"01/2026\"", "\"Data \"", "\"Num. Nota\"", "\"Valor\"", "\"Chave NF-e\"",
           "\"Natureza da Operação \"", "\"05/01/2026\"", "\"101\"", "\"" + chave(1) + "\"", "\"1.234,56\"",
           "\"VENDA DE MERCADORIA\"", "\"10,00\"", "\"DEVOLUCAO\"", "\"Total : \"", "\"1.244,56\""})
    EXPECT_NE(dump.find(texto), std::string::npos) << texto << "\n" << dump;
  // Cancelled notes are listed and summed as the browser selected them; one page, A4.
  EXPECT_EQ(dump.rfind("page 1/1", 0), 0u);

  // The query is read again for each preparation: the PDF holds the same lines.
  const auto pdf = raiz.path() / "rel.pdf";
  // This is the second preparation from the same report object. If the source could be read only
  // once, the PDF would come out without its lines and the searches below would fail.
  rel.exportarPdf(pdf, fontes, clock);
  const std::string texto = textoPdf(pdf);
  EXPECT_NE(texto.find("1.234,56"), std::string::npos) << texto;
  EXPECT_NE(texto.find("1.244,56"), std::string::npos) << texto;
}

TEST_F(RelatoriosTest, AnEmptyListPrintsTheTitleAndAZeroTotal) {
  // This source is a list in memory, so the report is prepared without any query, and an empty one
  // stands for a selection that found nothing.
  FrmRelNfe rel(FrmRelNfe::daLista({}));
  rel.lbltextRelatorio = "Relatório de NF-e";
  // The recording preview keeps the options, title and page count it was given instead of opening
  // a window, which is how the checks below can see what the operator would have been shown.
  testsupport::RecordingPreview preview;
  rel.visualizar(preview, fontes, clock, "Laser");
  // Previewed maximised (the preview starts at 100 %), its caption and printer from the caller.
  ASSERT_EQ(preview.options.size(), 1u);
  EXPECT_TRUE(preview.options[0].maximised);
  EXPECT_EQ(preview.options[0].caption, "Relatório de NF-e");
  EXPECT_EQ(preview.options[0].printJob.printer, "Laser");
  EXPECT_EQ(preview.shown, std::vector<std::string>{"Relatório de NF-e: preview of 1 pages"});
  const std::string dump = rel.preparar(fontes, clock).textDump();
  EXPECT_NE(dump.find("\"Relatório de NF-e\""), std::string::npos);
  // The summary must still print when there are no rows, with its total at zero, while the detail
  // band, searched for below, must not appear even once.
  EXPECT_NE(dump.find("lblTotal"), std::string::npos);
  EXPECT_NE(dump.find("\"0,00\""), std::string::npos) << dump;
  EXPECT_EQ(dump.find("QRBand2"), std::string::npos);
}

// A year's list in small: thousands of notes read from their query a row at a time and prepared
// into a page store holding one page at once; the pages read back are the pages of a preparation
// held whole, every note on them in order, and the total sums them all.
TEST_F(RelatoriosTest, AListOfThousandsOfNotesGoesThroughAPageStoreOnePageAtATime) {
  // Enough rows to fill more than forty pages, so that holding one page at a time can be told
  // apart from holding the whole report.
  constexpr int kNotas = 3000;
  std::string valores;
  long long centavos = 0;
  for (int i = 1; i <= kNotas; ++i) {
    // Values in whole cents, spread between 100 and 100099 by the multiplication and remainder:
    // note 1 gets 100 + 7919 = 8019, that is 80.19. Adding them as integers keeps the expected
    // total free of rounding errors.
    const long long v = 100 + (i * 7919) % 100000;
    centavos += v;
    // Cents and days are padded by hand: 105 cents become "1.05", and without the extra zero they
    // would read 1.5. The day is 1 + i % 28, so it stays between 01 and 28 and is valid in
    // January. Every fiftieth note has status C and is listed and summed like the others.
    valores += (i > 1 ? "," : "") + std::string("(") + std::to_string(i) + ", 1, 1, " + std::to_string(i) +
               ", 65, 4, '" + (i % 50 == 0 ? "C" : "S") + "', '2026-01-" + (1 + i % 28 < 10 ? "0" : "") +
               std::to_string(1 + i % 28) + "', " + std::to_string(v / 100) + "." + (v % 100 < 10 ? "0" : "") +
               std::to_string(v % 100) + ", '" + chave(i) + "', 'VENDA')";
  }
  // All the rows go in one statement, which spares the test three thousand round trips to the
  // database.
  db->executarSql("insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, MODELO, TIPOIMPRESSAO, "
                  "EMITIDA, DATA_EMI, VALOR_NF, CHAVENFE, NATOP) values " + valores);
  const std::string sql = std::string(ListasNfe::kQryPesNfe) + " where nd.TIPOIMPRESSAO = 4 order by nd.NUMERO";

  FrmRelNfe emPartes(FrmRelNfe::consulta(db->session(), sql, {}));
  emPartes.lbltextRelatorio = "Relatório de NF-e";
  platform::report::PageStore paginas("Relatório de NF-e");
  emPartes.preparar(paginas, fontes, clock);
  // The report says how many pages it kept while preparing into the store. One means that finished
  // pages were handed over as it went, and the line count shows that no row was lost on the way.
  EXPECT_EQ(emPartes.paginasRetidas(), 1);
  EXPECT_EQ(emPartes.linhasImpressas(), kNotas);
  EXPECT_GT(paginas.pageCount(), 40);

  // A second report over the same SQL, prepared whole in memory, serves as the reference. It has
  // its own source, so nothing left over from the first preparation can influence it.
  FrmRelNfe inteiro(FrmRelNfe::consulta(db->session(), sql, {}));
  inteiro.lbltextRelatorio = "Relatório de NF-e";
  const platform::report::PreparedReport todas = inteiro.preparar(fontes, clock);
  ASSERT_EQ(paginas.pageCount(), static_cast<int>(todas.pages.size()));
  std::string lidas;
  for (int i = 0; i < paginas.pageCount(); ++i) {
    // The dump is a method of a prepared report, not of a page, so each page read back is wrapped
    // in a report of its own. Joined in page order, these dumps must equal the dump of the
    // reference.
    platform::report::PreparedReport uma;
    uma.pages.push_back(paginas.at(i));
    lidas += uma.textDump();
    // Checked after each read, because a store that kept the pages it had already given back would
    // pass a single check on the first page and grow with the report.
    EXPECT_LE(paginas.pagesHeld(), 1);
  }
  EXPECT_EQ(lidas, todas.textDump());

  testsupport::RecordingPreview preview;
  // The preview reads the source once more, so this also shows that a report already prepared into
  // a store can be prepared again.
  emPartes.visualizar(preview, fontes, clock, "");
  const auto lido = relatoriotest::lerRelatorio(preview.texts.at(0));
  ASSERT_EQ(lido.linhas.size(), static_cast<size_t>(kNotas));
  // Steps of 997 sample rows 0, 997, 1994 and 2991, which must carry the numbers 1, 998, 1995 and
  // 2992. A row lost or swapped before any of them would shift its number.
  for (int i = 0; i < kNotas; i += 997) EXPECT_EQ(lido.linhas[static_cast<size_t>(i)].numero, std::to_string(i + 1));
  // The integer cents become a floating value only here, for formatting with the same two-decimal
  // pattern the report is expected to show.
  EXPECT_EQ(lido.total, platform::formatFloat("#,##0.00", static_cast<double>(centavos) / 100));
}

// A read that fails part-way (the connection lost, here a source that gives up) and a folder that
// cannot be written leave no PDF, not even a part of one, and say why; an earlier file stays whole.
TEST_F(RelatoriosTest, AReportThatFailsPartWayLeavesNoHalfPdfAndSaysWhy) {
  const auto pdf = raiz.path() / "Rel_NFC-e.pdf";
  // An earlier export already stands under the same name. The failing run must not touch it, so
  // its text is compared again after the error.
  testsupport::writeFile(pdf, "o relatório de ontem");
  // A source is a function that returns a fresh reader, and the reader returns one row per call.
  // The counter lives inside the reader, so each preparation starts again from its first row.
  FrmRelNfe rel([]() -> FrmRelNfe::Leitor {
    return [n = 0]() mutable -> std::optional<FrmRelNfe::Linha> {
      // Calls 1 to 500 give a row and call 501 throws. The reader never reports an end of its own,
      // so the error is the only way out, and it comes after many rows have already been laid out.
      if (++n > 500) throw std::runtime_error("Erro ao ler as notas do relatório: conexão perdida");
      return FrmRelNfe::Linha{platform::Date(2026, 1, 5), std::to_string(n), "", 1, "VENDA"};
    };
  });
  rel.lbltextRelatorio = "Relatório de NF-e";
  // Caught by hand because the text of the error matters as well as its type. ADD_FAILURE does not
  // stop the test, so the state of the old file is checked even if no error came.
  try {
    rel.exportarPdf(pdf, fontes, clock);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Erro ao ler as notas do relatório: conexão perdida");
  }
  EXPECT_EQ(testsupport::readFile(pdf), "o relatório de ontem");

  // Here the rows are fine and only the destination is wrong: the folder does not exist. The
  // export must raise an error and must not create the file.
  FrmRelNfe poucas(FrmRelNfe::daLista({{platform::Date(2026, 1, 5), "1", "", 1, "VENDA"}}));
  EXPECT_THROW(poucas.exportarPdf(raiz.path() / "nao-existe" / "rel.pdf", fontes, clock), std::exception);
  EXPECT_FALSE(std::filesystem::exists(raiz.path() / "nao-existe" / "rel.pdf"));
  // Counts the names in the test's folder that contain "Rel_NFC-e". The earlier file accounts for
  // one, so a leftover named after it, with any prefix or suffix, would make two.
  std::size_t sobras = 0;
  for (const auto& e : std::filesystem::directory_iterator(raiz.path()))
    if (e.path().filename().string().find("Rel_NFC-e") != std::string::npos) ++sobras;
  EXPECT_EQ(sobras, 1u);  // no temporary file left beside it
}

// --- The NFC-e sales report ---------------------------------------------------------------------

class RelNfceTest : public RelatoriosTest {
 protected:
  // Two authorised sales of 12 January, 10 and 15, and a refused one of 7 on 2 January, which
  // falls outside the day but inside the month. The last receivable has the id of sale 1 but
  // another origin: if only the id were matched, its 99 would be added to the 10 in cash.
  void SetUp() override {
    RelatoriosTest::SetUp();
    inserirNotas({{1, 10, "2026-01-12", 10}, {2, 11, "2026-01-12", 15}, {3, 12, "2026-01-02", 7, "E"}});
    // Cash for the first sale; the second was split, its receivable under the selected card type.
    db->executarSql(
        "insert into financeiro (DE_ID, ORIGEM, ORIGEM_ID, TIPOPAG_ID, VALORDADO, DATA_VENCIMENTO, "
        "DATA_VENCIMENTO_ORI) values (1, 'NFSE', 1, 1, 10, '2026-01-12', '2026-01-12'), "
        "(1, 'NFSE', 2, 3, 15, '2026-01-12', '2026-01-12'), (1, 'NFSE', 3, 1, 7, '2026-01-02', '2026-01-02'), "
        "(1, 'NOTA', 1, 1, 99, '2026-01-12', '2026-01-12')");
    db->nomeimpressora = "Caixa";
  }
  // Prints one period choice at a given paper width and returns the text of what came out, or an
  // empty string when nothing was printed. Items 0 and 1 print as soon as they are chosen; item 2
  // waits for the button, so it would give an empty string here.
  std::string imprimir(int item, int largbobina) {
    db->largbobina = largbobina;
    const auto pdf = raiz.path() / "caixa.pdf";
    // Removed first, so that a file found afterwards can only come from this call and not from an
    // earlier print within the same test.
    std::filesystem::remove(pdf);
    // The printer list is given as name=file, so the printer "Caixa" writes into this PDF. The
    // name must match the one SetUp put in nomeimpressora, or the window would not choose it.
    platform::printers::Printers impressoras("Caixa=" + pdf.string());
    FrmRelNfce janela(*dmNFE, clock, impressoras, fontes);
    janela.escolherPeriodo(item);
    return std::filesystem::exists(pdf) ? textoPdf(pdf) : "";
  }
};

TEST_F(RelNfceTest, TwoSalesOfADayPrintOneGroupWithALinePerPaymentTypeAndTheDaysTotal) {
  const std::string texto = imprimir(0, 180);  // "Dia": today, printed at once
  ASSERT_FALSE(texto.empty());
  for (const char* t : {"Relatório de Vendas por período", "-----", "Data", "12/01/2026", "Dinheiro (NFC-e)",
                        "Cartão de Crédito", "10,00", "15,00", "Total Em", "25,00", "Soma Total: R$"})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
  // The refused sale is of another day and has another status, so its value must not show up. The
  // total of 25,00 above also leaves out the receivable of 99 that belongs to another origin.
  EXPECT_EQ(texto.find("7,00"), std::string::npos);

  // A second window without any printer, used only to ask for the rows. Reading them prints
  // nothing, so the grouping can be checked apart from the paper.
  FrmRelNfce janela(*dmNFE, clock, platform::printers::Printers(""), fontes);
  const auto linhas = janela.linhas({2026, 1, 12}, {2026, 1, 12});
  ASSERT_EQ(linhas.size(), 2u);
  // Each payment type has one sale of its own, so both counters stand at one, though the day has
  // two sales in all.
  EXPECT_EQ(linhas[0].contnota, 1);
  EXPECT_EQ(linhas[1].contnota, 1);
  RelNfceLayout layout(RelNfceLayout::Largura::Estreita, linhas, "");
  const std::string dump = platform::report::ReportPreparer(fontes, clock).prepare(layout.report).textDump();
  EXPECT_NE(dump.find("QRExpr1"), std::string::npos);
  EXPECT_NE(dump.find("\"25,00\""), std::string::npos) << dump;
}

// A sale paid with two parts of one type is one sale of that type; a cancelled one (status 'C', or
// only marked cancelled when its file was picked by hand) and a voided one are none.
TEST_F(RelNfceTest, ASalePaidInTwoPartsOfOneTypeCountsOnceAndCancelledOrVoidedSalesNotAtAll) {
  // Together with SetUp's sales, cash has 10 from sale 1 and 2 + 3 from sale 4, which makes 15
  // from two sales. Counting receivables instead of sales would give three, and letting in the
  // cancelled and voided ones would raise the sum to 38.
  inserirNotas({{4, 13, "2026-01-12", 5}, {5, 14, "2026-01-12", 8, "C"}, {6, 15, "2026-01-12", 9, "I"},
                {7, 16, "2026-01-12", 6}});
  // Note 7 keeps the status of an authorised one and is cancelled only in this column, so a filter
  // on the status alone would still count its 6.
  db->executarSql("update nfe_dados set CANCELADA = 'S' where NFE_DADOS_ID = 7");
  db->executarSql(
      "insert into financeiro (DE_ID, ORIGEM, ORIGEM_ID, TIPOPAG_ID, VALORDADO, DATA_VENCIMENTO, "
      "DATA_VENCIMENTO_ORI) values (1, 'NFSE', 4, 1, 2, '2026-01-12', '2026-01-12'), "
      "(1, 'NFSE', 4, 1, 3, '2026-01-12', '2026-01-12'), (1, 'NFSE', 5, 1, 8, '2026-01-12', '2026-01-12'), "
      "(1, 'NFSE', 6, 1, 9, '2026-01-12', '2026-01-12'), (1, 'NFSE', 7, 1, 6, '2026-01-12', '2026-01-12')");
  FrmRelNfce janela(*dmNFE, clock, platform::printers::Printers(""), fontes);
  const auto linhas = janela.linhas({2026, 1, 12}, {2026, 1, 12});
  // Cash and card are the only types left. The card row comes first and cash second, which is why
  // the checks read index 1 for cash.
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[1].tippag, "Dinheiro (NFC-e)");
  EXPECT_EQ(linhas[1].contnota, 2);
  EXPECT_DOUBLE_EQ(linhas[1].valor, 15);
  EXPECT_EQ(linhas[0].contnota, 1);
  EXPECT_DOUBLE_EQ(linhas[0].valor, 15);
}

TEST_F(RelNfceTest, AnEmptyPeriodPrintsTheTitleAndAZeroTotal) {
  FrmRelNfce janela(*dmNFE, clock, platform::printers::Printers(""), fontes);
  // Dates are compared as dates: a start after the end yields no row.
  const auto linhas = janela.linhas({2026, 1, 13}, {2026, 1, 12});
  EXPECT_TRUE(linhas.empty());
  // The layout is built straight from the empty rows, in the wide form, so that this width is
  // exercised without a printer as well.
  RelNfceLayout layout(RelNfceLayout::Largura::Larga, linhas, "");
  const std::string dump = platform::report::ReportPreparer(fontes, clock).prepare(layout.report).textDump();
  for (const char* t : {"\"Relatório de Vendas por período\"", "\"Soma Total: R$ \"", "\"0,00\"", "\"-\""})
    EXPECT_NE(dump.find(t), std::string::npos) << t << "\n" << dump;
  // With no row there is no day to group by, so the group band must be missing altogether and not
  // print with blank fields.
  EXPECT_EQ(dump.find("QRGroup1"), std::string::npos);
}

TEST_F(RelNfceTest, ThePaperWidthChoosesTheLayoutAndTheMonthPrintsFromItsFirstToItsLastDay) {
  // The limit belongs to the narrow side: 200 is the last width that gets the narrow layout and
  // 201 the first that gets the wide one.
  EXPECT_EQ(FrmRelNfce::larguraDe(200), RelNfceLayout::Largura::Estreita);
  EXPECT_EQ(FrmRelNfce::larguraDe(201), RelNfceLayout::Largura::Larga);
  platform::printers::Printers nenhuma("");
  FrmRelNfce janela(*dmNFE, clock, nenhuma, fontes);
  // Minus one means that no period is chosen yet, so opening the window does not count as choosing
  // the first item, which would print at once.
  EXPECT_EQ(janela.RadioGroup1, -1);
  janela.escolherPeriodo(2);  // "Período": nothing until "Imprimir"
  EXPECT_TRUE(janela.edtIni.isNull());
  // The month from 1 to 31 January includes the refused sale of 2 January, so here only its status
  // can keep the 7 out. In the test of a single day its date would have been enough.
  const std::string mes = imprimir(1, 201);
  EXPECT_EQ(mes.find("7,00"), std::string::npos) << mes;  // a refused sale is none
  EXPECT_NE(mes.find("25,00"), std::string::npos) << mes;
  // The two layouts place the same texts in strips of their own widths.
  auto larguraDaFaixa = [&](RelNfceLayout::Largura l) {
    RelNfceLayout layout(l, {}, "");
    return layout.report.titles.at(0).element("QRLabel1").width;
  };
  EXPECT_LT(larguraDaFaixa(RelNfceLayout::Largura::Estreita), larguraDaFaixa(RelNfceLayout::Largura::Larga));
}

// The logo prints only when "Imprimir Logomarca" is "S" and the images folder holds logo.bmp; a
// fresh installation, without either, prints the report without it.
TEST_F(RelNfceTest, TheLogoPrintsOnlyWithImprimirLogomarcaAndTheFileThere) {
  // Prints today's report and counts the pictures in the PDF. pdfimages -list writes two heading
  // lines before its rows, so tail starts at the third line and wc counts what is left, which is
  // zero for a PDF without images.
  const auto logos = [&] {
    imprimir(0, 180);
    const auto r = testsupport::runCommand("pdfimages -list '" + (raiz.path() / "caixa.pdf").string() +
                                           "' | tail -n +3 | wc -l");
    return std::stoi(r.output);
  };
  const auto parametro = [&](const char* valor) {
    db->executarSql(std::string("update parametros set imprimilogo = '") + valor + "'");
  };
  parametro("S");
  EXPECT_EQ(logos(), 0);  // no file yet
  std::filesystem::create_directories(raiz.path() / "Imagens");
  QImage logo(40, 20, QImage::Format_RGB32);
  logo.fill(Qt::black);
  // Saved under a name in capitals, so the logo must be found whatever the letter case of the
  // file. The parameter was already S in the print before this one, so the file alone makes the
  // difference between no image and one.
  ASSERT_TRUE(logo.save(QString::fromStdString((raiz.path() / "Imagens" / "LOGO.BMP").string()), "BMP"));
  EXPECT_EQ(logos(), 1);
  parametro("N");
  EXPECT_EQ(logos(), 0);
  parametro("S");
}

// The configured name is not among the installed printers. The window then answers with an empty
// printer name, and a job sent under an empty name comes out on the default one, which here writes
// to padrao.pdf.
TEST_F(RelNfceTest, AnUnknownPrinterNamePrintsOnTheDefaultPrinter) {
  const auto pdf = raiz.path() / "padrao.pdf";
  platform::printers::Printers impressoras("Outra=" + pdf.string());
  impressoras.setDefaultPrinter("Outra");
  db->nomeimpressora = "Não Instalada";
  FrmRelNfce janela(*dmNFE, clock, impressoras, fontes);
  EXPECT_EQ(janela.impressora(), "");
  janela.escolherPeriodo(0);
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

// --- The XML archives ----------------------------------------------------------------------------

TEST_F(RelatoriosTest, TheArchiveStoresBareNamesWithDeflateAndAnotherRunReplacesTheEntries) {
  // Four thousand equal letters shrink a great deal, so deflate is clearly worth using for this
  // entry. The helper adds a space and the id after the content, which is why the comparison below
  // reads the file again and does not use the string given here.
  const auto a = escreverXml(1, std::string(4000, 'a'));
  const auto b = escreverXml(2);
  const auto zip = raiz.path() / "t.zip";
  EXPECT_EQ(frontend::CriarZipFile(zip, {a, b}), 2);
  // One file changes between the two runs. The second run must still leave two entries, the
  // changed one with its new text, so entries are replaced by name and not added beside the old
  // ones.
  std::ofstream(b) << "changed";
  EXPECT_EQ(frontend::CriarZipFile(zip, {a, b}), 2);
  const auto entradas = entradasDo(zip);
  ASSERT_EQ(entradas.size(), 2u);
  EXPECT_EQ(entradas[0].nome, chave(1) + "-nfe.xml");
  EXPECT_EQ(entradas[0].metodo, ZIP_CM_DEFLATE);
  EXPECT_EQ(entradas[0].conteudo, ler(a));
  EXPECT_EQ(entradas[1].conteudo, "changed");
  // A file gone before the archive is written is an error and the archive stays as it was.
  EXPECT_THROW(frontend::CriarZipFile(zip, {raiz.path() / "nenhum.xml"}), std::runtime_error);
  EXPECT_EQ(entradasDo(zip).size(), 2u);
}

TEST_F(RelatoriosTest, TheZipWindowArchivesTheAuthorisedNotesOfTheStartMonth) {
  // The window takes its month from the clock, so a day in the middle of May must give 1 to 31
  // May.
  clock.set(platform::DateTime(2026, 5, 20, 10, 0, 0));
  // Notes 1, 2 and 6 belong in the archive, and note 2 shows that an NF-e is taken along with the
  // NFC-e. Note 3 was refused and note 5 is of 1 June; both have files, so only the selection can
  // keep them out. Note 4 is of the last day of the month, and it must be missed because its file
  // is lacking, not because of its date.
  inserirNotas({{1, 10, "2026-05-02", 10},
                {2, 300, "2026-05-03", 50, "S", 1},
                {3, 11, "2026-05-04", 10, "E"},
                {4, 12, "2026-05-31", 10},
                {5, 13, "2026-06-01", 10},
                {6, 14, "2026-05-10", 10}});
  for (int id : {1, 2, 3, 5}) escreverXml(id);  // 4 has no file
  // A file written in another letter case is found, as on Windows.
  std::filesystem::rename(escreverXml(6), raiz.path() / "Docs" / (chave(6) + "-NFE.XML"));
  FrmCadZipFile janela(*ctx, *dmNFE, ui);
  janela.FormCreate();
  EXPECT_EQ(janela.lblCaptionForm, "Arquivo ZIP das notas");
  EXPECT_EQ(janela.caption, "Arquivo ZIP das notas");
  EXPECT_EQ(janela.DateEdit1, platform::Date(2026, 5, 1));
  EXPECT_EQ(janela.DateEdit2, platform::Date(2026, 5, 31));
  janela.BtnGravarClick();
  // Saving asks the window to close with Ok; the click itself only leaves the request, which is
  // collected here.
  EXPECT_EQ(janela.fecharSePedido(), ModalResult::Ok);
  EXPECT_EQ(janela.arquivoZip, raiz.path() / "ZIP" / "NFC-e_05_2026.zip");
  // Counting names instead of collecting them in a set makes a duplicate entry visible: it would
  // show as 2 in the comparison.
  std::map<std::string, int> nomes;
  for (const auto& e : entradasDo(janela.arquivoZip)) ++nomes[e.nome];
  // Each entry under the key's own name, whatever the case of the file it came from.
  EXPECT_EQ(nomes, (std::map<std::string, int>{
                       {chave(1) + "-nfe.xml", 1}, {chave(2) + "-nfe.xml", 1}, {chave(6) + "-nfe.xml", 1}}));
  // The note without a document anywhere is named, not left out in silence.
  // Where the file went and what it holds, then the note without a document anywhere.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Arquivo gravado: " + janela.arquivoZip.string() +
                                                    " (3 notas autorizadas, 0 canceladas com o evento, 0 "
                                                    "inutilizações).\nNotas sem o XML autorizado no banco de dados "
                                                    "nem nesta estação, deixadas fora de NFC-e_05_2026.zip:\nChave " +
                                                    chave(4)});
}

// The shop's archive in the database, which every station shares, before this station's files:
// the ZIP of a station whose documents folder is empty holds the notes issued at another.
TEST_F(RelatoriosTest, TheZipWindowTakesTheArchivesDocumentsThenTheFilesAndNamesTheNotesFoundInNeither) {
  clock.set(platform::DateTime(2026, 5, 20, 10, 0, 0));
  inserirNotas({{1, 10, "2026-05-02", 10},
                {2, 11, "2026-05-03", 10},
                {3, 12, "2026-05-04", 10},
                {4, 13, "2026-05-05", 10},
                {5, 14, "2026-05-06", 10}});
  // Stores an authorised document for a note and returns the exact text stored. It begins with an
  // XML declaration, which the files written by the fixture lack, so the contents of an entry tell
  // whether it came from the database or from the folder.
  const auto guardar = [&](int id) {
    frontend::arquivo::Documento d;
    d.nfeDadosId = id;
    d.chave = chave(id);
    d.tipo = frontend::arquivo::Tipo::Autorizada;
    d.protocolo = "13526000000000" + std::to_string(id);
    d.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + documento(id);
    EXPECT_EQ(frontend::arquivo::guardar(*db, d).guarda, frontend::arquivo::Guarda::Nova);
    return d.xml;
  };
  // 1: the archive only; 2: the archive and an older file here; 3: a file only; 4: a stored row
  // whose bytes fail their hash, with a file here; 5: such a row and nothing else.
  const std::string doc1 = guardar(1), doc2 = guardar(2);
  guardar(4);
  guardar(5);
  // Replacing the stored hash while leaving the bytes alone makes both rows fail their check on
  // reading. Note 4 can then fall back on its file, but note 5 has none and must be reported.
  db->executarSql("update nfe_xml set SHA256 = repeat('0', 64) where CHAVE in (?, ?)",
                  {QString::fromStdString(chave(4)), QString::fromStdString(chave(5))});
  // Different text under the same key: if the file won over the stored document, entry 2 would
  // hold this and not doc2.
  escreverXml(2, "<nfeProc>antigo</nfeProc>");
  escreverXml(3);
  escreverXml(4);
  FrmCadZipFile janela(*ctx, *dmNFE, ui);
  janela.FormCreate();
  janela.BtnGravarClick();
  std::map<std::string, std::string> conteudo;
  for (const auto& e : entradasDo(janela.arquivoZip)) conteudo[e.nome] = e.conteudo;
  EXPECT_EQ(conteudo, (std::map<std::string, std::string>{{chave(1) + "-nfe.xml", doc1},
                                                          {chave(2) + "-nfe.xml", doc2},
                                                          {chave(3) + "-nfe.xml", documento(3) + " 3"},
                                                          {chave(4) + "-nfe.xml", documento(4) + " 4"}}));
  EXPECT_EQ(janela.entradas, 4);
  ASSERT_EQ(janela.deFora.size(), 1u);
  // rfind with position 0 tests only the beginning of the text. The comparison stops at the
  // opening bracket, so the details that follow it are left free.
  EXPECT_EQ(janela.deFora[0].rfind("Chave " + chave(5) + ": O XML guardado da nota " + chave(5) + " está corrompido (", 0),
            0u)
      << janela.deFora[0];
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_NE(ui.messages()[0].find(janela.deFora[0]), std::string::npos);
}

// --- The accountant export ---------------------------------------------------------------------

class ContabilTest : public RelatoriosTest {
 protected:
  // In June the export takes May. Its authorised NFC-e are notes 1, 2 and 6, and 1234.56 + 10 + 3
  // = 1247.56. Notes 3, 4 and 5 have files and are kept out by status, model and date; note 6 is
  // the one chosen without a file.
  void SetUp() override {
    RelatoriosTest::SetUp();
    clock.set(platform::DateTime(2026, 6, 15, 9, 0, 0));
    db->executarSql("update emitente set EMAIL = 'loja@example.com' where NFE_EMITENTE_ID = 1");
    inserirNotas({{1, 10, "2026-05-02", 1234.56},
                  {2, 11, "2026-05-31", 10},
                  {3, 12, "2026-05-10", 5, "E"},
                  {4, 300, "2026-05-10", 70, "S", 1},
                  {5, 13, "2026-06-01", 9},
                  {6, 14, "2026-05-20", 3}});
    for (int id : {1, 2, 3, 4, 5}) escreverXml(id);  // 6 has no file
    // The host and port come from the running sink, so the configuration can only be filled in
    // here and not with fixed values.
    cfg.SmtpHost = sink.host();
    cfg.SmtpPort = std::to_string(sink.port());
    cfg.SmtpUser = "loja@example.com";
    cfg.SmtpPass = "segredo";
  }
  // Runs the whole export with the fixture's configuration as it stands at the moment of the call,
  // so a test may change the clock, the password or the files first and then call this.
  frontend::ResultadoContabil exportar() {
    return frontend::processoContabil({*dmNFE, ui, clock, fontes, cfg, "Vondrel", ""});
  }
  // The sink is a member, so it is constructed before SetUp runs and asks it for its port. It
  // offers plain and login authentication and accepts only this user and password, which must
  // agree with those put into cfg.
  testsupport::SmtpSink sink{
      {testsupport::SmtpSink::Security::Plain, {"AUTH PLAIN LOGIN"}, "loja@example.com", "segredo"}};
  frontend::ConfiguracaoFiscal cfg;
};

TEST_F(ContabilTest, ThePreviousMonthsAuthorisedNFCeGoAsPdfAndZipToTheIssuersAddressOnly) {
  const auto r = exportar();
  EXPECT_EQ(r.pdf, raiz.path() / "PDF" / "Rel_NFC-e_052026.pdf");
  EXPECT_EQ(r.zip, raiz.path() / "ZIP" / "NFC-e_052026.zip");
  // The note whose document is nowhere is named before the e-mail goes without it.
  EXPECT_EQ(r.deFora, std::vector<std::string>{"NFC-e nº 14, série 0, chave " + chave(6)});
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Arquivo gravado: " + r.zip.string() +
                                                         " (2 notas autorizadas, 0 canceladas com o evento, 0 "
                                                         "inutilizações).\nNotas sem o XML autorizado no banco de "
                                                         "dados nem nesta estação, deixadas fora de NFC-e_052026.zip:"
                                                         "\nNFC-e nº 14, série 0, chave " +
                                                         chave(6),
                                                     "e-mail enviado com sucesso para : loja@example.com"}));
  // The count of busy states must be back at zero: each one the export raised was taken down
  // again.
  EXPECT_EQ(ui.busy, 0);
  // The browser keeps the list: the month's authorised NFC-e.
  EXPECT_EQ(dmNFE->listas().qryPesNfe.rowCount(), 3);
  const std::string pdf = textoPdf(r.pdf);
  EXPECT_NE(pdf.find("Relatório de NF-e"), std::string::npos);
  EXPECT_NE(pdf.find("05/2026"), std::string::npos);
  EXPECT_NE(pdf.find("1.247,56"), std::string::npos) << pdf;
  std::vector<std::string> nomes;
  for (const auto& e : entradasDo(r.zip)) {
    nomes.push_back(e.nome);
    EXPECT_EQ(e.metodo, ZIP_CM_DEFLATE);
  }
  EXPECT_EQ(nomes, (std::vector<std::string>{chave(1) + "-nfe.xml", chave(2) + "-nfe.xml"}));

  // One connection with one recipient, the issuer's own address. The search for Bcc below makes
  // sure that no hidden copy is announced in the headers either.
  const auto conexoes = sink.connections();
  ASSERT_EQ(conexoes.size(), 1u);
  EXPECT_EQ(conexoes[0].recipients, std::vector<std::string>{"<loja@example.com>"});
  EXPECT_EQ(conexoes[0].authenticatedUser, "loja@example.com");
  const std::string& msg = conexoes[0].data;
  EXPECT_NE(msg.find("Subject: NFC-e 052026"), std::string::npos) << msg;
  EXPECT_NE(msg.find("Vondrel"), std::string::npos);
  EXPECT_EQ(msg.find("Bcc"), std::string::npos);
  // The closing quote in the second search ties it to a quoted file name. Both searches take the
  // first occurrence, so comparing the positions shows that the PDF is attached before the ZIP.
  const size_t pdfAnexo = msg.find("Rel_NFC-e_052026.pdf"), zipAnexo = msg.find("NFC-e_052026.zip\"");
  ASSERT_NE(pdfAnexo, std::string::npos);
  ASSERT_NE(zipAnexo, std::string::npos);
  EXPECT_LT(pdfAnexo, zipAnexo);
  EXPECT_NE(msg.find("inline"), std::string::npos);
  // The plain-text body: its three lines, the middle one a lone carriage return.
  const size_t texto = msg.find("Content-Description: Message text");
  ASSERT_NE(texto, std::string::npos);
  // The body starts after the blank line that ends the part's headers, whether lines end in CRLF
  // or in LF alone; 3 or 2 characters are skipped to match. If one form is absent, find returns
  // npos, the largest value, so the comparison still picks the form that is there.
  const size_t inicio =
      msg.find("\n\r\n", texto) != std::string::npos && msg.find("\n\r\n", texto) < msg.find("\n\n", texto)
          ? msg.find("\n\r\n", texto) + 3
          : msg.find("\n\n", texto) + 2;
  // The part runs up to the line break before the next boundary, which begins with two dashes. The
  // base64 text is broken into lines, and Qt's decoder skips the breaks by default.
  const std::string base64 = msg.substr(inicio, msg.find("\n--", inicio) - inicio);
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(base64)).toStdString(),
            "Segue anexo relatótio das NFC-e em PDF\r\n\r\r\nSegue anexo ZIP com XML das NFC-e Emitidas\r\n");

  // Run again in the month: the archive keeps one entry per file.
  ui.shown.clear();
  // Same month, same paths: the second export meets the ZIP of the first one. Had the entries been
  // added and not replaced, there would be four.
  exportar();
  EXPECT_EQ(entradasDo(r.zip).size(), 2u);
}

// At a station whose documents folder is empty the month's documents come from the shop's archive.
TEST_F(ContabilTest, AStationWithoutTheFilesExportsTheArchivesDocuments) {
  // Takes away the files SetUp wrote, so whatever reaches the ZIP must come from the database.
  // Note 6, which has no file in the other tests, is stored here too, and so nothing is left out.
  std::filesystem::remove_all(raiz.path() / "Docs");
  for (int id : {1, 2, 6}) {
    frontend::arquivo::Documento d;
    d.nfeDadosId = id;
    d.chave = chave(id);
    d.tipo = frontend::arquivo::Tipo::Autorizada;
    d.xml = documento(id);
    ASSERT_EQ(frontend::arquivo::guardar(*db, d).guarda, frontend::arquivo::Guarda::Nova);
  }
  const auto r = exportar();
  EXPECT_TRUE(r.deFora.empty());
  std::map<std::string, std::string> conteudo;
  for (const auto& e : entradasDo(r.zip)) conteudo[e.nome] = e.conteudo;
  EXPECT_EQ(conteudo, (std::map<std::string, std::string>{{chave(1) + "-nfe.xml", documento(1)},
                                                          {chave(2) + "-nfe.xml", documento(2)},
                                                          {chave(6) + "-nfe.xml", documento(6)}}));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Arquivo gravado: " + r.zip.string() +
                                                         " (3 notas autorizadas, 0 canceladas com o evento, 0 "
                                                         "inutilizações).",
                                                     "e-mail enviado com sucesso para : loja@example.com"}));
}

// The month's cancelled sale goes to the accountant with its cancellation, and the month's voidings
// of both models with them; a voiding of another month, a cancelled sale whose event the archive
// lacks and an event it holds damaged are named, the rest written.
TEST_F(ContabilTest, TheArchiveTakesTheMonthsCancelledSalesWithTheirEventsAndTheMonthsVoidings) {
  // Three cancelled sales that differ only in their event: 7 has a good one, 8 has none and 9 has
  // a damaged one. All three have the file of the note itself.
  inserirNotas({{7, 15, "2026-05-12", 8, "C"}, {8, 16, "2026-05-13", 9, "C"}, {9, 17, "2026-05-14", 9, "C"}});
  for (int id : {7, 8, 9}) escreverXml(id);
  const auto guardar = [&](frontend::arquivo::Documento d) {
    EXPECT_EQ(frontend::arquivo::guardar(*db, d).guarda, frontend::arquivo::Guarda::Nova);
  };
  for (int id : {7, 9}) {
    frontend::arquivo::Documento e;
    e.nfeDadosId = id;
    e.chave = chave(id);
    e.tipo = frontend::arquivo::Tipo::Evento;
    e.tpEvento = 110111;
    e.nSeqEvento = 1;
    e.xml = "<procEventoNFe>cancelamento " + std::to_string(id) + "</procEventoNFe>";
    guardar(e);
  }
  // The only stored row with this key is the event of sale 9, because its note exists just as a
  // file. The event is therefore unreadable, while the note still goes into the ZIP.
  db->executarSql("update nfe_xml set SHA256 = repeat('0', 64) where CHAVE = ?", {QString::fromStdString(chave(9))});
  // Stores a voiding under the given id and returns its XML for the comparison. The day is written
  // nowhere but in the dhRecbto of that XML, so this is what decides the month it belongs to.
  const auto inutilizacao = [&](const std::string& id, const std::string& dia) {
    frontend::arquivo::Documento d;
    d.chave = id;
    d.tipo = frontend::arquivo::Tipo::Inutilizacao;
    d.xml = "<procInutNFe><retInutNFe><infInut><dhRecbto>" + dia + "T10:00:00-03:00</dhRecbto></infInut></retInutNFe>"
            "</procInutNFe>";
    guardar(d);
    return d.xml;
  };
  const std::string nfce = "35261122233300018165001000000020000000021";
  const std::string nfe = "35261122233300018155001000000030000000030";
  // The two ids differ in the model, 65 for NFC-e and 55 for NF-e, and the days 3 and 31 May lie
  // inside the month and on its last day. Both go into the ZIP, although the list of notes holds
  // NFC-e only.
  const std::string xmlNfce = inutilizacao(nfce, "2026-05-03"), xmlNfe = inutilizacao(nfe, "2026-05-31");
  // Received on 1 June, one day too late. The eight entries and the three names checked below are
  // all accounted for by other documents, so this one appears in neither.
  inutilizacao("35261122233300018165001000000040000000040", "2026-06-01");

  const auto r = exportar();
  std::map<std::string, std::string> conteudo;
  for (const auto& e : entradasDo(r.zip)) conteudo[e.nome] = e.conteudo;
  EXPECT_EQ(conteudo.count(chave(7) + "-nfe.xml"), 1u);
  EXPECT_EQ(conteudo.count(chave(8) + "-nfe.xml"), 1u);
  EXPECT_EQ(conteudo[chave(7) + "-110111-1-procEventoNFe.xml"], "<procEventoNFe>cancelamento 7</procEventoNFe>");
  // count is used where the name may be absent, because the brackets of a map would add an empty
  // entry and upset the size checked below.
  EXPECT_EQ(conteudo.count(chave(9) + "-110111-1-procEventoNFe.xml"), 0u);
  EXPECT_EQ(conteudo[nfce + "-procInutNFe.xml"], xmlNfce);
  EXPECT_EQ(conteudo[nfe + "-procInutNFe.xml"], xmlNfe);
  EXPECT_EQ(conteudo.size(), 2u + 3u + 1u + 2u);  // 1, 2; 7, 8, 9; 7's event; the two voidings
  // Cancelled sales whose event is missing or damaged come first, in order of number, and then the
  // authorised note without a document.
  ASSERT_EQ(r.deFora.size(), 3u);
  EXPECT_EQ(r.deFora[0], "NFC-e nº 16, série 0, chave " + chave(8) +
                             ": cancelada, sem o evento de cancelamento no banco de dados");
  EXPECT_EQ(r.deFora[1].rfind("NFC-e nº 17, série 0, chave " + chave(9) + ", evento 110111: O XML guardado da nota " +
                                  chave(9) + " está corrompido (",
                              0),
            0u)
      << r.deFora[1];
  EXPECT_EQ(r.deFora[2], "NFC-e nº 14, série 0, chave " + chave(6));
  std::string deFora;
  for (const auto& l : r.deFora) deFora += "\n" + l;
  // Sales 8 and 9 are in the ZIP but in neither count: they are not authorised any more, and only
  // 7 was written together with its event. That leaves 2 authorised, 1 cancelled and 2 voidings.
  EXPECT_EQ(r.mensagem, "Arquivo gravado: " + r.zip.string() +
                            " (2 notas autorizadas, 1 canceladas com o evento, 2 inutilizações).\nNotas sem o XML "
                            "autorizado no banco de dados nem nesta estação, deixadas fora de NFC-e_052026.zip:" +
                            deFora);
  EXPECT_EQ(ui.messages().front(), r.mensagem);
}

// The sink refuses the wrong password only after the files have been made. The error must reach
// the caller, the busy state must still be undone, and both files must remain on disk.
TEST_F(ContabilTest, ARefusingServerGivesItsMessageAndLeavesThePdfAndZipWritten) {
  cfg.SmtpPass = "errada";
  EXPECT_ANY_THROW(exportar());
  // Only the archive written (and the note left out of it) was told; no success.
  EXPECT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.busy, 0);
  EXPECT_TRUE(std::filesystem::exists(raiz.path() / "PDF" / "Rel_NFC-e_052026.pdf"));
  EXPECT_TRUE(std::filesystem::exists(raiz.path() / "ZIP" / "NFC-e_052026.zip"));
}

// Two ways to end up with no XML: a March without any notes, and a May whose notes have lost their
// files. In both the PDF is written, the e-mail is not sent, and the error names the month it was
// looking for.
TEST_F(ContabilTest, AMonthWithoutXmlFilesSendsNothingAndSaysWhyLeavingThePdfWritten) {
  struct Caso {
    const char* nome;
    platform::DateTime hoje;  // the export takes the month before
    bool semDocs;
    const char* periodo;
    const char* pdf;
  };
  for (const Caso& caso : {Caso{"a month without NFC-e", platform::DateTime(2026, 4, 10, 9, 0, 0), false, "03/2026",
                                "Rel_NFC-e_032026.pdf"},
                           Caso{"notes whose files are gone", platform::DateTime(2026, 6, 15, 9, 0, 0), true,
                                "05/2026", "Rel_NFC-e_052026.pdf"}}) {
    SCOPED_TRACE(caso.nome);
    clock.set(caso.hoje);
    // Deleting the folder lasts for the rest of the test, so the case that needs the files gone
    // has to come last.
    if (caso.semDocs) std::filesystem::remove_all(raiz.path() / "Docs");
    try {
      exportar();
      ADD_FAILURE() << "the export went on without an archive";
    } catch (const std::runtime_error& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find(std::string("Nenhum arquivo XML de NFC-e de ") + caso.periodo), std::string::npos) << msg;
      EXPECT_NE(msg.find("o e-mail não foi enviado"), std::string::npos) << msg;
    }
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(ui.busy, 0);
    // No connection at all, not merely no message: the export gives up before it speaks to the
    // mail server.
    EXPECT_TRUE(sink.connections().empty());
    EXPECT_TRUE(std::filesystem::exists(raiz.path() / "PDF" / caso.pdf));
    // is_empty raises an error for a path that does not exist, so this asks for the ZIP folder to
    // be there and to hold nothing, not even an archive without entries.
    EXPECT_TRUE(std::filesystem::is_empty(raiz.path() / "ZIP"));
  }
}

}  // namespace

namespace {

// --- The Sintegra window's widgets ------------------------------------------------------------------

class SintegraViewTest : public RelatoriosFixture {
 protected:
  QtUi qtui{janelas};
};

TEST_F(SintegraViewTest, TheFiscalPrinterRegistersCannotBeTickedAndGerarChecksTheTypedName) {
  // The window's logic reports through the recording ui, so its messages can be read back, while
  // the view below works on real Qt windows through qtui. FormCreate runs first, since the view
  // shows the values it sets.
  FrmSintegra c(*dmNFE, ui, clock);
  c.FormCreate();
  FrmSintegraView v(c, qtui, nullptr);
  v.show();
  auto* lista = v.findChild<QListWidget*>();
  ASSERT_NE(lista, nullptr);
  ASSERT_EQ(lista->count(), 10);
  for (int i = 0; i < lista->count(); ++i) {
    const auto* item = lista->item(i);
    const std::string texto = item->text().toStdString();
    SCOPED_TRACE(texto);
    const bool padrao = texto == "Gerar 50" || texto == "Gerar 54" || texto == "Gerar 61" || texto == "Gerar 61R";
    EXPECT_EQ(item->checkState() == Qt::Checked, padrao);
    // The prefix covers every kind of register 60. These rows are shown but disabled, so the
    // operator sees them and cannot tick them.
    const bool impressoraFiscal = texto.rfind("Gerar 60", 0) == 0;
    EXPECT_EQ(item->flags().testFlag(Qt::ItemIsEnabled), !impressoraFiscal);
  }
  QPushButton* gerar = nullptr;
  for (auto* b : v.findChildren<QPushButton*>())
    if (b->text() == "Gerar") gerar = b;
  ASSERT_NE(gerar, nullptr);
  // The box is unticked in the widget and the click then fails for want of a name. The last check
  // looks at the logic's own list, so the change must have reached it, at the same index, although
  // nothing was generated.
  lista->item(9)->setCheckState(Qt::Unchecked);  // "Gerar 61R"
  QTest::mouseClick(gerar, Qt::LeftButton);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Informe o nome do responsável"});
  EXPECT_FALSE(c.CheckListBox1[9].marcado);
}

TEST_F(SintegraViewTest, TheWindowIsTitledSintegraAndOffersNoChoiceOfEngine) {
  FrmSintegra c(*dmNFE, ui, clock);
  c.FormCreate();
  FrmSintegraView v(c, qtui, nullptr);
  v.show();
  EXPECT_EQ(v.windowTitle().toStdString(), "Sintegra");
  std::vector<std::string> rotulos;
  for (auto* l : v.findChildren<QLabel*>()) rotulos.push_back(l->text().toStdString());
  EXPECT_NE(std::find(rotulos.begin(), rotulos.end(), "Sintegra"), rotulos.end());
  // Every label is searched and not only the title, so a mention of an engine anywhere in the
  // window would be found, and the loop below does the same for the choices in the combo boxes.
  for (const std::string& r : rotulos) {
    EXPECT_EQ(r.find("Fyxo"), std::string::npos) << r;
    EXPECT_EQ(r.find("Engine"), std::string::npos) << r;
  }
  for (auto* cb : v.findChildren<QComboBox*>())
    for (int i = 0; i < cb->count(); ++i) EXPECT_NE(cb->itemText(i), "VCL");
}

// Finds a child widget by its object name and type. A missing one is recorded as a failure but
// still returned as null, so callers assert the pointers before using them.
template <class W>
W* filho(QWidget& janela, const char* nome) {
  W* w = janela.findChild<W*>(nome);
  EXPECT_NE(w, nullptr) << nome;
  return w;
}

// Finds a button by its caption and returns the first that matches, or null after recording a
// failure with the caption that was sought.
QPushButton* botaoDe(QWidget& janela, const QString& texto) {
  for (auto* b : janela.findChildren<QPushButton*>())
    if (b->text() == texto) return b;
  ADD_FAILURE() << texto.toStdString();
  return nullptr;
}

// Types into a masked edit from its first position, as the operator does after clearing it.
void digitar(QLineEdit* edit, const char* texto) {
  edit->clear();
  edit->setCursorPosition(0);
  // Real key events pass through the input mask and the conversion to capitals; setting the text
  // directly would not test the refusal of single keys.
  QTest::keyClicks(edit, texto);
}

TEST_F(SintegraViewTest, TheMaskedDatesTakeDigitsOnlyAndEachRefusedCheckPutsTheFocusOnItsControl) {
  FrmSintegra c(*dmNFE, ui, clock);
  c.FormCreate();
  FrmSintegraView v(c, qtui, nullptr);
  v.show();
  auto* responsavel = filho<QLineEdit>(v, "Edit1");
  auto* inicial = filho<QLineEdit>(v, "MaskEdit1");
  auto* final = filho<QLineEdit>(v, "MaskEdit2");
  QPushButton* gerar = botaoDe(v, "Gerar");
  ASSERT_TRUE(responsavel && inicial && final && gerar);
  EXPECT_EQ(inicial->text(), "01/01/2026");
  EXPECT_EQ(final->text(), "31/01/2026");
  // Letters and a ninth digit are refused; the separators are the mask's own.
  digitar(inicial, "a1b5012026x7");
  EXPECT_EQ(inicial->text(), "15/01/2026");
  // A name typed in lower case is taken in upper case.
  digitar(responsavel, "joao");
  EXPECT_EQ(responsavel->text(), "JOAO");

  // What is typed into the three fields, the message expected after the click and the object name
  // of the control that must then have the focus.
  struct Caso {
    const char* nome;
    const char* responsavel;
    const char* inicial;
    const char* final;
    const char* mensagem;
    const char* foco;
  };
  // Each row passes the checks tested by the rows above it and fails the next one. The date that
  // does not exist is 31 February, typed as the final date, yet the focus goes to the initial one,
  // as for any invalid interval. In the last row 20 January is not before 13 January, so only the
  // comparison with today can refuse it.
  const Caso casos[] = {
      {"no name", "", "01012026", "12012026", "Informe o nome do responsável", "Edit1"},
      {"an incomplete initial date", "joao", "3101", "12012026", "Intervalo de datas inválido.", "MaskEdit1"},
      {"a final date that does not exist", "joao", "01012026", "31022026", "Intervalo de datas inválido.",
       "MaskEdit1"},
      {"the final date before the initial", "joao", "10012026", "05012026",
       "Data Final não pode ser menor que a inicial", "MaskEdit2"},
      {"an initial date after today", "joao", "13012026", "20012026",
       "Data Final não pode ser maior que a data atual", "MaskEdit2"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    digitar(responsavel, caso.responsavel);
    digitar(inicial, caso.inicial);
    digitar(final, caso.final);
    // Typing has left the focus on the final date, which is the expected place in some cases.
    // Moving it to the list first means that only the refused check can have put it there.
    v.findChild<QListWidget*>()->setFocus();
    const size_t antes = ui.messages().size();
    QTest::mouseClick(gerar, Qt::LeftButton);
    // Exactly one more message: the first check that fails must stop the rest. It is an assertion
    // because back() below needs a message to be there.
    ASSERT_EQ(ui.messages().size(), antes + 1);
    EXPECT_EQ(ui.messages().back(), caso.mensagem);
    ASSERT_NE(v.focusWidget(), nullptr);
    EXPECT_EQ(v.focusWidget()->objectName().toStdString(), caso.foco);
  }
  // The logic holds the name in capitals too, not just the widget, although it was typed in lower
  // case for each case.
  EXPECT_EQ(c.Edit1, "JOAO");
}

}  // namespace

namespace {

class RelatoriosViewsTest : public RelatoriosFixture {
 protected:
  QtUi qtui{janelas};
  platform::report::FontTable fontes;
};

TEST_F(RelatoriosViewsTest, TheSalesReportStartsWithNoItemChosenAndDiaPrintsAtOnce) {
  const auto pdf = raiz.path() / "caixa.pdf";
  db->nomeimpressora = "Caixa";
  platform::printers::Printers impressoras("Caixa=" + pdf.string());
  FrmRelNfce c(*dmNFE, clock, impressoras, fontes);
  FrmRelNfceView v(c, qtui, nullptr);
  v.show();
  const QList<QRadioButton*> itens = v.findChildren<QRadioButton*>();
  // The items are clicked by index below, so their number is asserted here and their order is
  // fixed by the joined captions.
  ASSERT_EQ(itens.size(), 3);
  std::string textos;
  for (auto* r : itens) {
    textos += r->text().toStdString() + " ";
    EXPECT_FALSE(r->isChecked());
  }
  EXPECT_EQ(textos, "Dia Mês Período ");
  // This item is clicked before "Dia" on purpose: the PDF must still be missing at this point, and
  // after a print nothing could be told from its presence.
  itens[2]->click();  // "Período": the operator sets the dates first
  EXPECT_FALSE(std::filesystem::exists(pdf));
  itens[0]->click();
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(c.edtIni, platform::Date(2026, 1, 12));
}

TEST_F(RelatoriosViewsTest, MesShowsTheMonthInTheDateEditsAndImprimirPrintsTheTypedPeriod) {
  const auto pdf = raiz.path() / "caixa.pdf";
  db->nomeimpressora = "Caixa";
  platform::printers::Printers impressoras("Caixa=" + pdf.string());
  FrmRelNfce c(*dmNFE, clock, impressoras, fontes);
  FrmRelNfceView v(c, qtui, nullptr);
  v.show();
  auto* ini = filho<QDateEdit>(v, "edtIni");
  auto* fim = filho<QDateEdit>(v, "edtFim");
  ASSERT_TRUE(ini && fim);
  const QList<QRadioButton*> itens = v.findChildren<QRadioButton*>();
  ASSERT_EQ(itens.size(), 3);
  itens[1]->click();  // "Mês"
  EXPECT_EQ(ini->date(), QDate(2026, 1, 1));
  EXPECT_EQ(fim->date(), QDate(2026, 1, 31));
  EXPECT_EQ(ini->text(), "01/01/2026");
  // Choosing "Mês" prints at once, so its PDF is removed here. The file checked at the end can
  // then only come from "Imprimir".
  std::filesystem::remove(pdf);

  // Typed a section at a time, as the operator types a date.
  auto digitarData = [](QDateEdit* d, const char* dia, const char* mes, const char* ano) {
    d->setFocus();
    d->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(d, dia);
    d->setSelectedSection(QDateTimeEdit::MonthSection);
    QTest::keyClicks(d, mes);
    d->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(d, ano);
  };
  itens[2]->click();  // "Período"
  digitarData(ini, "05", "12", "2025");
  digitarData(fim, "10", "01", "2026");
  EXPECT_EQ(ini->date(), QDate(2025, 12, 5));
  EXPECT_EQ(fim->date(), QDate(2026, 1, 10));
  QTest::mouseClick(botaoDe(v, "Imprimir"), Qt::LeftButton);
  // The typed dates must have reached the window's logic, not only the edits, since the report is
  // made from these two values. The period also crosses the turn of the year.
  EXPECT_EQ(c.edtIni, platform::Date(2025, 12, 5));
  EXPECT_EQ(c.edtFim, platform::Date(2026, 1, 10));
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(RelatoriosViewsTest, TheZipWindowShowsTheMonthAndSalvarWritesTheArchive) {
  inserirNotas({{1, 10, "2026-01-05", 10}});
  escreverXml(1);
  FrmCadZipFile c(*ctx, *dmNFE, ui);
  c.FormCreate();
  FrmCadZipFileView v(c, qtui, nullptr);
  v.show();
  EXPECT_EQ(v.windowTitle().toStdString(), "Arquivo ZIP das notas");
  // Every box has its label.
  auto* form = v.findChild<QFormLayout*>();
  ASSERT_NE(form, nullptr);
  std::vector<std::string> rotulos;
  for (int i = 0; i < form->rowCount(); ++i)
    if (auto* item = form->itemAt(i, QFormLayout::LabelRole))
      if (auto* l = qobject_cast<QLabel*>(item->widget())) rotulos.push_back(l->text().toStdString());
  EXPECT_EQ(rotulos, (std::vector<std::string>{"Data Inicio", "Data Fim", "Pasta do arquivo"}));
  auto* pasta = v.findChild<QLineEdit*>();
  ASSERT_NE(pasta, nullptr);
  EXPECT_NE(pasta->text().toStdString().find("ZIP"), std::string::npos) << pasta->text().toStdString();
  // The folder is shown for information only; the operator cannot type another path here.
  EXPECT_TRUE(pasta->isReadOnly());
  auto datas = v.findChildren<QDateEdit*>();
  ASSERT_EQ(datas.size(), 2);
  EXPECT_EQ(datas[0]->date(), QDate(2026, 1, 1));
  EXPECT_EQ(datas[1]->date(), QDate(2026, 1, 31));
  QPushButton* salvar = nullptr;
  for (auto* b : v.findChildren<QPushButton*>())
    if (b->text() == "Salvar") salvar = b;
  ASSERT_NE(salvar, nullptr);
  QTest::mouseClick(salvar, Qt::LeftButton);
  // The archive is named after the month and year of the start date, and the one authorised note
  // with a file gives the single entry counted below.
  EXPECT_TRUE(std::filesystem::exists(raiz.path() / "ZIP" / "NFC-e_01_2026.zip"));
  EXPECT_EQ(c.entradas, 1);
}

}  // namespace

// Escape and the close request (the frame's X) on the fiscal dialogs that ask something and can be
// left unanswered: each is cancelled as its Cancel does, and nothing it would do is done.
namespace {

class FiscalDialogsWindowTest : public RelatoriosFixture {
 protected:
  QtUi qtui{janelas};
  platform::report::FontTable fontes;
};

TEST_F(FiscalDialogsWindowTest, EscapeTheXAndTheCloseRequestCancelTheDialogs) {
  const auto pdf = raiz.path() / "caixa.pdf";
  db->nomeimpressora = "Caixa";
  platform::printers::Printers impressoras("Caixa=" + pdf.string());
  using Fechar = std::function<testsupport::DialogEnd(QWidget*)>;
  const std::pair<const char*, Fechar> modos[] = {
      {"Escape", testsupport::pressEscape},
      {"the close request", testsupport::requestClose},
      {"the title's X",
       [](QWidget* d) {
         // The X is a button drawn inside the dialog and not the window system's own, so it can be
         // clicked like any other. The outcome is packed in the same form the two shared helpers
         // return.
         QTest::mouseClick(d->findChild<QPushButton*>("btnCloseForm"), Qt::LeftButton);
         return testsupport::DialogEnd{!d->isVisible(), qobject_cast<QDialog*>(d)->result()};
       }},
  };
  // Each way of closing gets new windows, since a dialog that has been rejected cannot show how it
  // would answer the next one.
  for (const auto& [modo, fechar] : modos) {
    SCOPED_TRACE(modo);
    {
      SCOPED_TRACE("Direcionar NF-e");
      FrmRedirecionarNfe c(*ctx, qtui);
      FrmRedirecionarNfeView v(c, qtui, nullptr);
      v.show();
      QApplication::setActiveWindow(&v);
      // Key presses depend on the focus, so the test waits until the window is really active
      // before closing it; otherwise Escape could arrive at nothing.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&v, testsupport::kWaitMs));
      const auto fim = fechar(&v);
      EXPECT_TRUE(fim.hidden);
      EXPECT_EQ(fim.result, QDialog::Rejected);
      // Still zero, so no note was taken as the chosen one when the dialog was left unanswered.
      EXPECT_EQ(c.idnfeimport, 0);
    }
    {
      SCOPED_TRACE("the NFC-e sales report");
      FrmRelNfce c(*dmNFE, clock, impressoras, fontes);
      FrmRelNfceView v(c, qtui, nullptr);
      v.show();
      QApplication::setActiveWindow(&v);
      ASSERT_TRUE(QTest::qWaitForWindowActive(&v, testsupport::kWaitMs));
      const auto fim = fechar(&v);
      EXPECT_TRUE(fim.hidden);
      EXPECT_EQ(fim.result, QDialog::Rejected);
      // The PDF is not removed between the rounds, so a print caused by any one way of closing
      // would also show in the rounds after it.
      EXPECT_FALSE(std::filesystem::exists(pdf));
    }
  }
}

}  // namespace
