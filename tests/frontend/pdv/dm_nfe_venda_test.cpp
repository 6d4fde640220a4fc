// DmNFE::gravarVenda on the test database: F9's rows inside the caller's transaction (the number
// under the issuer's lock, the note row, items, movements, payments, receivables), with the key and
// the uncertain-send mark the caller writes next, and nothing of them when a step fails.

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <stdexcept>

#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/pdv/venda_pdv.h"
#include "tests/frontend/pdv/pdv_fixture.h"

namespace {

using platform::Currency;

class DmNFEVendaTest : public PdvFixture {
 protected:
  // The products rung up as the point of sale rings them: their rows and tax records as they stand.
  void adicionarProduto(int produtoId, double quantidade) {
    const auto pr = dm().produtoDoItem(produtoId);
    ASSERT_TRUE(pr);
    const std::string descricao = pr->value("DESCRICAO").toString().toStdString();
    const frontend::TributosProduto t =
        frontend::lerTributosProduto(frontend::RegistroTributos::doProduto(*pr), descricao, true);
    ItemNota it;
    it.produto_id = produtoId;
    it.descricao = descricao;
    it.quant_com = it.quant_tribut = quantidade;
    it.valor_unit_com = it.valor_und_tribut = pr->value("PRECO").toDouble();
    it.cfop = "5102";
    it.icms_origem = t.origem;
    it.icms_cst = t.cst;
    it.icms_modbc = t.modbc;
    it.icms_cson = std::to_string(t.csosn);
    venda.adicionar(std::move(it), t, true);
  }

  // The sale as F9 hands it over: the point of sale's pending note row with the sale's totals.
  DmNFE::GravacaoVenda gravacao() {
    DmNFE::GravacaoVenda v;
    v.emitente = 1;
    v.modelo = 65;
    v.serie = pdv->campoNota("SERIE").toInt();
    v.nota = frontend::cabecalhoDaLinha(pdv->nota);
    const VendaPdv::Totais t = venda.totais();
    v.nota.valor_nf = t.total.toDouble();
    v.nota.valor_produtos = t.produtos.toDouble();
    v.itens = &venda.linhas();
    v.tipoPagamento = 1;
    v.total = t.total;
    v.chavePagamentos = pdv->chavePagamentos;
    v.usuarioId = 3;
    v.hoje = v.dataVenda = fctx->app.clock.today();
    return v;
  }

  // F9's transaction as the point of sale runs it: the rows, then `documento` (the sale's key from
  // the rows just written), the key with 'N' and the mark, then `antesDoCommit`, then the commit.
  using Documento = std::function<std::string(const DmNFE::ResultadoVenda&)>;
  DmNFE::ResultadoVenda gravar(const DmNFE::GravacaoVenda& v, const Documento& documento = {},
                               const std::function<void()>& antesDoCommit = {}) {
    DmNFE::ResultadoVenda r;
    db->gravarEmTransacao([&] {
      r = dm().gravarVenda(v);
      const std::string chave = documento ? documento(r) : std::string(kChave);
      dm().gravarChaveVenda(r.idnfe, chave);
      dm().vendasIncertas().marcarVendaIncerta(r.idnfe, chave, v.usuarioId, pdv->estacao, fctx->app.clock.now());
      if (antesDoCommit) antesDoCommit();
    });
    return r;
  }
  static constexpr const char* kChave = "35260112345678000199650010000001201000001201";

  DmNFE& dm() { return pdv->dmNFE(); }
  void pagamentosPendentes(const std::vector<std::pair<int, double>>& pagamentos) {
    for (const auto& [tipo, valor] : pagamentos)
      db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (?, ?, ?)",
                      {pdv->chavePagamentos, tipo, valor});
  }
  void nadaGravado() {
    for (const char* t :
         {"nfe_dados", "nfe_produto_nota", "financeiro", "movimento_estoque", "arquivolog"})
      EXPECT_EQ(linhas(t), 0) << t;
    EXPECT_EQ(linhas("nfe_pagamento", "NFE_DADOS_ID > 0"), 0);
    EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
  }

  MemProdutos itens;
  VendaPdv venda{itens};
};

