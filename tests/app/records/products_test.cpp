// The product windows: list, editor, search, split, stock list and history, driven with a scripted
// operator against the test database.
#include <gtest/gtest.h>

#include "app/codigos_fiscais.h"
#include "app/janelas.h"
#include "app/records/frm_cad_modif_produto.h"
#include "app/records/frm_cad_produto.h"
#include "app/records/frm_pes_produto.h"
#include "app/records/frm_vis_estoque.h"
#include "app/records/frm_vis_produto.h"
#include "app/origem_lancamento.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/typed_field.h"
#include "tests/app/records/records_fixture.h"

namespace {

// Drives the product windows as plain objects, without a visible window. A test builds a form on
// the shared ctx and ui, calls its Form events in the order the window would raise them, fills
// fields, calls a button's handler, and then reads the tables back with scalar(). The issuer's CRT
// row and usuario.sPermiID outlive a form, so a test that needs another regime or level sets it
// before opening the form, or between two clicks to show when it is read.
class ProductsTest : public RecordsFixture {
 protected:
  // The base set-up must come first, because the lines after it already use db and ctx.
  void SetUp() override {
    RecordsFixture::SetUp();
    // Regime 1 is what a test gets when it sets no CRT itself. Under it the editor shows the CSOSN
    // list and takes no ICMS rate. Tests of the normal regime update this same row before they
    // open an editor.
    db->session().exec("update emitente set CRT = 1 where nfe_emitente_id = 1");
    // The bar-code check of the authority's rules, as main() gives it to the product editor.
    ctx->conferirGTIN = [](const std::string& gtin) { return fiscal::FalhaGTIN(gtin); };
  }
  // A product saved through the editor as the product list's "Novo" opens it.
  long long novoProduto(const std::string& descricao, const std::string& preco = "10,5",
                        const std::string& custo = "4,25") {
    // Leaving idproduto unset is what makes the editor open on a new product. The prices are pt-BR
    // text, so the default "10,5" is read back from the table as 10.5. The save also writes one
    // zero movement, which later counts and histories must allow for.
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    e.qryEditProduto.set("xProd", descricao);
    e.qryEditProduto.set("PRECO", preco);
    e.qryEditProduto.set("VALORCUSTO", custo);
    // Without these tax boxes the save would be refused for a missing situation, origin or NCM, so
    // they are filled before the button is pressed.
    preencherFiscal(e);
    e.BtnGravarClick();
    // This is an EXPECT because gtest's ASSERT macros work only in functions returning void. After
    // a refused save the helper still returns an id, so the later failures of that test follow
    // from this one.
    EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
    return e.idproduto;
  }
  // Returns the balance as text, which is why callers compare with strings such as "-1" or "12".
  std::string saldo(long long id) {
    return scalar("select qtd_estoque from estoque where PRODUTO_ID = " + std::to_string(id));
  }
  // Reads the rows the model holds now, in their shown order. Comparing two vectors therefore
  // checks order and membership together, and for a paged list it covers only the pages loaded so
  // far.
  static std::vector<long long> ids(const QSqlQueryModel& m, const char* coluna = "produto_id") {
    std::vector<long long> out;
    for (int i = 0; i < m.rowCount(); ++i) out.push_back(consulta_grade::valor(m, i, coluna).toLongLong());
    return out;
  }
};

TEST_F(ProductsTest, ANewProductGetsItsDefaultsAndTwoSavesTwoZeroMovements) {
  FrmCadProduto e(*ctx, ui);
  // The note's id is set before the editor opens. It comes back as the ORIGEM_ID of the first
  // movement, at the end of this test.
  e.notaid = 321;
  e.FormCreate();
  e.FormActivate();
  // The id is already known before the save, since the editor fills cProd and xPed from it on
  // opening.
  const long long id = e.idproduto;
  const std::string sid = std::to_string(id);
  for (const auto& [campo, valor] : std::vector<std::pair<std::string, std::string>>{
           {"produto_id", sid}, {"nItem", "0"}, {"cProd", sid}, {"tributado", "N"}, {"uCom", "UN"},
           {"uTrib", "UN"}, {"indTot", "1"}, {"xPed", sid}, {"grupo", "Geral"}})
    EXPECT_EQ(e.qryEditProduto.texto(campo), valor) << campo;
  // "Salvar e continuar" is offered for a new product. The second editor below, opened on a stored
  // one, hides it.
  EXPECT_TRUE(e.btnsaveGoVisible);
  e.qryEditProduto.set("xProd", "Caixa de parafusos");
  // A pt-BR number: the dot groups thousands and the comma starts the decimals, so "1.234,5" is
  // stored as 1234.5.
  e.qryEditProduto.set("PRECO", "1.234,5");
  e.qryEditProduto.set("VALORCUSTO", "800");
  preencherFiscal(e);
  e.BtnGravarClick();
  // DESCRICAO was left untouched, so finding the xProd text in it shows that the save fills the
  // empty one from the other. ativo becomes 'S' without being set here either.
  EXPECT_EQ(scalar("select concat(cProd, '|', xPed, '|', ativo, '|', DESCRICAO, '|', PRECO) from produto where "
                   "produto_id = " + sid),
            sid + "|" + sid + "|S|Caixa de parafusos|1234.5");

  // Setting idproduto before FormCreate opens the stored product instead of starting a new one.
  FrmCadProduto a(*ctx, ui);
  a.idproduto = id;
  a.FormCreate();
  a.FormActivate();
  EXPECT_FALSE(a.btnsaveGoVisible);
  // Opened and left as it was, the product is not written again: no movement, the editor stays open.
  a.BtnGravarClick();
  EXPECT_EQ(ui.messages().back(), FrmCadProduto::kMsgNadaAlterado);
  EXPECT_EQ(a.fecharSePedido(), ModalResult::None);
  EXPECT_EQ(scalar("select count(*) from movimento_estoque where PRODUTO_ID = " + sid), "1");
  // A save that changed the record writes the second zero movement, of no note.
  ASSERT_TRUE(a.digitar("infAdProd", "caixa com 100"));
  a.BtnGravarClick();
  EXPECT_EQ(a.fecharSePedido(), ModalResult::Ok);
  // Ordering by the movement's own id makes the string show the order of writing. The first
  // movement carries note 321 from the first editor. The second carries 0, because this editor was
  // given no notaid. Both repeat the product's cost 800 and price 1234.5.
  EXPECT_EQ(scalar("select group_concat(concat(ORIGEM, ' ', ORIGEM_ID, ' ', QUANTIDADE, ' ', VALORCUSTO, ' ', "
                   "VALORVENDA, ' ', DATA) order by MOVIMENTO_ESTOQUE_ID separator '; ') from movimento_estoque "
                   "where PRODUTO_ID = " + sid),
            "PRODUTO_NO 321 0 800 1234.5 2026-01-12; PRODUTO_NO 0 0 800 1234.5 2026-01-12");
  // Two movements of quantity 0 still leave a stock row, with a balance of 0.
  EXPECT_EQ(saldo(id), "0");
}

TEST_F(ProductsTest, SalvarEContinuarSavesAndStartsTheNextProduct) {
  FrmCadProduto e(*ctx, ui);
  e.FormCreate();
  e.FormActivate();
  // The id is copied now because btnsaveGoClick replaces e.idproduto with that of the next
  // product.
  const long long primeiro = e.idproduto;
  e.qryEditProduto.set("xProd", "Primeiro");
  e.qryEditProduto.set("PRECO", "1");
  preencherFiscal(e);
  e.btnsaveGoClick();
  // No modal result means the same editor object stays open. It now holds a fresh record: the next
  // id, a cProd that follows it and an empty name.
  EXPECT_EQ(e.modalResult, ModalResult::None);
  EXPECT_EQ(e.idproduto, primeiro + 1);
  EXPECT_EQ(e.qryEditProduto.texto("cProd"), std::to_string(primeiro + 1));
  EXPECT_EQ(e.qryEditProduto.texto("xProd"), "");
  e.qryEditProduto.set("xProd", "Segundo");
  e.qryEditProduto.set("PRECO", "2");
  // The new record starts without the previous product's name, so all that a save demands is
  // filled again before the second one.
  preencherFiscal(e);
  e.BtnGravarClick();
  EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
  // Ids 1 to 5 are the system's reserved products, so "produto_id > 5" leaves just what this test
  // saved.
  EXPECT_EQ(scalar("select group_concat(xProd order by produto_id) from produto where produto_id > 5"),
            "Primeiro,Segundo");
  // After several products in one sitting, the result names the last one saved and not the first.
  EXPECT_EQ(e.resultado().integer("idproduto"), primeiro + 1);
}

TEST_F(ProductsTest, TheSplitsHintFollowsTheLeavingQuantity) {
  FrmCadModifProduto s(*ctx, ui);
  s.FormCreate();
  // The hint shows before the quantity has been left for the first time. From then on its state
  // depends on the text.
  EXPECT_TRUE(s.dicaVisivel);
  // The hint shows for a number above zero: "2,5" and "1" show it, while "0", "-1" and the
  // unreadable "x" hide it. The closing "1" shows that it comes back after a text that could not
  // be read.
  for (const auto& [quantidade, visivel] :
       std::vector<std::pair<std::string, bool>>{{"0", false}, {"2,5", true}, {"-1", false}, {"x", false}, {"1", true}}) {
    s.edtQsai = quantidade;
    // Assigning edtQsai only puts the text in the box. The hint is worked out when the box is
    // left, so the handler has to be called.
    s.edtQsaiExit();
    EXPECT_EQ(s.dicaVisivel, visivel) << quantidade;
  }
}

TEST_F(ProductsTest, TheIssuersCrtChoosesTheIcmsList) {
  // CRT 1 shows the CSOSN list and disables the rate and base mode. CRT 2 and 3 both show the CST
  // list with the two boxes enabled, so 2 goes with the normal regime here.
  const struct {
    int crt;
    bool csosn, cst, aliquota;
  } casos[] = {{1, true, false, false}, {2, false, true, true}, {3, false, true, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.crt);
    // The regime is written before the editor is built, because the editor takes it from the
    // issuer's row when it opens.
    db->session().exec("update emitente set CRT = " + std::to_string(c.crt) + " where nfe_emitente_id = 1");
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    EXPECT_EQ(e.crt, c.crt);
    EXPECT_EQ(e.edtCSONVisible, c.csosn);
    EXPECT_EQ(e.edtCSTVisible, c.cst);
    EXPECT_EQ(e.edtAliquotaEnabled, c.aliquota);
    EXPECT_EQ(e.edtModBCEnabled, c.aliquota);
  }
}

TEST_F(ProductsTest, ListsAreChosenByTheirShownTextAndStoredAsTheirOrdinalsUnderTheIssuersRegime) {
  // aceito is the answer expected from escolher. gravado is what the record must then hold, and it
  // is empty for a refused choice because a new product starts with nothing chosen in these lists.
  struct Caso {
    int crt;
    std::string coluna, mostrado;
    bool aceito;
    std::string gravado;
  };
  // The ICMS lists store an ordinal and not the code: CSOSN "500" and CST "60" both become "9",
  // each in its own column. The PIS and COFINS lists store the code itself, so "06" stays "06". A
  // list that the regime hides refuses even a valid item, as CST "60" does under CRT 1, while the
  // origin is open there too.
  for (const Caso& c : std::vector<Caso>{{1, "ICMS_CSON", "500", true, "9"},
                                         {1, "ICMS_CSON", "Vazio", true, "0"},
                                         {1, "ICMS_CST", "60", false, ""},
                                         {1, "ICMS_modBC", "Valor da operação", false, ""},
                                         {1, "ICMS_orig", "Importação Direta", true, "1"},
                                         {3, "ICMS_CST", "60", true, "9"},
                                         {3, "ICMS_CST", "00 - Tributada Integralmente", true, "0"},
                                         {3, "ICMS_CST", "00", true, "0"},
                                         {3, "ICMS_CST", "45", false, ""},
                                         {3, "ICMS_CSON", "500", false, ""},
                                         {3, "ICMS_modBC", "Valor da operação", true, "3"},
                                         {3, "PIS_CST", "06", true, "06"},
                                         {1, "PIS_CST", "04", true, "04"},
                                         {3, "COFINSNT_CST", "49", true, "49"},
                                         {3, "PIS_CST", "03", false, ""}}) {
    SCOPED_TRACE(std::to_string(c.crt) + " " + c.coluna + "=" + c.mostrado);
    db->session().exec("update emitente set CRT = " + std::to_string(c.crt) + " where nfe_emitente_id = 1");
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    // The text may be the whole caption or just the code, so "00" and "00 - Tributada
    // Integralmente" give the same ordinal.
    EXPECT_EQ(e.escolher(c.coluna, c.mostrado), c.aceito);
    EXPECT_EQ(e.qryEditProduto.texto(c.coluna), c.gravado);
  }
  // The rate box takes text only where the window enables it; a list takes no typing.
  for (int crt : {1, 3}) {
    db->session().exec("update emitente set CRT = " + std::to_string(crt) + " where nfe_emitente_id = 1");
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    // The same text is taken under CRT 3 and refused under CRT 1, so the refusal comes from the
    // disabled box and not from the number.
    EXPECT_EQ(e.digitar("ICMS_pICMS", "18"), crt == 3);
    // "9" is a valid stored ordinal for the CST list, yet typing it is refused under both regimes.
    // A list changes through escolher.
    EXPECT_FALSE(e.digitar("ICMS_CST", "9"));
    EXPECT_TRUE(e.digitar("PIS_pPIS", "1,65"));
  }
}

// The product's price and tax codes are the partial level's (2) or above: a cashier (3) edits the
// rest of an existing product, sees those boxes read-only, and a save that changed one is refused
// whole. Each box tried alone, with the level 2 doing the same save for the contrast.
TEST_F(ProductsTest, APriceOrTaxBoxIsReadOnlyForLevelThreeAndASaveThatChangedOneWritesNothing) {
  // The normal regime is needed so that the CST list, the rate and the base mode are open to level
  // 2. Otherwise a refusal could come from the regime instead of the level.
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
  const long long id = novoProduto("Parafuso", "10,5");
  const std::string sid = std::to_string(id);
  {
    // Gives the product known tax values to compare with later. The block ends this editor before
    // the row is read.
    FrmCadProduto e(*ctx, ui);
    e.idproduto = id;
    e.FormCreate();
    e.FormActivate();
    ASSERT_TRUE(e.digitar("NCM", "73181500"));
    ASSERT_TRUE(e.digitar("ICMS_pICMS", "18"));
    ASSERT_TRUE(e.escolher("ICMS_CST", "00 - Tributada Integralmente"));
    ASSERT_TRUE(e.escolher("PIS_CST", "01"));
    ASSERT_TRUE(e.digitar("COFINS_pCOFINS", "7,6"));
    e.BtnGravarClick();
  }
  // concat_ws skips NULL columns. Of these 14 columns the bar codes, CEST, base mode and IPI rate
  // are NULL, so 9 parts remain. A value written into one of them adds a part, so the comparison
  // still notices it.
  const std::string linha = "select concat_ws('|', xProd, DESCRICAO, cEAN, cEANTrib, CEST, PRECO, NCM, ICMS_CST, "
                            "ICMS_orig, ICMS_pICMS, ICMS_modBC, PIS_CST, COFINS_pCOFINS, IPI_pIPI) from produto where "
                            "produto_id = " + sid;
  const std::string movimentos = "select count(*) from movimento_estoque where PRODUTO_ID = " + sid;
  const std::string antes = scalar(linha);
  ASSERT_EQ(antes, "Parafuso|Parafuso|10.5|73181500|0|0|18|01|7,6");
  // Taken after the set-up saves, so a refused save must leave exactly this many movements.
  const std::string movimentosAntes = scalar(movimentos);

  // Each row is one protected box with a value different from the stored one, so accepting it
  // would show in the row read back. lista tells whether the box is tried with escolher or with
  // digitar.
  const struct {
    const char* coluna;
    const char* texto;  // typed, or the item chosen for a list
    bool lista;
  } casos[] = {
      {"PRECO", "12,00", false},          {"NCM", "73182200", false},
      {"ICMS_pICMS", "12", false},        {"ICMS_CST", "40", true},
      {"ICMS_orig", "Importação Direta", true}, {"ICMS_modBC", "Valor da operação", true},
      {"PIS_CST", "06", true},            {"COFINS_pCOFINS", "3", false},
      {"IPI_pIPI", "5", false},           {"CEST", "1000100", false},
      {"cEAN", "7891234567895", false},
  };
  const std::string recusa = "Preço e tributação do produto: acesso permitido somente ao nível 2.";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.coluna);
    // The level is lowered before the editor is built, as the read-only state is already checked
    // right after opening.
    usuario.sPermiID = "3";
    FrmCadProduto e(*ctx, ui);
    e.idproduto = id;
    e.FormCreate();
    e.FormActivate();
    EXPECT_TRUE(e.precoTributacaoSomenteLeitura);
    // Under CRT 3 these two boxes are enabled for level 2, so finding them disabled here is the
    // work of the level alone.
    EXPECT_FALSE(e.edtAliquotaEnabled);
    EXPECT_FALSE(e.edtModBCEnabled);
    // The shown text is kept so that a refused entry can be seen to leave the box as it was.
    const std::string mostrado = e.qryEditProduto.texto(c.coluna);
    EXPECT_FALSE(c.lista ? e.escolher(c.coluna, c.texto) : e.digitar(c.coluna, c.texto));
    EXPECT_EQ(e.qryEditProduto.texto(c.coluna), mostrado);
    // A window that let the change through: the save refuses it, the other fields' change too.
    ASSERT_TRUE(e.digitar("DESCRICAO", "Parafuso inox"));
    // set() writes straight to the record and goes round the refusal of digitar and escolher, so
    // the save's own check is tested. For the lists "9" serves because it differs from every value
    // stored in them here.
    e.qryEditProduto.set(c.coluna, c.lista ? "9" : c.texto);
    marcarTrace();
    EXPECT_EQ(erroDe([&] { e.BtnGravarClick(); }), recusa);
    EXPECT_EQ(e.fecharSePedido(), ModalResult::None);
    // DESCRICAO is part of this row as well, so equality shows that the permitted change to
    // "Parafuso inox" was not written either. The refusal covers the whole record.
    EXPECT_EQ(scalar(linha), antes);
    EXPECT_EQ(scalar(movimentos), movimentosAntes);

