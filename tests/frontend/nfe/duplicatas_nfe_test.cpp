// A sale in instalments on the shop's road: the NF-e window's "Faturamento" page ("Gerar
// Duplicatas", "Parcelas", "1º Vencimento") worked through its controller, the note sent to the
// stateful fake authority, its document and its DANFE read back. The document says what the shop
// sold: the invoice and each instalment in cobr, a payment on credit; the DANFE prints them.

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "fiscal/nfe/nfe_r.h"
#include "fiscal/printing/danfe/fyxo_dfe_danfe_report.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/recording_preview.h"
#include "tests/support/run_command.h"
#include "tests/support/sefaz_checks.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Currency;
using testsupport::FakeSefaz;

// Drives one NF-e window per scenario and checks what reached four places: the window's own
// datasets, the database rows, the archived XML and the printed DANFE. A test gets a window from
// nota(), types into it by box caption and either saves with gravarNota() or saves and sends with
// gravarEEnviar(). The reading helpers then follow the current window: its idnfe selects the rows,
// and the key stored there names the XML. They therefore describe the last window opened, and the
// note must have been saved, or sent in the case of the XML, before they are called.
class DuplicatasNfeTest : public NfeNaAutoridadeFixture {
 protected:
  // A new note of 40 pens at 2,50 (100,00) to the customer in SP.
  FrmCadNfeDados& nota(int novo = 0) {
    // Opening a window destroys the previous one, so a reference returned by an earlier call is
    // dead after this. Tests that reopen a note copy its idnfe first.
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    // The id has to be in place before FormActivate, which opens the window on it; 0 stands for a
    // new note.
    janela->novo = novo;
    janela->FormActivate();
    // A stored note already has its customer and goods. Filling them in again would add a second
    // line of pens and change the value the reopening tests compare.
    if (novo > 0) return *janela;
    janela->setCampo(janela->nota(), "CADASTRO_ID", kClienteSP);
    janela->aoMudarDestinatario();
    janela->produtoSelecionado = kCaneta;
    janela->inserirDigitado("40", "2,50", "");
    // EXPECT rather than ASSERT: gtest's ASSERT returns from the function without a value, which
    // does not compile in one returning a reference. The last message shown by the window explains
    // a failure.
    EXPECT_EQ(janela->itens().size(), 1u) << (ui.shown.empty() ? "" : ui.shown.back().text);
    return *janela;
  }
  // Reads the saved row, not the window's dataset, so a refused save still shows the old value
  // here. The column name is spliced into the SQL because a name cannot be a bound parameter.
  std::string coluna(const std::string& c) {
    return scalar("select " + c + " from nfe_dados where NFE_DADOS_ID = " + std::to_string(janela->idnfe));
  }
  // A snapshot of the note's instalments as "id=date:value" joined by spaces. The row ids are part
  // of it, so comparing two snapshots also notices instalments that were deleted and written again
  // with equal dates and values.
  std::string duplicatas() {
    return scalar(
        "select group_concat(concat(d.NFE_DUPLICATA_ID, '=', d.DATA_VENCIMENTO, ':', d.VALOR_DUPLICATA) "
        "order by d.NFE_DUPLICATA_ID separator ' ') from nfe_duplicata d join nfe_fatura f using (NFE_FATURA_ID) "
        "where f.NFE_DADOS_ID = " + std::to_string(janela->idnfe));
  }
  std::string arquivo() { return testsupport::readFile(raiz / "Docs" / (coluna("CHAVENFE") + "-nfe.xml")); }
  fiscal::nfe::NFe lida(const std::string& xml) {
    // The schema is that of the processed note, the document together with the authority's
    // protocol, so a file holding the bare note would fail here.
    const auto erros =
        testsupport::validateAgainst(xml, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
    // The streamed text is evaluated only when the check fails, so front() is not reached with an
    // empty list.
    EXPECT_TRUE(erros.empty()) << erros.front();
    fiscal::nfe::NFe n;
    // The reader keeps hold of n and LerXml() fills it, which is why n is declared first and
    // returned afterwards.
    fiscal::nfe::NFeR r(n);
    r.Leitor.setArquivo(xml);
    EXPECT_TRUE(r.LerXml());
    return n;
  }
  // The DANFE of `n` in `tipo`, as text.
  std::string danfe(fiscal::nfe::NFe& n, fiscal::TpcnTipoImpressao tipo) {
    // This is the printer belonging to the open window, not a fresh one. Layout and folder stay
    // set on it between calls, so both are set again each time.
    auto& impressora = janela->componente().impressoraDaJanela();
    impressora.SetTipoDANFE(tipo);
    // The folder lives until the function returns, which keeps the PDF on disk while pdftotext
    // reads it.
    testsupport::TempDir pasta;
    impressora.setPathPDF(pasta.path().string() + "/");
    impressora.ImprimirDANFEPDF(&n);
    // -layout keeps text printed side by side on one line, which the search for the invoice band
    // needs. Error output is merged in so that a failed conversion explains itself in the
    // assertion.
    const auto texto = testsupport::runCommand("pdftotext -layout '" + impressora.ArquivoPDF() + "' - 2>&1");
    EXPECT_EQ(texto.status, 0) << texto.output;
    return texto.output;
  }
};

TEST_F(DuplicatasNfeTest, ASaleInInstalmentsCarriesItsInvoiceAndInstalmentsOnCreditAndTheDanfePrintsThem) {
  auto& j = nota();
  EXPECT_EQ(j.nota().text("IND_PAG"), "0");  // "Dinheiro"
  j.aoMarcarDuplicatas(true);
  // IND_PAG is the window's own code for the means of payment, not the document's: 9 here goes out
  // as tPag 14 further down.
  EXPECT_EQ(j.nota().text("IND_PAG"), "9");  // "Duplicata Mercantil" proposed
  j.digitar("Parcelas", "3");
  j.digitar("1º Vencimento", "20/01/2026");
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
  const std::string numeroFatura =
      scalar("select NUM_FATURA from nfe_fatura where NFE_DADOS_ID = " + std::to_string(j.idnfe));

  const std::string xml = arquivo();
  fiscal::nfe::NFe n = lida(xml);
  EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
  EXPECT_EQ(n.Cobr.Fat.nFat, numeroFatura);
  EXPECT_EQ(n.Cobr.Fat.vOrig, Currency::fromInt(100));
  EXPECT_EQ(n.Cobr.Fat.vDesc, Currency());
  EXPECT_EQ(n.Cobr.Fat.vLiq, Currency::fromInt(100));
  ASSERT_EQ(n.Cobr.Dup.Count(), 3);
  // 100,00 in 3 gives 33,33 each and leaves 0,01, which the first instalment takes: 33,34 + 33,33
  // + 33,33. The due dates keep the day of the first and move on by one month each.
  const struct {
    const char* nDup;
    platform::Date venc;
    double valor;
  } esperadas[] = {{"001", {2026, 1, 20}, 33.34}, {"002", {2026, 2, 20}, 33.33}, {"003", {2026, 3, 20}, 33.33}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(n.Cobr.Dup[i].nDup, esperadas[i].nDup);
    EXPECT_EQ(n.Cobr.Dup[i].dVenc.date, esperadas[i].venc) << i;
    EXPECT_EQ(n.Cobr.Dup[i].vDup, Currency::fromDouble(esperadas[i].valor)) << i;
  }
  ASSERT_EQ(n.pag.Count(), 1);
  EXPECT_EQ(n.pag[0].indPag, fiscal::ipPrazo);
  EXPECT_EQ(n.pag[0].tPag, fiscal::fpDuplicataMercantil);
  // The payment is a single entry for the whole note, not one per instalment.
  EXPECT_EQ(n.pag[0].vPag, n.Total.ICMSTot.vNF);
  // Checked in the raw text as well, since this pins the codes and the order of the elements as
  // sent, whatever the reader makes of them.
  EXPECT_NE(xml.find("<detPag><indPag>1</indPag><tPag>14</tPag>"), std::string::npos) << xml;

  // Each A4 layout prints each instalment (number, due date, value) and the invoice; the simplified
  // one its instalments.
  for (const auto tipo : {fiscal::tiRetrato, fiscal::tiPaisagem, fiscal::tiSimplificado}) {
    SCOPED_TRACE(static_cast<int>(tipo));
    const std::string texto = danfe(n, tipo);
    // 33,33 is listed once although two instalments have it, because find() is satisfied by a
    // single occurrence.
    for (const auto& d : {"001", "20/01/2026", "33,34", "002", "20/02/2026", "003", "20/03/2026", "33,33"})
      EXPECT_NE(texto.find(d), std::string::npos) << d << "\n" << texto;
    // The heading and the invoice number are looked for in portrait only; the landscape invoice
    // band is covered by the next test.
    if (tipo == fiscal::tiRetrato) {
      EXPECT_NE(texto.find("DUPLICATAS"), std::string::npos) << texto;
      EXPECT_NE(texto.find(numeroFatura), std::string::npos) << texto;
    }
  }
}

// The invoice bills the note's whole value: products less discount plus freight, insurance and
// other expenses. The window's "Total da Nota", the stored invoice and instalments, the document's
// cobr and the DANFE's invoice band all say the same figures, the instalments spread in whole cents
// over the value less the invoice's own discount.
TEST_F(DuplicatasNfeTest, TheInvoiceAndItsInstalmentsBillTheNotesWholeValueEverywhere) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  const int mineiro = static_cast<int>(testsupport::pessoaPeloEditor(
      *ctx, ui, 1,
      {{"NOME", "COMERCIO MINEIRO LTDA"}, {"CPF_CNPJ", "11444777000161"}, {"INSCEST", "0623079040081"},
       {"LOGRADOURO", "AV AFONSO PENA"}, {"NUMERO", "100"}, {"BAIRRO", "CENTRO"}},
      "3106200"));
  // Quantities, prices and percentages are kept as text, with a decimal comma, because they go
  // through the same parsing as the operator's typing.
  struct Item {
    int produto;
    const char* quant;
    const char* unit;
    const char* descontoPct;
  };
  const struct Caso {
    const char* nome;
    int cliente;
    std::vector<Item> itens;
    // An empty string means the box is never touched, so the case also covers the value the window
    // starts with.
    const char *frete, *seguro, *outros, *descontoFatura, *parcelas;
    // First case: 10 × 24,50 less 10 % is 220,50, plus 4 × 18,115 = 72,46, makes 292,96; with
    // 20,00 + 3,00 + 1,99 the note is worth 317,95. Last case: 100,00 less 5 % is 95,00, plus
    // 10,00 + 0,50 + 0,25 makes 105,75, and the invoice discount of 0,75 leaves 105,00.
    double valorNota, desconto, liquido;
    // The net value in whole cents, the remainder going to the first: 317,95 in 3 is 105,98 with
    // 0,01 over, hence 105,99. With the discount, 310,00 gives 103,34 and twice 103,33.
    std::vector<double> duplicatas;
  } casos[] = {
      // The sale measured on the Release build: 292,96 of goods, 24,99 of expenses.
      {"an MG contributor, 10 + 4 items, freight, insurance and other expenses, 3 instalments", mineiro,
       {{kCaneta, "10", "24,50", "10"}, {kCaderno, "4", "18,115", ""}}, "20,00", "3,00", "1,99", "", "3",
       317.95, 0, 317.95, {105.99, 105.98, 105.98}},
      {"the same sale with an invoice discount, 3 instalments", mineiro,
       {{kCaneta, "10", "24,50", "10"}, {kCaderno, "4", "18,115", ""}}, "20,00", "3,00", "1,99", "7,95", "3",
       317.95, 7.95, 310, {103.34, 103.33, 103.33}},
      {"freight only, 1 instalment", kClienteSP, {{kCaneta, "40", "2,50", ""}}, "12,34", "", "", "", "1", 112.34, 0,
       112.34, {112.34}},
      {"insurance and other expenses with an invoice discount, 1 instalment", kClienteSP,
       {{kCaneta, "40", "2,50", "5"}, {kCaderno, "1", "10", ""}}, "", "0,50", "0,25", "0,75", "1", 105.75, 0.75,
       105, {105}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    auto& j = *janela;
    j.FormActivate();
    j.setCampo(j.nota(), "CADASTRO_ID", c.cliente);
    j.aoMudarDestinatario();
    for (const Item& i : c.itens) {
      j.produtoSelecionado = i.produto;
      j.inserirDigitado(i.quant, i.unit, i.descontoPct);
    }
    ASSERT_EQ(j.itens().size(), c.itens.size()) << (ui.shown.empty() ? "" : ui.shown.back().text);
    // Tests the first character, so an empty string skips the box.
    if (*c.frete) j.digitar("Valor do Frete", c.frete);
    if (*c.seguro) j.digitar("Seguro", c.seguro);
    if (*c.outros) j.digitar("Outros", c.outros);
    j.aoMarcarDuplicatas(true);
    if (*c.descontoFatura) j.digitar(FrmCadNfeDados::kLegendaDescontoFatura, c.descontoFatura);
    j.digitar("Parcelas", c.parcelas);
    j.digitar("1º Vencimento", "20/01/2026");
    // The window shows the note's value and the invoice's as the boxes are typed.
    EXPECT_DOUBLE_EQ(j.nota().fieldByName("VALOR_NF").toDouble(), c.valorNota);
    EXPECT_DOUBLE_EQ(j.fatura().fieldByName("VALOR_ORIG").toDouble(), c.valorNota);
    // The invoice discount lowers only the invoice's net value; the note's value and the invoice's
    // original value stay equal. All of this has to hold before anything is saved.
    EXPECT_DOUBLE_EQ(j.fatura().fieldByName("VALOR_LIQ").toDouble(), c.liquido);
    j.gravarEEnviar();
    ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);

    // The rows.
    const std::string id = std::to_string(j.idnfe);
    EXPECT_DOUBLE_EQ(std::stod(coluna("VALOR_NF")), c.valorNota);
    // MySQL's format() puts separators between thousands and the "0.00" picture has none, so a new
    // case worth 1000 or more would need the expected text adapted.
    EXPECT_EQ(scalar("select concat(format(VALOR_ORIG, 2), ' ', format(DESCONTO, 2), ' ', format(VALOR_LIQ, 2)) "
                     "from nfe_fatura where NFE_DADOS_ID = " + id),
              platform::formatFloat("0.00", c.valorNota, '.', ',') + " " + platform::formatFloat("0.00", c.desconto, '.', ',') +
                  " " + platform::formatFloat("0.00", c.liquido, '.', ','));
    // Builds the same text as the group_concat below, for example "105.99 105.98 105.98", so order
    // and count are compared along with the values.
    std::string esperadas;
    for (double v : c.duplicatas) esperadas += (esperadas.empty() ? "" : " ") + platform::formatFloat("0.00", v, '.', ',');
    EXPECT_EQ(scalar("select group_concat(format(d.VALOR_DUPLICATA, 2) order by d.NFE_DUPLICATA_ID separator ' ') from "
                     "nfe_duplicata d join nfe_fatura f using (NFE_FATURA_ID) where f.NFE_DADOS_ID = " + id),
              esperadas);

    // The document.
    fiscal::nfe::NFe n = lida(arquivo());
    EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
    const Currency vNF = Currency::fromDouble(c.valorNota);
    EXPECT_EQ(n.Total.ICMSTot.vNF, vNF);
    EXPECT_EQ(n.Cobr.Fat.vOrig, vNF);
    EXPECT_EQ(n.Cobr.Fat.vDesc, Currency::fromDouble(c.desconto));
    EXPECT_EQ(n.Cobr.Fat.vLiq, Currency::fromDouble(c.liquido));
    ASSERT_EQ(n.Cobr.Dup.Count(), static_cast<int>(c.duplicatas.size()));
    Currency soma;
    for (int k = 0; k < n.Cobr.Dup.Count(); ++k) {
      EXPECT_EQ(n.Cobr.Dup[k].vDup, Currency::fromDouble(c.duplicatas[static_cast<size_t>(k)])) << k;
      soma = soma + n.Cobr.Dup[k].vDup;
    }
    // Guards the rounding: 105,99 + 105,98 + 105,98 must give back exactly 317,95, with no cent
    // lost or gained.
    EXPECT_EQ(soma, n.Cobr.Fat.vLiq);
    ASSERT_EQ(n.pag.Count(), 1);
    // The payment carries the note's value, not the invoice's net: in the second case 317,95
    // although the instalments add up to 310,00.
    EXPECT_EQ(n.pag[0].vPag, vNF);

    // Both A4 DANFE print the invoice band with the note's value beside its own total.
    const auto dinheiro = [](double v) { return platform::formatFloat("#,##0.00", v); };
    for (const auto tipo : {fiscal::tiRetrato, fiscal::tiPaisagem}) {
      SCOPED_TRACE(static_cast<int>(tipo));
      const std::string texto = danfe(n, tipo);
      // Number, original value, discount and net must follow one another with only blanks between,
      // as in "317,95 7,95 310,00". Finding each figure separately would prove little, as the
      // note's value is also printed among the totals.
      const std::regex banda(n.Cobr.Fat.nFat + "\\s+" + dinheiro(c.valorNota) + "\\s+" + dinheiro(c.desconto) +
                             "\\s+" + dinheiro(c.liquido));
      EXPECT_TRUE(std::regex_search(texto, banda)) << texto;
      for (double v : c.duplicatas) EXPECT_NE(texto.find(dinheiro(v)), std::string::npos) << v << "\n" << texto;
      EXPECT_NE(texto.find("VALOR TOTAL DA NOTA"), std::string::npos);
    }
  }
}

