// Several tills and stations on one database at once, each on its own connection, interleaved step
// by step through the real controllers: every id comes from the insert, every NF-e and NFC-e
// number is taken once under the issuer's lock, a split stays with its own sale, and a recording
// that cannot finish leaves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "app/notes/dm_nota.h"
#include "app/notes/frm_cad_nota_saida.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/pdv/frm_cad_nfe_pagamento.h"
#include "tests/frontend/pdv/pdv_fixture.h"

namespace {

using platform::Currency;

// A second station: its own connection, data modules, component factory and contexts.
struct Estacao {
  Estacao(UsuarioLogado& usuario, platform::Clock& clock, WindowFactory& janelas, const std::filesystem::path& ini)
      : db(std::make_unique<DmDb>()),
        dmNFE(*db),
        dmNota(*db),
        componentes(*db, ini),
        ctx(AppContext{*db, usuario, clock, janelas}),
        fctx(FiscalContext{ctx, dmNFE, componentes}) {
    ctx.dmNota = &dmNota;
    db->nomeimpressora = "Caixa";
    db->LeitorCB = true;
    db->insereQuantidade = false;
  }
  std::unique_ptr<DmDb> db;
  DmNFE dmNFE;
  DmNota dmNota;
  frontend::FabricaComponenteFiscal componentes;
  AppContext ctx;
  FiscalContext fctx;
};

class EstacoesTest : public PdvFixture {
 protected:
  void SetUp() override {
    PdvFixture::SetUp();
    db->executarSql("delete from nota");
    db->executarSql("delete from movimento");
    db->executarSql("delete from venda_temp");
    db->executarSql("update nfe_info set NUMERO = 0 where TIPOIMPRESSAO = 1");
    db->executarSql("insert into cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, ATIVO, TIPO_PESSOA) values "
                    "(10, 'CLIENTE PAULISTA LTDA', '12345678909', 3830, 'S', 1)");
    db->executarSql("insert ignore into estoque (PRODUTO_ID, qtd_estoque) values (6, 100), (7, 100), (8, 100)");
    outra = std::make_unique<Estacao>(usuario, clock, janelas, componentes->arquivoIni());
  }
  void TearDown() override {
    for (auto* j : {&nfeA, &nfeB})
      if (*j) (*j)->FormDestroy();
    nfeA.reset();
    nfeB.reset();
    pdvB.reset();
    outra.reset();
    db->executarSql("delete from cadastro where CADASTRO_ID = 10");
    PdvFixture::TearDown();
  }

  std::unique_ptr<FrmCadNFCeDados> caixa(FiscalContext& f) {
    auto p = std::make_unique<FrmCadNFCeDados>(f, ui);
    p->impressoraInstalada = [](const std::string&) { return true; };
    p->substituirEnvio = envioAcertado;
    p->modoNovo = true;
    p->emit_nfce_id = 1;
    p->FormCreate();
    p->FormActivate();
    return p;
  }
  static void vender(FrmCadNFCeDados& p, int produto, const std::string& qtd) {
    p.campopesq = 1;
    p.escolherPorDescricao(produto);
    p.edtQuantidade = qtd;
    p.adicionarItem();
  }
  // The split window of the till's pending sale, paid with (type, amount) pairs and kept.
  void dividir(FrmCadNFCeDados& p, FiscalContext& f, const std::vector<std::pair<const char*, const char*>>& pagos) {
    FrmCadNfePagamento s(f.app, f.dmNFE, ui);
    s.FormCreate();
    s.iddanota = p.chavePagamentos;
    s.EdtTotal = p.edtTotal;
    s.FormActivate();
    for (const auto& [tipo, valor] : pagos) {
      ui.windowResults.push_back({true, {{"edtTipopag", tipo}, {"edtValor", valor}}});
      s.adicionarPagamento();
    }
    s.BtnGravarClick();
    p.mostrarPagamentos();
  }
  std::unique_ptr<FrmCadNfeDados> nfe(FiscalContext& f) {
    auto j = std::make_unique<FrmCadNfeDados>(f, ui);
    j->FormActivate();
    j->setCampo(j->nota(), "CADASTRO_ID", 10);
    j->aoMudarDestinatario();
    return j;
  }
  static void item(FrmCadNfeDados& j, int produto, double q, double u) {
    j.produtoSelecionado = produto;
    j.edtQuant = q;
    j.edtValorUnit = u;
    j.inserirItem();
  }
  std::unique_ptr<FrmCadNotaSaida> notaDe(AppContext& c) {
    auto j = std::make_unique<FrmCadNotaSaida>(c, ui);
    j->FormCreate();
    j->novo = true;
    j->tiponota = -1;
    j->FormShow();
    return j;
  }
  std::string pagamentosDa(int id) {
    return scalar("select group_concat(concat(NFE_TIPOPAG_ID, ':', VALOR) order by NFE_PAGAMENTO_ID) from "
                  "nfe_pagamento where NFE_DADOS_ID = " + std::to_string(id));
  }
  // The id the database gave the last sale recorded (the till is on its next sale, with none).
  int ultimaVenda() { return std::stoi(scalar("select coalesce(max(NFE_DADOS_ID), 0) from nfe_dados")); }
  std::string numeroInfo(int tipo) {
    return scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = " + std::to_string(tipo));
  }

