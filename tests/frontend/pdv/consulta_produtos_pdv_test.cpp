// The point of sale's product look-ups ask the database at each scan, typing or choice: a product
// another station changes, deactivates or adds is seen at the till's next look-up, the item is made
// of the product's row as it stands when it is added, and the description and code lists hold the
// matches in their order, at most 50.
#include <gtest/gtest.h>

#include <functional>

#include "tests/frontend/pdv/pdv_fixture.h"

namespace {

class ConsultaProdutosPdvTest : public PdvFixture {
 protected:
  void TearDown() override {
    outra.reset();
    db->executarSql("delete from produto where produto_id >= 6");
    PdvFixture::TearDown();
  }
  // Another station's connection, as a product editor elsewhere writes through it.
  DmDb& estacao() {
    if (!outra) outra = std::make_unique<DmDb>();
    return *outra;
  }
  // A product with the pen's tax data, written through `d`.
  static void produtoComoACaneta(DmDb& d, const QString& descricao, const QString& cean, double preco,
                                 const char* ativo = "S") {
    d.executarSql(
        "insert into produto (DESCRICAO, xProd, cEAN, cEANTrib, PRECO, ativo, cProd, NCM, uCom, uTrib, ICMS_orig, "
        "ICMS_CSON, ICMS_CST, ICMS_modBC, ICMS_pICMS, ICMS_pRedBC, PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS) "
        "select ?, ?, ?, ?, ?, ?, cProd, NCM, uCom, uTrib, ICMS_orig, ICMS_CSON, ICMS_CST, ICMS_modBC, ICMS_pICMS, "
        "ICMS_pRedBC, PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS from produto where produto_id = 6",
        {descricao, descricao, cean, cean, preco, QString(ativo)});
  }
  std::string descricoes() {
    std::string r;
    for (const auto& p : pdv->achados) r += p.DESCRICAO + ";";
    return r;
  }
  std::unique_ptr<DmDb> outra;
};

TEST_F(ConsultaProdutosPdvTest, AProductChangedDeactivatedOrAddedAtAnotherStationIsSeenAtTheNextLookUp) {
  escanear("7891000000014");
  ASSERT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);

  // Changed elsewhere after the till rang it up once: the next scan rings the new description and price.
  estacao().executarSql("update produto set DESCRICAO = 'CANETA AZUL', PRECO = 12 where produto_id = 6");
  escanear("7891000000014");
  ASSERT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 2u);
  EXPECT_EQ(pdv->dmNFE().memProdutos.linhas()[1].descricao, "CANETA AZUL");
  EXPECT_DOUBLE_EQ(pdv->dmNFE().memProdutos.linhas()[1].valor_unit_com, 12);

  // Found by the typing, then deactivated elsewhere before Enter: nothing is added.
  pdv->campopesq = 1;
  pdv->buscarPorDescricao("lap");
  ASSERT_TRUE(pdv->produtoAtual);
  EXPECT_EQ(pdv->produtoAtual->DESCRICAO, "LAPIS");
  EXPECT_EQ(pdv->edtvalorunit, "4,00");
  estacao().executarSql("update produto set ativo = 'N' where produto_id = 8");
  ui.shown.clear();
  pdv->confirmarProduto();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Produto não Cadastrado"});
  EXPECT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 2u);
  // Nor is it found again, by its code, its description or its id.
  ui.shown.clear();
  escanear("7891000000021");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Produto não Cadastrado"});
  pdv->buscarPorDescricao("lap");
  EXPECT_EQ(descricoes(), "");
  EXPECT_FALSE(pdv->produtoAtual);
  pdv->escolherPorDescricao(8);
  EXPECT_FALSE(pdv->produtoAtual);

  // Added elsewhere: found by the next typing, in description order, with the bar code following.
  produtoComoACaneta(estacao(), "LAPIS DE COR", "7891000000038", 15);
  const int novo = std::stoi(scalar("select max(produto_id) from produto"));
  pdv->buscarPorDescricao("LAP");
  EXPECT_EQ(descricoes(), "LAPIS DE COR;");
  EXPECT_EQ(pdv->edtCodigo, "7891000000038");
  EXPECT_EQ(pdv->edtvalorunit, "15,00");
  pdv->confirmarProduto();
  ASSERT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 3u);
  EXPECT_EQ(pdv->dmNFE().memProdutos.linhas()[2].produto_id, novo);

  // The sale records what was rung up; the next sale starts with no product chosen.
  ASSERT_TRUE(pdv->concluirVenda());
  EXPECT_FALSE(pdv->produtoAtual);
  EXPECT_EQ(pdv->achados.size(), 0u);
}

