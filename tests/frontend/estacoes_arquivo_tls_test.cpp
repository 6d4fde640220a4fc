// Two stations of one shop over TCP with checked TLS, each a root folder holding only the station
// files of the server's script: notes issued at the first (authorised by the fake's stateful
// authority and archived with their rows, as the issuing roads archive them) are cancelled and
// corrected at the second, whose documents folder is empty. The second finds each note in the
// shop's archive, opens no file dialog, and archives the events it registers, which the first then
// reads back. The settings files keep their defaults: no document is saved as a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/app_context.h"
#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "app/window_factory.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "frontend/vis/frm_vis_nfe.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/fiscal/nfe/nfe_factory.h"
#include "tests/frontend/estacao_tls.h"
#include "tests/frontend/vis/vis_sefaz.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/recording_preview.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/sefaz_checks.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace arquivo = frontend::arquivo;
using testsupport::ScopedEnv;
using testsupport::TempDir;

constexpr const char* kAutorizacao = "/ws/autorizacao";
constexpr const char* kConsulta = "/ws/consulta";
constexpr const char* kEvento = "/ws/evento";

// One station with the fiscal settings of the test company's certificate, the authority's
// addresses on the fake and nothing else in its root: the settings' defaults save no file.
struct Estacao {
  // Logged in as the level-1 user "gerente", who cancels and corrects notes.
  Estacao(const dbtest::ServidorEmRede& servidor, platform::Clock& clock, const std::string& enderecos) {
    const estacaotls::Pessoa gerente{"gerente", 1};
    estacaotls::garantirPessoa(servidor, gerente);
    fs::copy_file(servidor.estacao() / "conexao.cnf", raiz / "conexao.cnf");
    fs::copy_file(servidor.estacao() / "ca.pem", raiz / "ca.pem");
    ScopedEnv r("CORVANEX_ROOT", raiz.path().c_str());
    db = std::make_unique<DmDb>();
    const DmDb::ResultadoEntrada entrada = db->entrar(gerente.login, gerente.senha());
    if (entrada.situacao != DmDb::Entrada::Aceito)
      throw std::runtime_error("the login of gerente at the station was refused: " + entrada.texto);
    usuario.sUserLogin = entrada.login;
    usuario.sUserID = entrada.id;
    usuario.sPermiID = entrada.nivel;
    ctx = std::make_unique<AppContext>(AppContext{*db, usuario, clock, janelas});
    dmNFE = std::make_unique<DmNFE>(*db);
    std::ofstream(raiz / "FyxoNFeServicos.ini") << enderecos;
    std::ofstream(raiz / "vondrel.ini") << "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho="
                                        << vissefaz::pki("empresa.pfx")
                                        << "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nIdToken=000001\n"
                                           "Token=A1B2C3D4E5F6A1B2C3D4E5F6A1B2C3D4E5F6\nPathSchemas=\n"
                                           "[WebService]\nUF=SP\nAmbiente=1\nTimeOut=120000\n";
    componentes = std::make_unique<frontend::FabricaComponenteFiscal>(*db, raiz / "vondrel.ini");
    componentes->setArquivoCA(vissefaz::pki("ca-rfb.pem"));
    // The correction letter's print goes to a preview the test reads.
    componentes->setPreview(&preview);
    fctx = std::make_unique<FiscalContext>(FiscalContext{*ctx, *dmNFE, *componentes});
  }
  ~Estacao() {
    fctx.reset();
    componentes.reset();
    dmNFE.reset();
  }
  std::string valor(const std::string& sql) { return db->getCampoTabela(sql); }
  // While it lives, the program's folders are this station's.
  std::unique_ptr<ScopedEnv> aqui() { return std::make_unique<ScopedEnv>("CORVANEX_ROOT", raiz.path().c_str()); }

  TempDir raiz;
  testsupport::RecordingPreview preview;
  UsuarioLogado usuario;
  WindowFactory janelas;
  std::unique_ptr<DmDb> db;
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<DmNFE> dmNFE;
  std::unique_ptr<frontend::FabricaComponenteFiscal> componentes;
  std::unique_ptr<FiscalContext> fctx;
};

// Every processed-event file under `pasta`.
bool temArquivoDeEvento(const fs::path& pasta) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(pasta, ec))
    if (e.path().filename().string().find("-procEventoNFe.xml") != std::string::npos) return true;
  return false;
}

class EstacoesArquivoTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servidor = new dbtest::ServidorEmRede(); }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }

  void SetUp() override {
    const std::string enderecos = vissefaz::tabelaDeEnderecos(
        {{"NFe_SP_H",
          {{"NfeAutorizacao_4.00", sefaz.url(kAutorizacao)},
           {"NfeRetAutorizacao_4.00", sefaz.url(kAutorizacao)},
           {"NfeConsultaProtocolo_4.00", sefaz.url(kConsulta)},
           {"RecepcaoEvento_1.00", sefaz.url(kEvento)}}},
         {"NFCe_SP_H",
          {{"NfeAutorizacao_4.00", sefaz.url(kAutorizacao)},
           {"NfeRetAutorizacao_4.00", sefaz.url(kAutorizacao)},
           {"NfeConsultaProtocolo_4.00", sefaz.url(kConsulta)},
           {"RecepcaoEvento_1.00", sefaz.url(kEvento)}}}});
    a = std::make_unique<Estacao>(*servidor, clock, enderecos);
    b = std::make_unique<Estacao>(*servidor, clock, enderecos);
    // The rows of earlier tests go as the server's administrator takes them away: no station
    // deletes an issued note or the log.
    auto administrador = dbtest::abrir(dbtest::noServidor(servidor->socket(), a->db->databaseName()));
    for (const char* t : {"nfe_produto_nota", "nfe_dados", "arquivolog"})
      administrador->exec(std::string("delete from ") + t);
    a->db->executarSql("update emitente set CPF_CNPJ = '11222333000181', UF = 'SP' where NFE_EMITENTE_ID = 1");
    testsupport::FakeSefaz::Reply autoridade;
    autoridade.authority = true;
    sefaz.script(kAutorizacao, {autoridade});
    sefaz.script(kConsulta, {autoridade});
    sefaz.script(kEvento, {vissefaz::eventos()});
  }

  // A note authorised by the stateful authority at station `e` and recorded there as the issuing
  // roads record it: its row inserted pending with its key, then settled by the server's routine
  // ('S', protocol, the authorised document in the archive), in one transaction. Its NFE_DADOS_ID.
  long long emitir(Estacao& e, fiscal::FyxoNFe& nfe, int modelo, int numero, std::string& chave) {
    fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
    nfe.Enviar("1", false, true, false);
    chave = nf.NumID();
    const std::string documento = nf.XMLOriginal();
    long long id = 0;
    e.db->gravarEmTransacao([&] {
      id = e.db->inserirRegistro(
          "nfe_dados",
          {{"NFE_EMITENTE_ID", 1}, {"NUMERO", numero}, {"MODELO", modelo}, {"SERIE", 1}, {"DATA_EMI", QString("2026-01-12")},
           {"TIPOIMPRESSAO", modelo == 65 ? 4 : 1}, {"EMITIDA", QString("N")}, {"CANCELADA", QString("N")},
           {"CHAVENFE", QString::fromStdString(chave)}, {"CADASTRO_ID", 1}, {"VALOR_NF", 10}, {"VALOR_PRODUTOS", 10},
           {"NATOP", QString("VENDA")}},
          "NFE_DADOS_ID");
      marcarAutorizada(
          *e.db, id, {chave, nf.NFe().procNFe.nProt, arquivo::digestDoDocumento(documento), documento});
    });
    return id;
  }

  // The event the first station reads back from the archive for a key, checked against the
  // official schema of processed events.
  void eventoArquivado(const std::string& chave, int tpEvento, int nSeq, const std::string& protocolo,
                       long long id) {
    SCOPED_TRACE(std::to_string(tpEvento) + " " + std::to_string(nSeq));
    const auto xml = arquivo::lerEvento(*a->db, chave, tpEvento, nSeq);
    ASSERT_TRUE(xml);
    EXPECT_EQ(testsupport::validateAgainst(*xml, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procEventoNFe_v1.00.xsd"),
              std::vector<std::string>{});
    EXPECT_NE(xml->find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
    EXPECT_EQ(a->valor("select concat(NFE_DADOS_ID, ' ', PROTOCOLO) from nfe_xml where TIPO = 'evento' and CHAVE = '" +
                       chave + "' and TP_EVENTO = " + std::to_string(tpEvento) +
                       " and N_SEQ_EVENTO = " + std::to_string(nSeq)),
              std::to_string(id) + " " + protocolo);
  }

  static std::string ultimaPalavra(const std::string& s) { return s.substr(s.rfind(' ') + 1); }
  static void semDialogo(const testsupport::ScriptedUi& ui) {
    for (const auto& s : ui.shown) EXPECT_NE(s.kind, "open") << s.text;
  }

  static inline dbtest::ServidorEmRede* servidor = nullptr;
  platform::FixedClock clock{platform::DateTime(2026, 1, 12, 15, 30, 45)};
  testsupport::FakeSefaz sefaz{vissefaz::configuracao()};
  testsupport::ScriptedUi ui;
  // No database variable of the test's environment: the station files alone name the server.
  ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr},
      queryUser_{"CORVANEX_DB_QUERY_USER", nullptr}, queryPassword_{"CORVANEX_DB_QUERY_PASSWORD", nullptr};
  std::unique_ptr<Estacao> a, b;
};