    // The partial level saves the same change.
    usuario.sPermiID = "2";
    FrmCadProduto p(*ctx, ui);
    p.idproduto = id;
    p.FormCreate();
    p.FormActivate();
    EXPECT_FALSE(p.precoTributacaoSomenteLeitura);
    EXPECT_TRUE(c.lista ? p.escolher(c.coluna, c.texto) : p.digitar(c.coluna, c.texto));
    p.BtnGravarClick();
    EXPECT_EQ(p.fecharSePedido(), ModalResult::Ok);
    // Proves that the level 2 save reached the table, so the equality seen for level 3 is not just
    // a change that would never have been stored.
    EXPECT_NE(scalar(linha), antes);
    // Back as it was, for the next box.
    db->session().exec("update produto set PRECO = 10.5, NCM = '73181500', ICMS_CST = '0', ICMS_orig = '0', "
                       "ICMS_pICMS = '18', ICMS_modBC = NULL, PIS_CST = '01', COFINS_pCOFINS = '7,6', "
                       "IPI_pIPI = NULL, CEST = NULL, cEAN = NULL, cEANTrib = NULL, DESCRICAO = 'Parafuso' "
                       "where produto_id = " + sid);
    // Removes the single movement that the level 2 save added, the one with the highest id. The
    // refused save wrote none, so the count is again movimentosAntes for the next box.
    db->session().exec("delete from movimento_estoque where PRODUTO_ID = " + sid +
                       " order by MOVIMENTO_ESTOQUE_ID desc limit 1");
    // An ASSERT, because a row not restored here would make every following case compare against
    // the wrong state.
    ASSERT_EQ(scalar(linha), antes);
  }

  // The other fields stay open to the cashier, and the save keeps the price and taxes as stored.
  usuario.sPermiID = "3";
  FrmCadProduto e(*ctx, ui);
  e.idproduto = id;
  e.FormCreate();
  e.FormActivate();
  EXPECT_TRUE(e.digitar("DESCRICAO", "Parafuso inox"));
  EXPECT_TRUE(e.digitar("infAdProd", "caixa com 100"));
  e.BtnGravarClick();
  EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
  // Compared with the row before, only the second part changed. xProd keeps "Parafuso", since
  // DESCRICAO alone was typed.
  EXPECT_EQ(scalar(linha), "Parafuso|Parafuso inox|10.5|73181500|0|0|18|01|7,6");
  EXPECT_EQ(scalar("select infAdProd from produto where produto_id = " + sid), "caixa com 100");
}