TEST_F(ConsultaProdutosPdvTest, TheListsHoldTheActiveMatchesInTheirOrderAtMostFifty) {
  // Sixty products whose names share a start, one of them inactive, two sharing a bar code, one
  // whose code differs from another only in letter case.
  for (int i = 0; i < 60; ++i)
    produtoComoACaneta(*db, QString("ITEM %1").arg(59 - i, 2, 10, QChar('0')), QString("55%1").arg(i, 2, 10, QChar('0')),
                       1, i == 59 ? "N" : "S");
  produtoComoACaneta(*db, "ZZ DUPLO", "7891000000014", 3);
  produtoComoACaneta(*db, "ITEM_%", "abc", 1);
  produtoComoACaneta(*db, "ITEMX", "ABC", 2);
  const struct {
    const char* digitado;
    bool codigo;
    size_t linhas;
    const char* primeiro;
    const char* ultimo;
  } casos[] = {
      // The inactive ITEM 00 is never listed; fifty of the 58 other "ITEM …" in name order.
      {"item", false, 50, "ITEM 01", "ITEM 50"},
      {"ITEM 5", false, 10, "ITEM 50", "ITEM 59"},
      // One letter, in either case: the same matches from the letter's start.
      {"i", false, 50, "ITEM 01", "ITEM 50"},
      {"Z", false, 1, "ZZ DUPLO", "ZZ DUPLO"},
      // The typed wildcards match only themselves.
      {"ITEM_", false, 1, "ITEM_%", "ITEM_%"},
      {"ITEM%", false, 0, "", ""},
      {"CAN", false, 1, "CANETA", "CANETA"},
      // The code list is in code order: 5500 is ITEM 59, 5558 ITEM 01 (5559, the inactive one, left out).
      {"55", true, 50, "ITEM 59", "ITEM 10"},
      {"5558", true, 1, "ITEM 01", "ITEM 01"},
      {"XYZ", true, 0, "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.digitado);
    if (c.codigo) {
      pdv->campopesq = 0;
      pdv->buscarPorCodigo(c.digitado);
      EXPECT_EQ(pdv->edtCodigo, c.digitado);
    } else {
      pdv->campopesq = 1;
      pdv->buscarPorDescricao(c.digitado);
      EXPECT_EQ(pdv->edtProduto, c.digitado);
    }
    ASSERT_EQ(pdv->achados.size(), c.linhas);
    if (c.linhas == 0) {
      EXPECT_FALSE(pdv->produtoAtual);
      continue;
    }
    EXPECT_EQ(pdv->achados.front().DESCRICAO, c.primeiro);
    EXPECT_EQ(pdv->achados.back().DESCRICAO, c.ultimo);
    ASSERT_TRUE(pdv->produtoAtual);
    EXPECT_EQ(pdv->produtoAtual->DESCRICAO, c.primeiro);
    // The other box follows the product found in the one typed.
    EXPECT_EQ(c.codigo ? pdv->edtProduto : pdv->edtCodigo,
              c.codigo ? pdv->achados.front().DESCRICAO : pdv->achados.front().cEAN);
  }

  // A scanned code is exact, letter case included; of equal codes the first by description. A code
  // of letters is no bar code a note may carry: the product found is named in the refusal.
  for (const auto& [codigo, descricao] : std::vector<std::pair<std::string, std::string>>{
           {"7891000000014", "CANETA"}, {"abc", "ITEM_%"}, {"ABC", "ITEMX"}}) {
    SCOPED_TRACE(codigo);
    pdv->dmNFE().memProdutos.Clear();
    ui.shown.clear();
    escanear(codigo);
    if (codigo == "7891000000014") {
      ASSERT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);
      EXPECT_EQ(pdv->dmNFE().memProdutos.linhas()[0].descricao, descricao);
    } else {
      EXPECT_TRUE(pdv->dmNFE().memProdutos.linhas().empty());
      ASSERT_EQ(ui.messages().size(), 1u);
      EXPECT_EQ(ui.messages()[0].rfind("O produto " + descricao + " não pode ser vendido como está cadastrado: ", 0), 0u)
          << ui.messages()[0];
    }
  }
  ui.shown.clear();
  escanear("Abc");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Produto não Cadastrado"});
}

// A scanner's stray Enter, or the operator's, in an empty box adds nothing and says nothing, also
// right after an item went in (the last product is never rung up again); a text that finds no
// product adds nothing and says so.
TEST_F(ConsultaProdutosPdvTest, EnterInAnEmptyBoxDoesNothingAndATextThatFindsNoProductSaysSo) {
  struct Caso {
    const char* caixa;
    std::function<void(const std::string&)> enter;  // the box's text, then Enter in it
  };
  const std::vector<Caso> casos = {
      {"edtPesEan",
       [&](const std::string& t) {
         pdv->edtPesEan = t;
         pdv->lerCodigoDeBarras();
       }},
      {"edtCodigo",
       [&](const std::string& t) {
         pdv->buscarPorCodigo(t);
         pdv->confirmarCodigo();
       }},
      {"edtProduto",
       [&](const std::string& t) {
         pdv->buscarPorDescricao(t);
         pdv->confirmarProduto();
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caixa);
    pdv->dmNFE().memProdutos.Clear();
    // At a new sale (no product chosen yet), then after an item went in through the same box.
    ui.shown.clear();
    c.enter("");
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(pdv->dmNFE().memProdutos.vazio());
    c.enter(std::string(c.caixa) == "edtProduto" ? "CANETA" : "7891000000014");
    ASSERT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);
    ui.shown.clear();
    for (int vez = 0; vez < 2; ++vez) c.enter("");
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);
    // Blanks are no text either.
    c.enter("   ");
    EXPECT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);
    ui.shown.clear();
    c.enter("NADA");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Produto não Cadastrado"});
    EXPECT_EQ(pdv->dmNFE().memProdutos.linhas().size(), 1u);
  }
}

}  // namespace
