// scripts/dbserver.sh restore DIR FILE DATABASE --replace over the program's own backup: the live
// database replaced after the operator typed its name, its safety copy written first, and the
// database afterwards holding exactly what a restore under a new name gives (rows, routines,
// triggers, a new identity, the record of the restore). Every refusal and every failure before
// the swap leaves the live database as it was. Also the identity a restore under a new name gets.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/dm_db.h"
#include "app/frm_principal.h"
#include "platform/clock.h"
#include "tests/db/banco_de_teste.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/run_command.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

namespace {

// The manual backup's success text without the file and size it names.
inline std::vector<std::string> semArquivo(std::vector<std::string> m) {
  for (auto& t : m)
    if (t.rfind("Backup Efetuado Com Sucesso!\n", 0) == 0) t.resize(t.find('\n'));
  return m;
}

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::TestDatabase;
using testsupport::writeFile;

// The tables only a restore writes: a new identity and a line per model and series.
bool daRestauracao(const std::string& tabela) {
  return tabela == "identidade_banco" || tabela == "restauracao_registro";
}

// CHECKSUM TABLE of every base table of the database, by name; without the restore's own two
// tables when `semRestauracao`.
std::map<std::string, std::string> checksums(DmDb& db, bool semRestauracao = false) {
  std::map<std::string, std::string> out;
  QSqlQuery tabelas = db.session().execBound(
      "select table_name from information_schema.tables where table_schema = ? and table_type = 'BASE TABLE'",
      {QVariant(QString::fromStdString(db.databaseName()))});
  std::vector<std::string> nomes;
  while (tabelas.next()) nomes.push_back(tabelas.value(0).toString().toStdString());
  for (const auto& t : nomes) {
    if (semRestauracao && daRestauracao(t)) continue;
    QSqlQuery q = db.session().query("CHECKSUM TABLE `" + t + "`");
    EXPECT_TRUE(q.next()) << t;
    out[t] = q.value(1).toString().toStdString();
  }
  return out;
}

// The database's identity row, "IDENTIDADE ORIGEM".
std::string identidade(DmDb& db) {
  return db.getCampoTabela("select concat(IDENTIDADE, ' ', ORIGEM) from identidade_banco");
}

// Routines and triggers by name, "NAME TYPE" a line.
std::string rotinas(DmDb& db, const std::string& banco) {
  return db.getCampoTabela(
      "select group_concat(n order by n separator '|') from (select concat(ROUTINE_NAME, ' ', ROUTINE_TYPE) n "
      "from information_schema.ROUTINES where ROUTINE_SCHEMA = '" +
      banco +
      "' union all select concat(TRIGGER_NAME, ' TRIGGER') from information_schema.TRIGGERS "
      "where TRIGGER_SCHEMA = '" +
      banco + "') x");
}

fs::path pastaDoServidor() {
  const char* socket = std::getenv("CORVANEX_DB_SOCKET");
  return socket ? fs::path(socket).parent_path() : fs::path();
}

// The safety copies the script left in the server's folder (and partial files of them).
std::vector<fs::path> copiasDeSeguranca(const std::string& banco) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(pastaDoServidor())) {
    const std::string n = e.path().filename().string();
    if (n.find("antes-da-restauracao-" + banco + "-") != std::string::npos) out.push_back(e.path());
  }
  return out;
}

// The work databases a replace makes, left behind.
std::string bancosDeTrabalho(DmDb& db) {
  return db.getCampoTabela(
      "select count(*) from information_schema.schemata where schema_name like 'vondrel\\_restauracao\\_%' or "
      "schema_name like 'vondrel\\_substituido\\_%'");
}

// dbserver.sh restore, its standard input from `entrada` (a file), after `antes` (shell text run
// first in the same shell: a limit, a PATH), output and error together.
testsupport::CommandResult restaurar(const fs::path& arquivo, const std::string& banco, const std::string& opcao,
                                     const fs::path& entrada, const std::string& antes = "") {
  return runCommand(antes + "'" VONDREL_SOURCE_ROOT "/scripts/dbserver.sh' restore '" + pastaDoServidor().string() +
                    "' '" + arquivo.string() + "' '" + banco + "' " + opcao + " < '" + entrada.string() + "' 2>&1");
}

