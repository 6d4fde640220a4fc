// The browsers' events and voidings against the shop's archive of documents: a note the archive
// holds is cancelled at a station whose documents folder lacks it, and every event or voiding the
// authority registered is archived with its rows, with the settings file's defaults (no file
// saved) as with files on; a stored document that cannot be trusted is never sent an event about.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>

#include <zip.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "frontend/dados/arquivo_xml.h"
#include "frontend/relatorios/frm_cad_zip_file.h"
#include "frontend/vis/arquivo_eventos.h"
#include "frontend/vis/inutilizacao.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"
#include "tests/frontend/vis/vis_nfe_fixture.h"
#include "tests/support/sefaz_checks.h"

namespace {

namespace arquivo = frontend::arquivo;

std::string sha256(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

std::vector<std::string> errosDoEsquema(const std::string& xml, const std::string& esquema) {
  return testsupport::validateAgainst(xml, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/" + esquema);
}

// Every processed-event file under `pasta`.
std::vector<std::string> arquivosDeEvento(const std::filesystem::path& pasta) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(pasta, ec))
    if (e.path().filename().string().find("-procEventoNFe.xml") != std::string::npos) r.push_back(e.path().string());
  return r;
}

// The authorised document of a note, as the station that issued it archived it.
void arquivarAutorizada(DmDb& db, long long id, const std::string& chave, const std::string& xml) {
  arquivo::Documento d;
  d.nfeDadosId = id;
  d.chave = chave;
  d.tipo = arquivo::Tipo::Autorizada;
  d.protocolo = "135260000000777";
  d.digestValue = arquivo::digestDoDocumento(xml);
  d.xml = xml;
  ASSERT_EQ(arquivo::guardar(db, d).guarda, arquivo::Guarda::Nova);
}

// The operator who records what each question proposed.
class UiPropostas : public testsupport::ScriptedUi {
 public:
  std::vector<std::string> propostas;
  std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& value) override {
    propostas.push_back(value);
    return ScriptedUi::inputBox(caption, prompt, value);
  }
};

// ---- the NF-e browser ----

class ArquivoEventosNfeTest : public VisNfeFixture {
 protected:
  Arquivo a, b;

  void SetUp() override {
    VisNfeFixture::SetUp();
    // The settings file's defaults: no file of any kind is saved.
    std::string ini = testsupport::readFile(componentes->arquivoIni());
    const std::string arquivos = "[Arquivos]\nSalvar=1\nSalvarPathEvento=1";
    ASSERT_NE(ini.find(arquivos), std::string::npos);
    ini.replace(ini.find(arquivos), arquivos.size(), "[Arquivos]\nSalvar=0\nSalvarPathEvento=0");
    testsupport::writeFile(componentes->arquivoIni(), ini);
    a = notaEmArquivo(101);
    b = notaEmArquivo(102);
    linha(1, 101, "2026-01-05", "S", a.chave);
    linha(2, 102, "2026-01-06", "S", b.chave, 1, 1234.5);
    autorizadaNaConsulta("135260000000777");
  }
  // The notes' keys are the same in every test of the browser: none finds this test's documents.
  void TearDown() override {
    VisNfeFixture::TearDown();
    testsupport::TestDatabase::truncate({"nfe_xml"});
  }

  // The archive's rows of a key, as an outside checker reads them.
  std::string eventos(const std::string& chave) {
    return scalar("select group_concat(concat(coalesce(NFE_DADOS_ID, '-'), ' ', TP_EVENTO, ' ', N_SEQ_EVENTO, ' ', "
                  "PROTOCOLO) order by N_SEQ_EVENTO separator '; ') from nfe_xml where TIPO = 'evento' and CHAVE = '" +
                  chave + "'");
  }
  // The protocol a message ends with.
  static std::string protocoloDe(const std::string& mensagem) {
    const auto i = mensagem.rfind(' ');
    return i == std::string::npos ? std::string() : mensagem.substr(i + 1);
  }
};

