// The NF-e issuing window driven as the operator drives it, on the test database: the new note's
// defaults, the CFOP proposed, items with their taxes and totals, instalments, and saving with the
// stock movements, whole or not at all.

#include <gtest/gtest.h>

#include <functional>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/dados/finalidade_nota.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "tests/frontend/nfe/nfe_fixture.h"

namespace {

// At most one window is open at a time, held in janela. The helpers put a value in the note or in
// an edit box and then call the handler the screen would call, so a test follows the operator's
// order: abrir() first, since the other helpers use janela without checking it.
class FrmCadNfeDadosTest : public NfeFixture {
 protected:
  std::unique_ptr<FrmCadNfeDados> janela;

  // The window was built on the fixture's fctx and ui, so it is closed and freed before
  // NfeFixture::TearDown(). A test that has already closed its window leaves janela null, and
  // FormDestroy is then not called again.
  void TearDown() override {
    if (janela) janela->FormDestroy();
    janela.reset();
    NfeFixture::TearDown();
  }

  // With 0 it opens a new note; with the id of a saved note it opens that one for change. The
  // previous window is closed first because make_unique builds the new one while the old object
  // still exists. A reference returned earlier is dangling after the next call.
  FrmCadNfeDados& abrir(int novo = 0) {
    if (janela) janela->FormDestroy();
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    janela->novo = novo;
    janela->FormActivate();
    return *janela;
  }
  // The field is written before the handler runs, because the handler takes no argument and has to
  // find the recipient in the note.
  void cliente(int id) {
    janela->setCampo(janela->nota(), "CADASTRO_ID", id);
    janela->aoMudarDestinatario();
  }
  // TIPONF is 1 for an exit and 0 for an entry; the stock tests below show goods leaving with 1
  // and coming in with 0.
  void direcao(int tiponf) {
    janela->setCampo(janela->nota(), "TIPONF", tiponf);
    janela->aoSairDirecao();
  }
  // desconto is a percentage, not an amount: 10 on a line of 7.50 takes off 0.75. inserirItem()
  // can refuse the product with only a message, so a test that needs the item checks itens()
  // afterwards.
  void inserir(int produto, double q, double u, double desconto = 0) {
    janela->produtoSelecionado = produto;
    janela->edtQuant = q;
    janela->edtValorUnit = u;
    janela->edtDesconti = desconto;
    janela->inserirItem();
  }
  double campo(const char* nome) { return janela->nota().fieldByName(nome).toDouble(); }
  // The argument is pasted after "from", so it may carry a where clause as well as a table name.
  // The count comes back as text and is compared with "0" or "2".
  std::string linhas(const std::string& tabela) { return scalar("select count(*) from " + tabela); }
  // The stock movements, "produto:quantidade" in the order they were written.
  std::string movimentos() {
    // Only movements whose origin is a note's item are listed. Quantities are signed: "10:-3" is
    // three units of product 10 going out.
    return scalar(
        "select group_concat(concat(PRODUTO_ID, ':', QUANTIDADE) order by MOVIMENTO_ESTOQUE_ID separator ' ') "
        "from movimento_estoque where ORIGEM = 'NFE_PRODUT'");
  }
};

TEST_F(FrmCadNfeDadosTest, ANewNoteTakesTheIssuersDefaultsAndNextNumber) {
  // nfe_info holds the last number taken, so with 57 there the new note shows 58.
  db->executarSql("update nfe_info set NUMERO = 57 where NFE_INFO_ID = 1");
  auto& j = abrir();
  EXPECT_EQ(j.numnfe, 58);
  EXPECT_EQ(j.nota().text("NUMERO"), "58");
  EXPECT_EQ(j.nota().text("EMITIDA"), "G");
  EXPECT_EQ(j.nota().text("NATOP"), "VENDA DE MERCADORIA");
  EXPECT_EQ(j.nota().text("UF"), "35");
  EXPECT_EQ(j.nota().text("CODIBGE"), "3550308");
  EXPECT_EQ(j.nota().text("MOD_FRETE"), "0");
  EXPECT_EQ(j.EdtVencimento, platform::Date(2026, 1, 17));
  // Ids come from the database when the note is saved; the number shown is information until then.
  EXPECT_EQ(j.idnfe, 0);
  EXPECT_EQ(j.fatura().text("NFE_FATURA_ID"), "");
  // Nothing reaches the database before the note is saved.
  EXPECT_EQ(linhas("nfe_dados"), "0");
}

// The first digit of the CFOP gives direction and state (5 and 6 for exits, 1 and 2 for entries,
// the higher one across states) and the rest gives the purpose: 102 for a sale or purchase, 202
// for a return. An entry from RJ with purpose 3 is therefore 2 + 202 = 2202.
TEST_F(FrmCadNfeDadosTest, TheCfopProposedFollowsDirectionPurposeAndTheRecipientsState) {
  struct Caso {
    int cliente, tiponf, finnfe;
    const char* cfop;
    const char* natop;
  } casos[] = {
      {kClienteSP, 1, 0, "5102", "VENDA DE MERCADORIA"},   {kClienteRJ, 1, 0, "6102", "VENDA DE MERCADORIA"},
      {kClienteSP, 0, 0, "1102", "COMPRA DE MERCADORIA"},  {kClienteRJ, 0, 0, "2102", "COMPRA DE MERCADORIA"},
      {kClienteSP, 1, 3, "5202", "DEVOLUÇÃO DE COMPRA"},   {kClienteRJ, 0, 3, "2202", "DEVOLUÇÃO DE VENDA"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cfop);
    // Each case starts from a new note, so a proposal left by the previous case cannot make this
    // one pass.
    abrir();
    cliente(c.cliente);
    direcao(c.tiponf);
    janela->setCampo(janela->nota(), "FINNFE", c.finnfe);
    janela->aoSairFinalidade();
    EXPECT_EQ(janela->edfCfop, c.cfop);
    EXPECT_EQ(janela->nota().text("NATOP"), c.natop);
    // The label depends on the direction alone: a return of a purchase is an exit and still shows
    // "Cliente".
    EXPECT_EQ(janela->Label14, c.tiponf == 1 ? "Cliente" : "Fornecedor");
  }
}

// Purposes 0 and 3 have a nature for each direction; 1 and 2 have none, and then the text already
// in the note must survive. Each pair is run in both orders, since the operator may leave either
// box first.
TEST_F(FrmCadNfeDadosTest, TheNatureFollowsFinalidadeAndTipoWhicheverIsChosenFirst) {
  const struct {
    int finnfe, tiponf;
    const char* natop;  // none: the nature stays as it was before "Finalidade" was left
  } casos[] = {
      {3, 0, "DEVOLUÇÃO DE VENDA"},  {3, 1, "DEVOLUÇÃO DE COMPRA"}, {0, 1, "VENDA DE MERCADORIA"},
      {0, 0, "COMPRA DE MERCADORIA"}, {1, 0, nullptr}, {1, 1, nullptr}, {2, 0, nullptr}, {2, 1, nullptr},
  };
  const auto finalidade = [&](int f) {
    janela->setCampo(janela->nota(), "FINNFE", f);
    janela->aoSairFinalidade();
  };
  for (const auto& c : casos)
    for (const bool finalidadePrimeiro : {true, false}) {
      SCOPED_TRACE(std::to_string(c.finnfe) + "/" + std::to_string(c.tiponf) +
                   (finalidadePrimeiro ? " Finalidade first" : " Tipo first"));
      abrir();
      cliente(kClienteSP);
      // Start from the other direction, so that leaving "Tipo" is a change.
      direcao(1 - c.tiponf);
      // The nature is read just before "Finalidade" is left, so what is kept depends on the order.
      // For {1, 0} with Finalidade first it is the nature that stood under Tipo 1, and the later
      // change to Tipo 0 must not replace it; with Tipo first it is the nature that stood under
      // Tipo 0.
      std::string antes;
      if (finalidadePrimeiro) {
        antes = janela->nota().text("NATOP");
        finalidade(c.finnfe);
        direcao(c.tiponf);
      } else {
        direcao(c.tiponf);
        antes = janela->nota().text("NATOP");
        finalidade(c.finnfe);
      }
      EXPECT_EQ(janela->nota().text("NATOP"), c.natop ? c.natop : antes);
      // The static rule is checked next to the window's result. It returns an empty optional for
      // purposes 1 and 2, which value_or turns into "" for the comparison.
      EXPECT_EQ(FrmCadNfeDados::natOpProposta(c.finnfe, c.tiponf).value_or(""), c.natop ? c.natop : "");
    }
}

TEST_F(FrmCadNfeDadosTest, ANatureTheOperatorTypedIsKeptWhileAProposedOneFollowsTheChoices) {
  abrir();
  cliente(kClienteSP);
  janela->setCampo(janela->nota(), "FINNFE", kFinalidadeDevolucao);
  janela->aoSairFinalidade();
  direcao(0);
  EXPECT_EQ(janela->nota().text("NATOP"), "DEVOLUÇÃO DE VENDA");
  // Back to "Normal": the proposal follows.
  janela->setCampo(janela->nota(), "FINNFE", kFinalidadeNormal);
  janela->aoSairFinalidade();
  EXPECT_EQ(janela->nota().text("NATOP"), "COMPRA DE MERCADORIA");
  // A nature typed in the box stays whatever is chosen next, in either box.
  janela->setCampo(janela->nota(), "NATOP", "REMESSA PARA CONSERTO");
  // No handler is called for the typed nature itself, so the window has to recognise it as the
  // operator's own when "Finalidade" or "Tipo" is left next.
  janela->setCampo(janela->nota(), "FINNFE", kFinalidadeDevolucao);
  janela->aoSairFinalidade();
  direcao(1);
  janela->setCampo(janela->nota(), "FINNFE", kFinalidadeNormal);
  janela->aoSairFinalidade();
  EXPECT_EQ(janela->nota().text("NATOP"), "REMESSA PARA CONSERTO");
}

// The line is 3 × 2.50 = 7.50, less 10 % = 0.75, leaving 6.75 as the base of PIS; 1.65 % of that
// is 0.111375, stored as 0.11. The same item is inserted for both recipients, and of the values
// checked only the CFOP differs.
TEST_F(FrmCadNfeDadosTest, InserirComputesDiscountTotalAndTheTaxesByRegimeAndState) {
  // A Simples Nacional item inside its state: its CSOSN and no ICMS of its own; PIS and COFINS by
  // the product's own situation (01) over the net value 6,75.
  for (const int pessoa : {kClienteSP, kClienteRJ}) {
    SCOPED_TRACE(pessoa);
    abrir();
    cliente(pessoa);
    inserir(kCaneta, 3, 2.5, 10);
    // An ASSERT rather than an EXPECT, because the next line indexes the first item and must not
    // run on an empty list.
    ASSERT_EQ(janela->itens().size(), 1u);
    const ItemNota& i = janela->itens()[0];
    EXPECT_DOUBLE_EQ(i.valor_desconto, 0.75);
    // The line's total stays gross; the discount is kept beside it and comes off only in the tax
    // base and in the note's VALOR_NF.
    EXPECT_DOUBLE_EQ(i.valor_total_com, 7.5);
    EXPECT_EQ(i.icms_cson, "2");
    EXPECT_DOUBLE_EQ(i.icms_valor_bc, 0);
    EXPECT_DOUBLE_EQ(i.icms_valor, 0);
    EXPECT_EQ(i.pis_cst, "01");
    EXPECT_EQ(i.cofinsnt_cst, "01");
    EXPECT_DOUBLE_EQ(i.pis_valor_bc, 6.75);
    EXPECT_DOUBLE_EQ(i.pis_ppis, 1.65);
    EXPECT_DOUBLE_EQ(i.pis_valor, 0.11);
    EXPECT_DOUBLE_EQ(i.cofins_valor, 0.51);
    EXPECT_EQ(i.cfop, pessoa == kClienteSP ? "5102" : "6102");
    EXPECT_DOUBLE_EQ(campo("VALOR_NF"), 6.75);
    EXPECT_DOUBLE_EQ(campo("VALOR_DESCONTO"), 0.75);
    EXPECT_DOUBLE_EQ(campo("VALOR_PIS"), 0.11);
    // A successful insertion empties the quantity box, so the next one needs its quantity typed
    // again.
    EXPECT_EQ(janela->edtQuant, 0);
  }
}

TEST_F(FrmCadNfeDadosTest, TheLineAndItsTaxesAreInCentsHalvesAwayFromZero) {
  // CRT 3 is the normal regime. Under Simples Nacional the items carry no ICMS of their own and
  // there would be no ICMS value to round.
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  abrir();
  cliente(kClienteSP);
  // 3 × 0,335 is 1,005 (1,00499… in binary): the line is 1,01, its ICMS at 18 % 0,18.
  inserir(kCaneta, 3, 0.335);
  // 10,05 less 10 % (1,005): 1,01 off, 9,04 net.
  inserir(kCaneta, 3, 3.35, 10);
  ASSERT_EQ(janela->itens().size(), 2u);
  // Each step rounds the result of the one before. Line one: 1.01 × 18 % = 0.1818, so 0.18. Line
  // two: 10.05 − 1.01 = 9.04, and 1.65 % of that is 0.14916, so 0.15.
  EXPECT_DOUBLE_EQ(janela->itens()[0].valor_total_com, 1.01);
  EXPECT_DOUBLE_EQ(janela->itens()[0].icms_valor, 0.18);
  EXPECT_DOUBLE_EQ(janela->itens()[1].valor_total_com, 10.05);
  EXPECT_DOUBLE_EQ(janela->itens()[1].valor_desconto, 1.01);
  EXPECT_DOUBLE_EQ(janela->itens()[1].pis_valor_bc, 9.04);
  EXPECT_DOUBLE_EQ(janela->itens()[1].pis_valor, 0.15);
  // The products are summed gross, 1.01 + 10.05 = 11.06; the note's value takes off the rounded
  // discount, 11.06 − 1.01 = 10.05.
  EXPECT_DOUBLE_EQ(campo("VALOR_PRODUTOS"), 11.06);
  EXPECT_DOUBLE_EQ(campo("VALOR_NF"), 10.05);
  // Enter after a change of quantity computes the line and its taxes again.
  janela->itens()[0].quant_com = 10;
  // Enter works on the current record, so the first item is made current before the key is sent;
  // the second was the last one inserted.
  dmNFE->memProdutos.setAtual(0);
  janela->aoTeclarNosItens(13);
  // 10 × 0.335 = 3.35; ICMS is 0.603, so 0.60, and PIS is 0.055275, so 0.06. The note's PIS
  // becomes 0.06 + 0.15 = 0.21, which shows that the other line's share is kept.
  EXPECT_DOUBLE_EQ(janela->itens()[0].valor_total_com, 3.35);
  EXPECT_DOUBLE_EQ(janela->itens()[0].icms_valor_bc, 3.35);
  EXPECT_DOUBLE_EQ(janela->itens()[0].icms_valor, 0.60);
  EXPECT_DOUBLE_EQ(janela->itens()[0].pis_valor, 0.06);
  EXPECT_DOUBLE_EQ(campo("VALOR_PIS"), 0.21);
}

// The item is 2 × 25.90 = 51.80, less 5.18 = 46.62, and 1.65 % of that is 0.76923, so 0.77. The
// reference i is kept throughout: the handlers change the item in place and its values are read
// again after each one.
TEST_F(FrmCadNfeDadosTest, ThePisSituationsGroupsDecideTheValues) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  abrir();
  cliente(kClienteSP);
  inserir(kCaneta, 2, 25.90, 10);
  ItemNota& i = janela->itens()[0];
  ASSERT_DOUBLE_EQ(i.pis_valor, 0.77);
  // No values without PIS of its own; the product's rate again for 01.
  janela->aoMudarSituacaoPis("08");
  EXPECT_EQ(i.pis_cst, "08");
  EXPECT_DOUBLE_EQ(i.pis_valor_bc, 0);
  EXPECT_DOUBLE_EQ(i.pis_valor, 0);
  EXPECT_DOUBLE_EQ(campo("VALOR_PIS"), 0);
  janela->aoMudarSituacaoPis("01");
  EXPECT_DOUBLE_EQ(i.pis_ppis, 1.65);
  EXPECT_DOUBLE_EQ(i.pis_valor_bc, 46.62);
  EXPECT_DOUBLE_EQ(i.pis_valor, 0.77);
  // PIS and COFINS have separate situations, and this one empties only the COFINS value.
  janela->aoMudarSituacaoCofins("06");
  EXPECT_DOUBLE_EQ(i.cofins_valor, 0);
  // A rate typed in its box: read as every box is, the value computed again.
  EXPECT_TRUE(janela->digitarAliquota("Alíquota PIS", "0,65"));
  // 46.62 × 0.65 % = 0.30303, so 0.30.
  EXPECT_DOUBLE_EQ(i.pis_valor, 0.30);
  ui.shown.clear();
  // The decimal separator is the comma, so "1.65" is refused rather than read as another number.
  EXPECT_FALSE(janela->digitarAliquota("Alíquota PIS", "1.65"));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Alíquota PIS: valor inválido: '1.65'"});
  EXPECT_EQ(janela->campoRecusado, "Alíquota PIS");
  // After a refusal the last accepted rate and the value computed from it stay together: 0.65 and
  // 0.30.
  EXPECT_DOUBLE_EQ(i.pis_ppis, 0.65);
  EXPECT_DOUBLE_EQ(i.pis_valor, 0.30);
}