// Under the simple regime the editor shows the ICMS rate and base mode empty; a cashier's save of
// another field leaves the stored ones alone (they are not the cashier's change), while the
// partial level's save stores them empty, as the window always has.
TEST_F(ProductsTest, ACashiersSaveUnderTheSimpleRegimeKeepsTheStoredIcmsRate) {
  // The product is created under the normal regime. Its ICMS rate and base mode are then set by
  // SQL, and the issuer is moved to regime 1, where the editor no longer shows them.
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
  const long long id = novoProduto("Arruela", "2");
  const std::string sid = std::to_string(id);
  // ICMS_CSON '2' is the ordinal of code 102. The product needs a valid CSOSN, or the saves under
  // regime 1 below would be refused.
  db->session().exec("update produto set ICMS_pICMS = '18', ICMS_modBC = '3', ICMS_CSON = '2' where produto_id = " + sid);
  db->session().exec("update emitente set CRT = 1 where nfe_emitente_id = 1");
  const std::string icms = "select concat_ws('|', ICMS_pICMS, ICMS_modBC, DESCRICAO) from produto where produto_id = " + sid;
  // The order of the levels matters: the cashier goes first while the stored 18 and 3 are still
  // there, because the level 2 save empties them.
  for (const char* nivel : {"3", "2"}) {
    SCOPED_TRACE(nivel);
    usuario.sPermiID = nivel;
    FrmCadProduto e(*ctx, ui);
    e.idproduto = id;
    e.FormCreate();
    e.FormActivate();
    EXPECT_EQ(e.qryEditProduto.texto("ICMS_pICMS"), "");
    ASSERT_TRUE(e.digitar("DESCRICAO", std::string("Arruela ") + nivel));
    e.BtnGravarClick();
    EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
    // concat_ws keeps empty strings and skips NULL. "||Arruela 2" therefore says that the rate and
    // the base mode were stored as empty text; with NULLs it would read just "Arruela 2".
    EXPECT_EQ(scalar(icms), std::string(nivel) == "3" ? "18|3|Arruela 3" : "||Arruela 2");
  }
}

// "Novo" of the products is the partial level's: the editor on a new product refuses a cashier
// whoever opened it, and nothing is written.
TEST_F(ProductsTest, ANewProductIsRefusedToLevelThreeAndAllowedToLevelTwo) {
  const std::string produtos = "select count(*) from produto";
  const std::string antes = scalar(produtos);
  // "caixa" is a level that is no number. It has to be refused as level 3 is, and not pass because
  // it cannot be read.
  for (const char* nivel : {"3", "caixa"}) {
    SCOPED_TRACE(nivel);
    usuario.sPermiID = nivel;
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    // The refusal comes at FormActivate, after FormCreate has passed. The record is never opened,
    // so there is nothing that could be saved.
    EXPECT_EQ(erroDe([&] { e.FormActivate(); }), "Novo produto: acesso permitido somente ao nível 2.");
    EXPECT_FALSE(e.qryEditProduto.aberto());
    EXPECT_EQ(scalar(produtos), antes);
  }
  // "Salvar e continuar" of an editor opened at level 2 and saved by a cashier goes no further.
  usuario.sPermiID = "2";
  // This editor stays open through three changes of level, which shows that the level is read
  // again at each save and not only once at opening.
  FrmCadProduto e(*ctx, ui);
  e.FormCreate();
  e.FormActivate();
  e.qryEditProduto.set("xProd", "Prego");
  e.qryEditProduto.set("PRECO", "0,1");
  preencherFiscal(e);
  usuario.sPermiID = "3";
  EXPECT_EQ(erroDe([&] { e.btnsaveGoClick(); }), "Novo produto: acesso permitido somente ao nível 2.");
  EXPECT_EQ(erroDe([&] { e.BtnGravarClick(); }), "Novo produto: acesso permitido somente ao nível 2.");
  EXPECT_EQ(scalar(produtos), antes);
  usuario.sPermiID = "2";
  // The same editor saves once the level is back at 2, so the two refusals lost neither the typed
  // fields nor the open record.
  e.BtnGravarClick();
  EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
  // Exactly one row more than at the start: the refused tries added none, and the last save added
  // one.
  EXPECT_EQ(scalar(produtos), std::to_string(std::stoll(antes) + 1));
}

// The ICMS page's lists, item by item: the text shown and the ordinal stored, which is the layout
// member's own (so records saved before keep their meaning). A product saved through each item reads
// back as the code the item shows.
TEST_F(ProductsTest, EveryIcmsListItemStoresItsLayoutMembersOrdinal) {
  // The ordinals are not positions in this list. They jump from 5 to 7 and from 10 to 13, because
  // 6 and 11 belong to CST 45 and 80, which the list leaves out. Renumbering the items to close a
  // gap would change what stored products mean.
  const FrmCadProduto::Itens cst = {{"00 - Tributada Integralmente", "0"},
                                    {"10 - Tributada por ST", "1"},
                                    {"20 - Com redução de base de cálculo", "2"},
                                    {"30 - Isenta ou não tributada e com cobrança por ST", "3"},
                                    {"40 - Isenta", "4"},
                                    {"41 - Não tributada", "5"},
                                    {"50 - Suspensão", "7"},
                                    {"51 - Diferimento", "8"},
                                    {"60 - ICMS cobrado anteriormente por ST", "9"},
                                    {"70 - Com redução de base de cálculo e cobrança por ST", "10"},
                                    {"90 - Outras", "13"}};
  // 101 declares a credit rate the record does not hold: not offered.
  const FrmCadProduto::Itens csosn = {{"Vazio", "0"},
                                      {"102 - Tributada sem permissão de crédito", "2"},
                                      {"103 - Isenção para faixa de receita bruta", "3"},
                                      {"201 - Com permissão de crédito e com cobrança por ST", "4"},
                                      {"202 - Sem permissão de crédito e com cobrança por ST", "5"},
                                      {"203 - Isenção para faixa de receita bruta e com cobrança por ST", "6"},
                                      {"300 - Imune", "7"},
                                      {"400 - Não tributada", "8"},
                                      {"500 - ICMS cobrado anteriormente por ST ou por antecipação", "9"},
                                      {"900 - Outros", "10"}};
  // Here the ordinals run from 0 to 8 without a gap, so the order of the items and the stored
  // values agree.
  const FrmCadProduto::Itens origem = {{"Nacional", "0"},
                                       {"Importação Direta", "1"},
                                       {"Importação Adq Brasil", "2"},
                                       {"Nacional importação > 40%", "3"},
                                       {"Nacional processo basico", "4"},
                                       {"Nacional importação <= 40%", "5"},
                                       {"Importação Direta sem similar", "6"},
                                       {"Importação Adq Brasil sem similar", "7"},
                                       {"Nacional importação > 70%", "8"}};
  EXPECT_EQ(FrmCadProduto::kCST, cst);
  EXPECT_EQ(FrmCadProduto::kCSOSN, csosn);
  EXPECT_EQ(FrmCadProduto::kOrigem, origem);
  // Each situation is shown as "<code> - <short meaning>" and chosen by either.
  const auto umEstilo = [](const auto& tabela) {
    // The added 3 is the length of " - ". For code "00" the first 5 characters must be "00 - ",
    // and the caption must go on after them so that a meaning is shown.
    for (const codigos_fiscais::Codigo& c : tabela) {
      if (c.codigo.empty()) continue;  // "Vazio"
      EXPECT_EQ(c.legenda.substr(0, c.codigo.size() + 3), std::string(c.codigo) + " - ") << c.legenda;
      EXPECT_GT(c.legenda.size(), c.codigo.size() + 3) << c.legenda;
    }
  };
  umEstilo(codigos_fiscais::kCST);
  umEstilo(codigos_fiscais::kCSOSN);
  for (const auto& [mostrado, gravado] : cst) {
    // A CST has two digits, so the first two characters of the caption are its code.
    const std::string codigo = mostrado.substr(0, 2);
    EXPECT_EQ(FrmCadProduto::valorDaLista("ICMS_CST", codigo), gravado) << codigo;
    // The column name is given in lower case here and in upper case one line above, so the lookup
    // must not depend on case. Code and full caption must give the same ordinal.
    EXPECT_EQ(FrmCadProduto::valorDaLista("icms_cst", mostrado), gravado) << mostrado;
  }
  EXPECT_EQ(FrmCadProduto::valorDaLista("ICMS_CSON", "500"), "9");
  // A text that matches no item gives an empty string. "45" is a CST and no CSOSN, "6" is an
  // ordinal and no code, and the empty text must not match "Vazio", whose own code is empty.
  for (const char* fora : {"101", "45", "", "6"}) EXPECT_EQ(FrmCadProduto::valorDaLista("ICMS_CSON", fora), "") << fora;
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
  // Saves a new product with one item chosen and returns the column as stored, so that each item
  // goes through a real save. It uses EXPECT inside because a lambda that returns a value cannot
  // use ASSERT.
  const auto gravarCom = [&](const std::string& coluna, const std::string& mostrado) {
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    e.qryEditProduto.set("xProd", coluna + " " + mostrado);
    e.qryEditProduto.set("PRECO", "1");
    preencherFiscal(e);
    // CST 60 is refused without a CEST, so all the products get one. It does no harm to the other
    // items.
    e.qryEditProduto.set("CEST", "2803800");
    e.qryEditProduto.set("ICMS_pRedBC", "10");  // CST 20 reduces the base
    // Chosen after preencherFiscal, so that the item under test replaces the one filled in by
    // default.
    EXPECT_TRUE(e.escolher(coluna, mostrado));
    // The substitution codes without their data are stored by older records only: "Salvar"
    // refuses them, so their ordinal is read from the editor's record.
    const std::string codigo = mostrado.substr(0, 2);
    if (coluna == "ICMS_CST" && (codigo == "10" || codigo == "30" || codigo == "70"))
      return e.qryEditProduto.texto(coluna);
    e.BtnGravarClick();
    return scalar("select " + coluna + " from produto where produto_id = " + std::to_string(e.idproduto));
  };
  for (const auto& [mostrado, gravado] : cst) {
    SCOPED_TRACE(mostrado);
    const std::string lido = gravarCom("ICMS_CST", mostrado);
    EXPECT_EQ(lido, gravado);
    // Takes the stored text back through the layout's own enumeration: "9" becomes member 9, which
    // must print as "60". This ties the list's ordinals to the enumeration and not just to the
    // table above.
    EXPECT_EQ(fiscal::CSTICMSToStr(static_cast<fiscal::TpcnCSTIcms>(std::stoi(lido))), mostrado.substr(0, 2));
  }
  for (const auto& [mostrado, gravado] : origem) {
    SCOPED_TRACE(mostrado);
    const std::string lido = gravarCom("ICMS_orig", mostrado);
    EXPECT_EQ(lido, gravado);
    // The origin's code is its ordinal: the layout numbers them 0 to 8 in this order.
    EXPECT_EQ(fiscal::OrigToStr(static_cast<fiscal::TpcnOrigemMercadoria>(std::stoi(lido))), gravado);
  }
  // 45, 80 and 81 are no longer offered, by code or caption.
  for (const char* fora : {"45", "80", "81", "45 - Isenta, não tributada ou diferida", "80 - Fora do leiaute 4.00"}) {
    // A new editor for each text, so an earlier refusal cannot influence the next.
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    EXPECT_FALSE(e.escolher("ICMS_CST", fora)) << fora;
  }
}

