// scripts/dbserver.sh on a server folder of the test program's own: every start brings its
// database to the schema's version (or stops, saying why), and the server keeps its temporary
// files, its file statements and its memory to itself.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "app/dm_db.h"
#include "platform/db/schema_migrations.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_proprio.h"
#include "tests/support/temp_dir.h"

using namespace dbtest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {
unsigned modo(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string valor(const platform::db::ConnectionSettings& s, const std::string& sql) {
  auto sessao = abrir(s);
  QVariant v = sessao->scalar(sql);
  return v.isNull() ? "<null>" : v.toString().toStdString();
}

// The server's answer to a statement: empty when it ran.
std::string recusa(const platform::db::ConnectionSettings& s, const std::string& sql) {
  auto sessao = abrir(s);
  try {
    sessao->exec(sql);
    return {};
  } catch (const platform::db::DbError& e) {
    return e.what();
  }
}

std::vector<std::string> formaDe(const platform::db::ConnectionSettings& s) {
  auto sessao = abrir(s);
  return forma(*sessao);
}

// A copy of the scripts and db/ of the source tree, to which a test adds migrations.
struct CopiaDoProjeto {
  TempDir pasta;
  CopiaDoProjeto() {
    fs::create_directories(pasta / "scripts");
    fs::copy_file(fonte("scripts/dbserver.sh"), pasta / "scripts" / "dbserver.sh");
    fs::copy(fonte("db"), pasta / "db", fs::copy_options::recursive);
  }
  fs::path script() const { return pasta / "scripts" / "dbserver.sh"; }
  fs::path migracao(const std::string& nome) const { return pasta / "db" / "migrations" / nome; }
};
}  // namespace

TEST(DbserverStart, BringsADatabaseOfTheFirstSchemaUpKeepingItsRowsAndLaterStartsChangeNothing) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  auto arquivos = esquemaAntigo("423037d");
  arquivos.push_back(linhasAntigas());
  servidor.criarComoDoScript("primeiro", arquivos);
  Colunas colunas;
  std::map<std::string, std::vector<std::string>> antes;
  {
    auto sessao = abrir(servidor.banco("primeiro"));
    colunas = colunasDe(*sessao);
    antes = linhas(*sessao, colunas);
  }

  const Saida r = servidor.start("primeiro");
  ASSERT_EQ(r.status, 0) << r.texto;
  const auto migracoesDoProjeto = platform::db::listMigrations(migracoes());
  for (const auto& m : migracoesDoProjeto)
    EXPECT_NE(r.texto.find("primeiro: applied " + m.file.filename().string()), std::string::npos) << r.texto;

  // The shape of a database the script made from today's schema, the rows as they were.
  EXPECT_EQ(valor(servidor.banco("primeiro"), "SELECT MAX(VERSAO) FROM schema_versao"),
            std::to_string(DmDb::kVersaoDoEsquema));
  const auto nova = formaDe(servidor.banco("corvanexdb"));
  EXPECT_TRUE(formaDe(servidor.banco("primeiro")) == nova) << diferenca(formaDe(servidor.banco("primeiro")), nova);
  auto sessao = abrir(servidor.banco("primeiro"));
  const auto depois = linhas(*sessao, colunas);
  for (const auto& [tabela, rows] : comoAsMigracoesDeixam(antes, colunas)) EXPECT_EQ(depois.at(tabela), rows) << tabela;
  sessao->exec("INSERT INTO movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) "
               "VALUES (6, '2026-02-01', -0.25, 'NOTA_SAIDA', '9')");
  EXPECT_EQ(sessao->scalar("SELECT qtd_estoque FROM estoque WHERE PRODUTO_ID = 6").toString().toStdString(), "8");
  sessao.reset();

  // Up to date: a start applies nothing and records nothing.
  const std::string versoes = valor(servidor.banco("primeiro"), "SELECT GROUP_CONCAT(VERSAO, ARQUIVO, APLICADA) FROM schema_versao");
  const Saida outra = servidor.start("primeiro");
  EXPECT_EQ(outra.status, 0) << outra.texto;
  EXPECT_EQ(outra.texto, "");
  EXPECT_EQ(valor(servidor.banco("primeiro"), "SELECT GROUP_CONCAT(VERSAO, ARQUIVO, APLICADA) FROM schema_versao"), versoes);
  apagar(servidor.banco(""), "primeiro");
}

