// The note the NF-e window edits, as plain data: items added, changed and removed, the totals the
// header takes, the instalments of the invoice, the CFOP proposed and a redirected note's items.
// No window and no database.

#include <gtest/gtest.h>

#include "fiscal/vocabulary/conversao.h"
#include "frontend/nfe/nota_em_edicao.h"

namespace {

// An item as "Inserir" leaves it before its values are computed.
ItemNota item(const char* descricao, double quant, double unit, double desconto, fiscal::TpcnCSTIcms cst,
              double aliquotaIcms, const char* cstPis = "01", double pis = 1.65, double cofins = 7.6) {
  // Builds a line from the few values a test cares about and computes it once at the end. A test
  // that changes a field afterwards must recalculate, or the values stay those of the old field.
  ItemNota i;
  i.descricao = descricao;
  i.quant_com = quant;
  i.valor_unit_com = unit;
  i.valor_desconto = desconto;
  i.icms_cst = cst;
  i.icms_aliquota = aliquotaIcms;
  i.pis_cst = cstPis;
  // PIS and COFINS share one situation code here, so passing "06" exempts the line from both.
  i.cofinsnt_cst = cstPis;
  i.pis_ppis = pis;
  i.cofins_pcofins = cofins;
  i.cfop = "5102";
  i.ucom = "UN";
  NotaEmEdicao::recalcularItem(i, false);
  return i;
}

TEST(NotaEmEdicao, ItemsAddedChangedAndRemovedGiveTheTotalsInCents) {
  // Declared before the note that is built on it, so it is destroyed after it.
  MemProdutos lista;
  NotaEmEdicao nota(lista);
  EXPECT_EQ(nota.totais().produtosLiquidos(), 0);
  EXPECT_EQ(nota.especie(), "");

  // 3 × 10,00 less 1,50 at ICMS 18 %; 2 × 0,335 (a half cent per line) exempt; 1 × 99,99 at 12 %.
  nota.adicionar(item("PARAFUSO", 3, 10, 1.5, fiscal::cst00, 18));
  nota.adicionar(item("ARRUELA", 2, 0.335, 0, fiscal::cst40, 0, "06", 0, 0));
  ItemNota caixa = item("CAIXA", 1, 99.99, 0, fiscal::cst00, 12);
  // The box is the one line with another unit, which makes the expected especie change when it is
  // added and when it is removed.
  caixa.ucom = "CX";
  nota.adicionar(caixa);

  // The expected state after a step. Its total is the products less discount, before any expense.
  struct Esperado {
    const char* passo;
    double produtos, desconto, baseIcms, icms, pis, cofins, total;
    size_t itens;
    const char* especie;
  };
  // Asks the note for its totals anew at each step, so a sum left over from the previous step
  // would show.
  const auto conferir = [&](const Esperado& e) {
    SCOPED_TRACE(e.passo);
    const NotaEmEdicao::Totais t = nota.totais();
    EXPECT_DOUBLE_EQ(t.produtos, e.produtos);
    EXPECT_DOUBLE_EQ(t.desconto, e.desconto);
    EXPECT_DOUBLE_EQ(t.baseIcms, e.baseIcms);
    EXPECT_DOUBLE_EQ(t.icms, e.icms);
    EXPECT_DOUBLE_EQ(t.pis, e.pis);
    EXPECT_DOUBLE_EQ(t.cofins, e.cofins);
    EXPECT_DOUBLE_EQ(t.produtosLiquidos(), e.total);
    EXPECT_EQ(nota.itens().size(), e.itens);
    EXPECT_EQ(nota.especie(), e.especie);
  };
  // ICMS 28,50 × 18 % = 5,13 and 99,99 × 12 % = 12,00; PIS 1,65 % of 28,50 = 0,47 and of 99,99 = 1,65;
  // COFINS 7,6 %: 2,17 and 7,60. The exempt line's 0,67 (0,335 × 2 rounded) has no tax.
  conferir({"three items", 130.66, 1.5, 128.49, 17.13, 2.12, 9.77, 129.16, 3, "CX"});

  // The grid's current line changed: 3 screws become 5 (the discount stays the line's).
  nota.lista().setAtual(0);
  // Changing the field alone leaves the line's values as they were; the call after it brings them
  // up to date. 5 × 10,00 = 50,00, less the 1,50 is 48,50.
  nota.corrente().quant_com = 5;
  NotaEmEdicao::recalcularItem(nota.corrente(), false);
  EXPECT_DOUBLE_EQ(nota.itens()[0].valor_total_com, 50);
  EXPECT_DOUBLE_EQ(nota.itens()[0].icms_valor, 8.73);  // 48,50 × 18 %
  // ICMS is 8,73 + 12,00 = 20,73 and PIS 0,80 + 1,65 = 2,45: each line is rounded to cents before
  // the sum. The especie stays CX although the first line is now the current one.
  conferir({"a quantity changed", 150.66, 1.5, 148.49, 20.73, 2.45, 11.29, 149.16, 3, "CX"});

  // The current line removed: the next one becomes current.
  nota.lista().setAtual(2);
  nota.removerCorrente();
  // Left are 50,00 + 0,67 = 50,67 of products, and 49,17 after the 1,50 of discount. The especie
  // falls back to UN.
  conferir({"the box removed", 50.67, 1.5, 48.5, 8.73, 0.8, 3.69, 49.17, 2, "UN"});
  // No line is chosen again between these removals, so taking out the last line must leave a valid
  // one current.
  nota.removerCorrente();
  nota.removerCorrente();
  conferir({"every item removed", 0, 0, 0, 0, 0, 0, 0, 0, ""});
  // Removing from an empty note does nothing.
  nota.removerCorrente();
  EXPECT_TRUE(nota.vazia());
}

// Checks that expenses raise the value of the note without touching the products: 128,49 + 20 + 3
// + 1,99 = 153,48.
TEST(NotaEmEdicao, TheNotesValueAddsItsExpensesToTheProductsLessDiscount) {
  MemProdutos lista;
  NotaEmEdicao nota(lista);
  // 3 × 10,00 less 1,50 and 1 × 99,99: products 129,99, less discount 128,49.
  nota.adicionar(item("PARAFUSO", 3, 10, 1.5, fiscal::cst00, 18));
  nota.adicionar(item("CAIXA", 1, 99.99, 0, fiscal::cst00, 12));
  struct Caso {
    const char* nome;
    // In the order freight, insurance, other expenses. The half-cent row gives 0,01 + 0,02 + 0,00,
    // so 128,52; rounding the sum 0,024 once would give 128,51.
    NotaEmEdicao::Despesas despesas;
    double valorNota;
  } casos[] = {
      {"no expense", {}, 128.49},
      {"freight, insurance and other expenses", {20, 3, 1.99}, 153.48},
      // Each expense taken to cents as the document carries it (half a cent rounds up).
      {"expenses typed with a half cent", {0.005, 0.015, 0.004}, 128.52},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const NotaEmEdicao::Totais t = nota.totais(c.despesas);
    EXPECT_DOUBLE_EQ(t.produtosLiquidos(), 128.49);
    EXPECT_DOUBLE_EQ(t.valorDaNota(), c.valorNota);
  }
  // ST and IPI count in the note's value like the expenses.
  frontend::ValoresDaNota v{100, 10, 5, 0, 0, 2.5, 7.25};
  EXPECT_DOUBLE_EQ(v.produtosLiquidos(), 90);
  // 100 less 10 is 90, and 5, 2,50 and 7,25 are added on top.
  EXPECT_DOUBLE_EQ(v.valorDaNota(), 104.75);
}

TEST(NotaEmEdicao, ARateTypedIntoTheItemGivesItsValuesAgain) {
  // 4 × 25,00 makes a base of 100, so each tax value equals its rate and the checks read directly.
  ItemNota i = item("PARAFUSO", 4, 25, 0, fiscal::cst00, 18);
  EXPECT_DOUBLE_EQ(i.icms_valor, 18);
  i.icms_aliquota = 7;
  // Works from the rate on the item: at 7 % the base of 100 gives 7 where it gave 18.
  NotaEmEdicao::recalcularIcmsPelaAliquota(i);
  EXPECT_DOUBLE_EQ(i.icms_valor, 7);
  // PIS 0,65 %, COFINS 3 % over the net value; a situation without values (08) keeps none.
  i.pis_ppis = 0.65;
  i.cofins_pcofins = 3;
  NotaEmEdicao::recalcularContribuicoes(i, false);
  EXPECT_DOUBLE_EQ(i.pis_valor, 0.65);
  EXPECT_DOUBLE_EQ(i.cofins_valor, 3);
  EXPECT_DOUBLE_EQ(i.pis_ppis, 0.65);
  // The rate typed earlier is still on the item when the situation changes, yet base and value
  // must drop to zero and the code must stay as set.
  i.pis_cst = "08";
  NotaEmEdicao::recalcularContribuicoes(i, false);
  EXPECT_EQ(i.pis_cst, "08");
  EXPECT_DOUBLE_EQ(i.pis_valor, 0);
  EXPECT_DOUBLE_EQ(i.pis_valor_bc, 0);
}

// The first digit gives direction and distance: 1, 2, 3 for goods coming in and 5, 6, 7 for goods
// going out, each from within the state, another state or abroad. A return (purpose 3) ends in 202
// where a sale or purchase ends in 102.
TEST(NotaEmEdicao, TheCfopProposedFollowsPurposeDirectionAndDestination) {
  const auto dentro = fiscal::doInterna, fora = fiscal::doInterestadual, exterior = fiscal::doExterior;
  struct Caso {
    int finalidade, direcao;
    // Given apart from idDest, and the rows keep the two in agreement: true goes with an operation
    // within the state.
    bool mesmoEstado;
    fiscal::TpcnDestinoOperacao idDest;
    const char* cfop;
  } casos[] = {
      {1, 1, true, dentro, "5102"}, {1, 1, false, fora, "6102"}, {0, 1, false, exterior, "7102"},  // a sale
      {1, 0, true, dentro, "1102"}, {1, 0, false, fora, "2102"}, {0, 0, false, exterior, "3102"},  // a purchase
      // Goods a customer brings back come in; goods sent back to the supplier go out.
      {3, 0, true, dentro, "1202"}, {3, 0, false, fora, "2202"}, {3, 0, false, exterior, "3202"},
      {3, 1, true, dentro, "5202"}, {3, 1, false, fora, "6202"}, {3, 1, false, exterior, "7202"},
      {2, 1, true, dentro, "5102"}, {2, 0, true, dentro, "1102"},  // complementary and adjusting notes
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cfop);
    EXPECT_EQ(NotaEmEdicao::cfopProposto(c.finalidade, c.direcao, c.mesmoEstado, c.idDest), c.cfop);
  }
}