// An invoice discount is at most the note's value (the authority refuses more, 895): the save is
// refused naming the box, nothing numbered or written.
TEST_F(DuplicatasNfeTest, AnInvoiceDiscountAboveTheNotesValueIsRefusedNamingItsBox) {
  auto& j = nota();
  j.digitar("Valor do Frete", "5,00");
  j.aoMarcarDuplicatas(true);
  // Goods of 100,00 plus freight of 5,00 make 105,00, so this is one cent too much.
  j.digitar(FrmCadNfeDados::kLegendaDescontoFatura, "105,01");
  ui.shown.clear();
  EXPECT_FALSE(j.gravarNota());
  EXPECT_EQ(j.campoRecusado, FrmCadNfeDados::kLegendaDescontoFatura);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmCadNfeDados::msgDescontoFaturaAcima(105.01, 105)});
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_EQ(scalar("select count(*) from nfe_fatura"), "0");
  // The counter still at 0 shows that the refusal comes before a number is taken; a number used up
  // by a refused save would leave a gap in the series.
  EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), "0");
  // A discount up to the note's value is taken: here one cent is left to pay.
  j.digitar(FrmCadNfeDados::kLegendaDescontoFatura, "104,99");
  ASSERT_TRUE(j.gravarNota()) << (ui.shown.empty() ? "" : ui.shown.back().text);
  // No filter by note is needed: the table was empty just above, so this save's invoice is its one
  // row.
  EXPECT_EQ(scalar("select concat(format(VALOR_ORIG, 2), ' ', format(DESCONTO, 2), ' ', format(VALOR_LIQ, 2)) from "
                   "nfe_fatura"),
            "105.00 104.99 0.01");
  // The number of instalments is not typed in this test, so their sum is checked rather than each
  // row.
  EXPECT_EQ(scalar("select format(sum(VALOR_DUPLICATA), 2) from nfe_duplicata"), "0.01");
}

