// The point of sale's sale as a plain model: items added, changed and removed, the totals the note
// carries, the CFOP and code rules of an item, and a pending split against the total. No window,
// no database.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/pdv/venda_pdv.h"
#include "platform/text.h"

namespace {

using platform::Currency;

// A product of the normal regime: CST 00 at 18 % on the operation's value, PIS 1,65 % and COFINS
// 7,6 % under situation 01.
frontend::TributosProduto tributado() {
  frontend::TributosProduto t;
  t.CST = fiscal::cst00;
  t.pICMS = 18;
  t.pPIS = 1.65;
  t.pCOFINS = 7.6;
  t.cstPIS = t.cstCOFINS = 1;
  return t;
}

ItemNota item(const std::string& descricao, double quantidade, double preco) {
  ItemNota it;
  it.descricao = descricao;
  it.quant_com = it.quant_tribut = quantidade;
  it.valor_unit_com = it.valor_und_tribut = preco;
  return it;
}

// The totals as "produtos|descontos|total|bc|icms|pis|cofins|itens|quantidade".
std::string totais(const VendaPdv& v) {
  const VendaPdv::Totais t = v.totais();
  std::string r;
  for (const Currency c : {t.produtos, t.descontos, t.total, t.bc, t.icms, t.pis, t.cofins}) r += c.toFixed(2, ',') + "|";
  return r + std::to_string(t.itens) + "|" + platform::formatFixed(t.quantidade, 2, ',');
}

TEST(VendaPdvTest, ItemsAddedChangedAndRemovedKeepEveryTotalAsTheDocumentAddsItsItemsCents) {
  MemProdutos itens;
  VendaPdv venda(itens);
  EXPECT_EQ(totais(venda), "0,00|0,00|0,00|0,00|0,00|0,00|0,00|0|0,00");
  // Each step on the sale and the totals after it. PIS and COFINS over each line's net value, each
  // line rounded to the cent before it is added (0,495 → 0,50; 0,165 → 0,17).
  struct Passo {
    const char* nome;
    std::function<void()> fazer;
    std::string esperado;
  };
  const std::vector<Passo> passos = {
      {"3 × 10,00", [&] { venda.adicionar(item("CANETA", 3, 10), tributado(), false); },
       "30,00|0,00|30,00|30,00|5,40|0,50|2,28|1|3,00"},
      {"2,5 × 4,00", [&] { venda.adicionar(item("LAPIS", 2.5, 4), tributado(), false); },
       "40,00|0,00|40,00|40,00|7,20|0,67|3,04|2|5,50"},
      // The current item (the last added): 2 × 4,00 less 0,50 a unit.
      {"changed with a discount", [&] { venda.alterarCorrente(2, 0.5, 4, false); },
       "38,00|1,00|37,00|37,00|6,66|0,62|2,81|2|5,00"},
      // The discount's sign is ignored, as the item dialog types it.
      {"changed with a negative discount", [&] { venda.alterarCorrente(2, -0.5, 4, false); },
       "38,00|1,00|37,00|37,00|6,66|0,62|2,81|2|5,00"},
      {"the changed item removed", [&] { venda.excluirCorrente(); }, "30,00|0,00|30,00|30,00|5,40|0,50|2,28|1|3,00"},
      {"the last item removed", [&] { venda.excluirCorrente(); }, "0,00|0,00|0,00|0,00|0,00|0,00|0,00|0|0,00"},
      {"removing from an empty sale", [&] { venda.excluirCorrente(); }, "0,00|0,00|0,00|0,00|0,00|0,00|0,00|0|0,00"},
      // Under the Simples Nacional the items carry no ICMS of their own.
      {"by CSOSN", [&] { venda.adicionar(item("CANETA", 1, 10), tributado(), true); },
       "10,00|0,00|10,00|0,00|0,00|0,17|0,76|1|1,00"},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.nome);
    p.fazer();
    EXPECT_EQ(totais(venda), p.esperado);
  }
}

TEST(VendaPdvTest, AnItemKeepsItsLineValueTaxesAndTaxRecordAndIdsStayUniqueAcrossSales) {
  MemProdutos itens;
  VendaPdv venda(itens);
  const int primeiro = venda.adicionar(item("CANETA", 3, 10), tributado(), false);
  const ItemNota& it = venda.linhas().at(0);
  EXPECT_EQ(it.nfe_produto_nota_id, primeiro);
  EXPECT_DOUBLE_EQ(it.valor_total_com, 30);
  EXPECT_DOUBLE_EQ(it.icms_valor_bc, 30);
  EXPECT_DOUBLE_EQ(it.icms_aliquota, 18);
  EXPECT_DOUBLE_EQ(it.icms_valor, 5.4);
  EXPECT_EQ(it.pis_cst, "01");
  EXPECT_DOUBLE_EQ(it.pis_ppis, 1.65);
  EXPECT_DOUBLE_EQ(it.cofins_pcofins, 7.6);
  EXPECT_DOUBLE_EQ(venda.tributosDoItem(primeiro).pICMS, 18);
  // A new sale starts empty; the next item's id is never one an earlier item had.
  venda.limpar();
  EXPECT_TRUE(venda.vazia());
  EXPECT_THROW(venda.tributosDoItem(primeiro), std::out_of_range);
  const int segundo = venda.adicionar(item("LAPIS", 1, 4), tributado(), false);
  EXPECT_NE(segundo, primeiro);
  EXPECT_EQ(venda.linhas().size(), 1u);
}