TEST_F(EstacoesArquivoTlsTest, NotesIssuedAtOneStationAreCorrectedAndCancelledAtAnotherWithAnEmptyDocsFolder) {
  // At the first station: an NF-e and an NFC-e, authorised and archived.
  std::string chaveNFe, chaveNFCe;
  long long idNFe = 0, idNFCe = 0;
  {
    const auto local = a->aqui();
    auto janela = a->componentes->criar(frontend::JanelaFiscal::VisNFe);
    fiscal::FyxoNFe& nfe = janela.componente->NFe();
    fiscal::nfe::NFe nota = nfetest::NotaValida();
    nota.Ide.nNF = 301;
    nota.Ide.tpAmb = fiscal::taHomologacao;
    nfe.NotasFiscais().Clear();
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromString(nfetest::Escrever(nota).xml));
    nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
    idNFe = emitir(*a, nfe, 55, 301, chaveNFe);

    auto caixa = a->componentes->criar(frontend::JanelaFiscal::VisNFCe);
    fiscal::FyxoNFe& nfce = caixa.componente->NFe();
    nfce.NotasFiscais().LoadFromFile(std::string(VONDREL_SOURCE_ROOT) + "/tests/fixtures/nfe/nfe_w_nfce.xml");
    fiscal::NotaFiscal& nf = nfce.NotasFiscais().Items(0);
    nf.NFe().Ide.nNF = 302;
    nf.NFe().Ide.cNF = 20481632;
    nf.NFe().Ide.dEmi = clock.now();
    idNFCe = emitir(*a, nfce, 65, 302, chaveNFCe);
  }
  ASSERT_EQ(chaveNFe.size(), 44u);
  ASSERT_EQ(chaveNFCe.size(), 44u);
  ASSERT_EQ(sefaz.authorisations().size(), 2u);

  // At the second station, whose Docs holds nothing.
  const auto local = b->aqui();
  EXPECT_FALSE(fs::exists(b->raiz / "Docs" / (chaveNFe + "-nfe.xml")));
  FrmVisNFe nfes(*b->fctx, ui);
  nfes.FormCreate();
  nfes.FormActivate();
  nfes.linhaAtual = consulta_grade::localizar(nfes.DtsModelo, "NFE_DADOS_ID", QVariant(idNFe));
  ASSERT_GE(nfes.linhaAtual, 0);

  // A correction letter of the NF-e, then its cancellation.
  ui.answers = {chaveNFe, std::string("1"), std::string("11222333000181"), std::string("1"),
                std::string("Endereco do destinatario corrigido para Rua Nova, 10")};
  nfes.enviarCartaDeCorrecao();
  ASSERT_FALSE(ui.messages().empty());
  ASSERT_EQ(ui.messages().back().rfind("Carta de correção registrada, sequência 1, protocolo ", 0), 0u)
      << ui.messages().back();
  const std::string protocoloCCe = ultimaPalavra(ui.messages().back());
  EXPECT_EQ(b->preview.shown.size(), 1u);

  ui.shown.clear();
  ui.confirms = {true};
  ui.answers = {std::string("Venda desfeita a pedido do cliente")};
  nfes.cancelarNota();
  semDialogo(ui);
  ASSERT_EQ(ui.messages().size(), 1u);
  ASSERT_EQ(ui.messages()[0].rfind("Cancelamento homologado, protocolo ", 0), 0u) << ui.messages()[0];
  const std::string protocoloNFe = ultimaPalavra(ui.messages()[0]);
  EXPECT_EQ(a->valor("select EMITIDA from nfe_dados where NFE_DADOS_ID = " + std::to_string(idNFe)), "C");

  // The NFC-e's cancellation.
  ui.shown.clear();
  FrmVisNFCe nfces(*b->fctx, ui);
  nfces.FormCreate();
  nfces.FormActivate();
  for (int r = 0; r < nfces.DtsModelo.rowCount(); ++r) {
    nfces.linhaAtual = r;
    if (nfces.campo("NFE_DADOS_ID").toLongLong() == idNFCe) break;
  }
  ASSERT_EQ(nfces.campo("NFE_DADOS_ID").toLongLong(), idNFCe);
  ui.confirms = {true};
  ui.answers = {std::string("Venda cancelada a pedido do cliente")};
  nfces.cancelarNFCe();
  semDialogo(ui);
  ASSERT_EQ(ui.messages().size(), 1u);
  ASSERT_EQ(ui.messages()[0].rfind("Cancelamento Confirmado nota: 302\r\nprotocolo ", 0), 0u) << ui.messages()[0];
  const std::string protocoloNFCe = ultimaPalavra(ui.messages()[0].substr(ui.messages()[0].find('\n') + 1));
  EXPECT_EQ(a->valor("select EMITIDA from nfe_dados where NFE_DADOS_ID = " + std::to_string(idNFCe)), "C");

  // The first station reads each event back from the archive; no file was written anywhere.
  eventoArquivado(chaveNFe, 110110, 1, protocoloCCe, idNFe);
  eventoArquivado(chaveNFe, 110111, 1, protocoloNFe, idNFe);
  eventoArquivado(chaveNFCe, 110111, 1, protocoloNFCe, idNFCe);
  EXPECT_FALSE(temArquivoDeEvento(a->raiz.path()));
  EXPECT_FALSE(temArquivoDeEvento(b->raiz.path()));
}

}  // namespace