unsigned modo(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class RestauracaoSubstituindo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pastaDoServidor().empty());
    TestDatabase::drop(vivo);
    TestDatabase::create(vivo);
    db = std::make_unique<DmDb>(TestDatabase::settingsFor(vivo));
    // Authorised NFC-e in two series and an NF-e; refused and pending ones that do not count.
    db->executarSql(
        "insert into nfe_dados (NUMERO, MODELO, SERIE, EMITIDA) values (4, 65, 1, 'S'), (5, 65, 1, 'S'), "
        "(3, 65, 2, 'C'), (8, 65, 1, 'E'), (9, 55, 1, 'S'), (10, 55, 1, 'N')");
    db->executarSql("insert into nota (VALOR, DATA) values (10.5, '2026-01-10')");
    db->executarSql(
        "insert into financeiro (DE_ID, VALOR, VALORJUROS, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI) values "
        "(1, 3.5, 1, '2026-02-10', '2026-02-10')");
    produto = db->getCampoTabela("select min(PRODUTO_ID) from produto");
    db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values (" +
                    produto + ", '2026-01-10', 4, 'NOTA_ENTRA', '1')");
    noBackup = checksums(*db, true);
    rotinasDeHoje = rotinas(*db, vivo);
    ASSERT_NE(rotinasDeHoje.find("financeiro_bi TRIGGER"), std::string::npos) << rotinasDeHoje;

    // The program's manual backup, then the live database moves on: a sale, an NFC-e authorised.
    platform::FixedClock clock{platform::DateTime(2026, 1, 12, 15, 30, 45)};
    testsupport::ScriptedUi ui;
    FrmPrincipal principal(*db, ui, clock);
    principal.sPermiID = "1";
    ui.answers.push_back(pasta.path().string());
    principal.fazerbackup();
    ASSERT_EQ(semArquivo(ui.messages()), std::vector<std::string>{"Backup Efetuado Com Sucesso!"});
    backup = pasta / "Backup120120261530.sql";
    db->executarSql("insert into nota (VALOR, DATA) values (99, '2026-01-12')");
    db->executarSql("insert into nfe_dados (NUMERO, MODELO, SERIE, EMITIDA) values (6, 65, 1, 'S')");
    db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values (" +
                    produto + ", '2026-01-12', -1, 'NOTA_SAIDA', '2')");
    vivoAgora = checksums(*db);
    identidadeAgora = identidade(*db);
    writeFile(pasta / "sim", vivo + "\n");
    writeFile(pasta / "nada", "");
  }
  void TearDown() override {
    db.reset();
    for (const std::string& b : {vivo, vivo + "_antes", vivo + "_novo"}) {
      TestDatabase::drop(b);
      std::error_code ec;
      fs::remove(pastaDoServidor() / (".loaded-" + b), ec);
    }
    for (const auto& f : copiasDeSeguranca(vivo)) fs::remove(f);
  }

  // The live database exactly as it was before the failed replace.
  void intacto() {
    EXPECT_EQ(checksums(*db), vivoAgora);
    EXPECT_EQ(identidade(*db), identidadeAgora);
    EXPECT_EQ(rotinas(*db, vivo), rotinasDeHoje);
    EXPECT_EQ(bancosDeTrabalho(*db), "0");
  }

  const std::string vivo = TestDatabase::programDatabase() + "_vivo";
  std::unique_ptr<DmDb> db;
  TempDir pasta;
  fs::path backup;
  std::string produto;
  std::map<std::string, std::string> noBackup;   // at the backup, without the restore's tables
  std::map<std::string, std::string> vivoAgora;  // the live database just before the replace
  std::string identidadeAgora;
  std::string rotinasDeHoje;
};

}  // namespace