// The base is 4 × 2.50 = 10.00. At 2 % the ICMS is 0.20, below one real, and at 10,1 % it is 1.01,
// just above it; both have to reach the note's totals.
TEST_F(FrmCadNfeDadosTest, TheNotesIcmsBaseAndValueAreTheItemsEvenBelowOneReal) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  for (const auto& [aliquota, icms] : {std::pair{"2", 0.2}, std::pair{"10,1", 1.01}}) {
    SCOPED_TRACE(aliquota);
    // The rate is changed before the item is inserted because the item takes its taxes from the
    // product at that moment.
    testsupport::produtoPeloEditor(*ctx, ui, {{"ICMS_pICMS", aliquota}}, {}, kCaneta);
    abrir();
    cliente(kClienteSP);
    inserir(kCaneta, 4, 2.5);
    EXPECT_DOUBLE_EQ(campo("ICMS_BC"), 10.0);
    EXPECT_DOUBLE_EQ(campo("VALOR_ICMS"), icms);
  }
}

// Under CRT 3 the item's ICMS needs the product's rate. A rate that cannot be read refuses the
// whole item with a message, instead of letting it in with no tax.
TEST_F(FrmCadNfeDadosTest, AProductRateThatIsNoNumberAddsNothing) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  abrir();
  cliente(kClienteRJ);
  inserir(kLapis, 1, 1);
  EXPECT_TRUE(janela->itens().empty());
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "A alíquota de ICMS do produto LAPIS não é um número: 'x'");
}

