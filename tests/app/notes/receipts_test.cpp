// The receipt printer's printouts: the texts each one draws and where, at both paper widths, and
// the printout reaching a printer mapped to a PDF file, read back with pdftotext.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>

#include "app/notes/recibo_impresso.h"
#include "app/notes/relatorio_vendas.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "tests/app/notes/notes_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

// A text height that depends on the size only, so every position can be worked out by hand.
int alturaFixa(int tamanho) { return 3 * tamanho; }

// The figures agree with one another: 2 x 1.234,56 = 2.469,12 and 10 x 0,50 = 5,00 make the total
// 2.474,12. Payment type 5 is store credit with three instalments, and any other value becomes
// cash with none. The first due date is a 31st, so the following months test the end-of-month
// rule.
DadosReciboNota notaFixa(int largura, long long cliente, long long tipoPag) {
  DadosReciboNota d;
  d.cnpj = "12345678000199";
  d.razao = "LOJA TESTE";
  d.linhaend1 = "RUA A, 1";
  d.linhaend2 = "CENTRO";
  d.cidadefone = "CIDADE 5555";
  d.data = {2026, 1, 31};
  d.numero = "42";
  d.CADASTRO_ID = cliente;
  d.NOME = "FULANO DE TAL DA SILVA SAURO JUNIOR";
  ItemVendaTemp caro;
  caro.PRODUTO = "FURADEIRA";
  caro.QUANTIDADE = 2;
  caro.VALORUNIT = 1234.56;
  ItemVendaTemp barato;
  barato.PRODUTO = "PORCA";
  barato.QUANTIDADE = 10;
  barato.VALORUNIT = 0.5;
  d.itens = {caro, barato};
  d.total = 2474.12;
  d.TIPOPAG_ID = tipoPag;
  d.tipoPagDescricao = tipoPag == 5 ? "CREDIARIO" : "DINHEIRO";
  d.memo = "ENTREGAR SEGUNDA";
  d.iparcelas = tipoPag == 5 ? 3 : 0;
  d.datainicio = {2026, 1, 31};
  d.larguraMm = largura;
  return d;
}

}  // namespace

// Lets gtest print a readable text, position and size when a comparison fails. It stands outside
// the unnamed namespace because gtest finds it by argument-dependent lookup, in the namespace of
// TextoRecibo itself.
void PrintTo(const TextoRecibo& t, std::ostream* os) {
  *os << '"' << t.texto << "\" at (" << t.x << ", " << t.y << ") size " << t.tamanho;
}

