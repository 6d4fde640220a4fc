// An NF-e sent at one station and settled or read at another, each station a root folder holding
// only the station files (its documents folder empty), on its own connection over TCP with checked
// TLS, against the fake authority that keeps state: whichever station settles a note, the
// authorised document is made of the signed version the database holds, the one the authority
// received.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/envio_nota.h"
#include "frontend/config/leitor_configuracao.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/frontend/arquivo_conferido.h"
#include "tests/frontend/cadastro_pelo_editor.h"
#include "tests/frontend/estacao_tls.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/recording_preview.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ui.h"

namespace {

namespace fs = std::filesystem;
using estacaotls::Estacao;
using testsupport::FakeSefaz;
using testsupport::ScopedEnv;
namespace arq = frontend::arquivo;

class EstacoesTlsNFeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servidor = new dbtest::ServidorEmRede(); }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }

  void SetUp() override {
    a = std::make_unique<Estacao>(*servidor, clock);
    b = std::make_unique<Estacao>(*servidor, clock);
    FakeSefaz::Reply autoridade;
    autoridade.authority = true;
    sefaz.script("/ws/nfe", {autoridade});
    sefaz.script("/ws/consulta", {autoridade});
    a->enviarPara(sefaz);
    b->enviarPara(sefaz);
    // The DANFE the window prints after the authorisation goes to a preview that keeps it.
    a->componentes->setPreview(&preview);
    b->componentes->setPreview(&preview);
    // The rows of earlier tests go as the server's administrator takes them away: the database
    // lets no station delete an authorised note's rows or the archive.
    auto administrador = dbtest::abrir(dbtest::noServidor(servidor->socket(), a->db->databaseName()));
    for (const char* t : {"nfe_pagamento", "financeiro", "movimento_estoque", "nfe_frete", "nfe_fatura",
                          "nfe_produto_nota", "nfe_dados", "arquivolog"})
      administrador->exec(std::string("delete from ") + t);
    a->db->executarSql("update nfe_info set NUMERO = 0 where TIPOIMPRESSAO = 1");
    a->db->executarSql("update nfe_info set TIPONF = 1, TIPOPAG = 1, FINNFE = 0");
    a->db->executarSql("update emitente set CRT = 1, CEP = '01001000', UF = 'SP' where NFE_EMITENTE_ID = 1");
    if (!cliente) {
      // A recipient and a product as their editors save them at a station.
      cliente = testsupport::pessoaPeloEditor(
          *a->ctx, ui, 1,
          {{"NOME", "CLIENTE PAULISTA LTDA"}, {"CPF_CNPJ", "12345678909"}, {"CEP", "01310-100"},
           {"LOGRADOURO", "AV PAULISTA"}, {"NUMERO", "1000"}, {"BAIRRO", "BELA VISTA"}},
          "3550308");
      produto = testsupport::produtoPeloEditor(
          *a->ctx, ui,
          {{"cProd", "T1"}, {"DESCRICAO", "CANETA"}, {"NCM", "96081000"}, {"PRECO", "10"}, {"PIS_pPIS", "1,65"},
           {"COFINS_pCOFINS", "7,6"}},
          {{"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}, {"ICMS_CSON", "102"}});
    }
    // The stock is the movements' triggers' alone: set by the administrator.
    administrador->exec("insert into estoque (PRODUTO_ID, qtd_estoque) values (" + std::to_string(produto) +
                        ", 1000) on duplicate key update qtd_estoque = 1000");
    ui.shown.clear();
  }

  // An NF-e of one item in the window of station `e`, ready for "&Gravar e Enviar".
  std::unique_ptr<FrmCadNfeDados> notaPronta(Estacao& e) {
    auto j = std::make_unique<FrmCadNfeDados>(*e.fctx, ui);
    j->FormActivate();
    j->setCampo(j->nota(), "CADASTRO_ID", static_cast<int>(cliente));
    j->aoMudarDestinatario();
    j->produtoSelecionado = static_cast<int>(produto);
    j->edtQuant = 2;
    j->edtValorUnit = 10;
    j->inserirItem();
    return j;
  }
  // Sent at station a, its answer lost and the protocol query down: the row 'N' with its key,
  // though the authority authorised it. Station a's window is closed after it (its process ended).
  long long notaIncertaEmA(int tempoLimite = 120000, FakeSefaz::Fault falha = FakeSefaz::Fault::http500) {
    ScopedEnv raiz("CORVANEX_ROOT", a->raiz.path().c_str());
    a->enviarPara(sefaz, tempoLimite);
    sefaz.inject(falha, FakeSefaz::Service::batch);
    sefaz.inject(FakeSefaz::Fault::http500, FakeSefaz::Service::query);
    auto j = notaPronta(*a);
    j->gravarEEnviar();
    EXPECT_FALSE(j->fechar);
    const long long id = j->idnfe;
    j->FormDestroy();
    return id;
  }
  std::string coluna(long long id, const std::string& c) {
    return b->valor("select " + c + " from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  }
  FakeSefaz::Authorisation autorizacao(const std::string& chave) {
    FakeSefaz::Authorisation achada;
    int n = 0;
    for (const auto& x : sefaz.authorisations())
      if (x.key == chave) {
        achada = x;
        ++n;
      }
    EXPECT_EQ(n, 1);
    return achada;
  }
  int consultas() {
    int n = 0;
    for (const auto& p : sefaz.requests()) n += p.checks.root == "consSitNFe";
    return n;
  }

  static inline dbtest::ServidorEmRede* servidor = nullptr;
  static inline long long cliente = 0, produto = 0;
  platform::FixedClock clock{platform::DateTime(2026, 1, 12, 15, 30, 45)};
  testsupport::ScriptedUi ui;
  testsupport::RecordingPreview preview;
  FakeSefaz sefaz{sefazteste::configuracao()};
  // No database variable of the test's environment: the station files alone name the server.
  ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr},
      queryUser_{"CORVANEX_DB_QUERY_USER", nullptr}, queryPassword_{"CORVANEX_DB_QUERY_PASSWORD", nullptr};
  std::unique_ptr<Estacao> a, b;
};

TEST_F(EstacoesTlsNFeTest, AnNFeAuthorisedAtOneStationIsCopiedAtTheOtherFromTheDatabaseWithoutAskingTheAuthority) {
  long long id = 0;
  {
    ScopedEnv raiz("CORVANEX_ROOT", a->raiz.path().c_str());
    auto j = notaPronta(*a);
    j->gravarEEnviar();
    ASSERT_TRUE(j->fechar) << testing::PrintToString(ui.messages());
    id = j->idnfe;
    j->FormDestroy();
  }
  const std::string chave = coluna(id, "CHAVENFE");
  const auto aut = autorizacao(chave);
  arquivoconferido::conferirEnviadas(*b->db, sefaz, chave);
  arquivoconferido::conferirAutorizada(*b->db, aut, a->raiz / "Docs");

  // Station b's documents folder is empty: its copy comes from the database, no query asked.
  ScopedEnv raiz("CORVANEX_ROOT", b->raiz.path().c_str());
  ASSERT_FALSE(fs::exists(b->raiz / "Docs" / (chave + "-nfe.xml")));
  const int antes = consultas();
  auto comp = b->componentes->criar(frontend::JanelaFiscal::CadNfe);
  ASSERT_EQ(comp.erro, "");
  EXPECT_EQ(frontend::completarArquivoSeFaltar(*b->db, comp.componente->NFe(), id, chave), "");
  EXPECT_EQ(consultas(), antes);
  EXPECT_EQ(testsupport::readFile(b->raiz / "Docs" / (chave + "-nfe.xml")), arq::lerAutorizada(*b->db, chave));
}

TEST_F(EstacoesTlsNFeTest, ASendWhoseAnswerWasHeldAndWhoseStationDiedIsSettledAtTheOtherWithTheVersionTheAuthorityHolds) {
  // The batch's answer held past the client's time-out (shorter, so the test does not wait two
  // minutes; still long enough for a new connection's handshake on a loaded machine).
  const long long id = notaIncertaEmA(20000, FakeSefaz::Fault::holdReply);
  const std::string chave = coluna(id, "CHAVENFE");
  ASSERT_EQ(chave.size(), 44u);
  ASSERT_EQ(coluna(id, "EMITIDA"), "N");
  // Station a's process ends with it: nothing of it is left but the database's rows.
  a.reset();
  const auto aut = autorizacao(chave);

  ScopedEnv raiz("CORVANEX_ROOT", b->raiz.path().c_str());
  ASSERT_FALSE(fs::exists(b->raiz / "Docs"));
  ui.shown.clear();
  auto j = std::make_unique<FrmCadNfeDados>(*b->fctx, ui);
  j->novo = static_cast<int>(id);
  j->FormActivate();
  j->gravarEEnviar();
  EXPECT_TRUE(j->fechar) << testing::PrintToString(ui.messages());
  j->FormDestroy();
  EXPECT_EQ(sefaz.sends(chave), 1);
  EXPECT_EQ(coluna(id, "EMITIDA"), "S");
  EXPECT_EQ(coluna(id, "CHAVENFE"), chave);
  EXPECT_EQ(coluna(id, "PROTOCOLO"), aut.nProt);
  // digVal = the stored version's digest = the authority's, and station b's copy is the archive's.
  arquivoconferido::conferirEnviadas(*b->db, sefaz, chave);
  arquivoconferido::conferirAutorizada(*b->db, aut, b->raiz / "Docs");
}

TEST_F(EstacoesTlsNFeTest, TwoStationsSettlingOneKeyAtOnceLeaveOneAuthorisedDocumentAndNeitherFails) {
  const long long id = notaIncertaEmA();
  const std::string chave = coluna(id, "CHAVENFE");
  ASSERT_EQ(coluna(id, "EMITIDA"), "N");
  const auto aut = autorizacao(chave);
  // Both stations ask about the key; the authority's answers wait until both have asked.
  sefaz.hold("/ws/consulta");
  ScopedEnv raiz("CORVANEX_ROOT", a->raiz.path().c_str());
  auto apurar = [&](Estacao& e) {
    auto comp = e.componentes->criar(frontend::JanelaFiscal::CadNfe);
    if (!comp.erro.empty()) throw std::runtime_error(comp.erro);
    fiscal::FyxoNFe& nfe = comp.componente->NFe();
    nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
    nfe.Configuracoes().Geral().setVersaoDF(fiscal::ve400);
    const auto r = frontend::apurarAntesDoReenvio(*e.db, *e.dmNFE, nfe, frontend::linhaDaNota(*e.db, id), chave);
    if (!r) return std::string("a SEFAZ não conhece a chave");
    return std::string(r->desfecho == frontend::DesfechoEnvio::Autorizada ? "autorizada" : "outro: ") + r->mensagem;
  };
  // Station b lives on a thread of its own (its connection is that thread's).
  std::promise<void> pronta;
  std::string emB;
  std::thread outra([&] {
    try {
      Estacao c(*servidor, clock);
      c.enviarPara(sefaz);
      pronta.set_value();
      emB = apurar(c);
    } catch (const std::exception& e) {
      emB = std::string("erro: ") + e.what();
    }
  });
  pronta.get_future().wait();
  std::thread liberar([&] {
    sefaz.waitHeld("/ws/consulta", 2);
    sefaz.release("/ws/consulta");
  });
  std::string emA;
  try {
    emA = apurar(*a);
  } catch (const std::exception& e) {
    emA = std::string("erro: ") + e.what();
  }
  outra.join();
  liberar.join();
  EXPECT_EQ(emA, "autorizada");
  EXPECT_EQ(emB, "autorizada");
  EXPECT_EQ(coluna(id, "EMITIDA"), "S");
  EXPECT_EQ(coluna(id, "PROTOCOLO"), aut.nProt);
  EXPECT_EQ(sefaz.sends(chave), 1);
  arquivoconferido::conferirAutorizada(*b->db, aut, a->raiz / "Docs");
}

}  // namespace