TEST_F(RestauracaoSubstituindo,
       TheConfirmedReplaceHoldsTheBackupWithANewIdentityAndKeepsTheOldDatabaseInItsSafetyCopy) {
  const auto r = restaurar(backup, vivo, "--replace", pasta / "sim");
  ASSERT_EQ(r.status, 0) << r.output;

  // The database as it stood, the question, the safety copy, the backup's counts and last notes.
  const std::string antes = "O banco " + vivo + " tem hoje:\ncadastro: " +
                            "(?:\\d+)\nproduto: \\d+\nnota: 2\nmovimento: 0\n"
                            "movimento_estoque: 2\nfinanceiro: 1\nnfe_dados: 7\nusuario: \\d+\nnfe_xml: 0\n"
                            "Última NFC-e autorizada: nº 6, série 1; última NF-e autorizada: nº 9, série 1.\n"
                            "Substituir o banco " +
                            vivo + " pelo backup " + backup.string() + "\\? Digite o nome do banco para confirmar: \n";
  const std::string depois =
      "Banco " + vivo + " substituído pelo backup " + backup.string() + ".\nCópia de segurança do banco anterior: (" +
      pastaDoServidor().string() + "/antes-da-restauracao-" + vivo +
      "-\\d{8}-\\d{6}\\.sql\\.gz)\\.\n"
      "cadastro: \\d+\nproduto: \\d+\nnota: 1\nmovimento: 0\nmovimento_estoque: 1\nfinanceiro: 1\nnfe_dados: 6\n"
      "usuario: \\d+\nnfe_xml: 0\n"
      "Atenção: notas autorizadas depois deste backup não estão no banco restaurado \\(última NFC-e do backup: nº 5, "
      "série 1; última NF-e: nº 9, série 1\\)\\.[^\n]*\n";
  const size_t fim = r.output.find("Banco " + vivo + " substituído");
  ASSERT_NE(fim, std::string::npos) << r.output;
  EXPECT_TRUE(std::regex_match(r.output.substr(0, fim), std::regex(antes))) << r.output;
  const std::string resto = r.output.substr(fim);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(resto, m, std::regex(depois))) << r.output;
  const fs::path copia = m[1].str();
  EXPECT_EQ(copiasDeSeguranca(vivo), std::vector<fs::path>{copia});
  EXPECT_EQ(modo(copia), 0600u);

  // The backup's rows; a new identity; the backup's last authorised number per model and series.
  EXPECT_EQ(checksums(*db, true), noBackup);
  const std::string nova = identidade(*db);
  EXPECT_TRUE(std::regex_match(nova, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12} "
                                                "restaurado")))
      << nova;
  EXPECT_NE(nova.substr(0, 36), identidadeAgora.substr(0, 36));
  EXPECT_EQ(db->getCampoTabela("select group_concat(concat(MODELO, '/', SERIE, ' ', ULTIMO_NUMERO, ' ', ARQUIVO) "
                               "order by RESTAURACAO_ID separator '|') from restauracao_registro"),
            "55/1 9 " + backup.string() + "|65/1 5 " + backup.string() + "|65/2 3 " + backup.string());
  EXPECT_EQ(bancosDeTrabalho(*db), "0");

  // What a restore under a new name gives: the same shape and rows, the restore's own two tables
  // apart (another identity, the same last numbers).
  auto r2 = restaurar(backup, vivo + "_novo", "", pasta / "nada");
  ASSERT_EQ(r2.status, 0) << r2.output;
  {
    auto substituido = dbtest::abrir(TestDatabase::settingsFor(vivo));
    auto novo = dbtest::abrir(TestDatabase::settingsFor(vivo + "_novo"));
    const auto formaNova = dbtest::forma(*novo);
    const auto formaSubstituida = dbtest::forma(*substituido);
    EXPECT_TRUE(formaSubstituida == formaNova) << dbtest::diferenca(formaNova, formaSubstituida);
    const auto colunas = dbtest::colunasDe(*novo);
    auto linhasNovas = dbtest::linhas(*novo, colunas);
    auto linhasSubstituidas = dbtest::linhas(*substituido, colunas);
    for (const char* t : {"identidade_banco", "restauracao_registro"}) {
      linhasNovas.erase(t);
      linhasSubstituidas.erase(t);
    }
    EXPECT_TRUE(linhasSubstituidas == linhasNovas);
    DmDb copiaNova(TestDatabase::settingsFor(vivo + "_novo"));
    EXPECT_EQ(copiaNova.getCampoTabela("select group_concat(concat(MODELO, '/', SERIE, ' ', ULTIMO_NUMERO) order by "
                                       "RESTAURACAO_ID separator '|') from restauracao_registro"),
              "55/1 9|65/1 5|65/2 3");
    EXPECT_NE(identidade(copiaNova), nova);
  }

  // Its routines and triggers work: a receivable gets its total, a movement the product's stock.
  EXPECT_EQ(rotinas(*db, vivo), rotinasDeHoje);
  db->executarSql(
      "insert into financeiro (DE_ID, VALOR, VALORMULTA, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI) values "
      "(1, 4, 1, '2026-02-11', '2026-02-11')");
  EXPECT_EQ(db->getCampoTabela("select VALORTOTAL from financeiro order by FINANCEIRO_ID desc limit 1"), "5");
  const std::string estoque = "select qtd_estoque from estoque where PRODUTO_ID = " + produto;
  EXPECT_EQ(db->getCampoTabela(estoque), "4");
  db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values (" + produto +
                  ", '2026-01-13', -1.5, 'NOTA_SAIDA', '3')");
  EXPECT_EQ(db->getCampoTabela(estoque), "2.5");
  EXPECT_NE(db->getCampoTabela("select NOVACHAVE()"), "");

  // The safety copy restores to the database as it was before the replace.
  const auto r3 = restaurar(copia, vivo + "_antes", "", pasta / "nada");
  ASSERT_EQ(r3.status, 0) << r3.output;
  DmDb anterior(TestDatabase::settingsFor(vivo + "_antes"));
  auto esperado = vivoAgora;
  for (auto it = esperado.begin(); it != esperado.end();) it = daRestauracao(it->first) ? esperado.erase(it) : ++it;
  EXPECT_EQ(checksums(anterior, true), esperado);
  EXPECT_NE(r3.output.find("última NFC-e do backup: nº 6, série 1"), std::string::npos) << r3.output;
}

