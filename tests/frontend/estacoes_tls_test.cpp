// Two tills and two NF-e windows on two stations of one shop, each station a root folder holding
// only the station files the server's script made (conexao.cnf and ca.pem) and no database
// variable: every controller on its own connection over TCP with checked TLS, as the station
// account, to a server of scripts/dbserver.sh start --listen 127.0.0.1 --port <free port>.
// Every sale and draft whole, no number or key twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/window_factory.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/pdv/frm_cad_nfce_dados.h"
#include "platform/clock.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/frontend/cadastro_pelo_editor.h"
#include "tests/frontend/estacao_tls.h"
#include "tests/frontend/verificador_arquivo.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
// The point of sale sending for real, the NFC-e list settling, and the archive they share.
#include "app/consulta_grade.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/run_command.h"
#include "tests/support/sefaz_checks.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using estacaotls::Estacao;

class EstacoesTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each suite has a server of its own: the products are made again in its database.
    produtos.clear();
    servidor = new dbtest::ServidorEmRede();
  }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }

  void SetUp() override {
    a = std::make_unique<Estacao>(*servidor, clock);
    b = std::make_unique<Estacao>(*servidor, clock);
    // F9 signs the sale's note, its QR code included: the certificate and the CSC.
    for (Estacao* e : {a.get(), b.get()})
      std::ofstream(e->raiz / "vondrel.ini", std::ios::app) << "[Geral]\nIdToken=1\nToken=123456789012345678901234567890123456\n";
    // Each test starts from the seed's issuer with no sale or draft, as the point of sale's tests do.
    // The rows of earlier tests go as the server's administrator takes them away: the database
    // lets no station delete an authorised note's rows or the archive.
    auto administrador = dbtest::abrir(dbtest::noServidor(servidor->socket(), a->db->databaseName()));
    for (const char* t : {"nfe_pagamento", "financeiro", "movimento_estoque", "nfe_frete", "nfe_fatura",
                          "nfe_produto_nota", "nfe_dados", "venda_temp", "arquivolog", "nfe_xml"})
      administrador->exec(std::string("delete from ") + t);
    a->db->executarSql("update nfe_info set NUMERO = 119, MODELO = 65 where TIPOIMPRESSAO = 4");
    a->db->executarSql("update nfe_info set NUMERO = 0 where TIPOIMPRESSAO = 1");
    a->db->executarSql("update nfe_info set TIPONF = 1, TIPOPAG = 1");
    a->db->executarSql("update emitente set CRT = 1, CEP = '01001-000' where NFE_EMITENTE_ID = 1");
    a->db->executarSql("insert ignore into cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, ATIVO, TIPO_PESSOA) "
                       "values (10, 'CLIENTE PAULISTA LTDA', '12345678909', 3830, 'S', 1)");
    if (produtos.empty()) {
      // Two products as their editor saves them at a station, under the Simples Nacional issuer.
      const testsupport::Caixas listas = {
          {"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}, {"ICMS_CSON", "102"}};
      for (const testsupport::Caixas& c :
           {testsupport::Caixas{{"cProd", "T1"}, {"DESCRICAO", "CANETA"}, {"NCM", "96081000"}, {"PRECO", "10"}},
            testsupport::Caixas{{"cProd", "T2"}, {"DESCRICAO", "BORRACHA"}, {"NCM", "40169200"}, {"PRECO", "2,5"}}}) {
        testsupport::Caixas caixas = c;
        caixas.push_back({"PIS_pPIS", "1,65"});
        caixas.push_back({"COFINS_pCOFINS", "7,6"});
        produtos.push_back(testsupport::produtoPeloEditor(*a->ctx, ui, caixas, listas));
      }
    }
    // The stock is the movements' triggers' alone: set by the administrator.
    for (long long p : produtos)
      administrador->exec("insert into estoque (PRODUTO_ID, qtd_estoque) values (" + std::to_string(p) +
                          ", 1000) on duplicate key update qtd_estoque = 1000");
    ui.shown.clear();
  }

  std::unique_ptr<FrmCadNFCeDados> caixa(FiscalContext& f) {
    auto p = std::make_unique<FrmCadNFCeDados>(f, ui);
    p->impressoraInstalada = [](const std::string&) { return true; };
    // The send stands in as settled: the sale keeps the 'N' and the key F9 wrote.
    p->substituirEnvio = [](FrmCadNFCeDados& j) {
      j.fctx.app.dmDb.executarSql("call vondrel_apagar_marca_incerta(?)", {j.idnfe});
    };
    p->modoNovo = true;
    p->emit_nfce_id = 1;
    p->FormCreate();
    p->FormActivate();
    return p;
  }
  static void vender(FrmCadNFCeDados& p, long long produto, const std::string& qtd) {
    p.campopesq = 1;
    p.escolherPorDescricao(static_cast<int>(produto));
    p.edtQuantidade = qtd;
    p.adicionarItem();
  }
  std::unique_ptr<FrmCadNfeDados> nfe(FiscalContext& f) {
    auto j = std::make_unique<FrmCadNfeDados>(f, ui);
    j->FormActivate();
    j->setCampo(j->nota(), "CADASTRO_ID", 10);
    j->aoMudarDestinatario();
    return j;
  }
  static void item(FrmCadNfeDados& j, long long produto, double q, double u) {
    j.produtoSelecionado = static_cast<int>(produto);
    j.edtQuant = q;
    j.edtValorUnit = u;
    j.inserirItem();
  }
  std::string duplicados(const std::string& coluna) {
    return a->valor("select count(*) from (select " + coluna + " from nfe_dados group by " + coluna +
                    " having count(*) > 1) d");
  }

  static inline dbtest::ServidorEmRede* servidor = nullptr;
  static inline std::vector<long long> produtos;
  platform::FixedClock clock{platform::DateTime(2026, 1, 12, 15, 30, 45)};
  testsupport::ScriptedUi ui;
  // No database variable of the test's environment: the station files alone name the server.
  ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr},
      queryUser_{"CORVANEX_DB_QUERY_USER", nullptr}, queryPassword_{"CORVANEX_DB_QUERY_PASSWORD", nullptr};
  std::unique_ptr<Estacao> a, b;
};

