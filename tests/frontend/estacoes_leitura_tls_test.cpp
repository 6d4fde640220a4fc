// The shop's documents read at a second station: two roots on one server over TLS, each holding
// only the station files the server's script made (conexao.cnf and ca.pem). Station 1 issues an
// NFC-e at its till and an NF-e at its NF-e window, through the program's roads and the fake
// authority that keeps state; station 2, whose documents folder is empty, reprints both, previews
// the NF-e, archives the month in a ZIP and writes the Sintegra file, every document read from the
// archive in the database.
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/window_factory.h"
#include "frontend/dados/arquivo_xml.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/frontend/estacao_tls.h"
#include "tests/frontend/cadastro_pelo_editor.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// A station's root: the server's station files, the fiscal settings and the authority's addresses.
struct Raiz {
  Raiz(const fs::path& estacaoDoServidor, const testsupport::FakeSefaz& sefaz) {
    fs::copy_file(estacaoDoServidor / "conexao.cnf", pasta / "conexao.cnf");
    fs::copy_file(estacaoDoServidor / "ca.pem", pasta / "ca.pem");
    const std::string certificado = "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                                    sefazteste::pki("empresa.pfx") + "\nSenha=senha123\n";
    testsupport::writeFile(pasta / "FyxoNFeServicos.ini",
                           sefazteste::servicosNFCe(sefaz) + sefazteste::servicosNFe(sefaz));
    testsupport::writeFile(pasta / "pos.ini", certificado +
                                                  "[Geral]\nModeloDF=1\nVersaoDF=3\nIdToken=1\nToken=123456\n"
                                                  "[WebService]\nUF=SP\nAmbiente=1\nTimeOut=120000\n");
    testsupport::writeFile(pasta / "nfe.ini", certificado +
                                                  "[Geral]\nModeloDF=0\nVersaoDF=3\nPathSchemas=\n[WebService]\nUF=SP\n"
                                                  "Ambiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=120000\n");
  }
  fs::path docs() const { return pasta.path() / "Docs"; }
  // bench_frontend run as this station's program: its root, the server from the station file, and
  // the person's own account (`conta`, `senha`) given in the account's variables.
  testsupport::CommandResult bench(const std::string& modo, const std::string& ini, const std::string& opcoes) const {
    return testsupport::runCommand("CORVANEX_ROOT='" + pasta.path().string() + "' CORVANEX_DB_USER='" + conta +
                                   "' CORVANEX_DB_PASSWORD='" + senha + "' CORVANEX_PRINTERS='Caixa=" +
                                   (pasta.path() / "caixa.pdf").string() + ";A4=" +
                                   (pasta.path() / "danfe.pdf").string() + "' " + BENCH_FRONTEND + " " + modo +
                                   " --ini " + (pasta.path() / ini).string() + " --ca " +
                                   sefazteste::pki("ca-rfb.pem") + " --default-printer A4 " + opcoes +
                                   " 2>" + (pasta.path() / "stderr.txt").string());
  }
  std::string erros() const { return testsupport::readFile(pasta.path() / "stderr.txt"); }
  TempDir pasta;
  std::string conta, senha;
};

class EstacoesLeituraTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servidor = new dbtest::ServidorEmRede(); }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }

  void SetUp() override {
    testsupport::FakeSefaz::Reply a;
    a.authority = true;
    for (const char* rota : {"/ws/nfce", "/ws/nfe", "/ws/consulta"}) sefaz.script(rota, {a});
    um = std::make_unique<Raiz>(servidor->estacao(), sefaz);
    dois = std::make_unique<Raiz>(servidor->estacao(), sefaz);
    // Both stations work as the level-1 user "gerente", with the person's own account.
    const estacaotls::Pessoa gerente{"gerente", 1};
    estacaotls::garantirPessoa(*servidor, gerente);
    for (Raiz* r : {um.get(), dois.get()}) {
      r->conta = platform::db::contaDoLogin("corvanexdb", gerente.login).conta;
      r->senha = gerente.senha();
    }
    {
      // The program takes the root folder once, at its connect.
      ScopedEnv r("CORVANEX_ROOT", um->pasta.path().c_str());
      db = std::make_unique<DmDb>();
      const auto entrada = db->entrar(gerente.login, gerente.senha());
      ASSERT_EQ(entrada.situacao, DmDb::Entrada::Aceito) << entrada.texto;
      usuario.sUserLogin = entrada.login;
      usuario.sUserID = entrada.id;
      usuario.sPermiID = entrada.nivel;
    }
    ctx = std::make_unique<AppContext>(AppContext{*db, usuario, clock, janelas});
    // The rows of earlier tests go as the server's administrator takes them away: no station
    // deletes an authorised note's rows, the archive or the log.
    auto administrador = dbtest::abrir(dbtest::noServidor(servidor->socket(), "corvanexdb"));
    for (const char* t : {"nfe_pagamento", "financeiro", "movimento_estoque", "nfe_frete", "nfe_fatura",
                          "nfe_produto_nota", "nfe_dados", "venda_temp", "arquivolog"})
      administrador->exec(std::string("delete from ") + t);
    db->executarSql("update nfe_info set NUMERO = 119, MODELO = 65 where TIPOIMPRESSAO = 4");
    db->executarSql("update nfe_info set NUMERO = 0 where TIPOIMPRESSAO = 1");
    db->executarSql("update nfe_info set TIPONF = 1, TIPOPAG = 1, FINNFE = 0");
    db->executarSql("update parametros set impressora = 'Caixa'");
    db->executarSql("update emitente set CRT = 1, CEP = '01001000', UF = 'SP', TRIB_FED = 0, TRIB_EST = 0 "
                    "where NFE_EMITENTE_ID = 1");
    cliente = testsupport::pessoaPeloEditor(
        *ctx, ui, 1,
        {{"NOME", "MERCADO CENTRAL LTDA"}, {"CPF_CNPJ", "11.444.777/0001-61"}, {"CEP", "01001-000"},
         {"LOGRADOURO", "PRACA DA SE"}, {"NUMERO", "10"}, {"BAIRRO", "SE"}});
    const testsupport::Caixas listas = {
        {"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}, {"ICMS_CSON", "102"}};
    produto = testsupport::produtoPeloEditor(*ctx, ui,
                                             {{"cProd", "L1"}, {"DESCRICAO", "CANETA"}, {"NCM", "96081000"},
                                              {"cEAN", "7891000000014"}, {"cEANTrib", "7891000000014"},
                                              {"PRECO", "10"}, {"PIS_pPIS", "1,65"}, {"COFINS_pCOFINS", "7,6"}},
                                             listas);
    // The stock is the movements' triggers' alone: set by the administrator.
    dbtest::abrir(dbtest::noServidor(servidor->socket(), "corvanexdb"))
        ->exec("insert into estoque (PRODUTO_ID, qtd_estoque) values (" + std::to_string(produto) +
               ", 1000) on duplicate key update qtd_estoque = 1000");
  }
  void TearDown() override {
    ctx.reset();
    db.reset();
  }

  // What the issuing roads keep of an authorised note: its processed document in the archive.
  // Stored here from station 1's own file, for the roads that do not store it themselves; once
  // they do, the archive already holds these very bytes.
  void guardarComoEmitida(const std::string& id, const std::string& chave) {
    frontend::arquivo::Documento d;
    d.nfeDadosId = std::stoll(id);
    d.chave = chave;
    d.tipo = frontend::arquivo::Tipo::Autorizada;
    d.protocolo = db->getCampoTabela("select PROTOCOLO from nfe_dados where NFE_DADOS_ID = " + id);
    d.xml = testsupport::readFile(um->docs() / (chave + "-nfe.xml"));
    d.digestValue = frontend::arquivo::digestDoDocumento(d.xml);
    EXPECT_NE(frontend::arquivo::guardar(*db, d).guarda, frontend::arquivo::Guarda::Diferente);
  }

  static inline dbtest::ServidorEmRede* servidor = nullptr;
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  platform::FixedClock clock{platform::DateTime(2026, 1, 12, 15, 30, 45)};
  testsupport::ScriptedUi ui;
  UsuarioLogado usuario;
  WindowFactory janelas;
  // No database variable of the test's environment: the station files alone name the server.
  ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr},
      queryUser_{"CORVANEX_DB_QUERY_USER", nullptr}, queryPassword_{"CORVANEX_DB_QUERY_PASSWORD", nullptr};
  std::unique_ptr<Raiz> um, dois;
  std::unique_ptr<DmDb> db;
  std::unique_ptr<AppContext> ctx;
  long long cliente = 0, produto = 0;
};

std::set<std::string> entradasDo(const fs::path& arquivo) {
  int erro = 0;
  zip_t* za = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
  std::set<std::string> r;
  if (!za) return r;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) r.insert(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
  zip_close(za);
  return r;
}