// A product saved when the list offered CST 45 or 80 (ordinals 6 and 11) opens with no CST chosen;
// "Salvar" asks for one and writes nothing until another situation is chosen. Under the Simples
// Nacional the CST list is not the product's situation and asks nothing.
TEST_F(ProductsTest, AnOlderProductOfCst45Or80AsksForAnotherSituationAtSalvar) {
  const struct {
    const char* gravado;
    const char* mensagem;
  } casos[] = {{"6", "Escolha a situação tributária: CST 45 não existe no leiaute 4.00."},
               {"11", "Escolha a situação tributária: CST 80 não existe no leiaute 4.00."}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.gravado);
    // Set again in each round, because the end of the round leaves the issuer under regime 1.
    db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
    // The product is first saved with a sound code, and the old ordinal is then put in by SQL,
    // because the editor refuses to choose it.
    const long long id = novoProduto(std::string("Antigo ") + c.gravado);
    const std::string sid = std::to_string(id);
    db->session().exec(std::string("update produto set ICMS_CST = '") + c.gravado + "' where produto_id = " + sid);
    // Counted after the product was created, so its first movement is already included.
    const std::string movimentos = scalar("select count(*) from movimento_estoque");

    FrmCadProduto e(*ctx, ui);
    e.idproduto = id;
    e.FormCreate();
    e.FormActivate();
    bool escolhido = false;
    // Looks for the stored ordinal among the offered items. No match means the list opens with
    // nothing chosen, though the record still holds the old value.
    for (const auto& item : FrmCadProduto::kCST) escolhido |= item.second == e.qryEditProduto.texto("ICMS_CST");
    EXPECT_FALSE(escolhido);
    // A price change is left pending. The table must still show 10.5 after the refusal, and 99
    // once a valid situation has been chosen.
    e.qryEditProduto.set("PRECO", "99");
    std::string legenda, mensagem;
    // The exception is caught by hand because both its text and its caption are checked. If
    // nothing is thrown the two strings stay empty and the comparisons below fail.
    try {
      e.BtnGravarClick();
    } catch (const platform::FieldError& erro) {
      legenda = erro.caption();
      mensagem = erro.what();
    }
    EXPECT_EQ(mensagem, c.mensagem);
    EXPECT_EQ(legenda, "ICMS_CST");  // the window gives it the list's caption
    EXPECT_EQ(e.modalResult, ModalResult::None);
    EXPECT_EQ(scalar("select concat(ICMS_CST, ' ', PRECO) from produto where produto_id = " + sid),
              std::string(c.gravado) + " 10.5");
    EXPECT_EQ(scalar("select count(*) from movimento_estoque"), movimentos);
    // "Salvar e continuar" asks the same.
    EXPECT_THROW(e.btnsaveGoClick(), platform::FieldError);
    ASSERT_TRUE(e.escolher("ICMS_CST", "90"));
    e.BtnGravarClick();
    EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
    // CST 90 is stored as ordinal 13. The price typed before the refusals goes in with it, so the
    // operator has nothing to type again.
    EXPECT_EQ(scalar("select concat(ICMS_CST, ' ', PRECO) from produto where produto_id = " + sid), "13 99");

    // Puts the old CST back and adds a valid CSOSN, ordinal 2 for code 102. The save under regime
    // 1 then has a sound situation of its own and only the hidden CST is old.
    db->session().exec(std::string("update produto set ICMS_CST = '") + c.gravado + "', ICMS_CSON = '2' where produto_id = " + sid);
    db->session().exec("update emitente set CRT = 1 where nfe_emitente_id = 1");
    FrmCadProduto s(*ctx, ui);
    s.idproduto = id;
    s.FormCreate();
    s.FormActivate();
    // Some change is needed: saving an untouched product only gives a message and leaves the
    // editor open, which would hide what is tested here.
    ASSERT_TRUE(s.digitar("infAdProd", "cadastro antigo"));
    s.BtnGravarClick();
    EXPECT_EQ(s.fecharSePedido(), ModalResult::Ok);
  }
}

// A product saved when the list offered CSOSN 101 shows its caption, is refused at "Salvar" as it
// always was, and is never read as another code; the list no longer offers it.
TEST_F(ProductsTest, AnOlderProductOfCsosn101IsRefusedAtSalvarAndNeverReadAsAnotherCode) {
  db->session().exec("update emitente set CRT = 1 where nfe_emitente_id = 1");
  const long long id = novoProduto("GRAXA");
  const std::string sid = std::to_string(id);
  // Ordinal 1 is CSOSN 101. It is written by SQL because the editor no longer accepts it, either
  // by code or by caption.
  db->session().exec("update produto set ICMS_CSON = '1' where produto_id = " + sid);
  FrmCadProduto e(*ctx, ui);
  e.idproduto = id;
  e.FormCreate();
  e.FormActivate();
  EXPECT_EQ(e.qryEditProduto.texto("ICMS_CSON"), "1");
  EXPECT_FALSE(e.escolher("ICMS_CSON", "101"));
  EXPECT_FALSE(e.escolher("ICMS_CSON", "101 - Tributada com permissão de crédito"));
  // The new price shows whether a refused save wrote anything: the row keeps 10.5 until 102 is
  // chosen, and then becomes "2 11".
  ASSERT_TRUE(e.digitar("PRECO", "11"));
  std::string mensagem, caixa;
  try {
    e.BtnGravarClick();
  } catch (const platform::FieldError& erro) {
    mensagem = erro.what();
    caixa = erro.caption();
  }
  EXPECT_EQ(mensagem, "O produto GRAXA tem CSOSN 101 (permite crédito), mas o cadastro não tem a alíquota de crédito "
                      "do Simples Nacional. Use CSOSN 102.");
  EXPECT_EQ(caixa, "ICMS_CSON");
  EXPECT_EQ(scalar("select concat(ICMS_CSON, ' ', PRECO) from produto where produto_id = " + sid), "1 10.5");
  ASSERT_TRUE(e.escolher("ICMS_CSON", "102"));
  e.BtnGravarClick();
  EXPECT_EQ(scalar("select concat(ICMS_CSON, ' ', PRECO) from produto where produto_id = " + sid), "2 11");
}