TEST_F(FrmCadNfeDadosTest, EnterInTheGridRecomputesTheLineAndTheTotals) {
  abrir();
  cliente(kClienteSP);
  inserir(kCaneta, 1, 2.5);
  ItemNota& i = janela->itens()[0];
  i.quant_com = 3;
  // Any key but Enter leaves the line alone, so between the edit and the Enter the total still
  // belongs to the old quantity: 2.50 with 3 already typed.
  janela->aoTeclarNosItens('a');
  EXPECT_DOUBLE_EQ(i.valor_total_com, 2.5);
  janela->aoTeclarNosItens(13);
  EXPECT_DOUBLE_EQ(i.valor_total_com, 7.5);
  // The taxable quantity follows the commercial one when the line is computed again.
  EXPECT_DOUBLE_EQ(i.quant_tribut, 3);
  EXPECT_DOUBLE_EQ(campo("VALOR_PRODUTOS"), 7.5);
  // Deleting also recomputes the totals; no Enter is needed for the note to go back to zero.
  janela->excluirItem();
  EXPECT_DOUBLE_EQ(campo("VALOR_PRODUTOS"), 0);
}

// Page 1 shows the taxes of an item, so without one the window says so and puts itself back on
// page 0. Once there is an item the same call stays on page 1 and names the product.
TEST_F(FrmCadNfeDadosTest, TheTaxPageWithoutItemsReturnsToTheFirstPage) {
  abrir();
  janela->aoMudarPagina(1);
  EXPECT_EQ(janela->pagina, 0);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "Ainda não existe nenhum produto na nota");
  inserir(kCaneta, 1, 2.5);
  janela->aoMudarPagina(1);
  EXPECT_EQ(janela->pagina, 1);
  EXPECT_EQ(janela->lblMercadoria, "CANETA AZUL");
}