TEST(NotaEmEdicao, EachItemsCfopFollowsItsGoodAndTheRecipientOnASaleOrAReturn) {
  using D = NotaEmEdicao::DestinoCfop;
  // The fields are purpose, direction, same state, destination, and whether the recipient has no
  // state registration. That last flag changes the code only on a sale to another state: a sale
  // within the state, a purchase or a return that has it keeps the usual code.
  const D dentro{0, 1, true, fiscal::doInterna, false}, dentroSemIE{0, 1, true, fiscal::doInterna, true},
      contribuinte{0, 1, false, fiscal::doInterestadual, false}, semIE{0, 1, false, fiscal::doInterestadual, true},
      exterior{0, 1, false, fiscal::doExterior, true}, compra{0, 0, false, fiscal::doInterestadual, true},
      devolucaoDeFora{3, 0, false, fiscal::doInterestadual, true}, devolucaoDentro{3, 0, true, fiscal::doInterna, true},
      devolucaoDoExterior{3, 0, false, fiscal::doExterior, true},
      aoFornecedor{3, 1, false, fiscal::doInterestadual, false}, aoFornecedorDentro{3, 1, true, fiscal::doInterna, false},
      aoFornecedorNoExterior{3, 1, false, fiscal::doExterior, true};
  struct Caso {
    const char* nome;
    D destino;
    // The code expected for a good without tax substitution, and next to it the one for a good
    // under it. The two are equal abroad, on a purchase and for a buyer in another state without
    // state registration.
    const char* semST;
    const char* comST;
  } casos[] = {
      {"within the state", dentro, "5102", "5405"},
      {"a private person within the state", dentroSemIE, "5102", "5405"},
      {"a contributor in another state", contribuinte, "6102", "6404"},
      {"no state registration in another state", semIE, "6108", "6108"},
      {"abroad", exterior, "7102", "7102"},
      {"a purchase from another state", compra, "2102", "2102"},
      {"a customer's return from another state", devolucaoDeFora, "2202", "2411"},
      {"a customer's return within the state", devolucaoDentro, "1202", "1411"},
      {"a customer's return from abroad", devolucaoDoExterior, "3202", "3202"},
      {"a return to a supplier in another state", aoFornecedor, "6202", "6411"},
      {"a return to a supplier within the state", aoFornecedorDentro, "5202", "5411"},
      {"a return to a supplier abroad", aoFornecedorNoExterior, "7202", "7202"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(NotaEmEdicao::cfopDoItem(c.destino, false), c.semST);
    EXPECT_EQ(NotaEmEdicao::cfopDoItem(c.destino, true), c.comST);
  }
}

// The check asks for digits, not for a known code: " 510" passes with its leading space and three
// digits, while the letter O in "51O2", a dot, a sign or an empty text is refused.
TEST(NotaEmEdicao, AnItemWhoseCfopIsNoNumberIsNamedWithItsPosition) {
  struct Caso {
    const char* cfop;
    bool aceito;
  } casos[] = {{"5102", true}, {" 510", true}, {"", false}, {"51O2", false}, {"5.1", false}, {"-510", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cfop);
    // A new list for each row, so the item under test is the second one and the message can name
    // position 2.
    MemProdutos lista;
    NotaEmEdicao nota(lista);
    nota.adicionar(item("PARAFUSO", 1, 1, 0, fiscal::cst00, 0));
    ItemNota segundo = item("PORCA", 1, 1, 0, fiscal::cst00, 0);
    segundo.cfop = c.cfop;
    nota.adicionar(segundo);
    const auto erro = nota.cfopInvalido();
    // An empty result means that every item's CFOP was accepted.
    EXPECT_EQ(!erro, c.aceito);
    if (erro) {
      EXPECT_EQ(*erro, std::string("O CFOP do item 2 (PORCA) não é um número: '") + c.cfop + "'. A nota não foi gravada.");
    }
  }
}

// Each share is cut down to whole cents and the first takes the remainder: 1000,10 / 4 is 250,025,
// so four times 250,02 leaves 0,02 and the first becomes 250,04. Rounding up to 250,03 would bill
// 1000,12. A count of zero or less gives no instalment.
TEST(NotaEmEdicao, InstalmentsAddUpToTheValueAndFallDueByTheChosenUnit) {
  struct Caso {
    int n;
    double valor;
    std::vector<double> parcelas;
  } casos[] = {
      {1, 100, {100}},
      {3, 100, {33.34, 33.33, 33.33}},   // the first takes what the division leaves
      {3, 0.02, {0.02, 0, 0}},
      {4, 1000.1, {250.04, 250.02, 250.02, 250.02}},
      {0, 100, {}},
      {-1, 100, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.n) + " × " + std::to_string(c.valor));
    // Vectors of doubles compare exactly, so each share must be the very double its literal gives;
    // a trace of binary error left in the first one would fail.
    EXPECT_EQ(NotaEmEdicao::parcelas(c.n, c.valor), c.parcelas);
  }

  // The last day of a long month, so that adding a month meets a shorter one.
  const platform::Date primeiro(2026, 1, 31);
  struct Vencimento {
    const char* unidade;
    int incremento;
    // Each date counts from the first and not from the one before: a month on from 28 February
    // would be 28 March, while the row expects 31 March.
    std::vector<platform::Date> datas;
  } vencimentos[] = {
      {"Dia", 10, {primeiro, {2026, 2, 10}, {2026, 2, 20}}},
      {"Mês", 1, {primeiro, {2026, 2, 28}, {2026, 3, 31}}},  // a short month keeps its last day
      {"Ano", 1, {primeiro, {2027, 1, 31}, {2028, 1, 31}}},
      {"Semana", 1, {{}, {}, {}}},  // no such unit: no date
  };
  for (const auto& v : vencimentos) {
    SCOPED_TRACE(v.unidade);
    const auto d = NotaEmEdicao::duplicatas(3, 100, primeiro, v.incremento, v.unidade);
    // An unknown unit still yields three instalments with their amounts; only the due dates stay
    // empty.
    ASSERT_EQ(d.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(d[k].vencimento, v.datas[k]) << k;
      EXPECT_DOUBLE_EQ(d[k].valor, (std::vector<double>{33.34, 33.33, 33.33})[k]);
    }
  }
}