TEST(DbserverStart, RefusesADatabaseNewerThanItsMigrationsAndLeavesItAlone) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  ASSERT_EQ(servidor.start("nova").status, 0);
  const int nova = DmDb::kVersaoDoEsquema + 1;
  {
    auto sessao = abrir(servidor.banco("nova"));
    sessao->exec("INSERT INTO schema_versao (VERSAO) VALUES (" + std::to_string(nova) + ")");
    sessao->exec("ALTER TABLE produto DROP KEY idx_produto_cean");
  }
  const auto formaAntes = formaDe(servidor.banco("nova"));
  const Saida r = servidor.start("nova");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.texto, "dbserver.sh: the database nova is at version " + std::to_string(nova) +
                         ", newer than these scripts know (" + std::to_string(DmDb::kVersaoDoEsquema) +
                         "); update the program\n");
  EXPECT_TRUE(formaDe(servidor.banco("nova")) == formaAntes) << diferenca(formaDe(servidor.banco("nova")), formaAntes);
  EXPECT_EQ(valor(servidor.banco("nova"), "SELECT MAX(VERSAO) FROM schema_versao"), std::to_string(nova));
  apagar(servidor.banco(""), "nova");
}

TEST(DbserverStart, AFailingMigrationStopsTheStartWithItsNameAndTheServersTextAndTheVersionStays) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  CopiaDoProjeto copia;
  const int seguinte = DmDb::kVersaoDoEsquema + 1;
  char numero[16];
  std::snprintf(numero, sizeof numero, "%03d", seguinte);
  const std::string nome = std::string(numero) + "_coluna_nova.sql";
  // Its first statement runs, the next one is refused.
  writeFile(copia.migracao(nome),
            "-- a column and its index\n"
            "ALTER TABLE produto ADD COLUMN IF NOT EXISTS teste_migracao INT;\n"
            "\n"
            "ALTER TABLE tabela_que_nao_existe ADD KEY idx_teste (teste_migracao);\n");
  // A database of today's version, made before the migration came.
  ASSERT_EQ(servidor.start("falha").status, 0);

  const Saida r = servidor.start("falha", {}, copia.script());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.texto.find("ERROR 1146 (42S02) at line 4 of " + nome + ": Table 'falha.tabela_que_nao_existe' doesn't exist"),
            std::string::npos)
      << r.texto;
  EXPECT_NE(r.texto.find("dbserver.sh: the migration " + nome + " failed; falha stays at version " +
                         std::to_string(DmDb::kVersaoDoEsquema)),
            std::string::npos)
      << r.texto;
  EXPECT_EQ(valor(servidor.banco("falha"), "SELECT MAX(VERSAO) FROM schema_versao"),
            std::to_string(DmDb::kVersaoDoEsquema));

  EXPECT_EQ(valor(servidor.banco("falha"), "SELECT COUNT(*) FROM information_schema.columns "
                                          "WHERE table_schema = 'falha' AND column_name = 'teste_migracao'"),
            "1");

  // Mended, it runs again over the column its first run added.
  writeFile(copia.migracao(nome),
            "ALTER TABLE produto ADD COLUMN IF NOT EXISTS teste_migracao INT;\n"
            "ALTER TABLE produto ADD KEY IF NOT EXISTS idx_teste (teste_migracao);\n");
  const Saida mended = servidor.start("falha", {}, copia.script());
  EXPECT_EQ(mended.status, 0) << mended.texto;
  EXPECT_EQ(valor(servidor.banco("falha"), "SELECT GROUP_CONCAT(ARQUIVO) FROM schema_versao WHERE VERSAO = " +
                                               std::to_string(seguinte)),
            nome);
  apagar(servidor.banco(""), "falha");
}