  std::unique_ptr<Estacao> outra;
  std::unique_ptr<FrmCadNFCeDados> pdvB;
  std::unique_ptr<FrmCadNfeDados> nfeA, nfeB;
};

TEST_F(EstacoesTest, TwoTillsWithASplitEachRecordEachSalesPaymentsUnderItsOwnRow) {
  pdvB = caixa(outra->fctx);
  EXPECT_NE(pdv->chavePagamentos, pdvB->chavePagamentos);
  EXPECT_LT(pdv->chavePagamentos, 0);
  EXPECT_EQ(pdv->idnfe, 0);
  vender(*pdv, 6, "2");    // 20,00
  vender(*pdvB, 8, "3");   // 12,00
  dividir(*pdv, *fctx, {{"3", "15,00"}, {"1", "5,00"}});
  vender(*pdvB, 7, "2");   // 5,00
  dividir(*pdvB, outra->fctx, {{"4", "7,00"}, {"1", "10,00"}});
  EXPECT_TRUE(pdvB->edtTipopag_variosVisible);

  ASSERT_TRUE(pdvB->concluirVenda());
  const int idB = ultimaVenda();
  ASSERT_TRUE(pdv->concluirVenda());
  const int idA = ultimaVenda();
  EXPECT_NE(idA, idB);
  EXPECT_EQ(pagamentosDa(idA), "3:15,1:5");
  EXPECT_EQ(pagamentosDa(idB), "4:7,1:10");
  EXPECT_EQ(linhas("nfe_pagamento", "NFE_DADOS_ID < 0"), 0);
  // Numbers in the order the tills recorded, each with its key and 'N' from the recording.
  EXPECT_EQ(scalar("select concat(NUMERO, ' ', EMITIDA, ' ', length(CHAVENFE)) from nfe_dados where NFE_DADOS_ID = " +
                   std::to_string(idB)),
            "120 N 44");
  EXPECT_EQ(scalar("select concat(NUMERO, ' ', EMITIDA, ' ', length(CHAVENFE)) from nfe_dados where NFE_DADOS_ID = " +
                   std::to_string(idA)),
            "121 N 44");
  EXPECT_EQ(scalar("select substr(CHAVENFE, 26, 9) from nfe_dados where NFE_DADOS_ID = " + std::to_string(idA)),
            "000000121");
  EXPECT_EQ(numeroInfo(4), "121");
  EXPECT_EQ(pdv->lblNumNota, "");
  // The next sales start with no id and a split of their own.
  EXPECT_EQ(pdv->idnfe, 0);
  EXPECT_EQ(linhas("financeiro", "ORIGEM = 'NFSE' and ORIGEM_ID in (" + std::to_string(idA) + "," +
                                     std::to_string(idB) + ")"),
            4);  // one receivable per payment of each split
}

TEST_F(EstacoesTest, ABuildErrorAtF9RecordsNothingUsesNoNumberAndKeepsTheSale) {
  db->executarSql("update emitente set CEP = '' where NFE_EMITENTE_ID = 1");
  vender(*pdv, 6, "1");
  dividir(*pdv, *fctx, {{"1", "10,00"}});
  try {
    pdv->concluirVenda();
    FAIL() << "F9 recorded a sale it could not build";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Não foi possível gerar a NFC-e: CEP do emitente inválido: ''");
  }
  EXPECT_EQ(linhas("nfe_dados"), 0);
  EXPECT_EQ(linhas("nfe_produto_nota"), 0);
  EXPECT_EQ(linhas("financeiro"), 0);
  EXPECT_EQ(linhas("movimento_estoque", "ORIGEM = 'NFE_PRODUT'"), 0);
  EXPECT_EQ(numeroInfo(4), "119");
  EXPECT_TRUE(pdv->vendaAberta);
  EXPECT_EQ(pdv->modalResult, ModalResult::None);
  EXPECT_EQ(dmNFE->memProdutos.linhas().size(), 1u);
  EXPECT_EQ(pdv->idnfe, 0);
  // The split is still the window's, and goes with the sale once the issuer is mended.
  EXPECT_EQ(pagamentosDa(pdv->chavePagamentos), "1:10");
  db->executarSql("update emitente set CEP = '01001-000' where NFE_EMITENTE_ID = 1");
  ASSERT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(scalar("select NUMERO from nfe_dados"), "120");
  EXPECT_EQ(pagamentosDa(ultimaVenda()), "1:10");
}

// A note no sale may send (a product whose NCM another station cut to two digits after the item was
// rung up): F9 says why and records nothing; the number it would have taken stays free, so the
// other till's next sale takes it, and the corrected sale the one after.
TEST_F(EstacoesTest, ANoteTheRulesRefuseAtF9LeavesNoRowAndTheOtherTillsNumberUnchanged) {
  vender(*pdv, 6, "1");
  vender(*pdv, 8, "2");
  outra->db->executarSql("update produto set NCM = '96' where PRODUTO_ID = 8");
  dividir(*pdv, *fctx, {{"1", "18,00"}});
  ui.shown.clear();
  EXPECT_FALSE(pdv->concluirVenda());
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_EQ(ui.messages().back(),
            "O produto LAPIS não pode ser vendido como está cadastrado: NCM inválido: '96' (são 8 dígitos). Corrija "
            "o cadastro do produto.");
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "financeiro"}) EXPECT_EQ(linhas(t), 0) << t;
  EXPECT_EQ(linhas("movimento_estoque", "ORIGEM = 'NFE_PRODUT'"), 0);
  EXPECT_EQ(numeroInfo(4), "119");
  EXPECT_TRUE(pdv->vendaAberta);
  EXPECT_EQ(pdv->idnfe, 0);
  EXPECT_EQ(pdv->lblNumNota, "");
  EXPECT_EQ(dmNFE->memProdutos.linhas().size(), 2u);
  EXPECT_EQ(pagamentosDa(pdv->chavePagamentos), "1:18");

  pdvB = caixa(outra->fctx);
  vender(*pdvB, 6, "2");
  ASSERT_TRUE(pdvB->concluirVenda());
  EXPECT_EQ(scalar("select NUMERO from nfe_dados where NFE_DADOS_ID = " + std::to_string(ultimaVenda())), "120");

  // The pencil's record put right, the same sale goes through.
  db->executarSql("update produto set NCM = '96091000' where PRODUTO_ID = 8");
  ASSERT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(scalar("select concat(NUMERO, ' ', EMITIDA) from nfe_dados where NFE_DADOS_ID = " +
                   std::to_string(ultimaVenda())),
            "121 N");
  EXPECT_EQ(pagamentosDa(ultimaVenda()), "1:18");
}