// Ticking the box replaced "Dinheiro" in the first test; here a means already picked must survive
// it. The second half unticks the box again and sends the note, which must leave no trace of an
// invoice in the rows or the document.
TEST_F(DuplicatasNfeTest, AMeansTheOperatorChoseStaysAndANoteWithoutInstalmentsKeepsTodaysPayment) {
  auto& j = nota();
  j.setCampo(j.nota(), "IND_PAG", 10);  // "Boleto Bancário"
  j.aoMarcarDuplicatas(true);
  EXPECT_EQ(j.nota().text("IND_PAG"), "10");
  j.aoMarcarDuplicatas(false);
  j.setCampo(j.nota(), "IND_PAG", 0);
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
  EXPECT_EQ(scalar("select count(*) from nfe_fatura"), "0");
  const std::string xml = arquivo();
  const fiscal::nfe::NFe n = lida(xml);
  EXPECT_EQ(n.Cobr.Dup.Count(), 0);
  // Looks at the text because an empty list after reading cannot tell a missing group from an
  // empty one.
  EXPECT_EQ(xml.find("<cobr>"), std::string::npos);
  ASSERT_EQ(n.pag.Count(), 1);
  EXPECT_EQ(n.pag[0].tPag, fiscal::fpDinheiro);
  EXPECT_EQ(n.pag[0].vPag, Currency::fromInt(100));
  EXPECT_EQ(xml.find("<indPag>"), std::string::npos);
}