namespace {

// The first text that is exactly `texto`: the lines of dashes and underscores differ only in length.
const TextoRecibo* exato(const DocumentoRecibo& doc, const std::string& texto) {
  // The result points into doc.textos, so it is good only while the document lives. Null means no
  // such text, and some tests rely on that to prove an absence.
  auto it = std::find_if(doc.textos.begin(), doc.textos.end(), [&](const TextoRecibo& t) { return t.texto == texto; });
  return it == doc.textos.end() ? nullptr : &*it;
}

// Matches by beginning and returns the first hit in drawing order, so a short prefix depends on
// that order: "2" finds the quantity because it is drawn before "2.469,12". rfind with position 0
// tests the start alone.
const TextoRecibo* acha(const DocumentoRecibo& doc, const std::string& inicio) {
  auto it = std::find_if(doc.textos.begin(), doc.textos.end(),
                         [&](const TextoRecibo& t) { return t.texto.rfind(inicio, 0) == 0; });
  return it == doc.textos.end() ? nullptr : &*it;
}

// Copies of the matching texts in drawing order, so index k is the k-th instalment when it is used
// on the booklet.
std::vector<TextoRecibo> todos(const DocumentoRecibo& doc, const std::string& inicio) {
  std::vector<TextoRecibo> out;
  for (const auto& t : doc.textos)
    if (t.texto.rfind(inicio, 0) == 0) out.push_back(t);
  return out;
}

// What changes with the paper width, with the expected positions written out as numbers so that
// the tests do not repeat the drawing code's own arithmetic.
struct Largura {
  // corpo is the size of the receipt's ordinary lines, parcela that of the booklet's instalment
  // lines, and branco that of the blank left for a payment date.
  int mm, corpo, parcela, branco;
  int xUnit, xQuant, xTotal;  // the first item's columns: 1.234,56, "2" and 2.469,12
  int cabUnit, cabQuant, cabTotal;
};
const Largura kLarguras[] = {
    {58, 8, 11, 22, 205, 304, 340, 215, 280, 358},
    {80, 10, 12, 24, 325, 449, 480, 330, 415, 500},
};

// Carries no state; each test below takes its width from GetParam().
class ReceiptLayout : public testing::TestWithParam<Largura> {};

TEST_P(ReceiptLayout, TheNoteReceiptPlacesItsLinesAndColumnsByThePaperWidth) {
  const auto& L = GetParam();
  const auto docs = desenhaReciboNota(notaFixa(L.mm, 1, 1), false, alturaFixa);
  ASSERT_EQ(docs.size(), 1u);
  const auto& d = docs[0];
  const int h = 3 * L.corpo, y0 = 7 * h + 1;
  for (const auto& t : d.textos) EXPECT_EQ(t.tamanho, L.corpo) << t.texto;
  // Without the header the first line is the underscores one line below line 0.
  EXPECT_EQ(d.textos[0], (TextoRecibo{std::string(48, '_'), 1, y0 + h, L.corpo}));
  EXPECT_EQ(d.textos[1], (TextoRecibo{"Data: 31/01/2026      Nota n°: 42", 1, y0 + 2 * h, L.corpo}));
  EXPECT_EQ(acha(d, "12345678000199"), nullptr);
  // Customer 1 has no customer line: the long underscores follow the date directly.
  EXPECT_EQ(acha(d, "Cliente"), nullptr);
  // Checked by index rather than by search, which proves that nothing was drawn between the date
  // and this rule.
  EXPECT_EQ(d.textos[2], (TextoRecibo{std::string(70, '_'), 1, y0 + 3 * h, L.corpo}));
  const int yCab = y0 + 4 * h;
  EXPECT_EQ(*acha(d, "V.Unit"), (TextoRecibo{"V.Unit", L.cabUnit, yCab, L.corpo}));
  EXPECT_EQ(*acha(d, "Quant"), (TextoRecibo{"Quant", L.cabQuant, yCab, L.corpo}));
  EXPECT_EQ(*acha(d, "V.Total"), (TextoRecibo{"V.Total", L.cabTotal, yCab, L.corpo}));
  EXPECT_EQ(*exato(d, std::string(82, '-')), (TextoRecibo{std::string(82, '-'), 1, yCab + h, L.corpo}));
  const int yItem = yCab + 2 * h;
  EXPECT_EQ(*acha(d, "FURADEIRA"), (TextoRecibo{"FURADEIRA", 1, yItem, L.corpo}));
  EXPECT_EQ(*acha(d, "1.234,56"), (TextoRecibo{"1.234,56", L.xUnit, yItem, L.corpo}));
  EXPECT_EQ(*acha(d, "2"), (TextoRecibo{"2", L.xQuant, yItem, L.corpo}));
  EXPECT_EQ(*acha(d, "2.469,12"), (TextoRecibo{"2.469,12", L.xTotal, yItem, L.corpo}));
  EXPECT_EQ(acha(d, "PORCA")->y, yItem + h);
  // "0,50" has four characters fewer than "1.234,56" and starts 40 units further right, which
  // keeps the amounts roughly aligned at their right edge.
  EXPECT_EQ(acha(d, "0,50")->x, L.xUnit + 40);
  // Two items take one line each, so the closing dashes come two lines after the first item.
  const int yFim = yItem + 2 * h;
  EXPECT_EQ(*exato(d, std::string(62, '-')), (TextoRecibo{std::string(62, '-'), 1, yFim, L.corpo}));
  // The trailing spaces belong to the text, so the whole string is compared and not just its
  // beginning.
  EXPECT_EQ(acha(d, "Valor Total")->texto, "Valor Total da nota: R$ 2.474,12                ");
  EXPECT_EQ(acha(d, "Valor Total")->y, yFim + h);
  EXPECT_EQ(acha(d, "Pagamento: DINHEIRO")->y, yFim + 2 * h);
  EXPECT_EQ(exato(d, std::string(56, '-'))->y, yFim + 3 * h);
  // Cash: no signature block; the memo, then the paper feed.
  EXPECT_EQ(acha(d, "Reconheço"), nullptr);
  EXPECT_EQ(acha(d, "ENTREGAR")->y, yFim + 5 * h);
  // A lone dot drawn last, four lines below the memo, makes the printout reach that far down.
  EXPECT_EQ(d.textos.back(), (TextoRecibo{".", 1, yFim + 9 * h, L.corpo}));
}

TEST_P(ReceiptLayout, StoreCreditToACustomerAddsTheSignatureBlockAndTheBooklet) {
  const auto& L = GetParam();
  // Customer 7 with payment type 5, and the header asked for. Both conditions are needed for the
  // second document: customer 1 gets none on store credit, and cash gets none either.
  const auto docs = desenhaReciboNota(notaFixa(L.mm, 7, 5), true, alturaFixa);
  ASSERT_EQ(docs.size(), 2u);
  const int h = 3 * L.corpo, y0 = 7 * h + 1;
  const auto& r = docs[0];
  EXPECT_EQ(r.textos[0], (TextoRecibo{"12345678000199LOJA TESTE                            ", 1, y0, L.corpo}));
  EXPECT_EQ(r.textos[1].texto, "                    RUA A, 1                    ");
  EXPECT_EQ(r.textos[3].y, y0 + 3 * h);
  // The name is cut to its first 30 characters, so "JUNIOR" leaves just its "J".
  EXPECT_EQ(acha(r, "Cliente")->texto, "Cliente : FULANO DE TAL DA SILVA SAURO J");
  EXPECT_EQ(acha(r, "Cliente")->y, y0 + 6 * h);
  // The block is measured from the dashes that close the payment lines: the declaration one line
  // below them, the signing line three lines further, its caption right under that. The memo ends
  // up five lines lower than on a cash receipt.
  const int yAss = exato(r, std::string(56, '-'))->y + h;
  EXPECT_EQ(acha(r, "Reconheço esta Compra como minha")->y, yAss);
  EXPECT_EQ(exato(r, std::string(34, '_'))->y, yAss + 3 * h);
  EXPECT_EQ(acha(r, "Assinatura do comprador  ")->y, yAss + 4 * h);
  EXPECT_EQ(acha(r, "ENTREGAR")->y, yAss + 6 * h);

  // The booklet is a separate document here. The reprint, tested further down, puts it in the same
  // one.
  const auto& b = docs[1];
  EXPECT_EQ(b.textos[0].texto, r.textos[0].texto);  // the header always, whatever the parameter
  EXPECT_EQ(acha(b, "Data: ")->texto, "Data: 31/01/2026              Nota n°: 42");
  EXPECT_NE(exato(b, std::string(54, '_')), nullptr);
  EXPECT_EQ(acha(b, "Reconheço"), nullptr);
  const auto* titulo = acha(b, "Descriminação das prestações da nota:42");
  ASSERT_NE(titulo, nullptr);
  // The title keeps size 9 at both widths, so its line height is 27 on either paper.
  EXPECT_EQ(titulo->tamanho, 9);
  const auto parcelas = todos(b, "Parcela : ");
  const auto vencimentos = todos(b, "Data de Vencimento : ");
  const auto valores = todos(b, "Valor :    R$ ");
  const auto brancos = todos(b, "      /       /        ");
  ASSERT_EQ(parcelas.size(), 3u);
  ASSERT_EQ(vencimentos.size(), 3u);
  ASSERT_EQ(brancos.size(), 3u);
  ASSERT_EQ(valores.size(), 3u);
  // Each due date is counted in months from the first one, not from the one before it: after 28/02
  // the third goes back to the 31st.
  const char* datas[] = {"31/01/2026", "28/02/2026", "31/03/2026"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(parcelas[k].texto, "Parcela : " + std::to_string(k + 1));
    EXPECT_EQ(parcelas[k].tamanho, L.parcela);
    EXPECT_EQ(vencimentos[k].texto, std::string("Data de Vencimento : ") + datas[k]);
    // The due date is one instalment line below its number: 33 units at size 11, 36 at size 12.
    EXPECT_EQ(vencimentos[k].y, parcelas[k].y + 3 * L.parcela);
    // Whole cents, the last taking the remainder: 824,70 + 824,70 + 824,72 = 2.474,12.
    EXPECT_EQ(valores[k].texto, k < 2 ? "Valor :    R$ 824,70" : "Valor :    R$ 824,72");
    EXPECT_EQ(brancos[k].tamanho, L.branco);
  }
  // Two title lines of 27 separate the title from the first instalment, 54 units on either paper.
  EXPECT_EQ(parcelas[0].y, titulo->y + 2 * 27);
  EXPECT_EQ(todos(b, "Data de pagameto : ").size(), 3u);
}

// Store credit alone is not enough: customer 1 also gets one document and no signature, though the
// payment type is still printed.
TEST_P(ReceiptLayout, StoreCreditToCustomerOnePrintsNeitherSignatureNorBooklet) {
  const auto docs = desenhaReciboNota(notaFixa(GetParam().mm, 1, 5), false, alturaFixa);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(acha(docs[0], "Reconheço"), nullptr);
  // "Pagamento: CREDIARIO" is 20 characters long, so 28 spaces fill the line up to 48.
  EXPECT_EQ(acha(docs[0], "Pagamento: CREDIARIO")->texto.size(), 48u);
}

// The quantity is negative, as the reprint receives it, while the amounts are positive: two units
// at 625 make 1250. The first instalment carries a payment date and the second has none, so the
// booklet has one of each to print.
NotaReimpressa vendaSalva(int largura, long long cliente, long long tipoPag) {
  NotaReimpressa n;
  n.NUM_NOTA = "77";
  n.DATA = {2026, 3, 10};
  n.VALOR = 1250;
  n.CAMPOC = "OBS";
  n.CADASTRO_ID = cliente;
  n.NOME = "CLIENTE DE TESTE";
  n.CPF_CNPJ = "12345678909";
  n.tipoPag = tipoPag == 5 ? "Crédito Loja" : "Dinheiro";
  n.tipopag_id = tipoPag;
  n.linhas = {{"SERRA", -2, 625, 1250}};
  n.parcelas = {{{2026, 4, 10}, {2026, 4, 12}, 625}, {{2026, 5, 10}, {}, 625}};
  n.larguraMm = largura;
  return n;
}

TEST_P(ReceiptLayout, TheReprintShowsTheSavedNoteAndItsBookletWithPaidDates) {
  const auto& L = GetParam();
  const auto docs = desenhaReimpressao(vendaSalva(L.mm, 9, 5), alturaFixa);
  ASSERT_EQ(docs.size(), 1u);  // the booklet follows in the same document
  const auto& d = docs[0];
  const int h = 3 * L.corpo, y0 = 7 * h + 1;
  EXPECT_EQ(d.textos[0], (TextoRecibo{std::string(58, '_'), 1, y0 + h, L.corpo}));
  EXPECT_EQ(d.textos[1].texto, "Data: 10/03/2026    Nota nº: 77");
  EXPECT_EQ(acha(d, "Cliente : ")->y, y0 + 3 * h);
  // The CPF shares its line with the underscores.
  EXPECT_EQ(acha(d, "CPF : 12345678909")->y, y0 + 4 * h);
  EXPECT_EQ(exato(d, std::string(70, '_'))->y, y0 + 4 * h);
  // -2 prints "2", placed by the length of "-2".
  const auto* qtd = exato(d, "2");
  ASSERT_NE(qtd, nullptr);
  // The quantity moves left by one unit per character: "-2" starts at 303 or 448, while the "2" of
  // the first printing starts at 304 or 449.
  EXPECT_EQ(qtd->x, (L.mm == 58 ? 305 : 450) - 2);
  EXPECT_EQ(acha(d, "Pagamento: Crédito Loja   Parcelas: 2")->tamanho, L.corpo);
  const auto parcelas = todos(d, "Parcela : ");
  ASSERT_EQ(parcelas.size(), 2u);
  // On 80 mm paper the reprint's instalments are size 13, not the 12 of the first printing, so
  // L.parcela cannot be used here.
  EXPECT_EQ(parcelas[0].tamanho, L.mm == 58 ? 11 : 13);
  EXPECT_NE(exato(d, "12/04/2026"), nullptr);  // paid: its date in the blank's place
  // Only the unpaid instalment keeps the blank to be filled in by hand.
  EXPECT_EQ(todos(d, "      /       /        ").size(), 1u);
  EXPECT_EQ(todos(d, "Data de Vencimento : ")[1].texto, "Data de Vencimento : 10/05/2026");
}

// Besides the CPF line, this follows the two conditions of the booklet one at a time: first a
// customer who paid in cash, then customer 1 on store credit.
TEST_P(ReceiptLayout, AReprintWithoutStoreCreditOrWithAnEmptyDocumentHasNoBookletNorCpf) {
  auto n = vendaSalva(GetParam().mm, 9, 1);
  n.CPF_CNPJ = "00000000000";
  const auto d = desenhaReimpressao(n, alturaFixa)[0];
  EXPECT_EQ(acha(d, "CPF"), nullptr);
  EXPECT_EQ(acha(d, "Parcela"), nullptr);
  // Compared whole, since without store credit the line must not gain the "Parcelas:" ending.
  EXPECT_EQ(acha(d, "Pagamento: Dinheiro")->texto, "Pagamento: Dinheiro");
  // The memo follows on the very next line, one body line below the payment.
  EXPECT_EQ(exato(d, "OBS")->y, acha(d, "Pagamento")->y + 3 * GetParam().corpo);
  // Customer 1 on store credit: neither the customer nor the booklet.
  const auto c1 = desenhaReimpressao(vendaSalva(GetParam().mm, 1, 5), alturaFixa)[0];
  EXPECT_EQ(acha(c1, "Cliente"), nullptr);
  EXPECT_EQ(acha(c1, "Parcela"), nullptr);
}

// Runs each TEST_P above once per entry of kLarguras. The names become Paper58mm and Paper80mm,
// letters and digits only, as gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(BothWidths, ReceiptLayout, testing::ValuesIn(kLarguras),
                         [](const auto& caso) { return "Paper" + std::to_string(caso.param.mm) + "mm"; });