TEST_F(ArquivoEventosNfeTest, ANoteOnlyTheArchiveHoldsIsCancelledWithoutADialogAndItsEventIsArchivedWithTheRow) {
  arquivarAutorizada(*db, 2, b.chave, testsupport::readFile(b.caminho));
  ASSERT_FALSE(std::filesystem::exists(frontend::pastas::Docs() / (b.chave + "-nfe.xml")));
  respostaEventos();
  auto& j = abrir();
  selecionar(2);
  ui.confirms = {true};
  ui.answers = {std::string("Venda desfeita a pedido do cliente")};
  j.cancelarNota();

  for (const auto& s : ui.shown) EXPECT_NE(s.kind, "open") << s.text;
  const auto mensagens = ui.messages();
  ASSERT_EQ(mensagens.size(), 1u);
  ASSERT_EQ(mensagens[0].rfind("Cancelamento homologado, protocolo ", 0), 0u) << mensagens[0];
  const std::string protocolo = protocoloDe(mensagens[0]);
  EXPECT_EQ(coluna(2, "EMITIDA"), "C");
  EXPECT_EQ(coluna(2, "CANCELADA"), "S");

  // The event the authority registered, with its type, sequence and the cancellation's protocol,
  // the digest of the event as it was sent; no file anywhere, as the settings ask.
  EXPECT_EQ(eventos(b.chave), "2 110111 1 " + protocolo);
  const auto pedidos_ = pedidos("/ws/evento");
  ASSERT_EQ(pedidos_.size(), 1u);
  ASSERT_EQ(pedidos_[0].checks.items.size(), 1u);
  EXPECT_EQ(scalar("select DIGEST_VALUE from nfe_xml where TIPO = 'evento'"), pedidos_[0].checks.items[0].at("digVal"));
  const auto xml = arquivo::lerEvento(*db, b.chave, 110111, 1);
  ASSERT_TRUE(xml);
  EXPECT_EQ(errosDoEsquema(*xml, "procEventoNFe_v1.00.xsd"), std::vector<std::string>{});
  EXPECT_NE(xml->find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
  EXPECT_EQ(scalar("select SHA256 from nfe_xml where TIPO = 'evento'"), sha256(*xml));
  EXPECT_TRUE(arquivosDeEvento(raiz.path()).empty());
}

// The entries of a ZIP archive: name → bytes.
std::map<std::string, std::string> entradasDoZip(const std::filesystem::path& arquivo) {
  int erro = 0;
  zip_t* za = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
  if (!za) throw std::runtime_error("not a ZIP: " + arquivo.string());
  std::map<std::string, std::string> r;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    std::string dados(st.size, '\0');
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, dados.data(), st.size);
    zip_fclose(f);
    r[st.name] += dados;
  }
  zip_close(za);
  return r;
}