TEST_F(DmNFEVendaTest, ASaleWritesTheNoteItemsMovementsDefaultPaymentReceivableKeyAndMarkInOneGo) {
  adicionarProduto(6, 3);
  DmNFE::GravacaoVenda v = gravacao();
  // The document is built from the rows already written, under the sale's id and number.
  std::string visto;
  const DmNFE::ResultadoVenda r = gravar(v, [&](const DmNFE::ResultadoVenda& gravada) {
    const std::string id = std::to_string(gravada.idnfe);
    visto = id + "/" + std::to_string(gravada.numero) + "/" +
            scalar("select count(*) from nfe_produto_nota where NFE_DADOS_ID = " + id) + "/" +
            scalar("select count(*) from financeiro where NOTA_ID = " + id);
    return std::string(kChave);
  });
  EXPECT_EQ(r.idnfe, 1);
  EXPECT_EQ(r.numero, 120);
  EXPECT_EQ(visto, "1/120/1/1");
  EXPECT_EQ(scalar("select concat_ws('|', NUMERO, IND_PAG, VALOR_NF, VALOR_PRODUTOS, MODELO, EMITIDA, CHAVENFE) "
                   "from nfe_dados where NFE_DADOS_ID = 1"),
            "120|1|30|30|65|N|35260112345678000199650010000001201000001201");
  const std::string idItem = scalar("select NFE_PRODUTO_NOTA_ID from nfe_produto_nota where NFE_DADOS_ID = 1");
  EXPECT_EQ(scalar("select concat_ws('|', NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, VALOR_TOTAL_COM, PROD_CFOP, "
                   "ICMS_CSOSN, ICMS_SN) from nfe_produto_nota"),
            "6|3|10|30|5102|2|0");
  EXPECT_EQ(scalar("select concat_ws('|', PRODUTO_ID, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORCUSTO, VALORVENDA, DATA) "
                   "from movimento_estoque"),
            "6|-3|NFE_PRODUT|" + idItem + "|10|10|2026-01-12");
  EXPECT_EQ(scalar("select concat_ws('|', DESCRICAO, TIPO, ORIGEM, ORIGEM_ID, NOTA_ID, USUARIO_ID, DE, DE_ID, VALOR, "
                   "VALORPAGO, VALORDESCONTO, DATA_PAGAMENTO, TIPOPAG_ID) from financeiro"),
            "NFC-e 120|1|NFSE|1|1|3|CADASTRO|1|30|30|0|2026-01-12|1");
  EXPECT_EQ(scalar("select concat_ws('|', NFE_TIPOPAG_ID, VALOR) from nfe_pagamento where NFE_DADOS_ID = 1"), "1|30");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "120");
  EXPECT_EQ(scalar("select concat_ws('|', ACAO, CAMPOID, CAMPOCHAR, AGENTE_ID, CAMPOSTRING) from arquivolog"),
            "NFC-e envio incerto|1|35260112345678000199650010000001201000001201|3|" + pdv->estacao);
  EXPECT_EQ(dm().vendasIncertas().vendasIncertas(3, pdv->estacao, 1, pdv->campoNota("SERIE").toInt()),
            std::vector<long long>{1});
  dm().vendasIncertas().desmarcarVendaIncerta(1);
  EXPECT_TRUE(dm().vendasIncertas().vendasIncertas(3, pdv->estacao, 1, pdv->campoNota("SERIE").toInt()).empty());
  EXPECT_EQ(linhas("nfe_frete"), 0);
  EXPECT_EQ(linhas("nfe_fatura"), 0);
}

// The question before F9 reads the marks of this operator at this station only; taking a sale's
// mark away leaves every other row of the log, also the sale's own rows of other kinds.
TEST_F(DmNFEVendaTest, TheUnsettledSalesAreThisStationsAndUnmarkingTakesOnlyTheSalesMarks) {
  adicionarProduto(6, 1);
  // Four sales left unsettled, each marked by the recording, then its mark made another's.
  struct Marca {
    int agente;
    std::string estacao;
  } marcas[] = {{3, pdv->estacao}, {3, "outra-estacao"}, {3, ""}, {4, pdv->estacao}};
  std::vector<long long> ids;
  for (const Marca& m : marcas) {
    const std::string chave = std::string(kChave).substr(0, 43) + std::to_string(ids.size());
    const long long id = gravar(gravacao(), [&](const DmNFE::ResultadoVenda&) { return chave; }).idnfe;
    db->executarSql("update arquivolog set AGENTE_ID = ?, CAMPOSTRING = ? where CAMPOID = ?",
                    {m.agente, QString::fromStdString(m.estacao), id});
    ids.push_back(id);
  }
  // A row of another kind about the first sale.
  db->executarSql("insert into arquivolog (AGENTE_ID, ACAO, CAMPOSTRING, CAMPOID) values (3, 'Outra ação', '', ?)",
                  {ids[0]});
  const int serie = pdv->campoNota("SERIE").toInt();
  struct Caso {
    const char* quem;
    int agente;
    std::string estacao;
    std::vector<long long> vistas;
  } casos[] = {{"this operator here", 3, pdv->estacao, {ids[0]}},
               {"this operator at another station", 3, "outra-estacao", {ids[1]}},
               {"another operator here", 4, pdv->estacao, {ids[3]}},
               {"an operator with no mark", 5, pdv->estacao, {}}};
  for (const Caso& c : casos)
    EXPECT_EQ(dm().vendasIncertas().vendasIncertas(c.agente, c.estacao, 1, serie), c.vistas) << c.quem;
  dm().vendasIncertas().desmarcarVendaIncerta(ids[0]);
  EXPECT_TRUE(dm().vendasIncertas().vendasIncertas(3, pdv->estacao, 1, serie).empty());
  EXPECT_EQ(scalar("select group_concat(CAMPOID order by CAMPOID) from arquivolog where ACAO = 'NFC-e envio incerto'"),
            std::to_string(ids[1]) + "," + std::to_string(ids[2]) + "," + std::to_string(ids[3]));
  EXPECT_EQ(scalar("select group_concat(ACAO) from arquivolog where CAMPOID = " + std::to_string(ids[0])),
            "Outra ação");
}