TEST_F(EstacoesTest, AFailureBetweenTheRecordingAndItsCommitLeavesNoRowAndNoNumberUsed) {
  vender(*pdv, 6, "1");
  vender(*pdv, 8, "2");
  pdv->antesDoCommit = [&] {
    // Everything is written by now, inside the transaction.
    EXPECT_EQ(scalar("select concat(count(*), ' ', max(EMITIDA), ' ', max(NUMERO)) from nfe_dados"), "1 N 120");
    throw std::runtime_error("queda de energia");
  };
  EXPECT_THROW(pdv->concluirVenda(), std::runtime_error);
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro"}) EXPECT_EQ(linhas(t), 0) << t;
  EXPECT_EQ(linhas("movimento_estoque", "ORIGEM = 'NFE_PRODUT'"), 0);
  EXPECT_EQ(numeroInfo(4), "119");
  EXPECT_TRUE(pdv->vendaAberta);
  pdv->antesDoCommit = nullptr;
  ASSERT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(scalar("select concat(NUMERO, ' ', EMITIDA) from nfe_dados"), "120 N");
}

TEST_F(EstacoesTest, ANumberLockHeldByAnotherStationEndsInTheRetryMessageWithNothingWritten) {
  vender(*pdv, 6, "1");
  db->session().exec("set session innodb_lock_wait_timeout = 1");
  outra->db->session().begin();
  outra->db->session().query("select NUMERO from NFE_INFO where TIPOIMPRESSAO = 4 for update");
  try {
    pdv->concluirVenda();
    ADD_FAILURE() << "F9 went past another station's lock";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind(std::string(DmDb::kMsgOutroTerminal) + "\r\nDetalhes: Lock wait timeout", 0), 0u)
        << e.what();
  }
  outra->db->session().rollback();
  EXPECT_EQ(linhas("nfe_dados"), 0);
  EXPECT_EQ(linhas("financeiro"), 0);
  EXPECT_TRUE(pdv->vendaAberta);
  ASSERT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(scalar("select NUMERO from nfe_dados"), "120");
}