TEST(VendaPdvTest, GoodsAlreadyUnderSubstitutionLeaveUnder5405AndOtherCodesKeepTheDefault) {
  struct Caso {
    std::string padrao;
    fiscal::TpcnCSTIcms cst;
    fiscal::TpcnCSOSNIcms csosn;
    bool porCSOSN;
    std::string cfop;
  };
  const std::vector<Caso> casos = {
      {"5102", fiscal::cst60, fiscal::csosn102, false, "5405"},
      {"5102", fiscal::cst00, fiscal::csosn500, true, "5405"},
      {"5102", fiscal::cst00, fiscal::csosn102, false, "5102"},
      {"5102", fiscal::cst60, fiscal::csosn102, true, "5102"},
      // An entry keeps its own.
      {"1102", fiscal::cst60, fiscal::csosn500, false, "1102"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cfop + (c.porCSOSN ? " CSOSN" : " CST"));
    frontend::TributosProduto t;
    t.CST = c.cst;
    t.CSOSN = c.csosn;
    EXPECT_EQ(VendaPdv::cfopDoItem(c.padrao, t, c.porCSOSN), c.cfop);
  }
}

TEST(VendaPdvTest, ACodeTheNfceCannotCarryIsRefusedNamingTheProductAndTheCode) {
  struct Caso {
    fiscal::TpcnCSTIcms cst;
    fiscal::TpcnCSOSNIcms csosn;
    bool porCSOSN;
    std::string recusa;  // empty: allowed
  };
  const std::vector<Caso> casos = {
      {fiscal::cst10, fiscal::csosn102, false,
       "CST 10 não é permitido na NFC-e (produto CANETA). Venda-o por NF-e ou corrija o cadastro do produto."},
      {fiscal::cst00, fiscal::csosn101, true,
       "CSOSN 101 não é permitido na NFC-e (produto CANETA). Venda-o por NF-e ou corrija o cadastro do produto."},
      {fiscal::cst00, fiscal::csosn101, false, ""},
      {fiscal::cst10, fiscal::csosn102, true, ""},
      {fiscal::cst60, fiscal::csosn500, false, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.recusa);
    frontend::TributosProduto t;
    t.CST = c.cst;
    t.CSOSN = c.csosn;
    EXPECT_EQ(VendaPdv::codigoRecusadoNaNFCe(t, c.porCSOSN, "CANETA").value_or(""), c.recusa);
  }
}

TEST(VendaPdvTest, APendingSplitMustCoverTheTotalToTheCent) {
  struct Caso {
    int quantidade;
    double soma, total;
    std::string recusa;  // empty: F9 goes on
  };
  const std::vector<Caso> casos = {
      {0, 0, 43.95, ""},  // no split: the default payment takes the total
      {2, 43.95, 43.95, ""},
      {1, 43.9500001, 43.95, ""},
      {2, 20, 43.95, "A soma dos pagamentos (20,00) difere do total da nota (43,95)"},
      {2, 43.96, 43.95, "A soma dos pagamentos (43,96) difere do total da nota (43,95)"},
      // The items removed after the split: the split no longer covers anything.
      {1, 10, 0, "A soma dos pagamentos (10,00) difere do total da nota (0,00)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.quantidade) + " " + std::to_string(c.soma));
    EXPECT_EQ(VendaPdv::conferirPagamentos(c.quantidade, Currency::fromDouble(c.soma), Currency::fromDouble(c.total))
                  .value_or(""),
              c.recusa);
  }
}

TEST(VendaPdvTest, TheReceivablesOfASplitAddUpToTheTotalTheLastTakingWhatTheOthersLeave) {
  struct Caso {
    std::vector<std::pair<int, double>> pagamentos;
    double total;
    std::string partes;
  };
  const std::vector<Caso> casos = {
      {{{1, 82.1}, {3, 17.9}}, 100, "1:82,10 3:17,90 "},
      {{{1, 33.333}, {3, 33.333}, {4, 33.333}}, 100, "1:33,33 3:33,33 4:33,34 "},
      {{{1, 30}}, 30, "1:30,00 "},
      {{}, 30, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.partes);
    std::string r;
    for (const auto& [tipo, valor] : VendaPdv::partesDoTotal(c.pagamentos, Currency::fromDouble(c.total)))
      r += std::to_string(tipo) + ":" + valor.toFixed(2, ',') + " ";
    EXPECT_EQ(r, c.partes);
  }
}

}  // namespace