TEST(DbserverLaunch, KeepsItsTemporaryFilesAndTheFileStatementsInsideItsFolder) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const auto s = servidor.banco("corvanexdb");
  EXPECT_EQ(valor(s, "SELECT @@tmpdir"), (servidor.pasta() / "tmp").string());
  EXPECT_EQ(valor(s, "SELECT @@secure_file_priv"), (servidor.pasta() / "files").string() + "/");
  EXPECT_EQ(modo(servidor.pasta() / "tmp"), 0700u);
  EXPECT_EQ(modo(servidor.pasta() / "files"), 0700u);

  TempDir fora;
  writeFile(fora / "lido.txt", "1\tsegredo\n");
  const std::string foraTxt = (fora / "lido.txt").string();
  for (const std::string& sql : std::vector<std::string>{"SELECT * FROM tipopag INTO OUTFILE '" + (fora / "saida.txt").string() + "'",
                                "SELECT 'x' INTO DUMPFILE '" + (fora / "saida.bin").string() + "'",
                                "LOAD DATA INFILE '" + foraTxt + "' INTO TABLE tipopag",
                                "SELECT * FROM tipopag INTO OUTFILE '/tmp/vondrel-saida-" + std::to_string(::getpid()) + ".txt'"}) {
    SCOPED_TRACE(sql);
    EXPECT_NE(recusa(s, sql).find("--secure-file-priv"), std::string::npos) << recusa(s, sql);
  }
  EXPECT_FALSE(fs::exists(fora / "saida.txt"));
  EXPECT_FALSE(fs::exists(fora / "saida.bin"));
  EXPECT_EQ(valor(s, "SELECT LOAD_FILE('" + foraTxt + "')"), "<null>");
  // Its own folder it may use.
  const fs::path dentro = servidor.pasta() / "files" / "tipopag.txt";
  EXPECT_EQ(recusa(s, "SELECT TIPOPAG_ID FROM tipopag WHERE TIPOPAG_ID = 0 INTO OUTFILE '" + dentro.string() + "'"), "");
  EXPECT_EQ(readFile(dentro), "0\n");
  fs::remove(dentro);
  // Large sorts and temporary tables go to its tmp folder.
  EXPECT_EQ(valor(s, "SELECT COUNT(*) FROM (SELECT DISTINCT NOME_CIDADE, REPEAT(NOME_CIDADE, 40) r FROM cidades "
                     "ORDER BY r) t"),
            valor(s, "SELECT COUNT(DISTINCT NOME_CIDADE) FROM cidades"));
}

TEST(DbserverStart, MakesTheQueryAccountThatMayOnlyReadTheDatabaseAndTakesBackWhatWasGivenByHand) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const auto root = servidor.banco("corvanexdb");
  const auto concessoes = [&](const std::string& host) {
    auto sessao = abrir(root);
    QSqlQuery q = sessao->query("SHOW GRANTS FOR 'corvanex_consulta'@'" + host + "'");
    std::vector<std::string> r;
    while (q.next()) r.push_back(std::regex_replace(q.value(0).toString().toStdString(),
                                                    std::regex(" IDENTIFIED BY PASSWORD '[^']*'"), ""));
    return r;
  };
  recusa(root, "GRANT FILE ON *.* TO 'corvanex_consulta'@'localhost'");
  recusa(root, "GRANT SELECT ON mysql.* TO 'corvanex_consulta'@'127.0.0.1'");
  const Saida r = servidor.start();
  ASSERT_EQ(r.status, 0) << r.texto;
  for (const char* host : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(concessoes(host),
              (std::vector<std::string>{"GRANT USAGE ON *.* TO `corvanex_consulta`@`" + std::string(host) + "`",
                                        "GRANT SELECT ON `corvanexdb`.* TO `corvanex_consulta`@`" +
                                            std::string(host) + "`"}));
  }
  // The program's settings log it in.
  auto consulta = root.forQueries();
  EXPECT_EQ(valor(consulta, "SELECT COUNT(*) > 0 FROM tipopag"), "1");
  EXPECT_NE(recusa(consulta, "SELECT * FROM mysql.user").find("denied"), std::string::npos);
}

