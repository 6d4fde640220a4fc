// The exit backup once per shop, in two kinds of files: a table of exits, each checking the files
// in the folder, the date's outcome row and what the next login tells (through the login window's
// controller); then scripts/dbserver.sh restore of a daily file and its archive files, every row
// and blob back with the same bytes, and its refusals.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/backup_saida.h"
#include "app/dm_db.h"
#include "app/frm_login.h"
#include "app/frm_principal.h"
#include "platform/clock.h"
#include "platform/db/db_session.h"
#include "platform/gzip_sha.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/pasta_montada.h"
#include "tests/support/run_command.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::TestDatabase;
using testsupport::writeFile;

fs::path pastaDoServidor() {
  const char* socket = std::getenv("CORVANEX_DB_SOCKET");
  return socket ? fs::path(socket).parent_path() : fs::path();
}

std::vector<std::string> arquivos(const fs::path& pasta) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
    out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string inflado(const fs::path& arquivo) {
  const auto r = runCommand("gzip -dc '" + arquivo.string() + "' 2>/dev/null");
  return r.status == 0 ? r.output : std::string();
}

// `n` bytes of every value (seeded): NULs, quotes, backslashes, bytes that are no UTF-8.
std::string bytes(unsigned semente, size_t n) {
  std::mt19937 gerador(semente);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gerador() & 0xff);
  return s;
}

// Each row's SHA256 column and its blob's SHA-256 as the server computes it, by id.
std::map<long long, std::pair<std::string, std::string>> hashes(DmDb& db) {
  std::map<long long, std::pair<std::string, std::string>> out;
  QSqlQuery q = db.session().query("select NFE_XML_ID, SHA256, SHA2(XML, 256) from nfe_xml");
  while (q.next())
    out[q.value(0).toLongLong()] = {q.value(1).toString().toStdString(), q.value(2).toString().toStdString()};
  return out;
}

class BackupSaidaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pastaDoServidor().empty());
    TestDatabase::drop(nome);
    TestDatabase::create(nome);
    db = std::make_unique<DmDb>(TestDatabase::settingsFor(nome));
    testsupport::recriarUsuario(db->session(), "Caixa", "caixa2", "Segredo", 3);
    raizNormal = platform::paths::root();
    ::setenv("CORVANEX_ROOT", raiz.path().c_str(), 1);
    pasta = raiz / "Aplicativo" / "Backup";
  }
  void TearDown() override {
    ::setenv("CORVANEX_ROOT", raizNormal.c_str(), 1);
    db.reset();
    TestDatabase::drop(nome);
  }

  // `n` archive rows more, the blobs as F9 stores them (gzip bytes: any byte value).
  void documentos(int n, size_t tamanho = 3000) {
    for (int i = 0; i < n; ++i) {
      const std::string xml = bytes(static_cast<unsigned>(++semente), tamanho);
      db->session().execBound(
          "insert into nfe_xml (CHAVE, TIPO, SHA256, TAMANHO, XML, DATA_HORA, CHAVE_UNICA) "
          "values (?, 'autorizada', ?, ?, ?, now(), ?)",
          {QVariant(QString("3526011234567800019565001%1").arg(semente, 19, 10, QChar('0'))),
           QVariant(QString::fromStdString(platform::sha256Hex(xml))), QVariant(static_cast<qlonglong>(xml.size())),
           QVariant(QByteArray(xml.data(), static_cast<qsizetype>(xml.size()))),
           QVariant(QString("autorizada-%1").arg(semente))});
    }
  }
  long long maiorId() { return std::stoll(db->getCampoTabela("select coalesce(max(NFE_XML_ID), 0) from nfe_xml")); }

  // An exit at `estacao` on the date.
  std::string sair(const platform::Date& data, const std::string& estacao = "estacao-caixa-1",
                   std::function<std::uintmax_t(const fs::path&)> livre = {}) {
    clock.set(platform::DateTime(data, platform::Time{18, 0, 0}));
    principal = std::make_unique<FrmPrincipal>(*db, ui, clock);
    principal->estacaoId = estacao;
    principal->estacaoNome = estacao == "estacao-caixa-1" ? "CAIXA-1" : "ESCRITORIO";
    if (livre) principal->espacoLivre = livre;
    principal->backupAutomatico();
    return principal->aguardarBackupAutomatico();
  }
  // The date's outcome row: "RESULTADO|MOTIVO|ARQUIVO_XML_ATE|ESTACAO_NOME"; empty without one.
  std::string linha(const std::string& data) {
    return db->getCampoTabela(
        "select concat_ws('|', RESULTADO, MOTIVO, ARQUIVO_XML_ATE, ESTACAO_NOME) from backup_saida where DATA = '" +
        data + "'");
  }
  // What a login at any station on the date shows, through the login window's controller.
  std::vector<std::string> aoEntrar(const platform::Date& data) {
    testsupport::ScriptedUi uiLogin;
    FrmLogin login(*db, uiLogin);
    platform::FixedClock hoje{platform::DateTime(data, platform::Time{8, 0, 0})};
    login.clock = &hoje;
    login.FormCreate();
    login.EdtLogin = "caixa2";
    login.EdtSenha = "Segredo";
    login.BtnEntrarClick();
    EXPECT_TRUE(login.bValidLogin);
    return uiLogin.messages();
  }
  std::string manifesto() { return readFile(pasta / backup_saida::kManifesto); }

  const std::string nome = TestDatabase::programDatabase() + "_saida";
  std::unique_ptr<DmDb> db;
  testsupport::ScriptedUi ui;
  platform::FixedClock clock{platform::DateTime(2026, 1, 12, 18, 0, 0)};
  std::unique_ptr<FrmPrincipal> principal;
  TempDir raiz;
  fs::path raizNormal, pasta;
  int semente = 0;
};

}  // namespace