TEST_F(DuplicatasNfeTest, ABadNumberOfInstalmentsOrOneDueBeforeTheEmissionIsRefusedNamingTheBox) {
  // Each row breaks one rule: too few instalments, too many, a fraction, and a first due date
  // earlier than the test clock's day. The third field is the caption of the box the refusal must
  // name.
  struct Caso {
    const char* parcelas;
    const char* vencimento;
    const char* caixa;
  } casos[] = {{"0", "20/01/2026", "Parcelas"},
               {"121", "20/01/2026", "Parcelas"},
               {"2,5", "20/01/2026", "Parcelas"},
               {"2", "11/01/2026", "1º Vencimento"}};
  const std::string hoje = platform::formatDate(clock.today());
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.parcelas) + " " + c.vencimento);
    // A fresh window for each case, so nothing typed or refused earlier carries over.
    auto& j = nota();
    j.aoMarcarDuplicatas(true);
    j.digitar("Parcelas", c.parcelas);
    j.digitar("1º Vencimento", c.vencimento);
    ui.shown.clear();
    EXPECT_FALSE(j.gravarNota());
    EXPECT_EQ(j.campoRecusado, c.caixa);
    ASSERT_FALSE(ui.shown.empty());
    // rfind() with position 0 can match only at the start, so the message must begin with the
    // caption of the box.
    EXPECT_EQ(ui.shown.back().text.rfind(c.caixa, 0), 0u) << ui.shown.back().text;
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(scalar("select count(*) from nfe_duplicata"), "0");
  }
  // The first due date before today, as the message says it.
  auto& j = nota();
  j.aoMarcarDuplicatas(true);
  // Set directly and relative to the clock, which keeps it exactly one day early whatever date the
  // fixture uses.
  j.EdtVencimento = clock.today().addDays(-1);
  ui.shown.clear();
  EXPECT_FALSE(j.gravarNota());
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().text,
            FrmCadNfeDados::msgVencimentoAnterior(1, clock.today().addDays(-1), clock.today()));
  EXPECT_NE(ui.shown.back().text.find(hoje), std::string::npos);
}