TEST_F(EstacoesLeituraTlsTest, ASecondStationWithAnEmptyDocsReadsEveryDocumentOfTheFirstFromTheArchive) {
  // Station 1: a sale at its till and an NF-e at its window, both authorised.
  const auto venda = um->bench("pos", "pos.ini", "--sales 1 --item " + std::to_string(produto) + ":2 --no-stock");
  ASSERT_EQ(venda.status, 0) << venda.output << um->erros();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(venda.output, m, std::regex("venda NFE_DADOS_ID=(\\d+) NUMERO=\\d+ EMITIDA=S "
                                                            "CHAVENFE=(\\d{44}) PROTOCOLO=(\\d+)")))
      << venda.output;
  const std::string idVenda = m[1], chaveVenda = m[2];
  const auto nfe = um->bench("nfe", "nfe.ini",
                             "--customer " + std::to_string(cliente) + " --item " + std::to_string(produto) +
                                 ":1:12.50 --cfop 5102 --action send --view no");
  ASSERT_EQ(nfe.status, 0) << nfe.output << um->erros();
  ASSERT_TRUE(std::regex_search(nfe.output, m, std::regex("nfe NFE_DADOS_ID=(\\d+) NUMERO=\\d+ EMITIDA=S "
                                                          "CHAVENFE=(\\d{44}) PROTOCOLO=(\\d+)")))
      << nfe.output;
  const std::string idNfe = m[1], chaveNfe = m[2], protocoloNfe = m[3];
  guardarComoEmitida(idVenda, chaveVenda);
  guardarComoEmitida(idNfe, chaveNfe);
  ASSERT_FALSE(fs::exists(dois->docs() / (chaveVenda + "-nfe.xml")));

  // Station 2: the reprints find both notes with no file dialog, and time the reading.
  for (const auto& [modo, ini, id] : {std::tuple{"vis-nfce", "pos.ini", idVenda}, std::tuple{"vis-nfe", "nfe.ini", idNfe}}) {
    SCOPED_TRACE(modo);
    const auto r = dois->bench(modo, ini, "--id " + id + " reprint");
    EXPECT_EQ(r.status, 0) << r.output << dois->erros();
    EXPECT_EQ(r.output.find("arquivo:"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("mensagem:"), std::string::npos) << r.output;
    EXPECT_TRUE(std::regex_search(dois->erros(), std::regex("tempo leitura_ms=\\d+\\.\\d+\n"))) << dois->erros();
  }
  // "Visualizar" of the issued NF-e: the authorised DANFE, with its protocol.
  const auto previa = dois->bench("nfe", "nfe.ini", "--open " + idNfe + " --action preview");
  EXPECT_EQ(previa.status, 0) << previa.output << dois->erros();
  EXPECT_NE(previa.output.find("danfe PROTOCOLO=" + protocoloNfe + "\n"), std::string::npos) << previa.output;
  const auto danfe = testsupport::runCommand("pdftotext -layout '" + (dois->pasta.path() / "danfe.pdf").string() + "' -");
  EXPECT_EQ(danfe.output.find("NÃO ENVIADA"), std::string::npos) << danfe.output;

  // The month's ZIP holds both documents under their keys' names.
  const auto zip = dois->bench("zip", "pos.ini", "");
  EXPECT_EQ(zip.status, 0) << zip.output << dois->erros();
  ASSERT_TRUE(std::regex_search(zip.output, m, std::regex("zip=(\\S+) entradas=2\n"))) << zip.output;
  EXPECT_EQ(entradasDo(m[1].str()), (std::set<std::string>{chaveVenda + "-nfe.xml", chaveNfe + "-nfe.xml"}));
  // One message: the file written, with what it holds.
  EXPECT_NE(zip.output.find("mensagem: Arquivo gravado: " + m[1].str() +
                            " (2 notas autorizadas, 0 canceladas com o evento, 0 inutilizações).\n"),
            std::string::npos)
      << zip.output;
  EXPECT_EQ(zip.output.find("mensagem:"), zip.output.rfind("mensagem:")) << zip.output;

  // Sintegra reads both notes and warns of none.
  const auto sintegra = dois->bench("sintegra", "nfe.ini",
                                    "--responsavel ANA --out " + (dois->pasta.path() / "sintegra.txt").string());
  EXPECT_EQ(sintegra.status, 0) << sintegra.output << dois->erros();
  EXPECT_EQ(sintegra.output.find("Documentos sem"), std::string::npos) << sintegra.output;
  EXPECT_TRUE(fs::exists(dois->pasta.path() / "sintegra.txt"));
  EXPECT_FALSE(fs::exists(dois->docs() / (chaveNfe + "-nfe.xml")));
}

}  // namespace