TEST_F(FrmCadNfeDadosTest, InstalmentsAreCentsWithTheRemainderFirstAndDueByTheStep) {
  // The split is done in whole cents: 10000 = 3 × 3333 + 1, and the odd cent goes to the first
  // instalment. The whole remainder goes there, not one cent to each: 0.02 in three parts is 0.02,
  // 0, 0.
  const auto p = FrmCadNfeDados::parcelas(3, 100);
  EXPECT_EQ(p, (std::vector<double>{33.34, 33.33, 33.33}));
  EXPECT_EQ(FrmCadNfeDados::parcelas(3, 0.02), (std::vector<double>{0.02, 0, 0}));
  abrir();
  // Instalment n falls n − 1 steps after the first date: the third at 15 days is 10 January + 30
  // days = 9 February. A month too short for the day gives its last day, so 31 January is followed
  // by 28 February, and with no unit chosen the date is empty.
  struct Caso {
    platform::Date primeiro;
    const char* unidade;
    int passo, parcela;
    platform::Date esperado;
  } casos[] = {
      {{2026, 1, 10}, "Mês", 1, 1, {2026, 1, 10}}, {{2026, 1, 10}, "Mês", 1, 3, {2026, 3, 10}},
      {{2026, 1, 31}, "Mês", 1, 2, {2026, 2, 28}}, {{2026, 1, 10}, "Dia", 15, 3, {2026, 2, 9}},
      {{2026, 1, 10}, "Ano", 1, 2, {2027, 1, 10}}, {{2026, 1, 10}, "", 1, 2, {}},
  };
  for (const auto& c : casos) {
    janela->EdtVencimento = c.primeiro;
    janela->edtTempo = c.unidade;
    janela->edtInc = c.passo;
    EXPECT_EQ(janela->data_vencimento(c.parcela), c.esperado) << c.unidade << " " << c.parcela;
  }
}