// One shop's exits, day after day, each checked by its files, its row and the next login.
TEST_F(BackupSaidaTest, ATableOfExitsKeepsTheArchiveOnceAndTellsEveryFailureAtTheNextLogin) {
  const platform::Date d12(2026, 1, 12), d13(2026, 1, 13), d14(2026, 1, 14), d15(2026, 1, 15), d16(2026, 1, 16),
      d17(2026, 1, 17), d18(2026, 1, 18);
  documentos(20);
  const long long m12 = maiorId();

  // The first exit after the upgrade: the base, the whole archive, and the daily file without its rows.
  ASSERT_EQ(sair(d12), "");
  EXPECT_FALSE(principal->backupSaidaDispensado);
  const std::string base = "arquivo-xml-12012026-1-" + std::to_string(m12) + ".sql.gz";
  EXPECT_EQ(arquivos(pasta), (std::vector<std::string>{base, "arquivo-xml.banco", "arquivo-xml.sha256",
                                                       "backup12012026.sql.gz"}));
  EXPECT_EQ(readFile(pasta / "arquivo-xml.banco"),
            db->getCampoTabela("select IDENTIDADE from identidade_banco") + "\n");
  ASSERT_EQ(principal->arquivosXmlSaida.size(), 1u);
  EXPECT_EQ(principal->arquivosXmlSaida[0].documentos, 20);
  const std::string shaBase = platform::sha256HexDoArquivo((pasta / base).string());
  EXPECT_EQ(manifesto(), shaBase + "  " + base + "\n");
  EXPECT_EQ(runCommand("cd '" + pasta.string() + "' && sha256sum -c --quiet arquivo-xml.sha256").status, 0);
  std::string diario = inflado(pasta / "backup12012026.sql.gz");
  EXPECT_EQ(diario.rfind(backup_saida::cabecalho(m12, {{base, shaBase, 1, m12}}), 0), 0u) << diario.substr(0, 400);
  EXPECT_NE(diario.find("CREATE TABLE `nfe_xml`"), std::string::npos);
  EXPECT_EQ(diario.find("INSERT INTO `nfe_xml`"), std::string::npos);
  EXPECT_NE(diario.find("INSERT INTO `usuario`"), std::string::npos);
  const std::string arquivoBase = inflado(pasta / base);
  EXPECT_NE(arquivoBase.find("INSERT INTO `nfe_xml`"), std::string::npos);
  EXPECT_EQ(arquivoBase.find("CREATE TABLE"), std::string::npos);
  EXPECT_EQ(arquivoBase.find(",0x"), std::string::npos);  // the blobs as bytes, not in hexadecimal
  EXPECT_EQ(linha("2026-01-12"), "ok||" + std::to_string(m12) + "|CAIXA-1");
  EXPECT_EQ(backup_saida::estacaoDoBackup(*db).nome, "CAIXA-1");  // the first station named itself
  EXPECT_TRUE(aoEntrar(d13).empty());

  // The next day: the day's rows only.
  documentos(3);
  const long long m13 = maiorId();
  ASSERT_EQ(sair(d13), "");
  const std::string dia13 = "arquivo-xml-13012026-" + std::to_string(m12 + 1) + "-" + std::to_string(m13) + ".sql.gz";
  ASSERT_EQ(principal->arquivosXmlSaida.size(), 1u);
  EXPECT_EQ(principal->arquivosXmlSaida[0].arquivo, pasta / dia13);
  EXPECT_EQ(principal->arquivosXmlSaida[0].documentos, 3);
  EXPECT_LT(fs::file_size(pasta / dia13) * 4, fs::file_size(pasta / base));
  const std::string sha13 = platform::sha256HexDoArquivo((pasta / dia13).string());
  EXPECT_EQ(manifesto(), shaBase + "  " + base + "\n" + sha13 + "  " + dia13 + "\n");
  diario = inflado(pasta / "backup13012026.sql.gz");
  EXPECT_EQ(diario.rfind(backup_saida::cabecalho(m13, {{base, shaBase, 1, m12}, {dia13, sha13, m12 + 1, m13}}), 0),
            0u);
  EXPECT_EQ(linha("2026-01-13"), "ok||" + std::to_string(m13) + "|CAIXA-1");

  // The same day again, and another station: nothing dumped.
  const auto antes = arquivos(pasta);
  EXPECT_EQ(sair(d13), "");
  EXPECT_TRUE(principal->backupSaidaDispensado);
  EXPECT_EQ(principal->arquivoBackupSaida, pasta / "backup13012026.sql.gz");
  documentos(1);
  EXPECT_EQ(sair(d14, "estacao-escritorio"), "");
  EXPECT_TRUE(principal->backupSaidaDispensado);
  EXPECT_EQ(principal->backupSaidaEstacao, "CAIXA-1");
  EXPECT_EQ(arquivos(pasta), antes);
  EXPECT_EQ(linha("2026-01-14"), "");

  // Free space short: nothing dumped, the failure kept and told at every login until one ends well.
  const std::uintmax_t umMega = 1 << 20;
  const std::string motivo = sair(d14, "estacao-caixa-1", [&](const fs::path&) { return 3 * umMega; });
  EXPECT_EQ(motivo.rfind("Espaço livre insuficiente em " + pasta.string() + ": 3 MB livres, o último backup ocupou ", 0),
            0u)
      << motivo;
  EXPECT_EQ(arquivos(pasta), antes);
  EXPECT_EQ(linha("2026-01-14"), "falhou|" + motivo + "|" + std::to_string(maiorId()) + "|CAIXA-1");
  const std::vector<std::string> aviso14{"O backup de saída de 14/01 não foi gravado: " + motivo};
  EXPECT_EQ(aoEntrar(d15), aviso14);
  EXPECT_EQ(aoEntrar(d15), aviso14);

  // The folder is a file.
  {
    TempDir outraRaiz;
    ::setenv("CORVANEX_ROOT", outraRaiz.path().c_str(), 1);
    fs::create_directories(outraRaiz / "Aplicativo");
    writeFile(outraRaiz / "Aplicativo" / "Backup", "um arquivo");
    const std::string m = sair(d15);
    EXPECT_EQ(m, "A pasta " + (outraRaiz / "Aplicativo" / "Backup").string() +
                     " não pôde ser criada: já existe um arquivo com esse nome.");
    EXPECT_EQ(linha("2026-01-15").rfind("falhou|", 0), 0u);
    EXPECT_EQ(aoEntrar(d16), std::vector<std::string>{"O backup de saída de 15/01 não foi gravado: " + m});
    EXPECT_EQ(readFile(outraRaiz / "Aplicativo" / "Backup"), "um arquivo");
  }
  // A full file system (where it can be mounted): the dump fails, nothing half-written stays.
  {
    TempDir outraRaiz;
    ::setenv("CORVANEX_ROOT", outraRaiz.path().c_str(), 1);
    testsupport::PastaMontada cheia(outraRaiz / "Aplicativo" / "Backup", testsupport::PastaMontada::Tipo::Cheia);
    if (cheia.montada()) {
      const std::string m = sair(d15, "estacao-caixa-1", [](const fs::path&) { return std::uintmax_t(1) << 40; });
      EXPECT_EQ(m.rfind("Disco cheio em " + (outraRaiz / "Aplicativo" / "Backup").string(), 0), 0u) << m;
      EXPECT_EQ(linha("2026-01-15"), "falhou|" + m + "|" + std::to_string(maiorId()) + "|CAIXA-1");
      EXPECT_EQ(aoEntrar(d16), std::vector<std::string>{"O backup de saída de 15/01 não foi gravado: " + m});
      EXPECT_TRUE(arquivos(outraRaiz / "Aplicativo" / "Backup").empty());
    } else {
      std::cerr << "skipped the full file system: " << cheia.motivo() << "\n";
    }
  }
  ::setenv("CORVANEX_ROOT", raiz.path().c_str(), 1);

  // A manifest entry that fails its SHA-256 (the base changed): a new base, the old files kept.
  writeFile(pasta / base, readFile(pasta / base) + "x");
  const long long m16 = maiorId();
  ASSERT_EQ(sair(d16), "");
  const std::string base16 = "arquivo-xml-16012026-1-" + std::to_string(m16) + ".sql.gz";
  EXPECT_EQ(arquivos(pasta), (std::vector<std::string>{base, dia13, base16, "arquivo-xml.banco", "arquivo-xml.sha256",
                                                       "backup12012026.sql.gz", "backup13012026.sql.gz",
                                                       "backup16012026.sql.gz"}));
  EXPECT_EQ(principal->arquivosXmlSaida.at(0).documentos, m16);
  EXPECT_EQ(linha("2026-01-16"), "ok||" + std::to_string(m16) + "|CAIXA-1");
  EXPECT_TRUE(aoEntrar(d17).empty());  // one ended well

  // The program killed during the dump: its partial file and its row 'iniciado' stay behind.
  documentos(2);
  ASSERT_TRUE(backup_saida::reservarData(*db, d17, {"estacao-caixa-1", "CAIXA-1"}));
  writeFile(pasta / ".backup17012026.sql.gz.parcial", "cortado");
  EXPECT_EQ(aoEntrar(d18), std::vector<std::string>{"O backup de saída de 17/01 não foi gravado: interrompido"});
  ASSERT_EQ(sair(d18), "");
  EXPECT_FALSE(fs::exists(pasta / ".backup17012026.sql.gz.parcial"));
  EXPECT_EQ(linha("2026-01-17"), "falhou|interrompido|0|CAIXA-1");
  EXPECT_EQ(linha("2026-01-18"), "ok||" + std::to_string(maiorId()) + "|CAIXA-1");
  EXPECT_TRUE(fs::exists(pasta / ("arquivo-xml-18012026-" + std::to_string(m16 + 1) + "-" +
                                  std::to_string(maiorId()) + ".sql.gz")));

  // The database restored from an older backup (a new identity), its new documents taking ids the
  // folder's files hold for others: a new base.
  db->executarSql("update identidade_banco set IDENTIDADE = uuid(), ORIGEM = 'restaurado'");
  documentos(1);
  ASSERT_EQ(sair(platform::Date(2026, 1, 19)), "");
  ASSERT_EQ(principal->arquivosXmlSaida.size(), 1u);
  EXPECT_EQ(principal->arquivosXmlSaida[0].arquivo.filename(), "arquivo-xml-19012026-1-" + std::to_string(maiorId()) + ".sql.gz");
}

