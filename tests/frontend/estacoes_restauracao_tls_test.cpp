// Two stations of one shop over TCP with checked TLS, each a root folder holding only conexao.cnf
// and ca.pem, against a server of scripts/dbserver.sh start --listen on the loopback and the
// stateful fake authority:
//   - the road of a restore: the program's manual backup, an NFC-e sold at station 1, the backup
//     restored under the live name (dbserver.sh restore … --replace, the name typed on its standard
//     input), then a sale at station 2 whose number the authority already holds (539) and which
//     takes the next one. The shop is told, station 1's login files its document again, the note is
//     recovered whole (from the archive, or from station 1's file), and afterwards the footer, the
//     NFC-e day report and Sintegra's register 61 hold exactly the notes the authority authorised;
//   - the server restarted while the authority holds F9's answer: the till never says nothing was
//     recorded, and the next F9 settles the sale as the authority says, without a question.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/frm_principal.h"
#include "app/notes/frm_vis_nota_compra.h"
#include "frontend/config/envio_nota.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/frm_notas_a_recuperar.h"
#include "frontend/importacao/notas_a_recuperar.h"
#include "frontend/pdv/frm_cad_nfce_dados.h"
#include "frontend/relatorios/frm_rel_nfce.h"
#include "frontend/relatorios/frm_sintegra.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "platform/clock.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/gzip_sha.h"
#include "platform/text.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/frontend/cadastro_pelo_editor.h"
#include "tests/frontend/estacao_tls.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace nr = frontend::notas_a_recuperar;
namespace ae = frontend::arquivo_estacao;
using estacaotls::Estacao;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// What a station does runs with its own root folder, as its program would.
ScopedEnv naRaiz(Estacao& e) { return ScopedEnv("CORVANEX_ROOT", e.raiz.path().c_str()); }

// The station sends NFC-e to `sefaz` (notes and the protocol query) with the test company's
// certificate and CSC; a window created afresh reads the settings.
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

// Sintegra's fixed-width field at 1-based `pos`.
std::string campo(const std::string& linha, size_t pos, size_t tam) { return linha.substr(pos - 1, tam); }
std::string zeros(long long v, size_t n) {
  std::string s = std::to_string(v);
  return std::string(n > s.size() ? n - s.size() : 0, '0') + s;
}

class EstacoesRestauracaoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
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
    if (produtos.empty()) {
      // Two products as their editor saves them at a station, under the Simples Nacional issuer.
      const testsupport::Caixas listas = {
          {"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}, {"ICMS_CSON", "102"}};
      for (const testsupport::Caixas& c :
           {testsupport::Caixas{{"cProd", "R1"}, {"DESCRICAO", "CANETA"}, {"NCM", "96081000"}, {"PRECO", "10"}},
            testsupport::Caixas{{"cProd", "R2"}, {"DESCRICAO", "BORRACHA"}, {"NCM", "40169200"}, {"PRECO", "2,5"}}}) {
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
    testsupport::FakeSefaz::Reply autoridade;
    autoridade.authority = true;
    sefaz.script("/ws/nfce", {autoridade});
    sefaz.script("/ws/consulta", {autoridade});
    enviarNFCePara(*a, sefaz);
    enviarNFCePara(*b, sefaz);
    ui.shown.clear();
  }

  // A till opened afresh that sends what F9 records.
  std::unique_ptr<FrmCadNFCeDados> caixa(Estacao& e) {
    auto p = std::make_unique<FrmCadNFCeDados>(*e.fctx, ui);
    p->impressoraInstalada = [](const std::string&) { return true; };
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
  std::string mostrado() {
    std::string t;
    for (const auto& m : ui.shown) t += m.kind + ": " + m.text + "\n";
    return t;
  }
  bool foiMostrado(const std::string& texto) {
    for (const auto& m : ui.shown)
      if (m.text == texto) return true;
    return false;
  }

  // What the sale `id` left in the books, each row kind as one text.
  struct Livros {
    std::string nota, pagamentos, recebiveis, itens, estoque;
  };
  static Livros livros(Estacao& e, long long id) {
    const std::string n = std::to_string(id);
    Livros l;
    l.nota = e.valor(
        "select concat_ws('|', NUMERO, MODELO, SERIE, TIPOIMPRESSAO, EMITIDA, CHAVENFE, PROTOCOLO, DATA_EMI, VALOR_NF, "
        "VALOR_PRODUTOS, VALOR_DESCONTO) from nfe_dados where NFE_DADOS_ID = " +
        n);
    l.pagamentos = e.valor(
        "select group_concat(concat(NFE_TIPOPAG_ID, ':', VALOR) order by NFE_PAGAMENTO_ID separator ', ') from "
        "nfe_pagamento where NFE_DADOS_ID = " +
        n);
    l.recebiveis = e.valor(
        "select group_concat(concat_ws('|', NOTA_ID = " + n +
        ", TIPO, DESCRICAO, DE_ID, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_PAGAMENTO, VALOR, VALORTOTAL, VALORPAGO, "
        "TIPOPAG_ID, CONTA_ID) order by FINANCEIRO_ID separator '; ') from financeiro where ORIGEM = 'NFSE' and "
        "ORIGEM_ID = " +
        n);
    l.itens = e.valor(
        "select group_concat(concat_ws('|', NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, VALOR_TOTAL_COM, "
        "VALOR_DESCONTO, PROD_CFOP, ICMS_CSOSN, ICMS_ORIGEM, PIS_CST, PIS_VALOR, COFINS_CST, COFINS_VALOR) order "
        "by NFE_PRODUTO_NOTA_ID separator '; ') from nfe_produto_nota where NFE_DADOS_ID = " +
        n);
    l.estoque = e.valor(
        "select group_concat(concat_ws('|', m.PRODUTO_ID, m.DATA, m.QUANTIDADE, m.ORIGEM, m.VALORCUSTO, m.VALORVENDA) "
        "order by i.NFE_PRODUTO_NOTA_ID separator '; ') from nfe_produto_nota i join movimento_estoque m on "
        "(m.ORIGEM = 'NFE_PRODUT' and m.ORIGEM_ID = i.NFE_PRODUTO_NOTA_ID) where i.NFE_DADOS_ID = " +
        n);
    return l;
  }

  // The NFe element of the note the authority received with `chave`.
  std::string recebida(const std::string& chave) {
    for (const auto& r : sefaz.requests()) {
      const std::string& m = r.checks.message;
      if (m.find("<enviNFe") == std::string::npos || m.find("Id=\"NFe" + chave + "\"") == std::string::npos) continue;
      const size_t inicio = m.find("<NFe"), fim = m.find("</NFe>");
      if (inicio != std::string::npos && fim != std::string::npos) return m.substr(inicio, fim + 6 - inicio);
    }
    return {};
  }
  static std::string elemento(const std::string& xml, const std::string& nome) {
    const size_t i = xml.find("<" + nome + ">");
    if (i == std::string::npos) return {};
    const size_t ini = i + nome.size() + 2;
    return xml.substr(ini, xml.find("</" + nome + ">", ini) - ini);
  }
  // The notes the authority holds authorised, by number: each one's total in cents.
  std::map<long long, long long> autorizadasNaSefaz() {
    std::map<long long, long long> r;
    for (const auto& au : sefaz.authorisations()) {
      const std::string nota = recebida(au.key);
      EXPECT_FALSE(nota.empty()) << au.key;
      const std::string vNF = elemento(nota, "vNF");
      const size_t ponto = vNF.find('.');
      r[std::stoll(elemento(nota, "nNF"))] =
          std::stoll(vNF.substr(0, ponto)) * 100 + (ponto == std::string::npos ? 0 : std::stoll(vNF.substr(ponto + 1)));
    }
    return r;
  }
  static std::string reais(long long centavos) {
    return platform::formatFloat("#,##0.00", static_cast<double>(centavos) / 100.0);
  }

  // dbserver.sh restore of `backup` under the live name, the name typed at its question.
  testsupport::CommandResult restaurarSobreOVivo(const fs::path& backup) {
    const std::string banco = a->valor("select database()");
    const fs::path sim = pasta / "sim";
    std::ofstream(sim) << banco << "\n";
    return testsupport::runCommand("'" VONDREL_SOURCE_ROOT "/scripts/dbserver.sh' restore '" +
                                   servidor->pasta().string() + "' '" + backup.string() + "' '" + banco +
                                   "' --replace < '" + sim.string() + "' 2>&1");
  }

  static inline dbtest::ServidorEmRede* servidor = nullptr;
  static inline std::vector<long long> produtos;
  platform::FixedClock clock{platform::DateTime(2026, 1, 12, 15, 30, 45)};
  testsupport::ScriptedUi ui;
  ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr},
      queryUser_{"CORVANEX_DB_QUERY_USER", nullptr}, queryPassword_{"CORVANEX_DB_QUERY_PASSWORD", nullptr};
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  TempDir pasta, saida;
  ScopedEnv impressoras_{"CORVANEX_PRINTERS", ("Caixa=" + (saida.path() / "caixa.pdf").string()).c_str()};
  std::unique_ptr<Estacao> a, b;
};

// How the note the restore left out is recovered at station 2.
enum class Recuperacao { DoArquivoDoBanco, PeloArquivo };

class EstradaDaRestauracaoTest : public EstacoesRestauracaoTest,
                                 public ::testing::WithParamInterface<Recuperacao> {};

TEST_P(EstradaDaRestauracaoTest, ANoteTheRestoreLeftOutIsToldRecoveredWholeAndCountedAsTheAuthorityCountsIt) {
  const bool pelaEstacao1 = GetParam() == Recuperacao::DoArquivoDoBanco;
  // The authority answers each protocol query with the time of the query: the login's import and
  // the recovery each get other bytes for the same authorisation.
  sefaz.answerQueriesAtTheirTime(true);

  // Station 1 has run its login once: its marker names today's database.
  {
    auto r = naRaiz(*a);
    ae::aoEntrar(*a->fctx, ui, "1");
    ASSERT_TRUE(fs::exists(a->raiz / "arquivo-xml.marca")) << mostrado();
  }

  // The program's manual backup, at station 1.
  fs::path backup;
  {
    auto r = naRaiz(*a);
    FrmPrincipal principal(*a->db, ui, clock);
    principal.sPermiID = a->usuario.sPermiID;
    ui.answers.push_back(pasta.path().string());
    principal.fazerbackup();
    ASSERT_FALSE(ui.messages().empty());
    ASSERT_EQ(ui.messages().back().rfind("Backup Efetuado Com Sucesso!\n", 0), 0u) << mostrado();
    backup = principal.arquivoBackup;
  }
  ASSERT_TRUE(fs::exists(backup));

  // An NFC-e sold at station 1 and authorised: 2 pens and 1 eraser, 22,50 in cash.
  long long id1 = 0;
  std::string chave;
  Livros doPdv;
  {
    auto r = naRaiz(*a);
    auto p = caixa(*a);
    vender(*p, produtos[0], "2");
    vender(*p, produtos[1], "1");
    ASSERT_TRUE(p->concluirVenda()) << mostrado();
    id1 = p->idGravado;
    p->descartarVenda();
  }
  chave = a->valor("select CHAVENFE from nfe_dados where NFE_DADOS_ID = " + std::to_string(id1));
  ASSERT_EQ(a->valor("select concat(EMITIDA, ' ', NUMERO) from nfe_dados where NFE_DADOS_ID = " + std::to_string(id1)),
            "S 120");
  doPdv = livros(*a, id1);
  ASSERT_NE(doPdv.pagamentos, "");
  ASSERT_NE(doPdv.recebiveis, "");
  ASSERT_NE(doPdv.estoque, "");
  const fs::path arquivoDaEstacao1 = a->raiz / "Docs" / (chave + "-nfe.xml");
  ASSERT_TRUE(fs::exists(arquivoDaEstacao1));

  // Station 1's program started again: its login runs after the sale, its marker newer than the file.
  {
    auto r = naRaiz(*a);
    ae::aoEntrar(*a->fctx, ui, "1");
  }

  // The backup restored under the live name, every station's program closed meanwhile.
  const auto restauracao = restaurarSobreOVivo(backup);
  ASSERT_EQ(restauracao.status, 0) << restauracao.output;
  EXPECT_NE(restauracao.output.find("Cópia de segurança do banco anterior: "), std::string::npos)
      << restauracao.output;
  EXPECT_NE(restauracao.output.find("última NFC-e do backup: nenhuma"), std::string::npos)
      << restauracao.output;
  EXPECT_NE(restauracao.output.find("NFC-e → Notas a recuperar"), std::string::npos) << restauracao.output;
  EXPECT_EQ(a->valor("select count(*) from nfe_dados"), "0");
  EXPECT_EQ(a->valor("select count(*) from nfe_xml"), "0");
  EXPECT_EQ(a->valor("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");

  // A sale at station 2: 4 erasers, 10,00. Number 120 is the authority's already (539): F9 takes 121.
  long long id2 = 0;
  {
    auto r = naRaiz(*b);
    auto p = caixa(*b);
    vender(*p, produtos[1], "4");
    ui.shown.clear();
    ASSERT_TRUE(p->concluirVenda()) << mostrado();
    id2 = p->idGravado;
    p->descartarVenda();
  }
  EXPECT_EQ(b->valor("select concat(EMITIDA, ' ', NUMERO) from nfe_dados where NFE_DADOS_ID = " + std::to_string(id2)),
            "S 121");
  EXPECT_NE(std::find(ui.progressTexts.begin(), ui.progressTexts.end(), FrmCadNFCeDados::mensagemNumeroOcupado(120, 1)),
            ui.progressTexts.end());
  EXPECT_EQ(b->valor("select count(*) from arquivolog where ACAO = '" + std::string(nr::kAcaoNumeroOcupado) +
                     "' and CAMPOCHAR = '" + chave + "'"),
            "1");
  ASSERT_EQ(sefaz.authorisations().size(), 2u);
  EXPECT_EQ(sefaz.authorisations()[0].key, chave);

  // Station 2 is told: at a level-1 login and as the NFC-e list opens, and the list names the note.
  const std::string aviso =
      "A SEFAZ tem 1 nota que não está no banco de dados (NFC-e nº 120, série 1). Abra NFC-e → Notas a recuperar.";
  {
    auto r = naRaiz(*b);
    auto notas = nr::listar(*b->db);
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas[0].numero, 120);
    EXPECT_EQ(notas[0].serie, 1);
    EXPECT_EQ(notas[0].modelo, 65);
    EXPECT_EQ(notas[0].chave, chave);
    EXPECT_EQ(notas[0].origem, "sefaz");
    EXPECT_FALSE(notas[0].documento);
    EXPECT_EQ(nr::aviso(notas), aviso);
    ui.shown.clear();
    ae::aoEntrar(*b->fctx, ui, "1");
    EXPECT_TRUE(foiMostrado(aviso)) << mostrado();
    ui.shown.clear();
    // The list's opening, as its window runs it when shown.
    FrmVisNFCe lista(*b->fctx, ui);
    lista.FormCreate();
    lista.FormActivate();
    lista.avisarNotasARecuperar();
    EXPECT_TRUE(foiMostrado(aviso)) << mostrado();
  }

  if (pelaEstacao1) {
    // Station 1's next login, a cashier's: the database's identity changed, so its folders are
    // taken again and its file of the note reaches the archive without a row, as it is.
    auto r = naRaiz(*a);
    ui.shown.clear();
    ae::aoEntrar(*a->fctx, ui, "3");
    // The cashier is shown nothing of it; the list names the file as one without a note.
    EXPECT_TRUE(ui.messages().empty()) << mostrado();
    std::string listas;
    for (const auto& f : fs::directory_iterator(a->raiz / "Logs"))
      if (f.path().filename().string().rfind("arquivo-xml-", 0) == 0) listas += testsupport::readFile(f.path());
    EXPECT_NE(listas.find(arquivoDaEstacao1.string() + ": sem nota no banco (chave " + chave + ")"), std::string::npos)
        << listas;
    const auto registros = frontend::arquivo::registros(*a->db, chave, frontend::arquivo::Tipo::Autorizada);
    ASSERT_EQ(registros.size(), 1u) << mostrado();
    EXPECT_EQ(registros[0].nfeDadosId, 0);
    EXPECT_EQ(registros[0].sha256, platform::sha256Hex(testsupport::readFile(arquivoDaEstacao1)));
    EXPECT_EQ(a->valor("select count(*) from nfe_dados where CHAVENFE = '" + chave + "'"), "0");
    const auto notas = nr::listar(*b->db);
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas[0].chave, chave);
    EXPECT_TRUE(notas[0].documento);
  }

  // Recovered at station 2 through "Notas a recuperar": "Recuperar" takes the archive's document;
  // without one, "Abrir arquivo" takes station 1's copy.
  long long idRecuperada = 0;
  {
    auto r = naRaiz(*b);
    FrmNotasARecuperar janela(*b->fctx, ui);
    janela.FormCreate();
    ASSERT_EQ(janela.notas.size(), 1u);
    EXPECT_EQ(janela.linha(0), (std::vector<std::string>{"120", "1", "65", chave, nr::textoOrigem("sefaz"),
                                                          pelaEstacao1 ? "Sim" : "Não"}));
    ui.shown.clear();
    janela.BtnGravarClick();
    if (!pelaEstacao1) {
      EXPECT_EQ(ui.messages(), std::vector<std::string>{"O banco de dados não guarda o XML da nota " + chave +
                                                        ": escolha o arquivo da nota."});
      ui.shown.clear();
      ui.answers.push_back(arquivoDaEstacao1.string());
      janela.abrirArquivoClick();
    }
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"NFC-e nº 120, série 1 recuperada."});
    EXPECT_EQ(janela.recuperadas, 1);
    EXPECT_TRUE(janela.notas.empty());
    idRecuperada = std::stoll("0" + b->valor("select NFE_DADOS_ID from nfe_dados where CHAVENFE = '" + chave + "'"));
  }
  ASSERT_GT(idRecuperada, 0);
  // The archive's authorised row of the key names the recovered note: the login's row (station 1's
  // file, byte for byte) or the one the file brought.
  {
    const auto registros = frontend::arquivo::registros(*b->db, chave, frontend::arquivo::Tipo::Autorizada);
    ASSERT_EQ(registros.size(), 1u);
    EXPECT_EQ(registros[0].nfeDadosId, idRecuperada);
    EXPECT_EQ(registros[0].sha256, platform::sha256Hex(testsupport::readFile(arquivoDaEstacao1)));
  }
  // Whole, as F9 wrote it at station 1: payments, receivables, item rows and stock movements.
  const Livros recuperados = livros(*b, idRecuperada);
  EXPECT_EQ(recuperados.nota, doPdv.nota);
  EXPECT_EQ(recuperados.pagamentos, doPdv.pagamentos);
  EXPECT_EQ(recuperados.recebiveis, doPdv.recebiveis);
  EXPECT_EQ(recuperados.itens, doPdv.itens);
  EXPECT_EQ(recuperados.estoque, doPdv.estoque);
  EXPECT_EQ(b->valor("select group_concat(qtd_estoque + 0 order by PRODUTO_ID) from estoque where PRODUTO_ID in (" +
                     std::to_string(produtos[0]) + ", " + std::to_string(produtos[1]) + ")"),
            "998,995");
  EXPECT_EQ(b->valor("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "121");
  EXPECT_TRUE(nr::listar(*b->db).empty());
  ui.shown.clear();
  {
    auto r = naRaiz(*b);
    FrmVisNFCe lista(*b->fctx, ui);
    lista.FormCreate();
    lista.FormActivate();
    lista.avisarNotasARecuperar();
    EXPECT_TRUE(ui.messages().empty()) << mostrado();
  }

  // The books hold what the authority authorised: each note with its protocol, and the day's sums.
  const auto daSefaz = autorizadasNaSefaz();
  ASSERT_EQ(daSefaz.size(), 2u);
  long long soma = 0;
  for (const auto& [numero, centavos] : daSefaz) soma += centavos;
  for (const auto& au : sefaz.authorisations())
    EXPECT_EQ(b->valor("select concat(EMITIDA, ' ', PROTOCOLO) from nfe_dados where CHAVENFE = '" + au.key + "'"),
              "S " + au.nProt);
  EXPECT_EQ(b->valor("select count(*) from nfe_dados where MODELO = 65 and EMITIDA = 'S'"), "2");

  // The notes list's footer of the day.
  {
    FrmVisNotaCompra vendas(*b->ctx, ui, -1);
    vendas.FormCreate();
    vendas.dataRodapeChange(clock.today());
    EXPECT_EQ(vendas.lblRodape, "NFC-e Dinheiro (NFC-e)(2) = " + reais(soma) + "   ");
  }
  // The NFC-e day report.
  {
    platform::report::FontTable fontes;
    platform::printers::Printers nenhuma("");
    FrmRelNfce rel(*b->dmNFE, clock, nenhuma, fontes);
    std::string linhas;
    for (const auto& l : rel.linhas(clock.today(), clock.today()))
      linhas += std::to_string(l.contnota) + " " + l.tippag + " " + platform::formatFloat("#,##0.00", l.valor) + ";";
    EXPECT_EQ(linhas, "2 Dinheiro (NFC-e) " + reais(soma) + ";");
  }
  // Sintegra's register 61 of the month: one line for the day, numbers 120 to 121, their total.
  {
    auto r = naRaiz(*b);
    FrmSintegra janela(*b->dmNFE, ui, clock);
    janela.FormCreate();
    janela.Edit1 = "MARIA DA SILVA";
    janela.MaskEdit1 = "01/01/2026";
    janela.MaskEdit2 = "31/01/2026";
    const fs::path arquivo = saida.path() / "sintegra.txt";
    ui.shown.clear();
    ui.answers.push_back(arquivo.string());
    janela.gerarArquivo();
    ASSERT_TRUE(fs::exists(arquivo)) << mostrado();
    std::istringstream in(testsupport::readFile(arquivo));
    std::vector<std::string> r61;
    for (std::string l; std::getline(in, l);)
      if (l.compare(0, 2, "61") == 0 && l.compare(0, 3, "61R") != 0) r61.push_back(l);
    ASSERT_EQ(r61.size(), 1u) << testsupport::readFile(arquivo) << mostrado();
    EXPECT_EQ(campo(r61[0], 31, 8), "20260112");
    EXPECT_EQ(campo(r61[0], 46, 6), zeros(daSefaz.begin()->first, 6));
    EXPECT_EQ(campo(r61[0], 52, 6), zeros(daSefaz.rbegin()->first, 6));
    EXPECT_EQ(campo(r61[0], 58, 13), zeros(soma, 13));
  }
}

INSTANTIATE_TEST_SUITE_P(Recuperada, EstradaDaRestauracaoTest,
                         ::testing::Values(Recuperacao::DoArquivoDoBanco, Recuperacao::PeloArquivo),
                         [](const ::testing::TestParamInfo<Recuperacao>& i) {
                           return i.param == Recuperacao::DoArquivoDoBanco ? std::string("FromTheArchive")
                                                                           : std::string("FromStation1sFile");
                         });

// F9 whose answer the authority holds while the database server restarts under the till. When the
// server is back before the answer, the till records it on a new connection; when it is still down,
// the till tells the sale may be authorised and the next F9 settles it, as the authority says.
TEST_F(EstacoesRestauracaoTest, TheServerRestartedWhileTheAuthorityHoldsItsAnswerNeverLosesTheSale) {
  const struct Caso {
    const char* nome;
    bool devolveAntesDaResposta;  // the server is up again before the answer comes
  } casos[] = {{"back before the answer", true}, {"still down when the answer comes", false}};
  // The reconnect's waits end at once (counted as waited): a give-up costs no real wait.
  a->db->session().setPausa([](std::chrono::milliseconds) {});
  auto r = naRaiz(*a);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto p = caixa(*a);
    vender(*p, produtos[0], "1");
    sefaz.hold("/ws/nfce");
    std::atomic<bool> reiniciado{false};
    std::thread servidorReinicia([&] {
      struct Soltar {
        testsupport::FakeSefaz& s;
        ~Soltar() { s.release("/ws/nfce"); }
      } soltar{sefaz};
      if (!sefaz.waitHeld("/ws/nfce")) return;
      const auto parada = servidor->stop();
      EXPECT_EQ(parada.status, 0) << parada.texto;
      if (c.devolveAntesDaResposta) {
        const auto volta = servidor->start();
        EXPECT_EQ(volta.status, 0) << volta.texto;
      }
      reiniciado = true;
    });
    ui.shown.clear();
    // No receipt of a sale nobody knows to be authorised.
    if (!c.devolveAntesDaResposta) ui.confirms = {false};
    bool concluiu = false;
    try {
      concluiu = p->concluirVenda();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "F9 let out: " << e.what() << "\nafter:\n" << mostrado();
    }
    servidorReinicia.join();
    ASSERT_TRUE(reiniciado);
    if (!c.devolveAntesDaResposta) {
      const auto volta = servidor->start();
      ASSERT_EQ(volta.status, 0) << volta.texto;
    }
    ASSERT_FALSE(sefaz.authorisations().empty());
    const auto autorizada = sefaz.authorisations().back();
    const std::string id = a->valor("select NFE_DADOS_ID from nfe_dados where CHAVENFE = '" + autorizada.key + "'");
    ASSERT_NE(id, "") << mostrado();
    const std::string numero = a->valor("select NUMERO from nfe_dados where NFE_DADOS_ID = " + id);
    for (const auto& m : ui.messages())
      EXPECT_EQ(m.find("Nada desta operação foi gravado"), std::string::npos) << m;
    if (c.devolveAntesDaResposta) {
      EXPECT_TRUE(concluiu) << mostrado();
      EXPECT_EQ(a->valor("select concat(EMITIDA, ' ', PROTOCOLO) from nfe_dados where NFE_DADOS_ID = " + id),
                "S " + autorizada.nProt);
    } else {
      EXPECT_TRUE(concluiu) << mostrado();
      const std::string texto = "A conexão com o banco de dados caiu depois do envio: a NFC-e nº " + numero +
                                " pode ter sido autorizada e será conferida na próxima venda (ou em NFC-e → "
                                "Transmitir para SEFAZ).";
      EXPECT_EQ(texto, frontend::mensagemQuedaDepoisDoEnvio(4, std::stoll(numero)));
      const auto mensagens = ui.messages();
      EXPECT_EQ(std::count_if(mensagens.begin(), mensagens.end(),
                              [&](const std::string& m) { return m.rfind(texto + "\r\nDetalhes: ", 0) == 0; }),
                1)
          << mostrado();
      // The next sale opens from what the till read once (issuer, numbering, payment types, its
      // working key): the server being away neither closes the till nor is told again.
      EXPECT_EQ(p->modalResult, ModalResult::None);
      for (const auto& m : mensagens)
        EXPECT_EQ(m.rfind(FrmCadNFCeDados::kMsgProximaVendaSemBanco, 0), std::string::npos) << mostrado();
      EXPECT_EQ(a->valor("select EMITIDA from nfe_dados where NFE_DADOS_ID = " + id), "N");
    }
    p.reset();

    // The next F9 settles that sale from the authority's record, asks nothing, and sells the next.
    ui.shown.clear();
    auto proxima = caixa(*a);
    vender(*proxima, produtos[1], "2");
    try {
      EXPECT_TRUE(proxima->concluirVenda()) << mostrado();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the next F9 let out: " << e.what() << "\n" << mostrado();
    }
    for (const auto& s : ui.shown) EXPECT_NE(s.kind, "confirm") << s.text;
    EXPECT_EQ(a->valor("select concat(EMITIDA, ' ', PROTOCOLO) from nfe_dados where NFE_DADOS_ID = " + id),
              "S " + autorizada.nProt);
    EXPECT_EQ(sefaz.sends(autorizada.key), 1);
    const std::string seguinte = a->valor("select max(NFE_DADOS_ID) from nfe_dados");
    EXPECT_NE(seguinte, id);
    EXPECT_EQ(a->valor("select concat(EMITIDA, ' ', NUMERO) from nfe_dados where NFE_DADOS_ID = " + seguinte),
              "S " + std::to_string(std::stoll(numero) + 1));
    EXPECT_EQ(a->valor("select count(*) from arquivolog where ACAO = 'NFC-e envio incerto'"), "0");
    proxima->descartarVenda();
  }
}

}  // namespace