// The period's ZIP as the accountant files it: the authorised note, the cancelled one with its
// cancellation event, and the voidings of both models the authority received in the period, each
// as the authority processed it; run twice, nothing is stored twice; the window says where it
// wrote the file and what it holds.
TEST_F(ArquivoEventosNfeTest, TheZipHoldsTheCancelledNoteWithItsEventAndThePeriodsVoidingsOfBothModels) {
  db->executarSql("update emitente set CPF_CNPJ = '11222333000181', UF = 'SP' where NFE_EMITENTE_ID = 1");
  arquivarAutorizada(*db, 1, a.chave, testsupport::readFile(a.caminho));
  arquivarAutorizada(*db, 2, b.chave, testsupport::readFile(b.caminho));
  respostaEventos();
  testsupport::FakeSefaz::Reply autoridade;
  autoridade.authority = true;
  sefaz.script("/ws/inutilizacao", {autoridade});
  // Note 2 cancelled through the browser.
  auto& j = abrir();
  selecionar(2);
  ui.confirms = {true};
  ui.answers = {std::string("Venda desfeita a pedido do cliente")};
  j.cancelarNota();
  ASSERT_EQ(coluna(2, "EMITIDA"), "C");
  // The NF-e numbers 103 and 104, never sent, voided from the browser.
  db->executarSql("update nfe_info set NUMERO = 110 where TIPOIMPRESSAO = 1 and NFE_EMITENTE_ID = 1");
  linha(3, 103, "2026-01-07", "G");
  auto& k = abrir();
  selecionar(3);
  ui.windowResults.push_back({true, {{"edtSerie", "1"}, {"edtNumeroInicial", "103"}, {"edtNumeroFinal", "104"},
                                     {"edtJustificativa", "Notas recusadas antes do envio"}}});
  ui.confirms = {true};
  k.inutilizarNumeracao();
  ASSERT_EQ(coluna(3, "EMITIDA"), "I");
  // The tills' NFC-e numbers 50 to 52 voided on the same road.
  db->executarSql("update nfe_info set NUMERO = 60 where TIPOIMPRESSAO = 4 and NFE_EMITENTE_ID = 1");
  frontend::vis::PedidoInutilizacao nfce;
  nfce.modelo = 65;
  nfce.cnpj = "11222333000181";
  nfce.ano = 2026;
  nfce.de = 50;
  nfce.ate = 52;
  ui.windowResults.push_back({true, {{"edtSerie", "1"}, {"edtNumeroInicial", "50"}, {"edtNumeroFinal", "52"},
                                     {"edtJustificativa", "Numeros pulados pelo caixa"}}});
  ui.confirms = {true};
  const frontend::vis::MemoDaJanela memo{[] {}, [](const std::string&) {}, [](const std::string&) {},
                                         [] { return std::string(); }};
  ASSERT_TRUE(frontend::vis::inutilizarNumeracao(*ctx, *dmNFE, ui, k.componente().NFe(), nfce, memo).inutilizada);
  // A voiding received in another year stays out of this period's archive.
  arquivo::Documento antiga;
  antiga.chave = "35251122233300018155001000000090000000091";
  antiga.tipo = arquivo::Tipo::Inutilizacao;
  antiga.xml = "<procInutNFe xmlns=\"" + vissefaz::kNs +
               "\" versao=\"4.00\"><retInutNFe versao=\"4.00\"><infInut><dhRecbto>2025-06-01T10:00:00-03:00"
               "</dhRecbto></infInut></retInutNFe></procInutNFe>";
  arquivo::guardar(*db, antiga);

  const QDate hoje = QDate::currentDate();
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    ui.shown.clear();
    FrmCadZipFile exportacao(*ctx, *dmNFE, ui);
    exportacao.FormCreate();
    exportacao.DateEdit1 = platform::Date(2026, 1, 1);
    exportacao.DateEdit2 = platform::Date(hoje.year(), hoje.month(), hoje.day());
    exportacao.BtnGravarClick();
    const auto entradas = entradasDoZip(exportacao.arquivoZip);
    const std::string idNFe = "35" "26" "11222333000181" "55" "001" "000000103" "000000104";
    const std::string idNFCe = "35" "26" "11222333000181" "65" "001" "000000050" "000000052";
    std::set<std::string> nomes;
    for (const auto& [nome, _] : entradas) nomes.insert(nome);
    EXPECT_EQ(nomes, (std::set<std::string>{idNFe + "-procInutNFe.xml", idNFCe + "-procInutNFe.xml",
                                            a.chave + "-nfe.xml", b.chave + "-110111-1-procEventoNFe.xml",
                                            b.chave + "-nfe.xml"}));
    EXPECT_EQ(entradas.at(a.chave + "-nfe.xml"), testsupport::readFile(a.caminho));
    EXPECT_EQ(entradas.at(b.chave + "-nfe.xml"), testsupport::readFile(b.caminho));
    EXPECT_EQ(errosDoEsquema(entradas.at(b.chave + "-110111-1-procEventoNFe.xml"), "procEventoNFe_v1.00.xsd"),
              std::vector<std::string>{});
    EXPECT_NE(entradas.at(idNFe + "-procInutNFe.xml").find("<mod>55</mod>"), std::string::npos);
    EXPECT_NE(entradas.at(idNFCe + "-procInutNFe.xml").find("<mod>65</mod>"), std::string::npos);
    for (const std::string& id : {idNFe, idNFCe})
      EXPECT_EQ(errosDoEsquema(entradas.at(id + "-procInutNFe.xml"), "procInutNFe_v4.00.xsd"),
                std::vector<std::string>{});
    EXPECT_EQ(exportacao.entradas, 5);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Arquivo gravado: " + exportacao.arquivoZip.string() +
                                                      " (1 notas autorizadas, 1 canceladas com o evento, 2 "
                                                      "inutilizações)."});
  }
}