// "Salvar" refuses, before anything is written, what every sale road would refuse: a CEST or NCM
// of the wrong size, a bar code the rules' own check refuses (check digit, prefix), the ICMS codes
// whose data the record cannot hold, and a substitution code without its CEST. The message names
// the product and the box the window focuses (its caption; here, without a window, the column).
TEST_F(ProductsTest, SalvarRefusesWhatNoSaleAcceptsNamingTheBoxAndWritingNothing) {
  using Caixas = std::vector<std::pair<std::string, std::string>>;
  // Builds the long message shared by the substitution codes. retido is the code the message
  // suggests instead: 60 for a CST and 500 for a CSOSN.
  const auto semST = [](const std::string& codigo, const std::string& retido) {
    return "O produto GRAXA tem " + codigo +
           " (ICMS por substituição tributária), mas o cadastro não tem MVA nem alíquota do ICMS-ST: nenhuma venda "
           "(NFC-e ou NF-e) aceitaria este produto. Escolha outra situação tributária (" + retido +
           " se o ICMS-ST já foi retido na compra).";
  };
  // One row is one refused record: caixas are typed, listas are chosen, and mensagem and caixa are
  // the error's expected text and caption. Apart from its fault a row is kept sound, since the
  // save reports a single error. Rows about an unchosen list turn preencher off, because the
  // filled defaults would hide the gap, and then supply by hand what is checked earlier.
  const struct Caso {
    int crt;
    Caixas caixas, listas;
    std::string mensagem, caixa;
    bool preencher = true;  // the tax boxes of a sound record filled first
  } casos[] = {
      {3, {{"DESCRICAO", ""}}, {}, "Descrição do Produto: informe a descrição.", "xProd"},
      {1, {{"uCom", ""}}, {}, "Und Com: informe a unidade comercial.", "uCom"},
      {2, {{"uTrib", " "}}, {}, "Und. Trib: informe a unidade tributável.", "uTrib"},
      {3, {{"PRECO", "0"}}, {}, "Preço de Venda: o preço deve ser maior que zero.", "PRECO"},
      {1, {{"PRECO", "-2,5"}}, {}, "Preço de Venda: o preço deve ser maior que zero.", "PRECO"},
      {3, {{"NCM", "73181500"}, {"ICMS_pICMS", "18"}}, {{"ICMS_orig", "Nacional"}},
       "CST: escolha a situação tributária do ICMS (página ICMS).", "ICMS_CST", false},
      {1, {{"NCM", "73181500"}}, {{"ICMS_orig", "Nacional"}},
       "CSOSN: escolha a situação tributária do Simples Nacional (página ICMS).", "ICMS_CSON", false},
      {1, {}, {{"ICMS_CSON", "Vazio"}}, "CSOSN: escolha a situação tributária do Simples Nacional (página ICMS).",
       "ICMS_CSON"},
      {1, {{"NCM", "73181500"}}, {{"ICMS_CSON", "102"}}, "Origem: escolha a origem da mercadoria (página ICMS).",
       "ICMS_orig", false},
      {3, {{"ICMS_pICMS", "1.65"}}, {}, "Aliquota (ICMS): valor inválido: '1.65'.", "ICMS_pICMS"},
      {2, {{"ICMS_pICMS", "-1"}}, {}, "Aliquota (ICMS): a alíquota vai de 0 a 100: '-1'.", "ICMS_pICMS"},
      {3, {{"ICMS_pICMS", "100,01"}}, {}, "Aliquota (ICMS): a alíquota vai de 0 a 100: '100,01'.", "ICMS_pICMS"},
      {3, {{"ICMS_pICMS", ""}}, {}, "Aliquota (ICMS): o CST 00 cobra ICMS: informe a alíquota.", "ICMS_pICMS"},
      {3, {}, {{"ICMS_CST", "20"}},
       "ICMS perc BC: o CST 20 reduz a base: informe um percentual maior que 0 e menor que 100.", "ICMS_pRedBC"},
      {3, {{"ICMS_pRedBC", "100"}}, {{"ICMS_CST", "20"}},
       "ICMS perc BC: o CST 20 reduz a base: informe um percentual maior que 0 e menor que 100.", "ICMS_pRedBC"},
      {3, {{"ICMS_pRedBC", "abc"}}, {}, "ICMS perc BC: valor inválido: 'abc'.", "ICMS_pRedBC"},
      {3, {{"NCM", "73181500"}, {"ICMS_pICMS", "18"}},
       {{"ICMS_CST", "00 - Tributada Integralmente"}, {"ICMS_orig", "Nacional"}},
       "CST PIS: escolha a situação tributária do PIS (página PIS).", "PIS_CST", false},
      {3, {{"PIS_pPIS", ""}}, {}, "Percentual (PIS): a situação 01 cobra PIS: informe a alíquota.", "PIS_pPIS"},
      {1, {{"COFINS_pCOFINS", "1e1"}}, {}, "Percentual (COFINS): valor inválido: '1e1'.", "COFINS_pCOFINS"},
      {3, {{"IPI_pIPI", "0x10"}}, {}, "Percentual (IPI): valor inválido: '0x10'.", "IPI_pIPI"},
      {3, {{"NCM", ""}}, {}, "NCM: informe o NCM da mercadoria (8 dígitos).", "NCM"},
      {1, {{"NCM", "0000.00.00"}}, {}, "NCM inválido: '0000.00.00' (não é NCM de mercadoria).", "NCM"},
      {3, {{"NCM", "77011000"}}, {}, "NCM inválido: '77011000' (capítulo 77 não existe).", "NCM"},
      {1, {{"NCM", "9901.10.00"}}, {}, "NCM inválido: '9901.10.00' (capítulo 99 não existe).", "NCM"},
      {3, {{"CEST", "28"}}, {}, "CEST inválido: '28' (são 7 dígitos).", "CEST"},
      {3, {{"CEST", "28038001"}}, {}, "CEST inválido: '28038001' (são 7 dígitos).", "CEST"},
      {3, {{"CEST", "28.038.0A"}}, {}, "CEST inválido: '28.038.0A' (são 7 dígitos).", "CEST"},
      {3, {{"CEST", "28-038-00"}}, {}, "CEST inválido: '28-038-00' (são 7 dígitos).", "CEST"},
      {3, {}, {{"ICMS_CST", "60"}},
       "O produto GRAXA tem CST 60 (substituição tributária): informe o CEST do produto.", "CEST"},
      {3, {{"CEST", " . "}}, {{"ICMS_CST", "60"}},
       "O produto GRAXA tem CST 60 (substituição tributária): informe o CEST do produto.", "CEST"},
      {1, {}, {{"ICMS_CSON", "500"}},
       "O produto GRAXA tem CSOSN 500 (substituição tributária): informe o CEST do produto.", "CEST"},
      {3, {{"CEST", "2803800"}}, {{"ICMS_CST", "10 - Tributada por ST"}}, semST("CST 10", "60"), "ICMS_CST"},
      {3, {}, {{"ICMS_CST", "30"}}, semST("CST 30", "60"), "ICMS_CST"},
      {3, {{"CEST", "2803800"}}, {{"ICMS_CST", "70"}}, semST("CST 70", "60"), "ICMS_CST"},
      {1, {}, {{"ICMS_CSON", "201"}}, semST("CSOSN 201", "500"), "ICMS_CSON"},
      {1, {{"CEST", "2803800"}}, {{"ICMS_CSON", "202"}}, semST("CSOSN 202", "500"), "ICMS_CSON"},
      {1, {}, {{"ICMS_CSON", "203"}}, semST("CSOSN 203", "500"), "ICMS_CSON"},
      // The share a CST 51 item defers: a percentage from 0 to 100.
      {3, {{"ICMS_pDif", "100,5"}}, {{"ICMS_CST", "51 - Diferimento"}},
       "% Diferimento: o percentual vai de 0 a 100: '100,5'.", "ICMS_pDif"},
      {3, {{"ICMS_pDif", "-0,01"}}, {{"ICMS_CST", "51"}}, "% Diferimento: o percentual vai de 0 a 100: '-0,01'.",
       "ICMS_pDif"},
      {3, {{"ICMS_pDif", "1/3"}}, {{"ICMS_CST", "51"}}, "% Diferimento: valor inválido: '1/3'.", "ICMS_pDif"},
      {3, {{"cEAN", "7891000315508"}}, {}, "Código de barras inválido: 7891000315508 (dígito verificador).", "cEAN"},
      {1, {{"cEAN", "78910003155"}}, {}, "Código de barras inválido: 78910003155 (dígito verificador).", "cEAN"},
      {1, {{"cEAN", "789100031550A"}}, {}, "Código de barras inválido: 789100031550A (dígito verificador).", "cEAN"},
      {1, {{"cEAN", "7891000.315507"}}, {}, "Código de barras inválido: 7891000.315507 (dígito verificador).",
       "cEAN"},
      {3, {{"cEAN", "1400000000007"}}, {}, "Código de barras inválido: 1400000000007 (prefixo).", "cEAN"},
      {3, {{"NCM", "9608"}}, {}, "NCM inválido: '9608' (são 8 dígitos).", "NCM"},
      {1, {{"NCM", "960810001"}}, {}, "NCM inválido: '960810001' (são 8 dígitos).", "NCM"},
      {1, {{"NCM", "9608 1000"}}, {}, "NCM inválido: '9608 1000' (são 8 dígitos).", "NCM"},
  };
  // Two bar-code rows show the separate checks. For 789100031550 the weighted sum with weights 1
  // and 3 is 73, so the check digit is 7 and the final 8 is wrong. For 140000000000 the sum is 13,
  // so its final 7 is right and only the prefix is refused.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    db->session().exec("update emitente set CRT = " + std::to_string(c.crt) + " where nfe_emitente_id = 1");
    // Both counts are read again for each case, so a row written by mistake is reported in its own
    // case and not in all those after it.
    const std::string produtos = scalar("select count(*) from produto");
    const std::string movimentos = scalar("select count(*) from movimento_estoque");
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    // Name and price are typed first so that a record is otherwise complete. The case's own boxes
    // come last and can overwrite them, as the rows with an empty description or a zero price do.
    ASSERT_TRUE(e.digitar("DESCRICAO", "GRAXA"));
    ASSERT_TRUE(e.digitar("PRECO", "9,9"));
    if (c.preencher) preencherFiscal(e);
    for (const auto& [coluna, texto] : c.caixas) ASSERT_TRUE(e.digitar(coluna, texto)) << coluna;
    for (const auto& [coluna, texto] : c.listas) ASSERT_TRUE(e.escolher(coluna, texto)) << coluna;
    // Both save buttons run on the same open editor. The second try also shows that the first
    // refusal did not alter the record in a way that changes the answer.
    for (const auto salvar : {&FrmCadProduto::BtnGravarClick, &FrmCadProduto::btnsaveGoClick}) {
      // The starting text makes a save that wrongly succeeds readable in the failure output,
      // instead of showing an empty string.
      std::string mensagem = "(nenhum erro)", caixa;
      try {
        (e.*salvar)();
      } catch (const platform::FieldError& erro) {
        mensagem = erro.what();
        caixa = erro.caption();
      }
      EXPECT_EQ(mensagem, c.mensagem);
      EXPECT_EQ(caixa, c.caixa);
      EXPECT_EQ(e.modalResult, ModalResult::None);
      EXPECT_EQ(scalar("select count(*) from produto"), produtos);
      EXPECT_EQ(scalar("select count(*) from movimento_estoque"), movimentos);
    }
  }
}

// What the checks let through is saved as the sale roads read it: the CEST and the NCM without the
// dots of their printed forms, a substitution code with its CEST, "SEM GTIN" and the bar codes the
// rules accept (a GTIN-8, 12, 13 and 14).
TEST_F(ProductsTest, SalvarKeepsTheCodesTheRulesAcceptDroppingTheDotsOfCestAndNcm) {
  using Caixas = std::vector<std::pair<std::string, std::string>>;
  // A case gives the regime, the typed boxes, the chosen lists and the six stored columns. The
  // rows also cover blanks around a code and a lower-case "sem gtin", which must be stored trimmed
  // and in capitals.
  const struct Caso {
    int crt;
    Caixas caixas, listas;
    std::string gravado;  // CEST|NCM|cEAN|cEANTrib|ICMS_CST|ICMS_CSON
  } casos[] = {
      {3, {{"CEST", "28.038.00"}, {"NCM", "3403.19.00"}}, {{"ICMS_CST", "60"}}, "2803800|34031900|||9|"},
      {1, {{"CEST", " 2803800 "}, {"NCM", "34031900"}}, {{"ICMS_CSON", "500"}}, "2803800|34031900||||9"},
      {3, {{"cEAN", "7891000315507"}}, {{"ICMS_CST", "00 - Tributada Integralmente"}},
       "|73181500|7891000315507|7891000315507|0|"},
      {1, {{"cEAN", "SEM GTIN"}}, {{"ICMS_CSON", "102"}}, "|73181500|SEM GTIN|SEM GTIN||2"},
      {2, {{"cEAN", " sem gtin"}}, {}, "|73181500|SEM GTIN|SEM GTIN|0|"},
      {1, {{"cEAN", "96385074"}}, {}, "|73181500|96385074|96385074||2"},
      {1, {{"cEAN", "036000291452"}}, {}, "|73181500|036000291452|036000291452||2"},
      {1, {{"cEAN", "17891000315504"}, {"CEST", ""}}, {}, "|73181500|17891000315504|17891000315504||2"},
  };
  // The check digits of the accepted bar codes hold for each length. For the GTIN-8 96385074 the
  // weights start at 3, giving 27+6+9+8+15+0+21 = 86, so the last digit is 4.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.gravado);
    db->session().exec("update emitente set CRT = " + std::to_string(c.crt) + " where nfe_emitente_id = 1");
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    ASSERT_TRUE(e.digitar("DESCRICAO", "GRAXA"));
    ASSERT_TRUE(e.digitar("PRECO", "9,9"));
    preencherFiscal(e);
    for (const auto& [coluna, texto] : c.caixas) ASSERT_TRUE(e.digitar(coluna, texto)) << coluna;
    for (const auto& [coluna, texto] : c.listas) ASSERT_TRUE(e.escolher(coluna, texto)) << coluna;
    e.BtnGravarClick();
    EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
    // ifnull keeps all six positions, as concat_ws would skip a NULL. In "2803800|34031900|||9|"
    // the two bar codes and the CSOSN are therefore seen to be empty. Where cEAN was typed,
    // cEANTrib holds the same text without having been typed.
    EXPECT_EQ(scalar("select concat_ws('|', ifnull(CEST,''), ifnull(NCM,''), ifnull(cEAN,''), ifnull(cEANTrib,''), "
                     "ifnull(ICMS_CST,''), ifnull(ICMS_CSON,'')) from produto where produto_id = " +
                     std::to_string(e.idproduto)),
              c.gravado);
  }
}