TEST_F(DuplicatasNfeTest, ANoteChangedAndSavedAgainKeepsItsInstalmentsAndSendsThem) {
  auto& j = nota();
  j.aoMarcarDuplicatas(true);
  j.digitar("Parcelas", "2");
  ASSERT_TRUE(j.gravarNota());
  // Copied now because nota(id) below destroys the window j refers to.
  const int id = j.idnfe;
  const std::string antes = duplicatas();
  EXPECT_NE(antes, "");
  // Saved again in the same window, then opened again and saved.
  ASSERT_TRUE(j.gravarNota());
  EXPECT_EQ(duplicatas(), antes);
  auto& reaberta = nota(id);
  // Typing a freight of 0 edits the note without changing its 100,00, so the stored instalments
  // still fit and must not be made again.
  reaberta.digitar("Valor do Frete", "0");
  ASSERT_TRUE(reaberta.gravarNota());
  EXPECT_EQ(duplicatas(), antes);
  reaberta.gravarEEnviar();
  ASSERT_TRUE(reaberta.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
  const fiscal::nfe::NFe n = lida(arquivo());
  ASSERT_EQ(n.Cobr.Dup.Count(), 2);
  EXPECT_EQ(n.Cobr.Dup[0].vDup + n.Cobr.Dup[1].vDup, Currency::fromInt(100));
  EXPECT_EQ(n.pag[0].indPag, fiscal::ipPrazo);
}

// A saved note whose expenses change its value meets the same refusal as one whose items do.
TEST_F(DuplicatasNfeTest, ANoteWhoseFreightChangedIsRefusedUntilItsInstalmentsAreMadeAgain) {
  auto& j = nota();
  j.digitar("Valor do Frete", "10,00");
  j.aoMarcarDuplicatas(true);
  j.digitar("Parcelas", "2");
  ASSERT_TRUE(j.gravarNota());
  EXPECT_EQ(coluna("VALOR_NF"), "110");
  const int id = j.idnfe;
  const std::string antes = duplicatas();

  auto& reaberta = nota(id);
  reaberta.digitar("Valor do Frete", "15,00");
  ui.shown.clear();
  // The note is now worth 115,00 while the stored instalments still add up to 110,00. Saving it
  // would bill the customer a different amount from the note.
  EXPECT_FALSE(reaberta.gravarNota());
  EXPECT_EQ(reaberta.campoRecusado, "Gerar Duplicatas");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmCadNfeDados::msgDuplicatasNaoSomam(110, 115)});
  // The refused save must leave both the note and its instalments as they were.
  EXPECT_EQ(coluna("VALOR_NF"), "110");
  EXPECT_EQ(duplicatas(), antes);
  // Ticking the box again, although the note already has instalments, is what recomputes them from
  // the present value.
  reaberta.aoMarcarDuplicatas(true);
  ASSERT_TRUE(reaberta.gravarNota()) << (ui.shown.empty() ? "" : ui.shown.back().text);
  EXPECT_EQ(coluna("VALOR_NF"), "115");
  EXPECT_EQ(scalar("select format(sum(VALOR_DUPLICATA), 2) from nfe_duplicata"), "115.00");
}