TEST_F(FrmCadNfeDadosTest, SavingWritesTheNoteItsItemsFreightAndInstalmentsWhenAskedFor) {
  abrir();
  cliente(kClienteSP);
  inserir(kCaneta, 40, 2.5);  // 100.00
  janela->cbDuplicatas = true;
  janela->edtParcelas = 3;
  janela->EdtVencimento = {2026, 1, 20};
  ASSERT_TRUE(janela->gravarNota());
  // idnfe is 0 until the save; from here on it holds the id the database gave, and the queries
  // below use it to find the rows.
  const std::string id = std::to_string(janela->idnfe);
  EXPECT_EQ(scalar("select concat(NUMERO, ' ', EMITIDA, ' ', VALOR_NF) from nfe_dados where NFE_DADOS_ID = " + id),
            "1 G 100");
  EXPECT_EQ(linhas("nfe_produto_nota where NFE_DADOS_ID = " + id), "1");
  // The freight row is written although no freight was typed, with the window's defaults: one
  // volume, "UN" and carrier 0.
  EXPECT_EQ(scalar("select concat(QTD_VOL, ' ', ESPECIE, ' ', TRANSPORTADORA_ID) from nfe_frete where NFE_DADOS_ID = " +
                   id),
            "1 UN 0");
  EXPECT_EQ(scalar("select VALOR_LIQ from nfe_fatura where NFE_DADOS_ID = " + id), "100");
  // NUM_DUPLICATA is the row's own id, an underscore and the instalment's number. The ids are not
  // known beforehand, so the query compares the prefix with NFE_DUPLICATA_ID and gives 1 when they
  // match: "1 2 2026-02-20 33.33" is a matching id, instalment 2, its date and its value.
  EXPECT_EQ(scalar("select group_concat(concat(NUM_DUPLICATA = concat(NFE_DUPLICATA_ID, '_', "
                   "substring_index(NUM_DUPLICATA, '_', -1)), ' ', substring_index(NUM_DUPLICATA, '_', -1), ' ', "
                   "DATA_VENCIMENTO, ' ', VALOR_DUPLICATA) order by NFE_DUPLICATA_ID separator '; ') from nfe_duplicata"),
            "1 1 2026-01-20 33.34; 1 2 2026-02-20 33.33; 1 3 2026-03-20 33.33");

  // Without "Gerar Duplicatas" the note has no invoice.
  testsupport::TestDatabase::truncate({"nfe_dados", "nfe_fatura", "nfe_duplicata"});
  abrir();
  cliente(kClienteSP);
  inserir(kCaneta, 1, 2.5);
  ASSERT_TRUE(janela->gravarNota());
  EXPECT_EQ(linhas("nfe_dados"), "1");
  EXPECT_EQ(linhas("nfe_fatura"), "0");
  EXPECT_EQ(linhas("nfe_duplicata"), "0");
}

// Movements are added and never rewritten: a change to a saved note appends the difference between
// what was moved before and what the note says now. The sum for each product then equals the
// note's quantity, with the sign of its direction.
TEST_F(FrmCadNfeDadosTest, StockMovesOutOnAnExitInOnAnEntryAndOnlyByTheDifferenceOnAChange) {
  abrir();
  cliente(kClienteSP);
  inserir(kCaneta, 3, 2.5);
  inserir(kCaderno, 2, 10);
  ASSERT_TRUE(janela->gravarNota());
  EXPECT_EQ(movimentos(), "10:-3 11:-2");
  // Saving again writes nothing twice.
  ASSERT_TRUE(janela->gravarNota());
  EXPECT_EQ(movimentos(), "10:-3 11:-2");
  EXPECT_EQ(linhas("nfe_produto_nota"), "2");
  EXPECT_EQ(linhas("nfe_dados"), "1");

  // Changed in another opening: one more pen, the notebook removed, a pencil added.
  const int id = janela->idnfe;
  // The saved note is loaded by its id into a new window, so the differences have to come from the
  // database and not from what the first window remembered.
  abrir(id);
  ASSERT_EQ(janela->itens().size(), 2u);
  janela->itens()[0].quant_com = 4;
  janela->aoTeclarNosItens(13);
  janela->itens();
  janela->aoMudarPagina(0);
  // The notebook is the current item after the load; make it current and delete it.
  janela->excluirItem();
  // An item takes its CFOP from this box, and a note holding an item without a numeric one is not
  // saved, so it is filled in before the pencil is inserted.
  janela->edfCfop = "5102";
  db->executarSql("update produto set ICMS_pICMS = '18' where produto_id = ?", {kLapis});
  inserir(kLapis, 5, 1);
  ASSERT_TRUE(janela->gravarNota());
  // The first two movements are those of the first save. Then the pen goes from 3 to 4 (-1), the
  // pencil is new (-5) and the removed notebook comes back (+2), which leaves notebook 11 at zero.
  EXPECT_EQ(movimentos(), "10:-3 11:-2 10:-1 12:-5 11:2");
  // The notebook's item row is gone, while its movements stay as history.
  EXPECT_EQ(scalar("select group_concat(NFE_PRODUTO_ID order by NFE_PRODUTO_NOTA_ID) from nfe_produto_nota"), "10,12");

  // An entry note brings the goods in.
  testsupport::TestDatabase::truncate({"movimento_estoque"});
  abrir();
  cliente(kClienteSP);
  direcao(0);
  inserir(kCaneta, 3, 2.5);
  ASSERT_TRUE(janela->gravarNota());
  EXPECT_EQ(movimentos(), "10:3");
}

// The pencil is the last item and the trigger refuses it, so the error comes when the save is
// already under way. Everything has to be undone together: header, items, freight, invoice,
// instalments and stock.
TEST_F(FrmCadNfeDadosTest, ASaveThatFailsAtItsLastItemLeavesNoRowAndCanBeRepeated) {
  // A trigger outlives the test that made it, so one left by an interrupted run is removed before
  // it is created again.
  db->executarSql("drop trigger if exists recusa_lapis");
  db->executarSql(
      "create trigger recusa_lapis before insert on nfe_produto_nota for each row "
      "begin if new.NFE_PRODUTO_ID = 12 then signal sqlstate '45000' set message_text = 'recusado'; end if; end");
  abrir();
  cliente(kClienteSP);
  inserir(kCaneta, 3, 2.5);
  inserir(kLapis, 1, 1);
  // Instalments are asked for so that the invoice tables take part in the save as well and their
  // zero counts below mean something.
  janela->cbDuplicatas = true;
  EXPECT_THROW(janela->gravarNota(), std::exception);
  // The trigger is dropped before the checks because the second save has to get through.
  db->executarSql("drop trigger recusa_lapis");
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "nfe_frete", "nfe_fatura", "nfe_duplicata", "movimento_estoque"})
    EXPECT_EQ(linhas(t), "0") << t;
  // The window still holds the note and saves it whole.
  ASSERT_TRUE(janela->gravarNota());
  EXPECT_EQ(linhas("nfe_dados"), "1");
  EXPECT_EQ(linhas("nfe_produto_nota"), "2");
  // The movements of exactly one save: the failed attempt neither left any behind nor made the
  // window believe they were already written.
  EXPECT_EQ(movimentos(), "10:-3 12:-1");
}