TEST_F(EstacoesTest, TwoNFeDraftsSavedOneAfterTheOtherAndAtOnceTakeNAndNPlusOne) {
  nfeA = nfe(*fctx);
  nfeB = nfe(outra->fctx);
  // Both show the same next number, as information only.
  EXPECT_EQ(nfeA->nota().fieldByName("NUMERO").toInt(), 1);
  EXPECT_EQ(nfeB->nota().fieldByName("NUMERO").toInt(), 1);
  EXPECT_EQ(nfeA->idnfe, 0);
  item(*nfeA, 6, 1, 10);
  item(*nfeB, 7, 2, 2.5);
  ASSERT_TRUE(nfeB->gravarNota());
  ASSERT_TRUE(nfeA->gravarNota());
  EXPECT_EQ(nfeB->nota().fieldByName("NUMERO").toInt(), 1);
  EXPECT_EQ(nfeA->nota().fieldByName("NUMERO").toInt(), 2);
  EXPECT_NE(nfeA->idnfe, nfeB->idnfe);
  // A second save of the same note keeps its number.
  ASSERT_TRUE(nfeA->gravarNota());
  EXPECT_EQ(scalar("select group_concat(NUMERO order by NUMERO) from nfe_dados where MODELO = 55"), "1,2");
  EXPECT_EQ(numeroInfo(1), "2");
  // One after the other in one window's life.
  nfeA->FormDestroy();
  nfeA = nfe(*fctx);
  item(*nfeA, 8, 1, 4);
  ASSERT_TRUE(nfeA->gravarNota());
  EXPECT_EQ(nfeA->nota().fieldByName("NUMERO").toInt(), 3);
  EXPECT_EQ(scalar("select count(*) from nfe_fatura"), "0");
  EXPECT_EQ(scalar("select NFE_DADOS_ID from nfe_frete where NFE_DADOS_ID = " + std::to_string(nfeA->idnfe)),
            std::to_string(nfeA->idnfe));
}