// A record stored before the editor refused its code opens as it was, and saving it again is
// refused the same way until the code is changed; under the other regime the hidden list is not the
// product's situation and asks nothing.
TEST_F(ProductsTest, AStoredProductOfARefusedCodeIsRefusedWhenSavedAgain) {
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
  const long long id = novoProduto("Graxa antiga");
  const std::string sid = std::to_string(id);
  // These are ordinals and not codes: ICMS_CST '10' means CST 70, and ICMS_CSON '4' means CSOSN
  // 201. The editor would refuse both, so they are written by SQL.
  db->session().exec("update produto set ICMS_CST = '10', ICMS_CSON = '4', DESCRICAO = 'GRAXA' where produto_id = " +
                     sid);
  FrmCadProduto e(*ctx, ui);
  e.idproduto = id;
  e.FormCreate();
  e.FormActivate();
  // Without a change the save would stop at "nothing changed" and never reach the check of the
  // code.
  ASSERT_TRUE(e.digitar("PRECO", "12"));
  std::string legenda;
  try {
    e.BtnGravarClick();
  } catch (const platform::FieldError& erro) {
    legenda = erro.caption();
    EXPECT_EQ(erro.what(), FrmCadProduto::msgSemST("GRAXA", "CST 70"));  // ordinal 10
  }
  // Checked outside the catch: if no error were thrown, the check inside would not run, and this
  // empty caption is what makes the test fail.
  EXPECT_EQ(legenda, "ICMS_CST");
  EXPECT_EQ(scalar("select PRECO from produto where produto_id = " + sid), "10.5");
  ASSERT_TRUE(e.escolher("ICMS_CST", "00 - Tributada Integralmente"));
  e.BtnGravarClick();
  // CST 00 is ordinal 0, and the price typed before the refusal is stored with it.
  EXPECT_EQ(scalar("select concat(ICMS_CST, ' ', PRECO) from produto where produto_id = " + sid), "0 12");

  // CSOSN 201 stored, the issuer now of the normal regime: the CST list decides.
  db->session().exec("update produto set ICMS_CSON = '4' where produto_id = " + sid);
  // The issuer is still under CRT 3 here. The same CSOSN 201 would be refused under regime 1, so
  // passing shows that only the list of the current regime is judged.
  FrmCadProduto n(*ctx, ui);
  n.idproduto = id;
  n.FormCreate();
  n.FormActivate();
  ASSERT_TRUE(n.digitar("infAdProd", "cadastro antigo"));
  n.BtnGravarClick();
  EXPECT_EQ(n.fecharSePedido(), ModalResult::Ok);
}

TEST_F(ProductsTest, SavingNormalisesTheDescriptionsPricesAndBarCodes) {
  // The first six members are what the record holds before the save, and esperado is four of the
  // columns after it.
  const struct {
    const char *DESCRICAO, *xProd, *vUnCom, *vProd, *cEAN, *cEANTrib;
    const char* esperado;  // DESCRICAO|xProd|vUnCom|cEANTrib
  } casos[] = {
      {"", "Martelo grande", "", "3", "7891000315507", "", "Martelo grande|Martelo grande||7891000315507"},
      {"Martelo", "", "2", "3", "", "111", "Martelo|Martelo|3|"},
      {"Curto", "Longo", "5", "", "96385074", "96385074", "Curto|Longo||96385074"},
  };
  // In the first row DESCRICAO comes from xProd and cEANTrib from cEAN. In the second xProd comes
  // from DESCRICAO, vUnCom changes from 2 to vProd's 3, and "111" is dropped because cEAN is
  // empty. In the third both texts are filled and stay different, while vUnCom 5 becomes empty
  // like vProd.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    e.qryEditProduto.set("PRECO", "1");
    preencherFiscal(e);
    // Set after preencherFiscal and directly on the record, so that nothing filled earlier can
    // replace a case's values.
    for (const auto& [k, v] : {std::pair{"DESCRICAO", c.DESCRICAO}, {"xProd", c.xProd}, {"vUnCom", c.vUnCom},
                               {"vProd", c.vProd}, {"cEAN", c.cEAN}, {"cEANTrib", c.cEANTrib}})
      e.qryEditProduto.set(k, v);
    e.BtnGravarClick();
    EXPECT_EQ(scalar("select concat_ws('|', ifnull(DESCRICAO,''), ifnull(xProd,''), ifnull(vUnCom,''), "
                     "ifnull(cEANTrib,'')) from produto where produto_id = " + std::to_string(e.idproduto)),
              c.esperado);
  }
}

TEST_F(ProductsTest, ANumberThatDoesNotParseStopsTheSaveAndWritesNothing) {
  // "12.34" is here because in pt-BR the dot groups thousands, and two digits are no group.
  // Reading it as 12.34 or as 1234 would store a price nobody meant. "1e5" must not pass as a
  // number in program notation either.
  for (const char* preco : {"12,3,4", "abc", "1e5", "12.34"}) {
    SCOPED_TRACE(preco);
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    e.qryEditProduto.set("xProd", "Preço ruim");
    preencherFiscal(e);
    e.qryEditProduto.set("PRECO", preco);
    // The message quotes the text exactly as it was typed, under the caption of the price box.
    EXPECT_EQ(erroDe([&] { e.BtnGravarClick(); }), std::string("Preço de Venda: valor inválido: '") + preco + "'.");
    EXPECT_EQ(e.modalResult, ModalResult::None);
  }
  EXPECT_EQ(scalar("select count(*) from produto where produto_id > 5"), "0");
  // The whole table can be checked against 0, because this test has no successful save before it.
  EXPECT_EQ(scalar("select count(*) from movimento_estoque"), "0");
}

TEST_F(ProductsTest, SplittingOneBoxIntoTwelveUnitsMovesBothBalances) {
  // The two products get different costs and prices, so each movement can be seen to carry the
  // values of its own product.
  long long caixa = novoProduto("Caixa 12 latas", "60", "36");
  long long lata = novoProduto("Lata", "6", "3");
  FrmCadModifProduto s(*ctx, ui);
  // The leaving product is given before the Form events, which load it and propose a leaving
  // quantity of 1.
  s.idProdutoSai = caixa;
  s.FormCreate();
  s.FormShow();
  EXPECT_EQ(s.lblCaptionForm, " Desmembrar Produto  ");
  EXPECT_EQ(s.produtoSai["xProd"], "Caixa 12 latas");
  EXPECT_EQ(s.edtQsai, "1");
  // The entering product is picked before "Editar" is chosen, because that option opens the
  // product picked here. With none picked the save is refused, as the failure test below shows.
  s.edtLookProdutoChange(lata);
  s.rgOpcoesClick(FrmCadModifProduto::Editar);
  ASSERT_TRUE(s.qryLookEditProduto.aberto());
  s.edtQentra = "12";
  s.BtnGravarClick();
  EXPECT_EQ(s.fecharSePedido(), ModalResult::Ok);
  EXPECT_EQ(saldo(caixa), "-1");
  EXPECT_EQ(saldo(lata), "12");
  // The entering movement is written first and the leaving one second. Each names the other
  // product as its ORIGEM_ID and carries its own cost and price: 12 cans at 3 and 6, then minus 1
  // box at 36 and 60. The filter leaves out the zero movements of the two creations.
  EXPECT_EQ(scalar("select group_concat(concat(PRODUTO_ID, ' ', ORIGEM, ' ', ORIGEM_ID, ' ', QUANTIDADE, ' ', "
                   "VALORCUSTO, ' ', VALORVENDA) order by MOVIMENTO_ESTOQUE_ID separator '; ') from movimento_estoque "
                   "where ORIGEM = 'MOV_PRODUT'"),
            std::to_string(lata) + " MOV_PRODUT " + std::to_string(caixa) + " 12 3 6; " + std::to_string(caixa) +
                " MOV_PRODUT " + std::to_string(lata) + " -1 36 60");
  // The window that opened the split gets the entering product's id back, not the leaving one's.
  EXPECT_EQ(s.resultado().integer("idProdutoEntra"), lata);
}

TEST_F(ProductsTest, ASplitIntoANewProductCopiesTheLeavingOne) {
  long long caixa = novoProduto("Caixa 6 sucos", "30", "18");
  // The leaving product gets a tax code, a bar code and a group, so the copy can be seen to take
  // the first and the last but not the bar code.
  db->session().exec("update produto set NCM = '22029900', cEAN = '7890001', grupo = 'Bebidas' where produto_id = " +
                     std::to_string(caixa));
  FrmCadModifProduto s(*ctx, ui);
  s.idProdutoSai = caixa;
  s.FormCreate();
  s.FormShow();
  s.rgOpcoesClick(FrmCadModifProduto::Novo);
  // The new product's id is known before the save, and cProd takes this id instead of the leaving
  // product's code.
  const long long novo = s.idProdutoEntra;
  EXPECT_GT(novo, caixa);
  auto& p = s.qryLookEditProduto;
  EXPECT_EQ(p.texto("DESCRICAO"), "Caixa 6 sucos");
  EXPECT_EQ(p.texto("NCM"), "22029900");
  EXPECT_EQ(p.texto("cEAN"), "");
  EXPECT_EQ(p.texto("uCom"), "UN");
  EXPECT_EQ(p.texto("cProd"), std::to_string(novo));
  EXPECT_TRUE(s.edtLookProdutoReadOnly);
  // Only DESCRICAO is changed, yet xProd is expected to be "Suco" in the table. The name copied
  // from the box must not survive next to the new description.
  p.set("DESCRICAO", "Suco");
  p.set("PRECO", "5,5");
  s.edtQentra = "6";
  s.BtnGravarClick();
  EXPECT_EQ(scalar("select concat(xProd, '|', grupo, '|', PRECO, '|', ativo) from produto where produto_id = " +
                   std::to_string(novo)),
            "Suco|Bebidas|5.5|S");
  // Starting from balances of 0, the 6 entering units and the proposed leaving quantity of 1 give
  // 6 and -1.
  EXPECT_EQ(saldo(novo), "6");
  EXPECT_EQ(saldo(caixa), "-1");
}