TEST_F(FrmCadNfeDadosTest, AnItemWithoutANumericCfopStopsTheSaveBeforeAnythingIsWritten) {
  // One CFOP is missing and the other has the letter O in place of a zero, which looks right on
  // the screen.
  for (const char* cfop : {"", "51O2"}) {
    SCOPED_TRACE(cfop);
    abrir();
    cliente(kClienteSP);
    // Set after cliente(), so that a CFOP proposed for the recipient does not replace it, and
    // before inserir(), which copies it to the item.
    janela->edfCfop = cfop;
    inserir(kCaneta, 1, 2.5);
    ui.shown.clear();
    EXPECT_FALSE(janela->gravarNota());
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], std::string("O CFOP do item 1 (CANETA AZUL) não é um número: '") + cfop +
                                    "'. A nota não foi gravada.");
    EXPECT_EQ(linhas("nfe_dados"), "0");
  }
}

TEST_F(FrmCadNfeDadosTest, ANoteWithoutItemsIsRefusedBeforeANumberIsTakenOrARowWritten) {
  db->executarSql("update nfe_info set NUMERO = 57 where NFE_INFO_ID = 1");
  // The caption goes with the action so that SCOPED_TRACE names the button when a case fails. Both
  // ways of saving have to refuse the empty note alike.
  const std::pair<const char*, std::function<void(FrmCadNfeDados&)>> acoes[] = {
      {"Gravar", [](FrmCadNfeDados& j) { j.BtnGravarClick(); }},
      {"&Gravar e Enviar", [](FrmCadNfeDados& j) { j.gravarEEnviar(); }},
  };
  for (const auto& [nome, acao] : acoes) {
    SCOPED_TRACE(nome);
    // A new note, and a saved one whose items were all deleted.
    for (bool salva : {false, true}) {
      SCOPED_TRACE(salva);
      abrir();
      cliente(kClienteSP);
      std::string antes;
      if (salva) {
        inserir(kCaneta, 2, 2.5);
        ASSERT_TRUE(janela->gravarNota());
        // A snapshot of the number, value, item count and movements as saved. The refusal must
        // leave all of them as they were, although the window's item list is now empty.
        antes = scalar("select concat(NUMERO, ' ', VALOR_NF) from nfe_dados") + " " + linhas("nfe_produto_nota") +
                " " + movimentos();
        janela->excluirItem();
        ASSERT_TRUE(janela->itens().empty());
      }
      ui.shown.clear();
      acao(*janela);
      EXPECT_EQ(ui.messages(), std::vector<std::string>{"A NF-e não tem itens: inclua ao menos um produto antes de gravar."});
      // It is false even in the case where gravarNota() succeeded earlier: the refused action does
      // not count as a save.
      EXPECT_FALSE(janela->gravou);
      if (salva) {
        EXPECT_EQ(scalar("select concat(NUMERO, ' ', VALOR_NF) from nfe_dados") + " " + linhas("nfe_produto_nota") +
                      " " + movimentos(),
                  antes);
        // 58 was taken by the successful save; the refused one must not move the counter to 59. In
        // the other case the counter is still at 57.
        EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), "58");
      } else {
        for (const char* t : {"nfe_dados", "nfe_produto_nota", "nfe_frete", "movimento_estoque"})
          EXPECT_EQ(linhas(t), "0") << t;
        EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), "57");
      }
      // The window is closed before its rows are deleted, and janela is left null so that the next
      // abrir() does not close it a second time. The deletes and the counter put back to 57 give
      // every combination the same start.
      janela->FormDestroy();
      janela.reset();
      db->executarSql("delete from nfe_dados");
      db->executarSql("delete from nfe_produto_nota");
      db->executarSql("delete from nfe_frete");
      db->executarSql("delete from nfe_fatura");
      db->executarSql("delete from movimento_estoque");
      db->executarSql("update nfe_info set NUMERO = 57 where NFE_INFO_ID = 1");
    }
  }
}

TEST_F(FrmCadNfeDadosTest, ARecipientRegistrationNotValidForItsStateStopsTheSaveNamingThePerson) {
  // A record saved before the person editor checked the registration.
  const long long pessoa = testsupport::pessoaPeloEditor(
      *ctx, ui, 1, {{"NOME", "COMERCIO ERRADO LTDA"}, {"CPF_CNPJ", "11444777000161"}}, "3106200");
  // Written straight to the table because the person editor checks the registration and this one
  // has to get past it.
  db->executarSql("update cadastro set INSCEST = '062.307.904.0082' where CADASTRO_ID = " + std::to_string(pessoa));
  abrir();
  cliente(static_cast<int>(pessoa));
  inserir(kCaneta, 1, 2.5);
  ui.shown.clear();
  EXPECT_FALSE(janela->gravarNota());
  ASSERT_EQ(ui.messages().size(), 1u);
  // rfind with position 0 is a test for a prefix: the message must start with the person's name,
  // and the reason that follows is left free.
  EXPECT_EQ(ui.messages()[0].rfind("Inscrição estadual de COMERCIO ERRADO LTDA: ", 0), 0u) << ui.messages()[0];
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "movimento_estoque"}) EXPECT_EQ(linhas(t), "0") << t;
}

TEST_F(FrmCadNfeDadosTest, ANewNoteClosedUnsavedWritesNothing) {
  abrir();
  cliente(kClienteSP);
  inserir(kCaneta, 1, 2.5);
  // Closing drops the note still being inserted instead of posting it. janela is then reset so
  // that TearDown does not close it again.
  janela->FormDestroy();
  janela.reset();
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "nfe_frete", "nfe_fatura", "movimento_estoque"})
    EXPECT_EQ(linhas(t), "0") << t;
}