// Two stations exiting at once with none named yet: one names itself and dumps, the other does not.
TEST_F(BackupSaidaTest, TwoStationsExitingTogetherMakeOneDump) {
  documentos(2);
  testsupport::ScriptedUi ui2;
  DmDb outra(TestDatabase::settingsFor(nome));
  FrmPrincipal a(*db, ui, clock), b(outra, ui2, clock);
  a.estacaoId = "estacao-a";
  a.estacaoNome = "A";
  b.estacaoId = "estacao-b";
  b.estacaoNome = "B";
  a.backupAutomatico();
  b.backupAutomatico();
  EXPECT_EQ(a.aguardarBackupAutomatico(), "");
  EXPECT_EQ(b.aguardarBackupAutomatico(), "");
  EXPECT_NE(a.backupSaidaDispensado, b.backupSaidaDispensado);
  EXPECT_EQ(db->getCampoTabela("select count(*) from backup_saida"), "1");
  EXPECT_EQ(arquivos(pasta).size(), 4u);  // one archive file, the manifest and its database, one daily file
}

// dbserver.sh restore of a daily file reads the archive files its header names from its folder:
// every row and every blob back, byte for byte; a missing or changed archive file is refused with
// its name before anything is written; a daily file of the earlier form (the archive inside)
// still restores. A document near the archive's 16 MB cap is dumped and restored whole.
TEST_F(BackupSaidaTest, TheServerScriptRestoresTheDailyFileAndItsArchiveFilesByteForByte) {
  documentos(30);
  documentos(1, (16u << 20) - (600u << 10));  // a document near the archive's 16 MB cap
  ASSERT_EQ(sair(platform::Date(2026, 1, 12)), "");
  documentos(5);
  ASSERT_EQ(sair(platform::Date(2026, 1, 13)), "");
  documentos(4);  // after the last backup: not in it
  auto esperado = hashes(*db);
  const long long m13 = std::stoll(db->getCampoTabela("select ARQUIVO_XML_ATE from backup_saida where DATA = '2026-01-13'"));
  std::erase_if(esperado, [&](const auto& par) { return par.first > m13; });
  ASSERT_EQ(esperado.size(), 36u);
  for (const auto& [id, h] : esperado) ASSERT_EQ(h.first, h.second) << id;

  const std::string copia = nome + "_copia";
  auto restaurar = [&](const fs::path& arquivo) {
    TestDatabase::drop(copia);
    return runCommand("'" VONDREL_SOURCE_ROOT "/scripts/dbserver.sh' restore '" + pastaDoServidor().string() + "' '" +
                      arquivo.string() + "' '" + copia + "' 2>&1");
  };
  auto existe = [&] {
    return db->getCampoTabela("select count(*) from information_schema.schemata where schema_name = '" + copia + "'") ==
           "1";
  };
  const fs::path diario = pasta / "backup13012026.sql.gz";
  auto r = restaurar(diario);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("\nnfe_xml: 36\n"), std::string::npos) << r.output;
  {
    DmDb restaurado(TestDatabase::settingsFor(copia));
    EXPECT_EQ(hashes(restaurado), esperado);
    EXPECT_EQ(restaurado.getCampoTabela("select count(*) from usuario"), db->getCampoTabela("select count(*) from usuario"));
  }
  TestDatabase::drop(copia);
  fs::remove(pastaDoServidor() / (".loaded-" + copia));

  // Refusals: the archive file of the 13th missing, then changed.
  const std::string dia13 = principal->arquivosXmlSaida.at(0).arquivo.filename().string();
  const std::string guardado = readFile(pasta / dia13);
  fs::rename(pasta / dia13, raiz / dia13);
  r = restaurar(diario);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "dbserver.sh: O arquivo de documentos " + dia13 + " que este backup usa não está em " +
                          pasta.string() + "; nada foi restaurado.\n");
  EXPECT_FALSE(existe());
  std::string mudado = guardado;
  mudado[mudado.size() / 2] ^= 1;
  writeFile(pasta / dia13, mudado);
  r = restaurar(diario);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "dbserver.sh: O arquivo de documentos " + dia13 +
                          " foi alterado depois do backup (SHA-256 diferente); nada foi restaurado.\n");
  EXPECT_FALSE(existe());
  writeFile(pasta / dia13, guardado);

  // The earlier form: one dump of every table through gzip, the archive's blobs in hexadecimal.
  const fs::path antigo = raiz / "backup01012026.sql.gz";
  const auto& c = db->session().settings();
  ASSERT_EQ(runCommand("mariadb-dump --socket='" + c.socket + "' -u'" + c.user + "' -p'" + c.password +
                       "' --single-transaction --hex-blob --skip-routines --skip-triggers '" + nome + "' | gzip -1 > '" +
                       antigo.string() + "'")
                .status,
            0);
  r = restaurar(antigo);
  ASSERT_EQ(r.status, 0) << r.output;
  {
    DmDb restaurado(TestDatabase::settingsFor(copia));
    EXPECT_EQ(hashes(restaurado), hashes(*db));
  }
  TestDatabase::drop(copia);
  fs::remove(pastaDoServidor() / (".loaded-" + copia));
}