TEST(SalesPrintouts, TheDailyReportTotalsEachDayAfterItsRowsAndThenThePeriod) {
  // Each row holds the day, the number of sales, their value and the payment type. The first day
  // has two rows and the second just one, so a day's total is tested both over several rows and
  // over a single one.
  const std::vector<VendaDiaTipoPag> linhas = {
      {{2026, 5, 2}, 2, 15.5, "Dinheiro"}, {{2026, 5, 2}, 1, 1000, "Cheque"}, {{2026, 5, 3}, 3, 30, "Dinheiro"}};
  const auto d = desenhaRelatorioDiario({2026, 5, 1}, linhas, alturaFixa)[0];
  // The heading and the period total use size 10 (30 units a line), the rows and day totals size 9
  // (27 units), so positions have to add up the two heights separately.
  const int h10 = 30, h9 = 27, y0 = 7 * h10 + 1;
  std::vector<std::string> textos;
  for (const auto& t : d.textos) textos.push_back(t.texto);
  EXPECT_EQ(textos, (std::vector<std::string>{
                        "Relatório vendas : 01/05/2026",
                        "02/05/2026   Dinheiro(2) =  15,50",
                        "02/05/2026   Cheque(1) =  1.000,00",
                        "TOTAL DO DIA  02/05/2026 =  1.015,50",
                        "03/05/2026   Dinheiro(3) =  30,00",
                        "TOTAL DO DIA  03/05/2026 =  30,00",
                        "TOTAL DO PERIODO : 1.045,50",
                        "--             ---         --",
                    }));
  // Two heading lines below y0: 211 + 60 = 271.
  EXPECT_EQ(d.textos[1], (TextoRecibo{textos[1], 1, y0 + 2 * h10, 9}));
  EXPECT_EQ(d.textos[5].y, y0 + 2 * h10 + 4 * h9);
  // After the five size 9 lines come three size 10 lines: 211 + 60 + 135 + 90 = 496. The closing
  // mark is another 90 down, at 586.
  EXPECT_EQ(d.textos[6], (TextoRecibo{textos[6], 1, y0 + 2 * h10 + 5 * h9 + 3 * h10, 10}));
  EXPECT_EQ(d.textos[7].y, d.textos[6].y + 3 * h10);
}