TEST_F(ArquivoEventosNfeTest, AStoredNoteThatCannotBeTrustedIsNeverLoadedAndThisStationsFileServesInstead) {
  arquivarAutorizada(*db, 2, b.chave, testsupport::readFile(b.caminho));
  // The stored bytes changed behind the program's back.
  db->executarSql("update nfe_xml set XML = ? where CHAVE = ?",
                  {QByteArray("not a gzip stream"), QString::fromStdString(b.chave)});
  respostaEventos();
  auto& j = abrir();
  selecionar(2);
  // No file of the note at this station: the text, then the dialog, cancelled; nothing sent.
  ui.answers = {std::nullopt};
  j.cancelarNota();
  ASSERT_GE(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].text.rfind("O XML guardado da nota " + b.chave + " está corrompido (", 0), 0u)
      << ui.shown[0].text;
  EXPECT_EQ(ui.shown[1].kind, "open");
  EXPECT_TRUE(sefaz.requests().empty());
  EXPECT_EQ(coluna(2, "EMITIDA"), "S");

  // With this station's file the note is cancelled from it.
  emDocs(b);
  ui.shown.clear();
  ui.confirms = {true};
  ui.answers = {std::string("Venda desfeita a pedido do cliente")};
  j.cancelarNota();
  for (const auto& s : ui.shown) EXPECT_NE(s.kind, "open") << s.text;
  EXPECT_EQ(coluna(2, "EMITIDA"), "C");
  EXPECT_EQ(scalar("select count(*) from nfe_xml where TIPO = 'evento' and CHAVE = '" + b.chave + "'"), "1");
}

TEST_F(ArquivoEventosNfeTest, ACancellationTheAuthorityRefusesArchivesNothing) {
  emDocs(b);
  respostaEventos("128", "<cStat>218</cStat><xMotivo>Rejeicao: NF-e ja esta cancelada</xMotivo>");
  auto& j = abrir();
  selecionar(2);
  ui.confirms = {true};
  ui.answers = {std::string("Venda desfeita a pedido do cliente")};
  j.cancelarNota();
  EXPECT_EQ(coluna(2, "EMITIDA"), "S");
  EXPECT_EQ(scalar("select count(*) from nfe_xml"), "0");
}