TEST_F(FrmCadNfeDadosTest, TheSuggestedComplementaryTextKeepsItsBlanks) {
  db->executarSql("update emitente set CRT = 3, INFO_COMP = 'EMPRESA', TRIB_FED = 10, TRIB_EST = 5 "
                  "where NFE_EMITENTE_ID = 1");
  abrir();
  cliente(kClienteSP);
  // The pen exempt (CST 40): no ICMS of its own on the note.
  testsupport::produtoPeloEditor(*ctx, ui, {}, {{"ICMS_CST", "40"}}, kCaneta);
  inserir(kCaneta, 4, 2.5);  // VALOR_NF 10.00
  // The rates apply to the note's 10.00: 10 % is 1,00 federal and 5 % is 0,50 state. The text is
  // compared whole because the line breaks and the runs of blanks are part of it.
  EXPECT_EQ(janela->textoInfoComplementar(),
            "EMPRESA; CLIENTE SP\r"
            "Trib aprox: 1,00 Fed.     0,50 Est.   0,00 Mun.     Fonte: IBPT");
  // Freight typed and not yet saved counts as the document will count it; a text that is no amount
  // leaves the stored freight (none).
  const std::pair<const char*, const char*> fretes[] = {{"10,00", "2,00 Fed.     1,00 Est."},
                                                        {"dez", "1,00 Fed.     0,50 Est."}};
  // With 10,00 of freight the base is 20.00, which gives 2,00 and 1,00. "dez" comes second on
  // purpose: it must bring back 1,00 and 0,50, not keep the freight typed before it.
  for (const auto& [frete, tributos] : fretes) {
    janela->digitar("Valor do Frete", frete);
    const std::string sugestao = janela->textoInfoComplementar();
    EXPECT_NE(sugestao.find(std::string("Trib aprox: ") + tributos), std::string::npos) << frete << ": " << sugestao;
  }
}

// The suggestion's approximate taxes are the sums of the items' federal and state parts, each item
// taking its share of the freight, as the document declares them: two items of 0,05 with 0,10 of
// freight are worth 0,10 each, whose 13 % and 7 % make 0,01 each, where the note's 0,20 at the same
// rates would say 0,03 and 0,01.
TEST_F(FrmCadNfeDadosTest, TheSuggestedApproximateTaxesAreTheSumsOfTheItemsPartsTheDocumentDeclares) {
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  testsupport::emitentePeloEditor(*ctx, ui, {{"TRIB_FED", "13"}, {"TRIB_EST", "7"}});
  abrir();
  cliente(kClienteSP);
  // The pen exempt (CST 40): no ICMS of its own on the note.
  testsupport::produtoPeloEditor(*ctx, ui, {}, {{"ICMS_CST", "40"}}, kCaneta);
  inserir(kCaneta, 1, 0.05);
  inserir(kCaneta, 1, 0.05);
  // Here the freight is in the note's own field, so both the suggestion and the document generated
  // after the save can count it.
  janela->setCampo(janela->nota(), "VALOR_FRETE", 0.10);
  const std::string sugestao = janela->textoInfoComplementar();
  // Each item is 0.05 + 0.05 of freight = 0.10; 13 % is 0.013 and 7 % is 0.007, both 0.01 once
  // rounded. Two items make 0,02 and 0,02.
  EXPECT_NE(sugestao.find("Trib aprox: 0,02 Fed.     0,02 Est.   0,00 Mun.     Fonte: IBPT"), std::string::npos)
      << sugestao;

  ASSERT_TRUE(janela->gravarNota());
  fiscal::FyxoNFe& componente = janela->componente().NFe();
  // The list is emptied so that Items(0) is the document generated next. That one is built from
  // the id, which is why the note is saved first.
  componente.NotasFiscais().Clear();
  ASSERT_NO_THROW(frontend::gerarDocumento(*dmNFE, componente, janela->idnfe, {clock.now(), {}}));
  const fiscal::nfe::NFe& nfe = componente.NotasFiscais().Items(0).NFe();
  ASSERT_EQ(nfe.Det.Count(), 2);
  // An item declares its federal and state parts together, 0.01 + 0.01 = 0.02, and the total is
  // the sum of the items, 0.04. This agrees with the 0,02 + 0,02 of the suggested text.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(nfe.Det[i].Imposto.vTotTrib, platform::Currency::fromDouble(0.02)) << i;
  EXPECT_EQ(nfe.Total.ICMSTot.vTotTrib, platform::Currency::fromDouble(0.04));
}

TEST_F(FrmCadNfeDadosTest, AnIssuerWithoutDefaultsIsRefused) {
  db->executarSql("update nfe_info set TIPOIMPRESSAO = 9 where NFE_INFO_ID = 1");
  abrir();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "Emitente inválido");
  db->executarSql("update nfe_info set TIPOIMPRESSAO = 1 where NFE_INFO_ID = 1");
}

// The fixture's settings file names the test PKI's company certificate, valid until 31/12/2034.
class FrmCadNfeDadosCertificadoTest : public FrmCadNfeDadosTest {
 protected:
  // The tests of this fixture change the warning period, one of them to null, so it is put back to
  // 30 before the common teardown.
  void TearDown() override {
    db->executarSql("update parametros set certificadodia = 30");
    FrmCadNfeDadosTest::TearDown();
  }
};