TEST_F(RestauracaoSubstituindo, EveryRefusalAndEveryFailureBeforeTheSwapLeavesTheLiveDatabaseAsItWas) {
  const std::string sql = readFile(backup);
  writeFile(pasta / "cortado.sql", sql.substr(0, sql.size() / 2));
  // A whole dump of the program's tool, of a database that is not the shop's.
  writeFile(
      pasta / "outro.sql",
      "-- MariaDB dump 10.19  Distrib 10.11.0-MariaDB\n--\n-- Host: localhost    Database: outro\n"
      "CREATE TABLE `nota` (`X` varchar(3));\nINSERT INTO `nota` VALUES ('a');\n-- Dump completed on 2026-01-12\n");
  // A backup whose load fails half-way: a statement the server refuses among the rows.
  const size_t meio = sql.find("\nINSERT INTO `nota`");
  ASSERT_NE(meio, std::string::npos);
  writeFile(pasta / "falha.sql", sql.substr(0, meio) + "\nINSERT INTO `nao_existe` VALUES (1);" + sql.substr(meio));
  writeFile(pasta / "errado", "corvanex\n");
  writeFile(pasta / "maiusculas", TestDatabase::programDatabase() + "_VIVO\n");
  // A dump tool that breaks off as when the connection drops.
  fs::create_directories(pasta / "bin");
  writeFile(pasta / "bin" / "mariadb-dump",
            "#!/bin/sh\necho '-- MariaDB dump'\necho 'mariadb-dump: Got error: 2013: Lost connection' >&2\nexit 2\n");
  fs::permissions(pasta / "bin" / "mariadb-dump", fs::perms::owner_all);

  const std::string semCopia = "dbserver.sh: não foi possível gravar a cópia de segurança do banco " + vivo;
  struct Caso {
    const char* nome;
    fs::path arquivo;
    std::string entrada;  // file of standard input
    std::string antes;    // shell text before the script
    std::string texto;    // in the output
    bool perguntou;       // the question was asked
    bool copia;           // a safety copy stays (written before the failure)
  } casos[] = {
      {"another name typed", backup, "errado", "", "Nada foi alterado.", true, false},
      {"the name in other letters", backup, "maiusculas", "", "Nada foi alterado.", true, false},
      {"no input", backup, "nada", "", "Nada foi alterado.", true, false},
      {"a full disk for the safety copy", backup, "sim", "ulimit -f 16; ", semCopia, true, false},
      {"the dump tool failing", backup, "sim", "PATH='" + (pasta / "bin").string() + "':$PATH; ", semCopia, true,
       false},
      {"a cut backup", pasta / "cortado.sql", "sim", "",
       "dbserver.sh: O arquivo " + (pasta / "cortado.sql").string() + " está incompleto: o backup não terminou.", false,
       false},
      {"another database's dump", pasta / "outro.sql", "sim", "",
       "dbserver.sh: O arquivo " + (pasta / "outro.sql").string() +
           " não é um backup do banco deste programa; nada foi alterado no banco " + vivo + ".",
       true, true},
      {"a load that fails half-way", pasta / "falha.sql", "sim", "",
       "dbserver.sh: a restauração de " + (pasta / "falha.sql").string() + " falhou; nada foi alterado no banco " +
           vivo + ".",
       true, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = restaurar(c.arquivo, vivo, "--replace", pasta / c.entrada, c.antes);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.texto), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Digite o nome do banco para confirmar") != std::string::npos, c.perguntou) << r.output;
    EXPECT_EQ(r.output.find("Cópia de segurança do banco anterior"), std::string::npos) << r.output;
    intacto();
    const auto copias = copiasDeSeguranca(vivo);
    EXPECT_EQ(copias.size(), c.copia ? 1u : 0u);
    // A copy written before the load failed is whole.
    for (const auto& f : copias) {
      EXPECT_NE(runCommand("gzip -dc '" + f.string() + "' | tail -n 1").output.find("-- Dump completed"),
                std::string::npos);
      fs::remove(f);
    }
  }

  // Without --replace an existing name is refused; --replace wants a database that exists.
  auto r = restaurar(backup, vivo, "", pasta / "sim");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "dbserver.sh: O banco " + vivo + " já existe; escolha outro nome.\n");
  r = restaurar(backup, vivo + "_nenhum", "--replace", pasta / "sim");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "dbserver.sh: O banco " + vivo +
                          "_nenhum não existe; para restaurar o backup num banco novo, rode sem --replace.\n");
  r = restaurar(backup, "mysql", "--replace", pasta / "sim");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "dbserver.sh: O banco mysql é do próprio servidor e não é substituído.\n");
  intacto();
}