TEST_F(ArquivoEventosNfeTest, EveryRegisteredCorrectionLetterIsArchivedAndTheArchiveProposesTheNextSequence) {
  arquivarAutorizada(*db, 1, a.chave, testsupport::readFile(a.caminho));
  sefaz.script("/ws/evento", {vissefaz::eventos(), vissefaz::eventos(), vissefaz::eventos()});
  auto& j = abrir();
  selecionar(1);
  for (int sequencia : {1, 2, 3}) {
    SCOPED_TRACE(sequencia);
    ui.shown.clear();
    ui.answers = {a.chave, std::string("1"), std::string("11222333000181"), std::to_string(sequencia),
                  "Endereco do destinatario corrigido para Rua Nova, " + std::to_string(sequencia)};
    j.enviarCartaDeCorrecao();
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().back().rfind("Carta de correção registrada, sequência " + std::to_string(sequencia), 0), 0u)
        << ui.messages().back();
  }
  // One archived letter per log row, each with the log's protocol.
  EXPECT_EQ(eventos(a.chave),
            scalar("select group_concat(concat(CAMPOID, ' 110110 ', VALOR, ' ', CAMPOCHAR) order by VALOR separator "
                   "'; ') from arquivolog where ACAO = 'Carta de Correcao NF-e'"));
  EXPECT_EQ(scalar("select count(*) from nfe_xml where TIPO = 'evento' and TP_EVENTO = 110110"), "3");
  for (int sequencia : {1, 2, 3}) {
    const auto xml = arquivo::lerEvento(*db, a.chave, 110110, sequencia);
    ASSERT_TRUE(xml) << sequencia;
    EXPECT_EQ(errosDoEsquema(*xml, "procEventoNFe_v1.00.xsd"), std::vector<std::string>{}) << sequencia;
    EXPECT_NE(xml->find("Rua Nova, " + std::to_string(sequencia)), std::string::npos);
  }
  EXPECT_TRUE(arquivosDeEvento(raiz.path()).empty());

  // Another station, whose log row of the letters is gone and which keeps no event file: the
  // archive alone proposes the next sequence.
  db->executarSql("delete from arquivolog");
  EXPECT_EQ(frontend::vis::maiorSequenciaArquivada(*db, a.chave), 3);
  UiPropostas outra;
  FrmVisNFe cce(*fctx, outra);
  cce.FormCreate();
  cce.FormActivate();
  outra.answers = {a.chave, std::string("1"), std::string("11222333000181"), std::nullopt};
  cce.enviarCartaDeCorrecao();
  ASSERT_EQ(outra.propostas.size(), 4u);
  EXPECT_EQ(outra.propostas[3], "4");
}

// ---- the NFC-e browser ----

class ArquivoEventosNfceTest : public visnfce::VisNfceFixture {
 protected:
  // The keys repeat in every test of the program: none finds this test's documents.
  void TearDown() override {
    VisNfceFixture::TearDown();
    testsupport::TestDatabase::truncate({"nfe_xml"});
  }
};

TEST_F(ArquivoEventosNfceTest, ASaleOnlyTheArchiveHoldsIsCancelledToCAndItsEventIsArchived) {
  const std::string chave = notaArquivada(120, true);
  const std::filesystem::path arquivoDocs = raiz / "Docs" / (chave + "-nfe.xml");
  const std::string documento = testsupport::readFile(arquivoDocs);
  std::filesystem::remove(arquivoDocs);
  linha(1, 120, "S", chave);
  arquivarAutorizada(*db, 1, chave, documento);
  auto& j = lista(1);
  const size_t antes = sefaz.requests().size();
  sefaz.script(kEvento, {visnfce::eventos()});
  ui.confirms = {true};
  ui.answers = {std::string("Venda cancelada a pedido do cliente")};
  j.cancelarNFCe();

  for (const auto& s : ui.shown) EXPECT_NE(s.kind, "open") << s.text;
  const auto m = ui.messages();
  ASSERT_EQ(m.size(), 1u);
  const std::string inicio = "Cancelamento Confirmado nota: 120\r\nprotocolo ";
  ASSERT_EQ(m[0].rfind(inicio, 0), 0u) << m[0];
  const std::string protocolo = m[0].substr(inicio.size());
  // The archive's document counts as the note's file: the row turns 'C'.
  EXPECT_EQ(coluna(1, "EMITIDA"), "C");
  EXPECT_EQ(coluna(1, "CANCELADA"), "S");
  EXPECT_EQ(scalar("select concat(NFE_DADOS_ID, ' ', TP_EVENTO, ' ', N_SEQ_EVENTO, ' ', PROTOCOLO) from nfe_xml "
                   "where TIPO = 'evento'"),
            "1 110111 1 " + protocolo);
  const auto p = pedidos(kEvento, antes);
  ASSERT_EQ(p.size(), 1u);
  ASSERT_EQ(p[0].checks.items.size(), 1u);
  EXPECT_EQ(scalar("select DIGEST_VALUE from nfe_xml where TIPO = 'evento'"), p[0].checks.items[0].at("digVal"));
  const auto xml = arquivo::lerEvento(*db, chave, 110111, 1);
  ASSERT_TRUE(xml);
  EXPECT_EQ(errosDoEsquema(*xml, "procEventoNFe_v1.00.xsd"), std::vector<std::string>{});
  // The settings' defaults save no file: the archive is the only copy.
  EXPECT_TRUE(arquivosDeEvento(raiz.path()).empty());
}