TEST(NotaEmEdicao, ARedirectedNoteTakesTheOriginsGoodsAtTheirNetPriceWithoutTaxes) {
  MemProdutos lista;
  NotaEmEdicao nota(lista);
  // A line already in the note; finding two items after the redirect shows that the list is
  // replaced and not added to.
  nota.adicionar(item("SOBRA DE OUTRA NOTA", 1, 1, 0, fiscal::cst00, 18));

  // 10 × 32,50 is 325,00; less the 12,50 of discount it is 312,50, so 31,25 a unit.
  ItemNota a = item("CIMENTO", 10, 32.5, 0, fiscal::cst00, 18);
  a.valor_desconto = 12.5;  // the line's discount: 1,25 a unit
  a.ncm = "25232910";
  a.cprod = "CIM50";
  a.cean = "7891000000069";
  a.ceantrib = "7891000000069";
  a.produto_id = 7;
  // The id of the origin's stored line. The copy must take the provisional id instead, or the new
  // note's item would still carry the identity of the old one's.
  a.nfe_produto_nota_id = 41;
  a.cfop = "5102";
  ItemNota b = item("AREIA", 3, 0.335, 0, fiscal::cst00, 18);
  b.produto_id = 8;
  b.nfe_produto_nota_id = 42;

  // The CFOP given here replaces the 5102 both origin lines carry.
  nota.redirecionar({a, b}, "6102", 0);
  ASSERT_EQ(nota.itens().size(), 2u);
  const ItemNota& r = nota.itens()[0];
  EXPECT_EQ(r.descricao, "CIMENTO");
  EXPECT_EQ(r.ncm, "25232910");
  EXPECT_EQ(r.cprod, "CIM50");
  EXPECT_EQ(r.cean, "7891000000069");
  EXPECT_EQ(r.produto_id, 7);
  EXPECT_EQ(r.cfop, "6102");
  EXPECT_EQ(r.nfe_produto_nota_id, NotaEmEdicao::kIdProvisorio);
  EXPECT_DOUBLE_EQ(r.quant_com, 10);
  // The taxable quantity and price are set along with the commercial ones, so the two pairs agree
  // on the copied line.
  EXPECT_DOUBLE_EQ(r.quant_tribut, 10);
  EXPECT_DOUBLE_EQ(r.valor_unit_com, 31.25);
  EXPECT_DOUBLE_EQ(r.valor_und_tribut, 31.25);
  EXPECT_DOUBLE_EQ(r.valor_total_com, 312.5);
  // The discount is already inside the unit price, so keeping it on the line would deduct it
  // twice.
  EXPECT_DOUBLE_EQ(r.valor_desconto, 0);
  EXPECT_DOUBLE_EQ(r.icms_valor, 0);
  // The origin line had ICMS at 18 % and PIS and COFINS rates; rates, values and codes are all
  // cleared.
  EXPECT_DOUBLE_EQ(r.icms_aliquota, 0);
  EXPECT_EQ(r.icms_cson, "0");
  EXPECT_EQ(r.pis_cst, "0");
  EXPECT_EQ(r.cofinsnt_cst, "0");
  EXPECT_DOUBLE_EQ(r.pis_ppis, 0);
  EXPECT_DOUBLE_EQ(r.cofins_pcofins, 0);
  // The line in cents: 3 × 0,335 = 1,005 → 1,01.
  EXPECT_DOUBLE_EQ(nota.itens()[1].valor_total_com, 1.01);
  // 312,50 + 1,01 = 313,51, summed from lines already rounded to cents.
  EXPECT_DOUBLE_EQ(nota.totais().produtosLiquidos(), 313.51);

  // An origin without items leaves the new note without any.
  nota.redirecionar({}, "6102", 0);
  EXPECT_TRUE(nota.vazia());
}

}  // namespace