// Two tills under one login: each its own connection, as the person's own account over TLS.
TEST_F(EstacoesTlsTest, EachStationIsThePersonsOwnAccountOverTlsOnItsOwnConnection) {
  for (Estacao* e : {a.get(), b.get()}) {
    EXPECT_EQ(e->valor("select current_user()").rfind("corvanexdb.caixa1@", 0), 0u);
    EXPECT_EQ(e->usuario.sPermiID, "1");
    EXPECT_NE(e->valor("select variable_value from information_schema.session_status "
                       "where variable_name = 'Ssl_cipher'"),
              "");
  }
  EXPECT_NE(a->valor("select connection_id()"), b->valor("select connection_id()"));
}

TEST_F(EstacoesTlsTest, TwoTillsRingingUpAtOnceRecordEverySaleWholeWithNoNumberOrKeyTwice) {
  auto pa = caixa(*a->fctx);
  auto pb = caixa(*b->fctx);
  EXPECT_NE(pa->chavePagamentos, pb->chavePagamentos);
  constexpr int kRodadas = 4;
  std::set<std::string> vendas;
  for (int r = 0; r < kRodadas; ++r) {
    SCOPED_TRACE(r);
    // Both tills hold a sale in progress before either records; they take turns at F9 first.
    vender(*pa, produtos[0], "2");  // 20,00
    vender(*pb, produtos[1], "3");  // 7,50
    vender(*pb, produtos[0], "1");  // 10,00
    vender(*pa, produtos[1], "1");  // 2,50
    FrmCadNFCeDados& primeiro = r % 2 ? *pb : *pa;
    FrmCadNFCeDados& segundo = r % 2 ? *pa : *pb;
    ASSERT_TRUE(primeiro.concluirVenda());
    const std::string id1 = a->valor("select max(NFE_DADOS_ID) from nfe_dados");
    ASSERT_TRUE(segundo.concluirVenda());
    const std::string id2 = b->valor("select max(NFE_DADOS_ID) from nfe_dados");
    ASSERT_NE(id1, id2);
    EXPECT_TRUE(vendas.insert(id1).second);
    EXPECT_TRUE(vendas.insert(id2).second);
    // Numbers in the order the tills recorded.
    EXPECT_EQ(a->valor("select NUMERO from nfe_dados where NFE_DADOS_ID = " + id1), std::to_string(120 + 2 * r));
    EXPECT_EQ(b->valor("select NUMERO from nfe_dados where NFE_DADOS_ID = " + id2), std::to_string(121 + 2 * r));
  }
  // Every sale whole: its two items, its total, its number, key and mark, its payment and receivable.
  const std::string total_a = "22.50", total_b = "17.50";
  for (const std::string& id : vendas) {
    SCOPED_TRACE(id);
    EXPECT_EQ(a->valor("select concat(MODELO, ' ', EMITIDA, ' ', length(CHAVENFE), ' ', substr(CHAVENFE, 26, 9) + 0 "
                       "= NUMERO) from nfe_dados where NFE_DADOS_ID = " + id),
              "65 N 44 1");
    const std::string itens = a->valor("select concat(count(*), ' ', round(sum(VALOR_TOTAL_COM), 2)) from "
                                       "nfe_produto_nota where NFE_DADOS_ID = " + id);
    EXPECT_TRUE(itens == "2 " + total_a || itens == "2 " + total_b) << itens;
    EXPECT_EQ(a->valor("select count(*) from financeiro where ORIGEM = 'NFSE' and ORIGEM_ID = " + id), "1");
  }
  EXPECT_EQ(a->valor("select count(*) from nfe_dados"), std::to_string(2 * kRodadas));
  EXPECT_EQ(duplicados("NFE_EMITENTE_ID, MODELO, SERIE, NUMERO"), "0");
  EXPECT_EQ(duplicados("CHAVENFE"), "0");
  EXPECT_EQ(a->valor("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), std::to_string(119 + 2 * kRodadas));
  EXPECT_EQ(a->valor("select count(*) from nfe_pagamento where NFE_DADOS_ID < 0"), "0");
  EXPECT_EQ(a->valor("select count(*) from venda_temp"), "0");
  pa->descartarVenda();
  pb->descartarVenda();
}

TEST_F(EstacoesTlsTest, TwoNFeDraftsOnTwoStationsTakeNAndNPlusOneAndKeepThemAtTheNextSave) {
  auto na = nfe(*a->fctx);
  auto nb = nfe(*b->fctx);
  // Both show the same next number, as information only.
  EXPECT_EQ(na->nota().fieldByName("NUMERO").toInt(), 1);
  EXPECT_EQ(nb->nota().fieldByName("NUMERO").toInt(), 1);
  item(*na, produtos[0], 1, 10);
  item(*nb, produtos[1], 2, 2.5);
  item(*nb, produtos[0], 1, 10);
  ASSERT_TRUE(nb->gravarNota());
  ASSERT_TRUE(na->gravarNota());
  EXPECT_EQ(nb->nota().fieldByName("NUMERO").toInt(), 1);
  EXPECT_EQ(na->nota().fieldByName("NUMERO").toInt(), 2);
  EXPECT_NE(na->idnfe, nb->idnfe);
  ASSERT_TRUE(na->gravarNota());
  ASSERT_TRUE(nb->gravarNota());
  EXPECT_EQ(a->valor("select group_concat(NUMERO order by NUMERO) from nfe_dados where MODELO = 55"), "1,2");
  EXPECT_EQ(a->valor("select NUMERO from nfe_info where TIPOIMPRESSAO = 1"), "2");
  // Each draft whole, with its own items and freight row.
  EXPECT_EQ(a->valor("select count(*) from nfe_produto_nota where NFE_DADOS_ID = " + std::to_string(na->idnfe)), "1");
  EXPECT_EQ(a->valor("select count(*) from nfe_produto_nota where NFE_DADOS_ID = " + std::to_string(nb->idnfe)), "2");
  for (int id : {na->idnfe, nb->idnfe})
    EXPECT_EQ(a->valor("select count(*) from nfe_frete where NFE_DADOS_ID = " + std::to_string(id)), "1");
  EXPECT_EQ(duplicados("NFE_EMITENTE_ID, MODELO, SERIE, NUMERO"), "0");
  na->FormDestroy();
  nb->FormDestroy();
}

// The station sends NFC-e to `sefaz`: notes to "/ws/nfce", the protocol query to "/ws/consulta",
// with the test company's certificate and CSC; a window created afresh reads the settings.
void enviarNFCePara(Estacao& e, const testsupport::FakeSefaz& sefaz) {
  std::ofstream(e.raiz / "FyxoNFeServicos.ini")
      << "[NFCe_SP_H]\nNfeAutorizacao_4.00=" << sefaz.url("/ws/nfce") << "\nNfeRetAutorizacao_4.00="
      << sefaz.url("/ws/nfce") << "\nNfeConsultaProtocolo_4.00=" << sefaz.url("/ws/consulta")
      << "\nURL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"
         "\nURL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n";
  std::ofstream(e.raiz / "vondrel.ini") << "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho="
                                        << sefazteste::pki("empresa.pfx")
                                        << "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nPathSchemas=\n"
                                           "IdToken=1\nToken=123456789012345678901234567890123456\n[WebService]\nUF=SP\n"
                                           "Ambiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=120000\n";
  e.componentes->setArquivoCA(sefazteste::pki("ca-rfb.pem"));
}

// What a station does runs with its own root folder, as its program would.
ScopedEnv naRaiz(Estacao& e) { return ScopedEnv("CORVANEX_ROOT", e.raiz.path().c_str()); }

// The point of sale sending for real to the stateful fake authority, the receipt printed to a PDF.
class EstacoesTlsEnvioTest : public EstacoesTlsTest {
 protected:
  void SetUp() override {
    EstacoesTlsTest::SetUp();
    testsupport::FakeSefaz::Reply autoridade;
    autoridade.authority = true;
    sefaz.script("/ws/nfce", {autoridade});
    sefaz.script("/ws/consulta", {autoridade});
    enviarNFCePara(*a, sefaz);
    enviarNFCePara(*b, sefaz);
  }
  std::unique_ptr<FrmCadNFCeDados> caixaQueEnvia(Estacao& e) {
    auto p = caixa(*e.fctx);
    p->substituirEnvio = nullptr;
    return p;
  }
  // The NFe element of the first note the authority received with `chave`.
  std::string recebida(const std::string& chave) {
    for (const auto& r : sefaz.requests()) {
      const std::string& m = r.checks.message;
      if (m.find("<enviNFe") == std::string::npos || m.find("Id=\"NFe" + chave + "\"") == std::string::npos) continue;
      const size_t inicio = m.find("<NFe"), fim = m.find("</NFe>");
      if (inicio != std::string::npos && fim != std::string::npos) return m.substr(inicio, fim + 6 - inicio);
    }
    return {};
  }
  std::string mostrado() {
    std::string t;
    for (const auto& m : ui.shown) t += m.kind + ": " + m.text + "\n";
    return t;
  }
  static std::string semDeclaracao(const std::string& xml) {
    const size_t inicio = xml.find("<NFe");
    return inicio == std::string::npos ? std::string() : xml.substr(inicio);
  }

  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  TempDir saida;
  ScopedEnv impressoras_{"CORVANEX_PRINTERS", ("Caixa=" + (saida.path() / "caixa.pdf").string()).c_str()};
};

TEST_F(EstacoesTlsEnvioTest, ASaleSentAtOneStationIsKeptForEveryStationAsTheVeryBytesTheAuthorityReceived) {
  std::string chave;
  {
    auto r = naRaiz(*a);
    auto p = caixaQueEnvia(*a);
    vender(*p, produtos[0], "2");
    vender(*p, produtos[1], "1");
    ASSERT_TRUE(p->concluirVenda()) << mostrado();
    const std::string id = std::to_string(p->idGravado);
    ASSERT_EQ(a->valor("select EMITIDA from nfe_dados where NFE_DADOS_ID = " + id), "S");
    chave = a->valor("select CHAVENFE from nfe_dados where NFE_DADOS_ID = " + id);
    p->descartarVenda();
  }
  ASSERT_EQ(chave.size(), 44u);
  // The other station reads it from the database, its own Docs empty.
  auto r = naRaiz(*b);
  EXPECT_FALSE(std::filesystem::exists(b->raiz.path() / "Docs" / (chave + "-nfe.xml")));
  const std::vector<std::string> versoes = frontend::arquivo::lerAssinadas(*b->db, chave);
  ASSERT_EQ(versoes.size(), 1u);
  EXPECT_EQ(versoes[0].rfind("<?xml", 0), 0u);
  const std::string enviada = recebida(chave);
  ASSERT_FALSE(enviada.empty());
  EXPECT_EQ(semDeclaracao(versoes[0]), enviada);
  // Its digest is the one the authority's protocol names.
  const auto autorizadas = sefaz.authorisations();
  ASSERT_EQ(autorizadas.size(), 1u);
  const auto registros = frontend::arquivo::registros(*b->db, chave, frontend::arquivo::Tipo::Assinada);
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_EQ(registros[0].digestValue, autorizadas[0].digVal);
  EXPECT_EQ(frontend::arquivo::digestDoDocumento(versoes[0]), autorizadas[0].digVal);
  EXPECT_EQ(std::to_string(registros[0].nfeDadosId),
            b->valor("select NFE_DADOS_ID from nfe_dados where CHAVENFE = '" + chave + "'"));
}

// A till whose send reached the authority but which never recorded the answer (held by the line,
// the till's program ended meanwhile): "Transmitir para SEFAZ" at the other station, whose Docs is
// empty, finds the key authorised and files the version the till signed and stored, joined to the
// authority's protocol: never built or signed again, not sent a second time.
TEST_F(EstacoesTlsEnvioTest, ASendHeldWhenItsTillEndedIsSettledAtTheOtherStationFromTheStoredVersion) {
  int id = 0;
  std::string chave, guardada, digValDaSefaz;
  std::thread envio;
  sefaz.hold("/ws/nfce");
  {
    auto r = naRaiz(*a);
    auto p = caixa(*a->fctx);
    // The till's send ends before its window does, whatever the checks below found.
    struct FimDoEnvio {
      testsupport::FakeSefaz& sefaz;
      std::thread& envio;
      ~FimDoEnvio() {
        sefaz.release("/ws/nfce");
        if (envio.joinable()) envio.join();
      }
    } fimDoEnvio{sefaz, envio};
    // The till sends the note F9 signed and stored; its program ends while the answer is held,
    // so nothing of the answer is ever recorded by it.
    p->substituirEnvio = [&](FrmCadNFCeDados& j) {
      fiscal::FyxoNFe* nfe = &j.componente().NFe();
      envio = std::thread([nfe] {
        try {
          nfe->Enviar("1", false, true, false);
        } catch (const std::exception&) {
        }
      });
      ASSERT_TRUE(sefaz.waitHeld("/ws/nfce"));
    };
    vender(*p, produtos[0], "3");
    ASSERT_TRUE(p->concluirVenda()) << mostrado();
    id = p->idGravado;
    chave = a->valor("select CHAVENFE from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
    // The window stays (its component waits for the held answer) until the thread is done.
    {
      auto rb = naRaiz(*b);
      ASSERT_EQ(chave.size(), 44u);
      EXPECT_EQ(b->valor("select EMITIDA from nfe_dados where NFE_DADOS_ID = " + std::to_string(id)), "N");
      const auto arquivo = b->raiz.path() / "Docs" / (chave + "-nfe.xml");
      EXPECT_FALSE(std::filesystem::exists(arquivo));

      FrmVisNFCe lista(*b->fctx, ui);
      lista.FormCreate();
      lista.FormActivate();
      lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_DADOS_ID", QVariant(id));
      ASSERT_GE(lista.linhaAtual, 0);
      ui.shown.clear();
      lista.transmitirParaSefaz();
      // The outcome in words, and nothing else.
      const auto mensagens = ui.messages();
      ASSERT_EQ(mensagens.size(), 1u);
      EXPECT_EQ(mensagens[0].rfind("NFC-e nº ", 0), 0u) << mensagens[0];
      EXPECT_NE(mensagens[0].find(" autorizada, protocolo "), std::string::npos) << mensagens[0];

      const auto autorizadas = sefaz.authorisations();
      ASSERT_EQ(autorizadas.size(), 1u);
      EXPECT_EQ(sefaz.sends(chave), 1);
      EXPECT_EQ(b->valor("select concat(EMITIDA, ' ', PROTOCOLO) from nfe_dados where NFE_DADOS_ID = " +
                         std::to_string(id)),
                "S " + autorizadas[0].nProt);
      // One signed version, the till's: digVal = its digest = the authority's.
      const std::vector<std::string> versoes = frontend::arquivo::lerAssinadas(*b->db, chave);
      ASSERT_EQ(versoes.size(), 1u);
      guardada = versoes[0];
      digValDaSefaz = autorizadas[0].digVal;
      EXPECT_EQ(frontend::arquivo::digestDoDocumento(versoes[0]), autorizadas[0].digVal);
      const auto registros = frontend::arquivo::registros(*b->db, chave, frontend::arquivo::Tipo::Assinada);
      ASSERT_EQ(registros.size(), 1u);
      EXPECT_EQ(registros[0].digestValue, autorizadas[0].digVal);
      // The processed note this station files holds those bytes and the authority's protocol.
      const std::string salvo = testsupport::readFile(arquivo);
      EXPECT_NE(salvo.find(semDeclaracao(versoes[0])), std::string::npos);
      EXPECT_NE(salvo.find("<digVal>" + autorizadas[0].digVal + "</digVal>"), std::string::npos);
      EXPECT_NE(salvo.find("<nProt>" + autorizadas[0].nProt + "</nProt>"), std::string::npos);
      const auto erros = testsupport::validateAgainst(
          salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
      EXPECT_TRUE(erros.empty()) << erros.front();
      const auto xmlsec = testsupport::runCommand("xmlsec1 --verify --trusted-pem '" +
                                                  sefazteste::pki("ca-rfb.pem") +
                                                  "' --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe '" +
                                                  arquivo.string() + "' 2>&1");
      EXPECT_EQ(xmlsec.status, 0) << xmlsec.output;
    }
    p->descartarVenda();
  }
  // The stored version is the very note the till sent (the request is logged once answered).
  EXPECT_EQ(semDeclaracao(guardada), recebida(chave));

  // An outside checker, with the database's client, gzip, sha256sum, xmllint and xmlsec1 only: the
  // signed version and the authorised note, each whole, valid and verifying; the signed version is
  // what the authority received, and the authorised note's digVal its digest and the authority's.
  testsupport::TempDir fora;
  const auto documentos =
      testsupport::verificarArquivoDeFora(servidor->estacao(), fora.path(), sefazteste::pki("ca-rfb.pem"),
                                          "-ucorvanexdb.caixa1 -p" + estacaotls::Pessoa{}.senha());
  ASSERT_EQ(documentos.size(), 2u);
  for (const auto& d : documentos) {
    EXPECT_EQ(d.chave, chave);
    EXPECT_EQ(d.nfeDadosId, id);
  }
  EXPECT_EQ(documentos[0].tipo, "assinada");
  EXPECT_EQ(semDeclaracao(documentos[0].xml), recebida(chave));
  EXPECT_EQ(documentos[0].digest, digValDaSefaz);
  EXPECT_EQ(documentos[1].tipo, "autorizada");
  EXPECT_NE(documentos[1].xml.find("<digVal>" + digValDaSefaz + "</digVal>"), std::string::npos);
  EXPECT_NE(documentos[1].xml.find(semDeclaracao(documentos[0].xml)), std::string::npos);
}

// F9 at a station signing inside its transaction: a failure after the signature (the commit
// refused at its last moment, or a note its certificate may not sign) leaves no row, no document
// and no number for either station, and nothing sent.
TEST_F(EstacoesTlsEnvioTest, F9FailingAfterTheSignatureLeavesNoRowNoDocumentAndNoNumber) {
  auto r = naRaiz(*a);
  const std::string documentos = b->valor("select count(*) from nfe_xml");
  const auto nada = [&] {
    EXPECT_EQ(b->valor("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(b->valor("select count(*) from nfe_xml"), documentos);
    EXPECT_EQ(b->valor("select count(*) from financeiro"), "0");
    EXPECT_EQ(b->valor("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
    EXPECT_TRUE(sefaz.requests().empty());
  };
  {
    auto p = caixaQueEnvia(*a);
    p->antesDoCommit = [&] {
      // The signed version is in the transaction by then.
      EXPECT_EQ(a->valor("select count(*) from nfe_xml"), std::to_string(std::stoi(documentos) + 1));
      throw std::runtime_error("queda");
    };
    vender(*p, produtos[0], "1");
    EXPECT_THROW(p->concluirVenda(), std::runtime_error);
    EXPECT_TRUE(p->vendaAberta);
    nada();
    p->descartarVenda();
  }
  {
    // The other company's certificate: its signature of this issuer's note is refused.
    std::ofstream(a->raiz.path() / "vondrel.ini")
        << "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho="
        << sefazteste::pki("outro_emitente.pfx")
        << "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nPathSchemas=\nIdToken=1\n"
           "Token=123456789012345678901234567890123456\n[WebService]\nUF=SP\nAmbiente=1\nTimeOut=120000\n";
    auto p = caixaQueEnvia(*a);
    vender(*p, produtos[0], "1");
    try {
      p->concluirVenda();
      ADD_FAILURE() << "F9 recorded a note its certificate may not sign";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()).rfind(FrmCadNFCeDados::kMsgNaoGerou, 0), 0u) << e.what();
    }
    EXPECT_TRUE(p->vendaAberta);
    nada();
    p->descartarVenda();
  }
}

}  // namespace