TEST_F(ArquivoEventosNfceTest, AVoidingIsArchivedWithTheRangesRowsAndARefusedOneArchivesNothing) {
  testsupport::FakeSefaz::Reply autoridade;
  autoridade.authority = true;
  sefaz.script(kInutilizacao, {autoridade});
  db->executarSql("update nfe_info set NUMERO = 171 where TIPOIMPRESSAO = 4");
  linha(1, 166, "E", "");
  auto& j = lista(1);
  ui.windowResults.push_back({true, {{"edtSerie", "1"}, {"edtNumeroInicial", "166"}, {"edtNumeroFinal", "170"},
                                     {"edtJustificativa", "Numeros pulados pelo caixa"}}});
  ui.confirms = {true};
  j.inutilizarNumeracao();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("Numeração 166 a 170 da série 1 inutilizada, protocolo ", 0), 0u) << ui.messages()[0];
  EXPECT_EQ(coluna(1, "EMITIDA"), "I");

  // The range's Id: state, year, issuer, model, series and the two numbers.
  const std::string id = "35" "26" "11222333000181" "65" "001" "000000166" "000000170";
  ASSERT_EQ(id.size(), 41u);
  const auto registros = arquivo::registros(*db, id);
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_EQ(registros[0].tipo, arquivo::Tipo::Inutilizacao);
  EXPECT_EQ(registros[0].nfeDadosId, 0);
  EXPECT_EQ(scalar("select NFE_DADOS_ID is null from nfe_xml"), "1");
  const auto protocolo = janela->MemoDados.find("Protocolo: ");
  ASSERT_NE(protocolo, std::string::npos);
  EXPECT_EQ(registros[0].protocolo, janela->MemoDados.substr(protocolo + 11, registros[0].protocolo.size()));
  EXPECT_FALSE(registros[0].protocolo.empty());
  const std::string xml = arquivo::ler(*db, registros[0].id);
  EXPECT_EQ(errosDoEsquema(xml, "procInutNFe_v4.00.xsd"), std::vector<std::string>{});
  EXPECT_EQ(registros[0].digestValue, visnfce::digest(xml));
  EXPECT_EQ(registros[0].sha256, sha256(xml));

  // A voiding the authority refuses: no row changes, nothing archived.
  linha(2, 171, "E", "");
  sefaz.script(kInutilizacao,
               {visnfce::envelope("nfeResultMsg",
                                  "<retInutNFe versao=\"4.00\" xmlns=\"" + visnfce::kNs +
                                      "\"><infInut><tpAmb>2</tpAmb><verAplic>FAKE-1</verAplic><cStat>563</cStat>"
                                      "<xMotivo>Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa</xMotivo>"
                                      "<cUF>35</cUF></infInut></retInutNFe>")});
  auto& k = lista(2);
  ui.windowResults.push_back({true, {{"edtSerie", "1"}, {"edtNumeroInicial", "171"}, {"edtNumeroFinal", "171"},
                                     {"edtJustificativa", "Numero pulado pelo caixa"}}});
  ui.confirms = {true};
  k.inutilizarNumeracao();
  EXPECT_EQ(ui.messages().back(),
            "Inutilização rejeitada pela SEFAZ: 563 - Rejeicao: Ja existe pedido de inutilizacao com a mesma faixa");
  EXPECT_EQ(coluna(2, "EMITIDA"), "E");
  EXPECT_EQ(scalar("select count(*) from nfe_xml"), "1");
}

}  // namespace