// The level-1 login's notice when no exit backup has ended well for more than 2 days: shown beside
// the failure's, at every level-1 login (never below level 1) until an exit backup ends well; a
// row dated after the login's day silences neither notice.
TEST_F(BackupSaidaTest, ALevelOneLoginIsToldWhenNoExitBackupEndedWellForMoreThanTwoDays) {
  testsupport::recriarUsuario(db->session(), "Gerente", "gerente2", "Segredo-1", 1);
  const platform::Date d12(2026, 1, 12), d14(2026, 1, 14), d15(2026, 1, 15), d16(2026, 1, 16);
  auto entrar = [&](const std::string& login, const std::string& senha, const platform::Date& data) {
    testsupport::ScriptedUi uiLogin;
    FrmLogin login2(*db, uiLogin);
    platform::FixedClock hoje{platform::DateTime(data, platform::Time{8, 0, 0})};
    login2.clock = &hoje;
    login2.FormCreate();
    login2.EdtLogin = login;
    login2.EdtSenha = senha;
    login2.BtnEntrarClick();
    EXPECT_TRUE(login2.bValidLogin);
    return uiLogin.messages();
  };
  auto gerente = [&](const platform::Date& d) { return entrar("gerente2", "Segredo-1", d); };
  auto caixa = [&](const platform::Date& d) { return entrar("caixa2", "Segredo", d); };
  const std::string semBackup = "Nenhum backup de saída desde 12/01. O backup é feito ao fechar o programa na estação CAIXA-1.";

  // No station named yet: nothing to tell.
  EXPECT_TRUE(gerente(d16).empty());
  documentos(2);
  ASSERT_EQ(sair(d12), "");
  struct Caso {
    platform::Date dia;
    bool nivel1;
    std::vector<std::string> esperado;
  };
  const std::vector<Caso> casos = {
      {d14, true, {}},  // two days: not yet
      {d15, true, {semBackup}},
      {d15, false, {}},
      {d16, true, {semBackup}},  // every login until one ends well
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(platform::formatDateTime("dd/mm", c.dia) + (c.nivel1 ? " nivel 1" : " nivel 3"));
    EXPECT_EQ(c.nivel1 ? gerente(c.dia) : caixa(c.dia), c.esperado);
  }

  // A failed exit on the 14th and a row 'ok' dated ahead: both notices, the failure's first.
  db->executarSql("insert into backup_saida (DATA, ESTACAO, ESTACAO_NOME, RESULTADO, MOTIVO, INICIO) values "
                  "('2026-01-14', 'estacao-caixa-1', 'CAIXA-1', 'falhou', 'disco cheio', now()), "
                  "('2026-02-01', 'estacao-caixa-1', 'CAIXA-1', 'ok', '', now())");
  const std::string falhou = "O backup de saída de 14/01 não foi gravado: disco cheio";
  EXPECT_EQ(gerente(d16), (std::vector<std::string>{falhou, semBackup}));
  EXPECT_EQ(caixa(d16), std::vector<std::string>{falhou});

  // An exit backup that ends well silences both.
  ASSERT_EQ(sair(d16), "");
  EXPECT_TRUE(gerente(d16).empty());
  EXPECT_TRUE(gerente(platform::Date(2026, 1, 18)).empty());
  EXPECT_EQ(gerente(platform::Date(2026, 1, 19)),
            std::vector<std::string>{
                "Nenhum backup de saída desde 16/01. O backup é feito ao fechar o programa na estação CAIXA-1."});
}