TEST_F(ProductsTest, ASplitThatFailsLeavesNothingBehind) {
  long long caixa = novoProduto("Caixa", "60", "36");
  // Creating the box left a zero movement and a stock row. Both tables are emptied so that a plain
  // count of 0 shows that a failed split left nothing.
  db->session().exec("delete from movimento_estoque");
  db->session().exec("delete from estoque");
  {
    // No entering product chosen.
    FrmCadModifProduto s(*ctx, ui);
    s.idProdutoSai = caixa;
    s.FormCreate();
    s.FormShow();
    // "Editar" is chosen without picking a product, so no entering record is open when the save is
    // pressed.
    s.rgOpcoesClick(FrmCadModifProduto::Editar);
    s.edtQentra = "12";
    EXPECT_EQ(erroDe([&] { s.BtnGravarClick(); }),
              "Nenhum produto de entrada: escolha \"Copiar\", \"Editar\" ou \"Novo\".");
    EXPECT_EQ(s.modalResult, ModalResult::None);
  }
  // The texts cover both boxes: words, too many commas, a dot used as decimal sign, an empty text
  // and a negative number. The message names the box and quotes its text.
  struct Quantidades {
    const char *entra, *sai, *mensagem;
  } recusadas[] = {
      {"doze", "1", "Quantidade que entra: valor inválido: 'doze'"},
      {"12", "1,2,3", "Quantidade que sai: valor inválido: '1,2,3'"},
      {"12", "2.5", "Quantidade que sai: valor inválido: '2.5'"},
      {"", "1", "Quantidade que entra: valor inválido: ''"},
      {"-12", "1", "Quantidade que entra: valor inválido: '-12'"},
      {"12", "-1", "Quantidade que sai: valor inválido: '-1'"},
  };
  for (const Quantidades& q : recusadas) {
    // A quantity that is no pt-BR number, or one below zero that would turn the split around.
    SCOPED_TRACE(q.mensagem);
    FrmCadModifProduto s(*ctx, ui);
    s.idProdutoSai = caixa;
    s.FormCreate();
    s.FormShow();
    s.rgOpcoesClick(FrmCadModifProduto::Novo);
    s.edtQentra = q.entra;
    s.edtQsai = q.sai;
    EXPECT_EQ(erroDe([&] { s.BtnGravarClick(); }), q.mensagem);
  }
  EXPECT_EQ(scalar("select count(*) from movimento_estoque"), "0");
  // "Novo" had already proposed an entering product in each of these windows, so this count shows
  // that the quantities are checked before that product is stored.
  EXPECT_EQ(scalar("select count(*) from produto where produto_id > " + std::to_string(caixa)), "0");
  // The second movement (the leaving one) is refused by the database.
  db->session().exec(
      "create trigger falha_saida before insert on movimento_estoque for each row begin "
      "if NEW.QUANTIDADE < 0 then signal sqlstate '45000' set message_text = 'saida recusada'; end if; end");
  // The trigger refuses only negative quantities, and the entering movement is written before the
  // leaving one. The save therefore fails half-way, with the new product and its movement already
  // sent, and has to undo them.
  FrmCadModifProduto s(*ctx, ui);
  s.idProdutoSai = caixa;
  s.FormCreate();
  s.FormShow();
  // The box itself is picked as the product to copy, so "Copiar" has a source and opens a new
  // record made from it.
  s.edtLookProdutoChange(caixa);
  s.rgOpcoesClick(FrmCadModifProduto::Copiar);
  const long long novo = s.idProdutoEntra;
  s.qryLookEditProduto.set("DESCRICAO", "Unidade");
  s.edtQentra = "12";
  // Only a part of the message is compared, since the rest of the text around the trigger's own
  // words is not fixed by this test.
  EXPECT_NE(erroDe([&] { s.BtnGravarClick(); }).find("saida recusada"), std::string::npos);
  // Removed before the second try, which writes the same leaving movement and would otherwise be
  // refused again.
  db->session().exec("drop trigger falha_saida");
  EXPECT_EQ(scalar("select count(*) from produto where produto_id = " + std::to_string(novo)), "0");
  EXPECT_EQ(scalar("select count(*) from movimento_estoque"), "0");
  EXPECT_EQ(scalar("select count(*) from estoque"), "0");
  // The editor still holds the entering product, so the save can be tried again.
  EXPECT_TRUE(s.qryLookEditProduto.inserindo());
  s.BtnGravarClick();
  // The id shown was a suggestion; the failed try used it up on the server, so the product is
  // stored under the next one, and its code follows.
  const std::string entrou = std::to_string(s.idProdutoEntra);
  // Reads the id from the window again instead of using novo, which is no longer the id under
  // which the product is stored.
  EXPECT_EQ(saldo(s.idProdutoEntra), "12");
  EXPECT_EQ(scalar("select cProd from produto where produto_id = " + entrou), entrou);
  // The leaving movement must point to the final id as well, and not to the one shown before the
  // failed try. The box's earlier movements were deleted, so a single id is returned.
  EXPECT_EQ(scalar("select group_concat(ORIGEM_ID) from movimento_estoque where PRODUTO_ID = " + std::to_string(caixa)),
            entrou);
  EXPECT_EQ(saldo(caixa), "-1");
}

TEST_F(ProductsTest, TheListHidesTheReservedIdsAndOrdersByTheChoice) {
  // The reserved products are made active so that their absence from the list can only come from
  // their ids and not from the filter on ativo.
  db->session().exec("update produto set ativo = 'S' where produto_id <= 5");
  // Created in the order b, a, c, so a list sorted by id would differ from all the orders expected
  // below.
  long long b = novoProduto("Bbb");
  long long a = novoProduto("Aaa");
  long long c = novoProduto("Ccc");
  // Gives the columns different orders. xPed is 1, 2, 3 for b, c, a and cProd is 1, 2, 3 for a, c,
  // b. A sort by the wrong column therefore cannot give the expected answer.
  db->session().exec("update produto set xPed = case produto_id when " + std::to_string(a) + " then '3' when " +
                     std::to_string(b) + " then '1' else '2' end, cProd = case produto_id when " + std::to_string(a) +
                     " then '1' when " + std::to_string(b) + " then '3' else '2' end where produto_id > 5");
  FrmVisProduto l(*ctx, ui);
  l.FormCreate();
  l.FormActivate();
  EXPECT_EQ(ids(l.DtsModelo), (std::vector<long long>{a, b, c}));
  const struct {
    const char* ordem;
    std::vector<long long> esperado;
  } casos[] = {{"Referência", {b, c, a}}, {"Código", {a, c, b}}, {"Descrição", {a, b, c}}};
  for (const auto& caso : casos) {
    // Changing Ordenar alone does not sort the rows already loaded; the list has to be reopened.
    l.Ordenar = caso.ordem;
    l.reabrir();
    EXPECT_EQ(ids(l.DtsModelo), caso.esperado) << caso.ordem;
  }
  EXPECT_EQ(l.camposNomes, (std::vector<std::string>{"DESCRICAO", "xProd", "xPed", "cProd", "cEAN"}));
  // Reserved products cannot be deactivated.
  FrmVisProduto r(*ctx, ui);
  r.FormCreate();
  // The list normally leaves out reserved products, so the condition is replaced to get one as the
  // current row and reach the refusal in excluir.
  r.comandowhere = "where produto_id = 3";
  r.abrirLista();
  marcarTrace();
  r.excluir();
  EXPECT_EQ(ui.messages().back(), "Operação não permitida, registro reservado ao sistema");
  // The trace holds no update, so the refusal came before anything was written.
  EXPECT_EQ(trace(), "do 0");
  // The scripted operator answers yes to the question asked before a product is removed.
  ui.confirms = {true};
  l.locat = c;
  l.abrirLista();
  l.excluir();
  // Removing a product from the list only sets ativo to 'N'. The row stays, so its stored
  // movements keep the product they refer to.
  EXPECT_EQ(trace(), "update produto set ativo = 'N' where produto_id = " + std::to_string(c));
}

TEST_F(ProductsTest, HostileTextsAreStoredAndFoundAsTyped) {
  const std::string textos[] = {"O'Brien", "barra \\ dupla", "' OR '1'='1", "50% off", "a_b",
                                "x; drop table produto;--", "Pão de açúcar", "Café ☕ 🛒"};
  // All the texts are stored before the first search. A search that reads too much into a text
  // then has other products to find by mistake.
  std::map<std::string, long long> id;
  for (const auto& t : textos) id[t] = novoProduto(t);
  for (const auto& t : textos) {
    SCOPED_TRACE(t);
    EXPECT_EQ(scalar("select xProd from produto where produto_id = " + std::to_string(id[t])), t);
    FrmPesProduto p(*ctx, ui);
    p.FormCreate();
    p.FormShow();
    p.EdtTextoChange(t);
    // Exactly one product must be found. A quote taken as SQL would break the statement or, in "'
    // OR '1'='1", match every row, and % and _ must count as plain characters.
    EXPECT_EQ(ids(p.qryModelo), std::vector<long long>{id[t]});
    // The same text is searched again in the exact mode, and then in the product list below,
    // because each way of searching has to treat the special characters correctly.
    p.CmbTPesq = FrmPesMod::kIdentico;
    p.comboPesIndex = 1;
    p.pesquisar();
    EXPECT_EQ(ids(p.qryModelo), std::vector<long long>{id[t]});
    FrmVisProduto l(*ctx, ui);
    l.FormCreate();
    l.FormActivate();
    l.edtPesquisa2 = t;
    l.pesquisar();
    EXPECT_EQ(ids(l.DtsModelo), std::vector<long long>{id[t]});
  }
  // Over-long text is cut to its column (xProd holds the layout's 120 characters, DESCRICAO 25).
  long long longo = novoProduto(std::string(130, 'y'));
  // char_length counts characters and not bytes. The 130 letters are cut to 120 and 25, and the
  // save succeeds instead of failing on the length.
  EXPECT_EQ(scalar("select concat(char_length(xProd), ' ', char_length(DESCRICAO)) from produto where produto_id = " +
                   std::to_string(longo)),
            "120 25");
}