// A station left open inside a transaction holds a table: the swap gives up after its wait instead
// of hanging, puts the live database's triggers back once the station lets go, and changes nothing.
TEST_F(RestauracaoSubstituindo, AStationHoldingATableMakesTheSwapGiveUpWithNothingChanged) {
  DmDb estacao(TestDatabase::settingsFor(vivo));
  estacao.session().begin();
  ASSERT_EQ(estacao.getCampoTabela("select count(*) from financeiro"), "1");
  testsupport::CommandResult r;
  std::thread script([&] {
    r = restaurar(backup, vivo, "--replace", pasta / "sim", "CORVANEX_RESTORE_LOCK_SECONDS=1 ");
  });
  // The swap's own wait ends after a second; a statement on the triggers waiting longer is the
  // putting back, which waits for the station.
  DmDb olhar(TestDatabase::settingsFor(vivo));
  const std::string esperando =
      "select count(*) from information_schema.processlist where STATE = 'Waiting for table metadata lock' and "
      "TIME >= 2 and INFO like '%TRIGGER%'";
  for (int i = 0; i < 900 && olhar.getCampoTabela(esperando) == "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(olhar.getCampoTabela(esperando), "1");
  estacao.session().commit();
  script.join();
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("dbserver.sh: a troca das tabelas falhou (o programa está aberto em alguma estação?); nada "
                          "foi alterado no banco " + vivo + ".\n"),
            std::string::npos)
      << r.output;
  intacto();
  EXPECT_EQ(copiasDeSeguranca(vivo).size(), 1u);
}