// The station that stops making the exit backups is taken over by the next one to exit once it has
// made none for more than 2 days (counted from its last one, or from the date it was named), with
// the sentence that says so; before that the others are dispensed.
TEST_F(BackupSaidaTest, TheNextStationToExitTakesOverFromOneThatMadeNoExitBackupForMoreThanTwoDays) {
  documentos(1);
  ASSERT_EQ(sair(platform::Date(2026, 1, 12)), "");
  EXPECT_TRUE(principal->backupSaidaAssumido.empty());
  struct Caso {
    platform::Date dia;
    std::string estacao;
    std::string assumido;   // empty: none
    std::string dispensado;  // the station named, when dispensed
  };
  const std::vector<Caso> casos = {
      {{2026, 1, 13}, "estacao-escritorio", "", "CAIXA-1"},
      {{2026, 1, 14}, "estacao-escritorio", "", "CAIXA-1"},
      {{2026, 1, 15}, "estacao-escritorio",
       "backup: esta estação passou a fazer o backup de saída (a estação CAIXA-1 não faz desde 12/01)", ""},
      // The old one is now the other: dispensed, even on a later day (the new one counts from today).
      {{2026, 1, 16}, "estacao-caixa-1", "", "ESCRITORIO"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(platform::formatDateTime("dd/mm", c.dia) + " " + c.estacao);
    EXPECT_EQ(sair(c.dia, c.estacao), "");
    EXPECT_EQ(principal->backupSaidaAssumido, c.assumido);
    EXPECT_EQ(principal->backupSaidaDispensado, !c.dispensado.empty());
    EXPECT_EQ(principal->backupSaidaEstacao, c.dispensado);
  }
  EXPECT_EQ(linha("2026-01-15"), "ok||" + std::to_string(maiorId()) + "|ESCRITORIO");
  EXPECT_EQ(backup_saida::estacaoDoBackup(*db).id, "estacao-escritorio");

  // A station named by hand (no date it was named, no backup of its own) counts from the first exit
  // that meets it.
  db->executarSql("update parametros set BACKUP_ESTACAO = 'ninguem', BACKUP_ESTACAO_NOME = 'ninguem', "
                  "BACKUP_ESTACAO_DESDE = null");
  EXPECT_EQ(sair(platform::Date(2026, 1, 20)), "");
  EXPECT_EQ(principal->backupSaidaEstacao, "ninguem");
  EXPECT_EQ(sair(platform::Date(2026, 1, 22)), "");
  EXPECT_EQ(principal->backupSaidaEstacao, "ninguem");
  EXPECT_EQ(sair(platform::Date(2026, 1, 23)), "");
  EXPECT_EQ(principal->backupSaidaAssumido,
            "backup: esta estação passou a fazer o backup de saída (a estação ninguem não faz desde 20/01)");
  EXPECT_FALSE(principal->backupSaidaDispensado);
}