TEST_F(EstacoesTest, AnOldDraftSharingItsNumberIsRenumberedAtItsNextSaveAndTheWindowSaysSo) {
  nfeA = nfe(*fctx);
  item(*nfeA, 6, 1, 10);
  ASSERT_TRUE(nfeA->gravarNota());
  nfeB = nfe(outra->fctx);
  item(*nfeB, 7, 1, 2.5);
  ASSERT_TRUE(nfeB->gravarNota());
  const int antigo = nfeB->idnfe;
  nfeB->FormDestroy();
  nfeB.reset();
  // What older versions left: two drafts of the issuer with number 1.
  db->executarSql("update nfe_dados set NUMERO = 1 where NFE_DADOS_ID = " + std::to_string(antigo));
  ui.shown.clear();
  nfeB = std::make_unique<FrmCadNfeDados>(outra->fctx, ui);
  nfeB->novo = antigo;
  nfeB->FormActivate();
  ASSERT_TRUE(nfeB->gravarNota());
  EXPECT_EQ(ui.messages().back(), "A numeração da nota foi alterada de 1 para 3: o número 1 já estava em uso.");
  EXPECT_EQ(scalar("select NUMERO from nfe_dados where NFE_DADOS_ID = " + std::to_string(antigo)), "3");
  EXPECT_EQ(numeroInfo(1), "3");
  // The first draft keeps its number: nobody else holds it now.
  ui.shown.clear();
  ASSERT_TRUE(nfeA->gravarNota());
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(scalar("select NUMERO from nfe_dados where NFE_DADOS_ID = " + std::to_string(nfeA->idnfe)), "1");
}

TEST_F(EstacoesTest, ANoteWindowATillAndAnNFeWindowSaveInEveryOrderEachWhole) {
  std::array<int, 3> ordem{0, 1, 2};
  int rodada = 0;
  do {
    SCOPED_TRACE(rodada);
    // Each opened first, before any of them saves: nothing read at opening is inserted later.
    auto nota = notaDe(outra->ctx);
    auto p = caixa(*fctx);
    auto n = nfe(outra->fctx);
    nota->escolherProduto(*outra->dmNota.produtoPorId(6));
    nota->edtqtd = "2";
    nota->inserirProduto();
    vender(*p, 8, "1");
    dividir(*p, *fctx, {{"1", "4,00"}});
    item(*n, 7, 3, 2.5);
    for (int passo : ordem) {
      if (passo == 0) {
        ui.confirms.push_back(false);
        nota->gravarEFechar();
        ASSERT_EQ(nota->modalResult, ModalResult::Ok);
      } else if (passo == 1) {
        ASSERT_TRUE(p->concluirVenda());
      } else {
        ASSERT_TRUE(n->gravarNota());
      }
    }
    const std::string idNota = nota->qryEditNota.NUM_NOTA;
    EXPECT_EQ(scalar("select concat(count(*), ' ', round(sum(VALOR), 2)) from movimento where NOTA_ID = " + idNota),
              "1 20.00");
    const std::string idVenda = scalar("select max(NFE_DADOS_ID) from nfe_dados where MODELO = 65");
    EXPECT_EQ(pagamentosDa(std::stoi(idVenda)), "1:4");
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota where NFE_DADOS_ID = " + idVenda), "1");
    EXPECT_EQ(scalar("select concat(count(*), ' ', sum(QUANT_COM)) from nfe_produto_nota where NFE_DADOS_ID = " +
                     std::to_string(n->idnfe)),
              "1 3");
    ModalResult r = ModalResult::Ok;
    nota->FormClose(r);
    p->descartarVenda();
    n->FormDestroy();
    ++rodada;
  } while (std::next_permutation(ordem.begin(), ordem.end()));
  EXPECT_EQ(rodada, 6);
  EXPECT_EQ(scalar("select count(*) from (select NFE_EMITENTE_ID, MODELO, SERIE, NUMERO from nfe_dados group by 1, "
                   "2, 3, 4 having count(*) > 1) d"),
            "0");
  EXPECT_EQ(numeroInfo(4), "125");
  EXPECT_EQ(numeroInfo(1), "6");
  EXPECT_EQ(scalar("select count(*) from venda_temp"), "0");
}

}  // namespace