// A backup holding no authorised note still records each series the shop numbers, from 0: every
// note the authority holds of it may be missing, and "Notas a recuperar" needs to know so.
TEST_F(RestauracaoSubstituindo, ABackupWithoutAnAuthorisedNoteRecordsEachNumberedSeriesFromZero) {
  db->executarSql("delete from nfe_dados");
  db->executarSql("update nfe_info set SERIE = null where MODELO = 55");
  platform::FixedClock clock{platform::DateTime(2026, 1, 13, 9, 0, 0)};
  testsupport::ScriptedUi ui;
  FrmPrincipal principal(*db, ui, clock);
  principal.sPermiID = "1";
  ui.answers.push_back(pasta.path().string());
  principal.fazerbackup();
  ASSERT_EQ(semArquivo(ui.messages()), std::vector<std::string>{"Backup Efetuado Com Sucesso!"});
  const auto r = restaurar(pasta / "Backup130120260900.sql", vivo + "_novo", "", pasta / "nada");
  ASSERT_EQ(r.status, 0) << r.output;
  DmDb novo(TestDatabase::settingsFor(vivo + "_novo"));
  EXPECT_EQ(novo.getCampoTabela("select group_concat(concat(MODELO, '/', SERIE, ' ', ULTIMO_NUMERO) order by "
                                "RESTAURACAO_ID separator '|') from restauracao_registro"),
            "55/1 0|65/1 0");
}

// The users of the backup get their server accounts back with the replace, as a start gives them:
// one whose account is there keeps it (and its password), one without an account gets one with a
// temporary password in the server folder's file, and the account of a user made after the
// backup (whose row the backup does not hold) is gone.
TEST_F(RestauracaoSubstituindo, TheBackupsUsersGetTheirAccountsAndUsersItDoesNotHoldLoseTheirs) {
  const fs::path senhas = pastaDoServidor() / ("senhas-provisorias-" + vivo + ".txt");
  fs::remove(senhas);
  testsupport::recriarUsuario(db->session(), "Caixa", "caixa", "Caixa-1", 3);
  testsupport::recriarUsuario(db->session(), "Depois", "depois", "Depois-1", 3);
  db->executarSql("drop user '" + vivo + ".admin'@'localhost'");
  // The backup holds caixa (made before it below) but not depois.
  db->executarSql("delete from usuario where LOGIN_USER = 'depois'");
  platform::FixedClock clock{platform::DateTime(2026, 1, 13, 9, 0, 0)};
  testsupport::ScriptedUi ui;
  FrmPrincipal principal(*db, ui, clock);
  principal.sPermiID = "1";
  ui.answers.push_back(pasta.path().string());
  principal.fazerbackup();
  ASSERT_EQ(semArquivo(ui.messages()), std::vector<std::string>{"Backup Efetuado Com Sucesso!"});
  testsupport::recriarUsuario(db->session(), "Depois", "depois", "Depois-1", 3);

  const auto r = restaurar(pasta / "Backup130120260900.sql", vivo, "--replace", pasta / "sim");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("dbserver.sh: senhas provisórias em " + senhas.string() + ": entregue a cada usuário a sua"),
            std::string::npos)
      << r.output;
  ASSERT_TRUE(fs::exists(senhas));
  EXPECT_EQ(modo(senhas), 0600u);
  const std::string linha = testsupport::readFile(senhas);
  fs::remove(senhas);
  ASSERT_EQ(linha.rfind("admin\t", 0), 0u) << linha;
  const std::string provisoria = linha.substr(6, linha.size() - 7);
  EXPECT_EQ(linha.find('\n'), linha.size() - 1) << "admin alone: " << linha;

  EXPECT_EQ(db->entrar("admin", provisoria).situacao, DmDb::Entrada::SenhaProvisoria);
  const DmDb::ResultadoEntrada caixa = db->entrar("caixa", "Caixa-1");
  EXPECT_EQ(caixa.situacao, DmDb::Entrada::Aceito) << caixa.texto;
  EXPECT_EQ(caixa.nivel, "3");
  EXPECT_EQ(db->entrar("depois", "Depois-1").situacao, DmDb::Entrada::Recusado);
  EXPECT_EQ(db->getCampoTabela("select count(*) from mysql.global_priv where User = '" + vivo + ".depois'"), "0");
}