TEST_F(FrmCadNfeDadosCertificadoTest, EveryActivationWarnsOnceWhenTheCertificateExpiresWithinTheDaysOfParametros) {
  // The warning compares the days left with the period: from 10 December to 31 December there are
  // 21, within 30; from 1 November there are 60, beyond 30 but within 90. A certificate already
  // expired is reported even with a period of 0.
  struct Caso {
    platform::DateTime agora;
    const char* certificadodia;
    bool avisa;
  } casos[] = {
      {platform::DateTime(2034, 12, 10, 9, 0, 0), "30", true},
      {platform::DateTime(2034, 11, 1, 9, 0, 0), "30", false},
      {platform::DateTime(2034, 11, 1, 9, 0, 0), "90", true},
      {platform::DateTime(2035, 1, 5, 9, 0, 0), "0", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.certificadodia);
    // The clock and the period are set before abrir() because the check is made in FormActivate.
    clock.set(c.agora);
    db->executarSql(std::string("update parametros set certificadodia = ") + c.certificadodia);
    ui.shown.clear();
    auto& j = abrir();
    const std::vector<std::string> aviso =
        c.avisa ? std::vector<std::string>{"O Certificado digital vence em: 31/12/2034"} : std::vector<std::string>{};
    EXPECT_EQ(ui.messages(), aviso);
    // A later activation warns again and sets the issuer back, but keeps the note being written.
    const int id = j.idnfe;
    // Another issuer is put in by hand so that its return to 1 can be seen on the second
    // activation.
    j.emit_nfe_id = 2;
    ui.shown.clear();
    j.FormActivate();
    EXPECT_EQ(ui.messages(), aviso);
    EXPECT_EQ(j.emit_nfe_id, 1);
    EXPECT_EQ(j.idnfe, id);
    // Still inserting: the second activation must not reopen the note or start another, or what
    // was typed would be lost.
    EXPECT_EQ(j.nota().state(), EditDataset::Estado::Inserindo);
  }
}

// The null period reads as an empty text, hence the '' in the message. The error is shown and
// activation goes on: EMITIDA still receives its default.
TEST_F(FrmCadNfeDadosCertificadoTest, AWarningPeriodThatIsNoNumberIsReportedAndTheNoteStillOpens) {
  db->executarSql("update parametros set certificadodia = null");
  auto& j = abrir();
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].icon, Ui::Icon::Error);
  EXPECT_EQ(ui.shown[0].text, "'' não é um valor inteiro válido");
  EXPECT_EQ(j.nota().text("EMITIDA"), "G");
}

}  // namespace

namespace {

// A code chosen on "Impostos" gives the item the CFOP "Inserir" gives that code, inside the state
// and across it, unless the operator typed one; the Simples Nacional issuer's CSOSN 500 is its
// substitution.
TEST_F(FrmCadNfeDadosTest, ACodeChosenOnImpostosProposesTheItemsCfopAgainUnlessOneWasTyped) {
  using frontend::impostos::Lista;
  // The code is looked up by its text, so the cases do not depend on its position in the list. If
  // it is not found the ASSERT leaves only this lambda and the test goes on with the failure
  // recorded.
  const auto escolher = [&](Lista l, const char* texto) {
    const int i = frontend::impostos::indice(l, texto);
    ASSERT_GE(i, 0) << texto;
    janela->escolherNaLista(l, i);
  };
  const struct {
    int crt, cliente;
    Lista lista;
    const char *codigo, *substituicao, *outro;  // the CFOP of the substitution's code and of another
  } casos[] = {
      {3, kClienteSP, Lista::CST, "60", "5405", "5102"},
      {3, kClienteRJ, Lista::CST, "60", "6404", "6102"},
      {1, kClienteSP, Lista::CSOSN, "500", "5405", "5102"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.codigo) + " to " + std::to_string(c.cliente));
    // The regime is set before the window opens; it decides which of the two lists, CST or CSOSN,
    // applies to the item.
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {c.crt});
    abrir();
    cliente(c.cliente);
    inserir(kCaneta, 1, 10);
    // If the insertion was refused, the failure carries the last message the window showed, which
    // tells why there is no item.
    ASSERT_EQ(janela->itens().size(), 1u) << (ui.shown.empty() ? "" : ui.shown.back().text);
    ItemNota& i = janela->itens()[0];
    EXPECT_EQ(i.cfop, c.outro);
    escolher(c.lista, c.codigo);
    EXPECT_EQ(janela->mostradoNaLista(c.lista).indice, frontend::impostos::indice(c.lista, c.codigo));
    EXPECT_EQ(janela->mostradoNaLista(c.lista).texto.rfind(std::string(c.codigo) + " - ", 0), 0u)
        << janela->mostradoNaLista(c.lista).texto;
    EXPECT_EQ(i.cfop, c.substituicao);
    // Going back to an ordinary code must bring the first CFOP back, so the proposal works in both
    // directions and is not left at the substitution's.
    escolher(c.lista, c.lista == Lista::CST ? "00" : "102");
    EXPECT_EQ(i.cfop, c.outro);
    // A CFOP the operator typed stays whatever code is chosen.
    janela->digitarCfop("5949");
    i.cfop = "5949";
    // The same code that moved the item to the substitution's CFOP above must now leave 5949
    // alone.
    escolher(c.lista, c.codigo);
    EXPECT_EQ(i.cfop, "5949");
  }
  db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
}

}  // namespace

namespace {

// A note saved before its product's record went wrong: "&Gravar e Enviar" tells the product as
// "Inserir" would, and nothing more is saved, numbered or sent.
TEST_F(FrmCadNfeDadosTest, GravarEEnviarRefusesAnItemSavedBeforeWhoseProductCanNoLongerBeSold) {
  abrir();
  cliente(kClienteSP);
  inserir(kCaneta, 2, 2.5);
  ASSERT_TRUE(janela->gravarNota());
  const int id = janela->idnfe;
  // The counter after the first save, to compare with at the end: a refused send must not take
  // another number.
  const std::string numero = scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1");
  // The product is broken only after the save, so the stored item still has sound values; the
  // refusal can come only from reading the product's record again.
  db->executarSql("update produto set PIS_pPIS = 'abc' where produto_id = ?", {kCaneta});
  abrir(id);
  ui.shown.clear();
  janela->gravarEEnviar();
  EXPECT_TRUE(janela->envioFalhou);
  EXPECT_EQ(ui.messages(),
            std::vector<std::string>{"A alíquota de PIS do produto CANETA AZUL não é um número: 'abc'"});
  // "G|" means the status is still the one given on saving and no access key was stored. coalesce
  // is needed because concat gives null as soon as one part is null.
  EXPECT_EQ(scalar("select concat(coalesce(EMITIDA, ''), '|', coalesce(CHAVENFE, '')) from nfe_dados"), "G|");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), numero);
}

}  // namespace