TEST_F(DmNFEVendaTest, ThePendingSplitMovesToTheSaleWithOneReceivablePerPaymentAndNoDefaultPayment) {
  adicionarProduto(6, 10);
  pagamentosPendentes({{1, 82.1}, {3, 17.9}});
  DmNFE::GravacaoVenda v = gravacao();
  v.movimentarEstoque = false;
  const DmNFE::ResultadoVenda r = gravar(v);
  EXPECT_EQ(linhas("nfe_pagamento", "NFE_DADOS_ID = " + std::to_string(r.idnfe)), 2);
  EXPECT_EQ(linhas("nfe_pagamento", "NFE_DADOS_ID < 0"), 0);
  EXPECT_EQ(scalar("select group_concat(concat_ws('|', VALOR, VALORPAGO, TIPOPAG_ID) order by FINANCEIRO_ID "
                   "separator '; ') from financeiro"),
            "82.1|82.1|1; 17.9|17.9|3");
  EXPECT_EQ(linhas("movimento_estoque"), 0);
  EXPECT_EQ(dm().pagamentosDaNota(r.idnfe), (std::vector<std::pair<int, double>>{{1, 82.1}, {3, 17.9}}));
}

TEST_F(DmNFEVendaTest, AStepThatFailsLeavesNoRowNoNumberAndTheSplitUnderItsKey) {
  adicionarProduto(6, 2);
  adicionarProduto(8, 1);
  pagamentosPendentes({{1, 20}, {3, 4}});
  struct Caso {
    const char* nome;
    std::function<void(DmNFE::GravacaoVenda&)> preparar;
    Documento documento;
    std::function<void()> antesDoCommit;
  };
  const std::vector<Caso> casos = {
      {"the document cannot be built", {},
       [](const DmNFE::ResultadoVenda&) -> std::string { throw std::runtime_error("sem certificado"); }, {}},
      {"a failure just before the commit", {}, {}, [] { throw std::runtime_error("queda"); }},
      // A receivable without its person is refused by the data layer, after the note and items.
      {"a receivable refused",
       [](DmNFE::GravacaoVenda& v) {
         v.nota.cadastro_id.reset();
       },
       {}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    DmNFE::GravacaoVenda v = gravacao();
    if (c.preparar) c.preparar(v);
    EXPECT_ANY_THROW(gravar(v, c.documento, c.antesDoCommit));
    nadaGravado();
    EXPECT_EQ(dm().somaPagamentos(pdv->chavePagamentos).quantidade, 2);
    EXPECT_EQ(dm().somaPagamentos(pdv->chavePagamentos).soma, Currency::fromInt(24));
  }
  // Outside a transaction the number's lock would not hold to the end: nothing is written.
  EXPECT_THROW(dm().gravarVenda(gravacao()), std::logic_error);
  nadaGravado();
  // Put right, the same sale records whole.
  const DmNFE::ResultadoVenda r = gravar(gravacao());
  EXPECT_EQ(r.numero, 120);
  EXPECT_EQ(linhas("nfe_produto_nota"), 2);
  EXPECT_EQ(linhas("financeiro"), 2);
}

TEST_F(DmNFEVendaTest, TheRecordedSaleIsReadBackWithItsCustomerAndItems) {
  adicionarProduto(6, 3);
  adicionarProduto(8, 2);
  const DmNFE::ResultadoVenda r = gravar(gravacao());
  const auto lida = dm().lerVendaGravada(r.idnfe);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->numero, 120);
  EXPECT_EQ(lida->valor, Currency::fromInt(38));
  ASSERT_EQ(lida->itens.size(), 2u);
  EXPECT_EQ(lida->itens[0].descricao, "CANETA");
  EXPECT_DOUBLE_EQ(lida->itens[1].quant_com, 2);
  EXPECT_EQ(dm().numeroDaNota(r.idnfe), "120");
  EXPECT_FALSE(dm().lerVendaGravada(r.idnfe + 1));
  EXPECT_FALSE(dm().numeroDaNota(r.idnfe + 1));
}

}  // namespace