TEST_F(ProductsTest, TheSearchOpensOnActiveProductsAPageAtATime) {
  std::vector<long long> todos;
  // 130 products are made and the first is then deactivated. That leaves 129 for the search: a
  // page of 100 and a second one of 29.
  for (int i = 0; i < 130; ++i) todos.push_back(novoProduto("Item " + std::to_string(i)));
  db->session().exec("update produto set ativo = 'N' where produto_id = " + std::to_string(todos[0]));
  // A product without a stock row is not in the search.
  db->session().exec("insert into produto (produto_id, xProd, DESCRICAO, ativo) values (900, 'Item sem estoque', "
                     "'Item sem estoque', 'S')");
  FrmPesProduto p(*ctx, ui);
  p.FormCreate();
  p.FormShow();
  EXPECT_EQ(p.qryModelo.rowCount(), 100);
  EXPECT_TRUE(p.maisLinhas);
  // contarLinhas gives the whole result of the search, while rowCount gives only the 100 rows
  // loaded.
  EXPECT_EQ(p.contarLinhas(), 129);
  EXPECT_EQ(ids(p.qryModelo).front(), todos[1]);
  p.carregarMais();
  // The rows come in the order of creation and not by name, where "Item 10" would stand before
  // "Item 2". The comparison also shows that the second page neither repeats nor skips a row.
  EXPECT_EQ(ids(p.qryModelo), std::vector<long long>(todos.begin() + 1, todos.end()));
  EXPECT_FALSE(p.maisLinhas);
  p.btnEstadoClick();
  p.estado = FrmPesProduto::kDesativados;
  // The text is in lower case and matches "Item 0" all the same. With the state on deactivated
  // products, the 129 active ones must stay out.
  p.EdtTextoChange("item");
  EXPECT_EQ(ids(p.qryModelo), std::vector<long long>{todos[0]});
  EXPECT_EQ(consulta_grade::valor(p.qryModelo, 0, "qtd_estoque").toString().toStdString(), "0");
}

TEST_F(ProductsTest, TheListHoldsAPageAndPagesOnToLocateARow) {
  std::vector<long long> todos;
  for (int i = 0; i < 250; ++i) {
    char nome[16];
    std::snprintf(nome, sizeof nome, "Item %03d", i);
    todos.push_back(novoProduto(nome));
  }
  FrmVisProduto l(*ctx, ui);
  l.FormCreate();
  l.FormActivate();
  EXPECT_EQ(ids(l.DtsModelo), std::vector<long long>(todos.begin(), todos.begin() + 100));
  EXPECT_TRUE(l.maisLinhas);
  // The current row is set before the next page is loaded, to show that loading more rows does not
  // move the operator's position.
  l.linhaAtual = 42;
  l.carregarMais();
  EXPECT_EQ(l.DtsModelo.rowCount(), 200);
  EXPECT_EQ(l.linhaAtual, 42);
  // "Alterar" on the last product comes back to it.
  l.locat = todos.back();
  // The wanted product is number 250, beyond the first page. Opening the list has to load on
  // through 100 and 200 rows until it is found, which also reaches the end of the list.
  l.abrirLista();
  EXPECT_EQ(l.campo("produto_id").toLongLong(), todos.back());
  EXPECT_FALSE(l.maisLinhas);
  l.locat = 999999;  // gone: the list ends, the first row is current
  l.abrirLista();
  EXPECT_EQ(l.linhaAtual, 0);
}

TEST_F(ProductsTest, TheStockListOpensAProductsHistory) {
  long long id = novoProduto("Cola");
  dmProduto->LancaEstoque(OrigemLancamento::NotaSaida, id, 77, -2, 1, 2);
  FrmVisEstoque l(*ctx, ui);
  l.FormCreate();
  l.FormActivate();
  // Only products with a stock row are listed, and this is the only one. It is an ASSERT because
  // the next line reads the current row.
  ASSERT_EQ(l.DtsModelo.rowCount(), 1);
  EXPECT_EQ(l.campo("qtd_estoque").toString().toStdString(), "-2");
  // The click only asks the ui to open a window, and the scripted ui records the request. The test
  // then builds the history window itself from the recorded arguments, which checks that they are
  // enough to open it.
  l.HistoricoProdutoClick();
  EXPECT_EQ(ui.windows.back().window, janela::FrmVisHistoricoProduto);
  FrmVisHistoricoProduto h(*ctx, ui);
  h.produto_id = ui.windows.back().args.integer("produto_id");
  h.DESCRICAO = ui.windows.back().args.text("DESCRICAO");
  h.FormCreate();
  h.FormShow();
  EXPECT_EQ(h.lblCaptionForm, "Cola");
  // The two rows are the zero movement of the product's creation and the one of -2 launched above.
  EXPECT_EQ(h.DtsModelo.rowCount(), 2);
}

// A sound record of each regime is saved, each rate stored as the rule reads it (its value in
// pt-BR form), so every reader after finds the number the clerk meant.
TEST_F(ProductsTest, SoundRecordsOfEachRegimeAreSavedWithEachRateAsTheRuleReadsIt) {
  // CRT 2 and 3 share one expected row, so only regime 1 needs its own.
  for (int crt : {1, 2, 3}) {
    SCOPED_TRACE(crt);
    db->session().exec("update emitente set CRT = " + std::to_string(crt) + " where nfe_emitente_id = 1");
    FrmCadProduto e(*ctx, ui);
    e.FormCreate();
    e.FormActivate();
    ASSERT_TRUE(e.digitar("xProd", "Cerveja lata 350 ml"));
    ASSERT_TRUE(e.digitar("PRECO", "4,5"));
    preencherFiscal(e);
    ASSERT_TRUE(e.digitar("NCM", "2203.00.00"));
    ASSERT_TRUE(e.escolher("PIS_CST", "04"));
    // Blanks and closing zeros are typed on purpose. " 1,650 " must be stored as "1,65", "10,80"
    // as "10,8" and "0,0" as "0".
    ASSERT_TRUE(e.digitar("PIS_pPIS", " 1,650 "));
    ASSERT_TRUE(e.escolher("COFINSNT_CST", "02"));
    ASSERT_TRUE(e.digitar("COFINS_pCOFINS", "10,80"));
    ASSERT_TRUE(e.digitar("IPI_pIPI", "0,0"));
    // Under regime 1 the CST list is hidden and the ICMS rate takes no text, so these entries
    // would be refused there.
    if (crt != 1) {
      ASSERT_TRUE(e.escolher("ICMS_CST", "20"));
      ASSERT_TRUE(e.digitar("ICMS_pICMS", "18,00"));
      ASSERT_TRUE(e.digitar("ICMS_pRedBC", "33,330"));
    }
    e.BtnGravarClick();
    EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
    // ifnull keeps the columns that one regime leaves empty in their places. Under regime 1 the
    // CST, the rate and the reduction are empty and the CSOSN is 2; under the others the CST is 2,
    // which is code 20, and the CSOSN is empty.
    EXPECT_EQ(scalar("select concat_ws('|', NCM, ifnull(ICMS_CST, ''), ifnull(ICMS_CSON, ''), ICMS_orig, "
                     "ifnull(ICMS_pICMS, ''), ifnull(ICMS_pRedBC, ''), PIS_CST, PIS_pPIS, COFINSNT_CST, "
                     "COFINS_pCOFINS, IPI_pIPI) from produto where produto_id = " + std::to_string(e.idproduto)),
              crt == 1 ? "22030000||2|0|||04|1,65|02|10,8|0" : "22030000|2||0|18|33,33|04|1,65|02|10,8|0");
  }
}

// "Conferir cadastros fiscais" of the product list: the level 1 sees the active products whose
// record the editor would refuse, each with its first fault; a sound record, an inactive one and
// the reserved ones are not listed; another level is refused.
TEST_F(ProductsTest, ConferirCadastrosFiscaisListsTheActiveRecordsTheRuleRefuses) {
  const long long bom = novoProduto("Bom");
  const long long semNcm = novoProduto("Sem NCM");
  const long long semPreco = novoProduto("Sem preço");
  const long long vazio = novoProduto("Vazio");
  const long long inativo = novoProduto("Inativo");
  const long long taxa = novoProduto("Taxa com ponto");
  // The faults are written by SQL because the editor would refuse to save them. They stand for
  // records that came into the table some other way.
  const auto sql = [&](const std::string& s, long long id) {
    db->session().exec("update produto set " + s + " where produto_id = " + std::to_string(id));
  };
  sql("NCM = ''", semNcm);
  sql("PRECO = 0", semPreco);
  sql("ICMS_CSON = '0'", vazio);
  sql("NCM = '', ativo = 'N'", inativo);
  // The rate has a dot instead of a comma. It looks like a number but is refused as pt-BR text, so
  // it must be reported like a missing value.
  sql("PIS_pPIS = '1.65'", taxa);
  // As in the list's own test, the reserved products are made active so that only their ids can
  // keep them out of the check.
  db->session().exec("update produto set ativo = 'S' where produto_id <= 5");
  FrmVisProduto l(*ctx, ui);
  l.FormCreate();
  l.FormActivate();
  l.ConferirCadastrosFiscaisClick();
  const std::string id = std::to_string(bom);
  // The lines follow the ids: "Vazio" stands before "Taxa com ponto" because it was created first.
  // Five products are counted, the sound one and the four with faults. The inactive one appears
  // neither as a line nor in the count, though its NCM is empty.
  EXPECT_EQ(ui.messages().back(),
            "Cadastros fiscais a corrigir:\n" + std::to_string(semNcm) +
                " Sem NCM: NCM: informe o NCM da mercadoria (8 dígitos).\n" + std::to_string(semPreco) +
                " Sem preço: Preço de Venda: o preço deve ser maior que zero.\n" + std::to_string(vazio) +
                " Vazio: CSOSN: escolha a situação tributária do Simples Nacional (página ICMS).\n" +
                std::to_string(taxa) + " Taxa com ponto: Percentual (PIS): valor inválido: '1.65'.\n\n" +
                "Conferidos 5 produtos, 4 a corrigir.");

  // The list stays open while the level changes, so the level has to be checked at the click. The
  // trace then shows that the refusal came before any product was read.
  usuario.sPermiID = "2";
  marcarTrace();
  l.ConferirCadastrosFiscaisClick();
  EXPECT_EQ(ui.messages().back(), "Conferir cadastros fiscais: acesso permitido somente ao nível 1.");
  EXPECT_EQ(trace(), "do 0");

  usuario.sPermiID = "1";
  // With the four faulty products gone, one active product is left. The heading must disappear
  // with them, leaving only the line with the totals.
  for (long long i : {semNcm, semPreco, vazio, taxa}) db->session().exec("delete from produto where produto_id = " + std::to_string(i));
  l.ConferirCadastrosFiscaisClick();
  EXPECT_EQ(ui.messages().back(), "Conferidos 1 produtos, 0 a corrigir.");
}

}  // namespace