TEST(DbserverLaunch, TakesAQuarterOfTheMemoryForTheBufferPoolWithinItsBoundsOrTheSizeTheVariableSays) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  // The memory of the machine, or of the control group the server runs in when that is less.
  long long memoria = 0;
  {
    std::ifstream in("/proc/meminfo");
    std::string chave;
    long long kb = 0;
    while (in >> chave >> kb)
      if (chave == "MemTotal:") memoria = kb * 1024;
      else in.ignore(1 << 10, '\n');
    std::ifstream limite("/sys/fs/cgroup/memory.max");
    long long l = 0;
    if (limite >> l && l < memoria) memoria = l;
  }
  ASSERT_GT(memoria, 0);
  const long long mb = std::clamp(memoria / 4 / (1024 * 1024), 128LL, 2048LL);
  const auto s = servidor.banco("corvanexdb");
  EXPECT_EQ(valor(s, "SELECT @@innodb_buffer_pool_size"), std::to_string(mb * 1024 * 1024));

  Saida r = servidor.reiniciar({{"CORVANEX_DB_BUFFER_POOL", "256M"}});
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(valor(s, "SELECT @@innodb_buffer_pool_size"), "268435456");

  // Not a size: nothing starts, on a new folder or on this one.
  TempDir nova;
  for (const std::string& ruim : std::vector<std::string>{"muito", "1.5G", "512 M", "-1", "2GB", "256M;rm"}) {
    SCOPED_TRACE(ruim);
    const Saida n = dbserver("start", nova / "mysql", {{"CORVANEX_DB_BUFFER_POOL", ruim}});
    EXPECT_EQ(n.status, 1);
    EXPECT_EQ(n.texto, "dbserver.sh: CORVANEX_DB_BUFFER_POOL não é um tamanho: " + ruim + "\n");
    EXPECT_FALSE(fs::exists(nova / "mysql"));
  }
  servidor.parar();
  const Saida parado = dbserver("start", servidor.pasta(), {{"CORVANEX_DB_BUFFER_POOL", "muito"}});
  EXPECT_EQ(parado.status, 1);
  EXPECT_EQ(dbserver("status", servidor.pasta()).texto, "stopped\n");

  // Back to the default for the other tests.
  r = servidor.reiniciar();
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(valor(s, "SELECT @@innodb_buffer_pool_size"), std::to_string(mb * 1024 * 1024));
}

// The script removes and fills only folders of its own: a file, a symbolic link (and what it points
// at) and a folder of other files, even one with a "data" folder in it, stay whole, and it says why.
TEST(DbserverFolder, NeitherStartsInNorRemovesWhatIsNotAServerFolderOfItsOwn) {
  TempDir t;
  const fs::path alheia = t.path() / "alheia";
  fs::create_directories(alheia / "data");
  writeFile(alheia / "notas.txt", "do dono");
  writeFile(alheia / "data" / "planilha.txt", "do dono");
  const fs::path arquivo = t.path() / "arquivo.txt";
  writeFile(arquivo, "do dono");
  const fs::path link = t.path() / "link";
  fs::create_directory_symlink(alheia, link);

  const struct {
    std::string comando;
    fs::path pasta;
    std::string motivo;
  } casos[] = {
      {"stop --remove", alheia, "it is not a database folder of this program"},
      {"stop --remove", link, "it is a symbolic link"},
      {"stop --remove", arquivo, "it is not a folder"},
      {"start", alheia, "it holds other files and is not a database folder of this program"},
      {"start", arquivo, "it is not a folder"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.comando + " " + c.pasta.string());
    const Saida r = dbserver(c.comando, c.pasta);
    EXPECT_EQ(r.status, 1) << r.texto;
    EXPECT_NE(r.texto.find(c.motivo), std::string::npos) << r.texto;
    EXPECT_EQ(readFile(alheia / "notas.txt"), "do dono");
    EXPECT_EQ(readFile(alheia / "data" / "planilha.txt"), "do dono");
    EXPECT_EQ(readFile(arquivo), "do dono");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(alheia / "mysql.sock"));
  }
}