TEST(SalesPrintouts, TheDaysSalesAndThePaymentReceiptWriteTheirLines) {
  const auto v = desenhaVendasDia({2026, 5, 2}, {{{2026, 5, 2}, 2, 15.5, "Dinheiro"}, {{2026, 5, 2}, 1, 4, "Pix"}},
                                  alturaFixa)[0];
  const int h = 30, y0 = 7 * h + 1;
  ASSERT_EQ(v.textos.size(), 4u);
  EXPECT_EQ(v.textos[0], (TextoRecibo{"Relatório vendas : 02/05/2026", 1, y0, 10}));
  EXPECT_EQ(v.textos[1], (TextoRecibo{"Dinheiro(2) =  15,50", 1, y0 + 2 * h, 10}));
  EXPECT_EQ(v.textos[3], (TextoRecibo{"Total das vendas : 19,50", 1, y0 + 5 * h, 10}));

  PagamentoParcela p;
  p.sEndereco = "RUA B, 2";
  p.sTelefone = "5555-0000";
  p.FINANCEIRO_ID = 31;
  p.agora = platform::DateTime(2026, 6, 7, 9, 5);
  p.DESCRICAO = "Nota 77";
  p.PARCELA = "2";
  p.DATA_LANCAMENTO = {2026, 3, 10};
  p.DATA_VENCIMENTO = {2026, 5, 10};
  p.DATA_PAGAMENTO = {2026, 6, 7};
  p.VALORTOTAL = 625;
  p.VALORPAGO = 630.5;
  const auto r = desenhaReciboPagamento(p, alturaFixa)[0];
  ASSERT_EQ(r.textos.size(), 11u);
  // The receipt number is the id followed by day, month, year, hour and minute, zero-padded: 31,
  // then 07062026, then 0905.
  EXPECT_EQ(r.textos[4], (TextoRecibo{"Comprovante de Pagamento n°: 31070620260905", 1, y0 + 4 * h, 10}));
  EXPECT_EQ(r.textos[5].texto, "Compra : Nota 77    DATA : 10/03/2026");
  EXPECT_EQ(r.textos[7].texto, "Vencimento 10/05/2026");
  EXPECT_EQ(r.textos[8].texto, "Valor 625,00");
  EXPECT_EQ(r.textos[10], (TextoRecibo{"Valor Pago : 630,50", 1, y0 + 10 * h, 10}));
  // The same receipt again with amounts above a thousand, to see the separator in both the value
  // due and the value paid.
  p.VALORTOTAL = 1234.5;
  p.VALORPAGO = 1234.5;
  const auto milhar = desenhaReciboPagamento(p, alturaFixa)[0];
  EXPECT_EQ(milhar.textos[8].texto, "Valor 1.234,50");
  EXPECT_EQ(milhar.textos[10].texto, "Valor Pago : 1.234,50");
}