namespace {

TEST(NotaEmEdicao, AProductCodeTheNfeCannotCarryAsItsRecordStandsIsRefusedNamingIt) {
  // The ending that the CST and CSOSN refusals for tax substitution share, so the rows differ in
  // the code they name.
  const std::string semST =
      " (ICMS por substituição tributária), mas o cadastro não tem MVA nem alíquota do ICMS-ST: a nota declararia ST "
      "zerada. Use outra situação tributária.";
  struct Caso {
    const char* nome;
    bool porCSOSN;
    // The CST as stored is a position and not the code itself: "6" stands for CST 45, "11" for CST
    // 80 and "10" for CST 70.
    const char* cstGravado;
    // False passes null for the taxes, as before the product's record has been read. A CST the
    // layout lacks must be refused from the stored value alone.
    bool lido;
    fiscal::TpcnCSTIcms cst;
    fiscal::TpcnCSOSNIcms csosn;
    std::string recusa;
  } casos[] = {
      {"CST 45 before reading", false, "6", false, fiscal::cst00, fiscal::csosn102,
       "O produto P tem CST 45, que não existe no leiaute 4.00: corrija o cadastro do produto."},
      {"CST 80 before reading", false, "11", false, fiscal::cst00, fiscal::csosn102,
       "O produto P tem CST 80, que não existe no leiaute 4.00: corrija o cadastro do produto."},
      {"CST 00", false, "0", true, fiscal::cst00, fiscal::csosn102, ""},
      {"CST 10", false, "1", true, fiscal::cst10, fiscal::csosn102, "O produto P tem CST 10" + semST},
      {"CST 70", false, "10", true, fiscal::cst70, fiscal::csosn102, "O produto P tem CST 70" + semST},
      {"CSOSN 202", true, "", true, fiscal::cst00, fiscal::csosn202, "O produto P tem CSOSN 202" + semST},
      {"CSOSN 101", true, "", true, fiscal::cst00, fiscal::csosn101,
       "O produto P tem CSOSN 101 (permite crédito), mas o cadastro não tem a alíquota de crédito do Simples "
       "Nacional. Use CSOSN 102."},
      {"CSOSN 102", true, "", true, fiscal::cst00, fiscal::csosn102, ""},
      {"CSOSN with a stored CST 45", true, "6", false, fiscal::cst00, fiscal::csosn102, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    frontend::TributosProduto t;
    t.CST = c.cst;
    t.CSOSN = c.csosn;
    // With porCSOSN set, the stored CST does not count: the row with a stored CST 45 is accepted
    // even with null taxes.
    EXPECT_EQ(NotaEmEdicao::codigoRecusado(c.cstGravado, c.lido ? &t : nullptr, "P", c.porCSOSN), c.recusa);
  }
}

TEST(NotaEmEdicao, AnItemFromItsProductTakesTheDiscountPercentageAndTheTaxesOverTheNetValue) {
  // CST and cst are separate members, as are CSOSN and csosn. The item takes its icms_cson from
  // the lower-case csosn, set to 102 further down.
  frontend::TributosProduto t;
  t.CST = fiscal::cst00;
  t.cst = fiscal::cst00;
  t.pICMS = 18;
  t.cstPIS = 1;
  t.cstCOFINS = 1;
  t.pPIS = 1.65;
  t.pCOFINS = 7.6;
  // The values are positional and mostly text, so two swapped ones would still compile: id,
  // description, NCM, the two units and the product code come first.
  const NotaEmEdicao::Produto p{10, "CANETA AZUL", "96081000", "UN", "UN", "C10", "", "", "tinta"};
  // 3 × 2,50 less 10 %: 7,50 with 0,75 of discount, 6,75 net.
  const ItemNota normal = NotaEmEdicao::itemDoProduto(p, t, false, 3, 2.5, 10, "5102");
  // The line has no stored row yet, so it carries the provisional id.
  EXPECT_EQ(normal.nfe_produto_nota_id, NotaEmEdicao::kIdProvisorio);
  EXPECT_EQ(normal.produto_id, 10);
  EXPECT_EQ(normal.cfop, "5102");
  EXPECT_DOUBLE_EQ(normal.valor_total_com, 7.5);
  EXPECT_DOUBLE_EQ(normal.valor_desconto, 0.75);
  EXPECT_DOUBLE_EQ(normal.icms_valor_bc, 6.75);
  EXPECT_DOUBLE_EQ(normal.icms_valor, 1.22);  // 1,215 half away from zero
  EXPECT_EQ(normal.icms_cson, "0");         // no CSOSN under the normal regime
  // 6,75 × 1,65 % = 0,111 and 6,75 × 7,6 % = 0,513, each rounded to cents on the net value.
  EXPECT_DOUBLE_EQ(normal.pis_valor, 0.11);
  EXPECT_DOUBLE_EQ(normal.cofins_valor, 0.51);
  EXPECT_DOUBLE_EQ(normal.pis_ppis, 1.65);
  // Under the Simples Nacional: the CSOSN read, no ICMS of its own.
  t.csosn = 102;
  const ItemNota simples = NotaEmEdicao::itemDoProduto(p, t, true, 3, 2.5, 10, "6102");
  EXPECT_EQ(simples.icms_cson, "102");
  // The product still carries its 18 %, but under this regime neither base nor value is filled in;
  // PIS is computed as before.
  EXPECT_DOUBLE_EQ(simples.icms_valor, 0);
  EXPECT_DOUBLE_EQ(simples.icms_valor_bc, 0);
  EXPECT_DOUBLE_EQ(simples.pis_valor, 0.11);
}

}  // namespace