TEST_F(DuplicatasNfeTest, ANoteWhoseValueChangedIsRefusedUntilItsInstalmentsAreMadeAgain) {
  auto& j = nota();
  j.aoMarcarDuplicatas(true);
  j.digitar("Parcelas", "2");
  ASSERT_TRUE(j.gravarNota());
  const int id = j.idnfe;
  const std::string antes = duplicatas();

  // Opened again and 10 more pens added: 125,00, while the stored instalments add up to 100,00.
  auto& reaberta = nota(id);
  reaberta.produtoSelecionado = kCaneta;
  reaberta.inserirDigitado("10", "2,50", "");
  ui.shown.clear();
  EXPECT_FALSE(reaberta.gravarNota());
  EXPECT_EQ(reaberta.campoRecusado, "Gerar Duplicatas");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmCadNfeDados::msgDuplicatasNaoSomam(100, 125)});
  EXPECT_EQ(coluna("VALOR_NF"), "100");
  EXPECT_EQ(duplicatas(), antes);

  // Ticking the box makes them again from the new value, and the note goes out with them.
  reaberta.aoMarcarDuplicatas(true);
  reaberta.digitar("Parcelas", "3");
  ASSERT_TRUE(reaberta.gravarNota()) << (ui.shown.empty() ? "" : ui.shown.back().text);
  EXPECT_EQ(coluna("VALOR_NF"), "125");
  // Exactly 3 shows that the new instalments replaced the earlier 2 instead of being added to
  // them.
  EXPECT_EQ(scalar("select count(*) from nfe_duplicata"), "3");
  reaberta.gravarEEnviar();
  ASSERT_TRUE(reaberta.fechar) << (ui.shown.empty() ? "" : ui.shown.back().text);
  const fiscal::nfe::NFe n = lida(arquivo());
  EXPECT_EQ(frontend::recusaPelasRegras(n, frontend::parametrosDasRegras(n, n.Ide.dEmi)), "");
  EXPECT_EQ(n.Cobr.Fat.vLiq, Currency::fromInt(125));
  ASSERT_EQ(n.Cobr.Dup.Count(), 3);
  // 125,00 does not divide evenly by 3, so the sum is what shows that the odd cents were spread
  // without loss.
  EXPECT_EQ(n.Cobr.Dup[0].vDup + n.Cobr.Dup[1].vDup + n.Cobr.Dup[2].vDup, Currency::fromInt(125));
}

}  // namespace