class ReceiptPrintingTest : public NotesFixture {
 protected:
  void SetUp() override {
    NotesFixture::SetUp();
    // The logo is looked for in this folder, so each test works with its own temporary one.
    db->sImagens = pasta.path().string();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(QString::fromStdString((pasta / "logo.bmp").string()), "BMP"));
    db->nomeimpressora = "Recibo";
    // The saved value is read before the update, and TearDown writes it back. With 'S' the printed
    // receipts carry the company's header, which is why the PDF test can look for the CNPJ.
    antes = db->getParametro("imprimiCnpj");
    db->session().exec("update parametros set imprimiCnpj = 'S'");
  }
  void TearDown() override {
    // Done before the base TearDown, while the session is still there to use.
    db->session().execBound("update parametros set imprimiCnpj = ?", {QString::fromStdString(antes)});
    NotesFixture::TearDown();
  }
  std::string antes;
  std::string texto(const std::filesystem::path& pdf) {
    // The final "-" sends the text to standard output, and -layout keeps texts of one printed line
    // together. The status is checked with EXPECT because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    auto r = testsupport::runCommand("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_EQ(r.status, 0);
    return r.output;
  }
  testsupport::TempDir pasta;
  platform::report::FontTable fontes;
};

TEST_F(ReceiptPrintingTest, TheReceiptLandsOnTheMappedPrinterAsAPdfOfItsTexts) {
  const auto pdf = pasta / "recibo.pdf";
  // The mapping "name=path" turns the printer into a PDF file. The name must be the one in
  // db->nomeimpressora.
  platform::printers::Printers impressoras("Recibo=" + pdf.string());
  ServicoReciboNotaImpresso servico(*db, impressoras, fontes, ui);
  servico.imprimir(notaFixa(80, 1, 1));
  EXPECT_TRUE(ui.messages().empty());
  const std::string t = texto(pdf);
  for (const char* esperado : {"12345678000199LOJA TESTE", "Nota n°: 42", "FURADEIRA", "1.234,56", "2.469,12",
                               "Valor Total da nota: R$ 2.474,12", "Pagamento: DINHEIRO", "ENTREGAR SEGUNDA"})
    EXPECT_NE(t.find(esperado), std::string::npos) << esperado << "\n" << t;
  // Continuous paper: the page is 80 mm wide and as long as the printout.
  auto info = testsupport::runCommand("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.output.find("Pages:           1\n"), std::string::npos) << info.output;
  // 80 mm / 25.4 x 72 = 226.8 points, shown as 227. The height is left open because it depends on
  // the printout.
  EXPECT_NE(info.output.find("Page size:       227 x "), std::string::npos) << info.output;  // 80 mm in points
}

// Awkward totals saved through the note window's "Gravar" on store credit: the instalments are
// whole cents that add up to the total, the last taking the remainder, and the booklet prints each
// one as stored.
TEST_F(ReceiptPrintingTest, InstalmentsAreWholeCentsThatAddUpToTheTotalOnTheDatabaseAndInTheBooklet) {
  // Customer 2 is used because customer 1 gets no booklet, even on store credit.
  db->session().exec("update cadastro set ATIVO = 'S' where CADASTRO_ID = 2");
  const auto pdf = pasta / "carne.pdf";
  platform::printers::Printers impressoras("Recibo=" + pdf.string());
  ServicoReciboNotaImpresso servico(*db, impressoras, fontes, ui);
  // Connected before the windows are created, so that saving in them prints through this service
  // into the PDF.
  ctx->reciboNota = &servico;
  db->largbobina = 280;
  // Price and quantity are written as typed, in pt-BR. The total and the instalments are written
  // as the database returns them, with a point and no trailing zeros, hence "0.1" and "142.9".
  const struct {
    const char* preco;
    const char* qtd;
    int n;
    const char* total;
    // Each instalment but the last is the total divided by the count, cut down to whole cents. For
    // 1000 in 7: 142.857 becomes 142.85, six of them make 857.10, and the last is 142.90. A cent
    // in two parts gives 0 and 0.01.
    std::vector<std::string> parcelas;
  } casos[] = {
      {"100,17", "1", 2, "100.17", {"50.08", "50.09"}},
      {"4,59", "3", 3, "13.77", {"4.59", "4.59", "4.59"}},
      {"16,0233", "3", 3, "48.07", {"16.02", "16.02", "16.03"}},
      {"0,10", "1", 3, "0.1", {"0.03", "0.03", "0.04"}},
      {"1.000,00", "1", 7, "1000", {"142.85", "142.85", "142.85", "142.85", "142.85", "142.85", "142.9"}},
      {"99.999,99", "1", 12, "99999.99",
       {"8333.33", "8333.33", "8333.33", "8333.33", "8333.33", "8333.33", "8333.33", "8333.33", "8333.33", "8333.33",
        "8333.33", "8333.36"}},
      {"0,01", "1", 2, "0.01", {"0", "0.01"}},
      {"33,333", "1", 3, "33.33", {"11.11", "11.11", "11.11"}},
  };
  const long long produtoId = produto("SERVICO AVULSO", "7890000000998", 1, 1);
  for (const auto& k : casos) {
    SCOPED_TRACE(std::string(k.preco) + " x " + k.qtd + " / " + std::to_string(k.n));
    // The file of the previous case is removed, so the text read further down can only come from
    // this one.
    std::filesystem::remove(pdf);
    auto c = janela(-1);
    c->escolherProduto(*dmNota->produtoPorId(produtoId));
    // Quantity and price are set after the product is chosen, so the case's figures are used in
    // place of the registered price of 1.
    c->edtqtd = k.qtd;
    c->edtvalorunit = k.preco;
    c->inserirProduto();
    c->escolherCliente(*dmNota->clientePorId(2));
    c->escolherTipoPagamento(5);
    // The index counts from zero: two instalments are index 1.
    c->edtParcelasIndex = k.n - 1;
    ui.answers.push_back(std::nullopt);  // the first due date: the note's date
    c->gravarEFechar();
    ASSERT_EQ(c->modalResult, ModalResult::Ok) << (ui.messages().empty() ? "" : ui.messages().back());
    // The note's number also serves as its NOTA_ID in the queries below.
    const std::string n = c->qryEditNota.NUM_NOTA;
    EXPECT_EQ(scalar("select VALOR from nota where NOTA_ID = " + n), k.total);
    EXPECT_EQ(scalar("select VALOR from movimento where NOTA_ID = " + n), k.total);
    std::string esperadas;
    // Joined with single spaces, the same form as the group_concat below. The order matters, as
    // only the last instalment carries the remainder.
    for (const auto& p : k.parcelas) esperadas += (esperadas.empty() ? "" : " ") + p;
    EXPECT_EQ(scalar("select group_concat(VALOR order by PARCELA separator ' ') from financeiro where NOTA_ID = " + n),
              esperadas);
    EXPECT_EQ(scalar("select count(*) from financeiro where NOTA_ID = " + n + " and VALORDADO = VALOR"),
              std::to_string(k.n));
    // The sum in cents is the total in cents, exactly.
    EXPECT_EQ(scalar("select sum(round(VALOR * 100)) = round(" + std::string(k.total) + " * 100) from financeiro "
                     "where NOTA_ID = " + n),
              "1");
    // The booklet (the last document printed) lists each stored instalment.
    const std::string t = texto(pdf);
    std::vector<std::string> impressas;
    // Takes the amount after each "Valor :", skipping "R$" and the blanks and stopping at the next
    // space or line end: "Valor :    R$ 50,08" yields "50,08". "Valor Total" is not picked up,
    // since the colon must follow the word directly.
    for (size_t at = t.find("Valor :"); at != std::string::npos; at = t.find("Valor :", at + 1)) {
      const size_t ini = t.find_first_not_of(' ', t.find("R$", at) + 2);
      impressas.push_back(t.substr(ini, t.find_first_of(" \n", ini) - ini));
    }
    std::vector<std::string> esperadasBr;
    // The stored text is brought to the printed form with two decimals: "142.9" becomes "142,90"
    // and "0" becomes "0,00".
    for (const auto& p : k.parcelas) esperadasBr.push_back(platform::formatFloat("#,##0.00", std::stod(p)));
    EXPECT_EQ(impressas, esperadasBr) << t;
    ModalResult r = ModalResult::Ok;
    c->FormClose(r);
  }
}

TEST_F(ReceiptPrintingTest, AnUnknownPrinterShowsItsMessageAndPrintsNothing) {
  const auto pdf = pasta / "recibo.pdf";
  platform::printers::Printers impressoras("Recibo=" + pdf.string());
  ServicoReciboNotaImpresso servico(*db, impressoras, fontes, ui);
  // Changed after the service was built, so the name must be read when printing. It has no entry
  // in the mapping, and the message has to quote it.
  db->nomeimpressora = "Balcao";
  servico.imprimir(notaFixa(58, 1, 1));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "Balcao não existe");
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

// A fresh installation: no printer name (the system's default printer), "Imprimir Logomarca" as
// seeded, maybe no logo file. The receipt prints, with the logo only when asked for and there.
TEST_F(ReceiptPrintingTest, TheReceiptPrintsOnTheDefaultPrinterWithTheLogoOnlyWhenAskedForAndPresent) {
  const auto pdf = pasta / "recibo.pdf";
  platform::printers::Printers impressoras("Recibo=" + pdf.string());
  impressoras.setDefaultPrinter("Recibo");
  ServicoReciboNotaImpresso servico(*db, impressoras, fontes, ui);
  const std::string logoAntes = db->getParametro("imprimilogo");
  // Counts the images in the PDF. pdfimages -list writes two heading lines before its rows, and
  // tail skips them.
  const auto imagens = [&] {
    auto r = testsupport::runCommand("pdfimages -list '" + pdf.string() + "' | tail -n +3 | wc -l");
    return std::stoi(r.output);
  };
  struct Caso {
    const char* imprimilogo;
    bool logoNaPasta;
    int imagens;
  };
  for (const Caso& k : {Caso{"S", true, 1}, Caso{"N", true, 0}, Caso{"S", false, 0}, Caso{"", true, 0}}) {
    SCOPED_TRACE(std::string(k.imprimilogo) + (k.logoNaPasta ? " with logo.bmp" : " without logo.bmp"));
    db->session().execBound("update parametros set imprimilogo = ?", {QString(k.imprimilogo)});
    if (!k.logoNaPasta) std::filesystem::remove(pasta / "logo.bmp");
    // An empty name sends the receipt to the default printer set above.
    db->nomeimpressora.clear();
    std::filesystem::remove(pdf);
    servico.imprimir(notaFixa(58, 1, 1));
    EXPECT_TRUE(ui.messages().empty());
    // A missing logo or a parameter that does not ask for it must not stop the printing: the file
    // has to exist and hold the item in each case.
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_NE(texto(pdf).find("FURADEIRA"), std::string::npos);
    EXPECT_EQ(imagens(), k.imagens);
  }
  // The seeded value goes back by hand, since TearDown restores imprimiCnpj and not this
  // parameter.
  db->session().execBound("update parametros set imprimilogo = ?", {QString::fromStdString(logoAntes)});
  // No name and no default printer at all: the way to the parameter, nothing printed.
  platform::printers::Printers semPadrao("Recibo=" + pdf.string());
  // A machine running the tests may have a default printer of its own. The refusal can be seen
  // only where there is none, so elsewhere this part is passed over.
  if (semPadrao.defaultPrinter().empty()) {
    ServicoReciboNotaImpresso semImpressora(*db, semPadrao, fontes, ui);
    std::filesystem::remove(pdf);
    semImpressora.imprimir(notaFixa(58, 1, 1));
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"Impressora de cupom não configurada: Parâmetros → Nome da Impressora."});
    EXPECT_FALSE(std::filesystem::exists(pdf));
  }
}

}  // namespace
