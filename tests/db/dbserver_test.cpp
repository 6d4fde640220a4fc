// scripts/dbserver.sh on a server folder of the test program's own: every start brings its
// database to the schema's version (or stops, saying why), and the server keeps its temporary
// files, its file statements and its memory to itself.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include "app/dm_db.h"
#include "platform/db/client_option_file.h"
#include "platform/db/schema_migrations.h"
#include "platform/db/sql_script.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_proprio.h"
#include "tests/support/run_command.h"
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
    EXPECT_NE(r.texto.find("primeiro: migração " + m.file.filename().string() + " aplicada"), std::string::npos) << r.texto;

  // The shape of a database the script made from today's schema, the rows as they were.
  EXPECT_EQ(valor(servidor.banco("primeiro"), "SELECT MAX(VERSAO) FROM schema_versao"),
            std::to_string(DmDb::kVersaoDoEsquema));
  const auto nova = formaDe(servidor.banco("corvanexdb"));
  EXPECT_TRUE(formaDe(servidor.banco("primeiro")) == nova) << diferenca(formaDe(servidor.banco("primeiro")), nova);
  auto sessao = abrir(servidor.banco("primeiro"));
  const auto depois = senhasConferidas(linhas(*sessao, colunas), antes, colunas);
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
  EXPECT_EQ(r.texto, "dbserver.sh: o banco nova está na versão " + std::to_string(nova) +
                         ", mais nova que a destes scripts (" + std::to_string(DmDb::kVersaoDoEsquema) +
                         "); atualize o programa\n");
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
  EXPECT_NE(r.texto.find("ERROR 1146 (42S02) na linha 4 de " + nome + ": Table 'falha.tabela_que_nao_existe' doesn't exist"),
            std::string::npos)
      << r.texto;
  EXPECT_NE(r.texto.find("dbserver.sh: a migração " + nome + " falhou; falha continua na versão " +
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

// The accounts every station shared in earlier versions (the free query's among them) go at
// every start, also on a server that serves its socket alone.
TEST(DbserverStart, DropsTheSharedAccountsOfEarlierVersionsAlsoWithoutTheNetwork) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const auto root = servidor.banco("corvanexdb");
  recusa(root, "CREATE USER IF NOT EXISTS 'corvanex_consulta'@'localhost' IDENTIFIED BY 'Consulta-302219'");
  recusa(root, "GRANT SELECT ON corvanexdb.* TO 'corvanex_consulta'@'localhost'");
  recusa(root, "CREATE USER IF NOT EXISTS 'vondrel_estacao'@'10.2.2.%' IDENTIFIED BY 'Antiga-1'");
  writeFile(servidor.pasta() / "senhas.cnf", "estacao=Antiga-1\nconsulta=Antiga-2\n");
  const Saida r = servidor.start();
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(valor(root, "SELECT COUNT(*) FROM mysql.user WHERE user IN ('corvanex_consulta', 'vondrel_estacao')"),
            "0");
  EXPECT_FALSE(fs::exists(servidor.pasta() / "senhas.cnf"));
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
  EXPECT_EQ(dbserver("status", servidor.pasta()).texto, "parado\n");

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
      {"stop --remove", alheia, "não foi apagado: não é uma pasta de banco de dados deste programa"},
      {"stop --remove", link, "não foi apagado: é um link simbólico"},
      {"stop --remove", arquivo, "não foi apagado: não é uma pasta"},
      {"start", alheia, "não foi usado: tem outros arquivos e não é uma pasta de banco de dados deste programa"},
      {"start", arquivo, "não foi usado: não é uma pasta"},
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

// The one migration runner's rules, folder by folder: a *.sql file not named NNN_name.sql, or a gap
// in the numbers, is refused before anything runs, naming the file, and the database keeps its
// version; a migration with a DELIMITER body runs as the server's own client reads it.
TEST(DbserverStart, RunsAGoodMigrationsFolderAndRefusesAMisnamedFileOrAGapBeforeApplyingAnything) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const int hoje = DmDb::kVersaoDoEsquema;
  auto nnn = [](int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%03d", n);
    return std::string(b);
  };
  // A migration that changes something visible: a column of produto.
  const std::string coluna = "ALTER TABLE produto ADD COLUMN IF NOT EXISTS teste_pasta INT;\n";
  const std::string rotina =
      "DELIMITER $$\n"
      "CREATE OR REPLACE PROCEDURE teste_marca()\n"
      "BEGIN\n"
      "  ALTER TABLE produto ADD COLUMN IF NOT EXISTS teste_rotina INT;\n"
      "  UPDATE produto SET teste_rotina = 7;\n"
      "END $$\n"
      "DELIMITER ;\n"
      "CALL teste_marca();\n"
      "DROP PROCEDURE teste_marca;\n";
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> arquivos;  // name, text
    std::string recusa;                                         // empty: the start runs them all
    int versao;                                                 // the database's version afterwards
    std::string colunas;                                        // how many of the two columns produto has afterwards
  };
  const Caso casos[] = {
      {"a good folder", {{nnn(hoje + 1) + "_coluna.sql", coluna}}, "", hoje + 1, "1"},
      {"a DELIMITER body",
       {{nnn(hoje + 1) + "_coluna.sql", coluna}, {nnn(hoje + 2) + "_rotina.sql", rotina}},
       "",
       hoje + 2,
       "2"},
      {"a file not named NNN_name.sql",
       {{nnn(hoje + 1) + "_coluna.sql", coluna}, {"rotina_sem_numero.sql", rotina}},
       "dbserver.sh: arquivo inesperado em {pasta}: rotina_sem_numero.sql (uma migração se chama NNN_nome.sql); "
       "nada foi aplicado\n",
       hoje,
       "0"},
      {"a gap in the numbers",
       {{nnn(hoje + 1) + "_coluna.sql", coluna}, {nnn(hoje + 3) + "_rotina.sql", rotina}},
       "dbserver.sh: as migrações em {pasta} não estão numeradas 001, 002, ... sem lacunas: " + nnn(hoje + 3) +
           "_rotina.sql; nada foi aplicado\n",
       hoje,
       "0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_EQ(servidor.start("pastas").status, 0);
    CopiaDoProjeto copia;
    for (const auto& [nome, texto] : c.arquivos) writeFile(copia.migracao(nome), texto);
    const Saida r = servidor.start("pastas", {}, copia.script());
    const auto s = servidor.banco("pastas");
    if (c.recusa.empty()) {
      EXPECT_EQ(r.status, 0) << r.texto;
      // What the update is doing, before each migration: from which version to which, and which of them.
      const std::string de = "da versão " + std::to_string(hoje) + " para " + std::to_string(c.versao) + "…";
      EXPECT_NE(r.texto.find("dbserver.sh: pastas: Atualizando o banco de dados " + de + "\n"), std::string::npos)
          << r.texto;
      const int total = c.versao - hoje;
      for (int k = 1; k <= total; ++k)
        EXPECT_NE(r.texto.find("dbserver.sh: pastas: Atualizando o banco de dados " + de + " (migração " +
                               std::to_string(k) + " de " + std::to_string(total) + ")\n"),
                  std::string::npos)
            << r.texto;
      for (const auto& [nome, texto] : c.arquivos)
        EXPECT_NE(r.texto.find("dbserver.sh: pastas: migração " + nome + " aplicada"), std::string::npos) << r.texto;
    } else {
      std::string esperado = c.recusa;
      esperado.replace(esperado.find("{pasta}"), 7, (copia.pasta / "db" / "migrations").string());
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.texto, esperado);
    }
    EXPECT_EQ(valor(s, "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = 'pastas' AND "
                       "column_name IN ('teste_pasta', 'teste_rotina')"),
              c.colunas);
    EXPECT_EQ(valor(s, "SELECT MAX(VERSAO) FROM schema_versao"), std::to_string(c.versao));
    apagar(servidor.banco(""), "pastas");
    fs::remove(servidor.pasta() / ".loaded-pastas");
  }
}

// A migration's shell step is named by the file NNN_name.step beside it. A step file that names
// anything but one of the script's step functions (a typo, or another function of the script), or
// that belongs to no migration of the folder, stops the start before anything runs, naming the
// file: the pending migration is not applied and the database keeps its version.
TEST(DbserverStart, RefusesAStepFileNamingAnUnknownFunctionBeforeApplyingAnything) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const int hoje = DmDb::kVersaoDoEsquema;
  char numero[16];
  std::snprintf(numero, sizeof numero, "%03d", hoje + 1);
  const std::string nova = std::string(numero) + "_coluna.sql";
  const std::string passoNovo = std::string(numero) + "_coluna.step";
  const std::string coluna = "ALTER TABLE produto ADD COLUMN IF NOT EXISTS teste_passo INT;\n";
  const std::string conhecidas = " (são: hash_passwords); nada foi aplicado\n";
  struct Caso {
    const char* nome;
    std::string passo;  // the step file written, beside the new migration or over 010's
    std::string texto;
    std::string recusa;  // {pasta}: the copy's db/migrations
  };
  const Caso casos[] = {
      {"a function the script does not have", passoNovo, "hash_senhas\n",
       "dbserver.sh: o passo {pasta}/" + passoNovo + " nomeia \"hash_senhas\", que não é uma função de passo deste "
       "script" + conhecidas},
      {"a function of the script that is no step", passoNovo, "# not a step\nremove_dir\n",
       "dbserver.sh: o passo {pasta}/" + passoNovo + " nomeia \"remove_dir\", que não é uma função de passo deste "
       "script" + conhecidas},
      {"two names", passoNovo, "hash_passwords remove_dir\n",
       "dbserver.sh: o passo {pasta}/" + passoNovo + " nomeia \"hash_passwords remove_dir\", que não é uma função "
       "de passo deste script" + conhecidas},
      {"an empty file", passoNovo, "\n",
       "dbserver.sh: o passo {pasta}/" + passoNovo + " nomeia \"\", que não é uma função de passo deste script" +
           conhecidas},
      {"the step of an applied migration mistyped", "010_senhas_hash.step", "hash_password\n",
       "dbserver.sh: o passo {pasta}/010_senhas_hash.step nomeia \"hash_password\", que não é uma função de passo "
       "deste script" + conhecidas},
      {"a step file of no migration", std::string(numero) + "_outra.step", "hash_passwords\n",
       "dbserver.sh: o passo {pasta}/" + std::string(numero) +
           "_outra.step não é de nenhuma migração (o passo de NNN_nome.sql se chama NNN_nome.step); nada foi "
           "aplicado\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_EQ(servidor.start("passos").status, 0);
    CopiaDoProjeto copia;
    writeFile(copia.migracao(nova), coluna);
    writeFile(copia.migracao(c.passo), c.texto);
    const Saida r = servidor.start("passos", {}, copia.script());
    std::string esperado = c.recusa;
    esperado.replace(esperado.find("{pasta}"), 7, (copia.pasta / "db" / "migrations").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.texto, esperado);
    const auto s = servidor.banco("passos");
    EXPECT_EQ(valor(s, "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = 'passos' AND "
                       "column_name = 'teste_passo'"),
              "0");
    EXPECT_EQ(valor(s, "SELECT MAX(VERSAO) FROM schema_versao"), std::to_string(hoje));
    apagar(servidor.banco(""), "passos");
    fs::remove(servidor.pasta() / ".loaded-passos");
  }
}

// A start never drops a database that holds tables: one without this folder's marker is adopted
// when it is the program's (and brought up), refused and kept when it is anybody else's; a name in
// another case is the same database; an absent or empty one is still made and loaded.
TEST(DbserverStart, AdoptsTheProgramsDatabaseWithoutAMarkerRefusesAnyOtherAndLoadsOnlyAnEmptyOne) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const std::string pasta = servidor.pasta().string();
  const std::string hoje = std::to_string(DmDb::kVersaoDoEsquema);
  const std::string alheias = "CREATE TABLE planilha (id INT PRIMARY KEY, texto VARCHAR(20));\n"
                              "INSERT INTO planilha VALUES (1, 'do dono');\n"
                              "CREATE TABLE contas (id INT);\n";
  struct Caso {
    const char* nome;
    std::string banco;   // as CORVANEX_DB_NAME gives it
    std::string guardado;  // as the server stores it
    std::function<void(const std::string&)> preparar;
    std::string texto;  // what the start prints
    int status;
    std::string contagem;  // a query that reads what must have been kept, and its answer
    std::string esperado;
  };
  auto programa = [&](const std::string& nome) {
    // Made by the script, a row written, its marker gone: a data folder copied without it.
    servidor.criarComoDoScript(nome, esquemaDeHoje());
    abrir(servidor.banco(nome))->exec("INSERT INTO usuario (USUARIO_ID, NOME_USER, LOGIN_USER) VALUES (77, 'Guardada', 'guardada')");
    fs::remove(servidor.pasta() / (".loaded-" + nome));
  };
  auto antigo = [&](const std::string& nome) {
    // A database of the first schema put there by hand: no version, only the schema's tables.
    auto arquivos = esquemaAntigo("423037d");
    arquivos.push_back(linhasAntigas());
    criar(servidor.banco(""), nome, arquivos);
    abrir(servidor.banco(nome))->exec("INSERT INTO usuario (USUARIO_ID, NOME_USER, LOGIN_USER) VALUES (77, 'Guardada', 'guardada')");
    fs::remove(servidor.pasta() / (".loaded-" + nome));
  };
  auto alheio = [&](const std::string& nome) {
    TempDir t;
    writeFile(t / "alheio.sql", alheias);
    criar(servidor.banco(""), nome, {t / "alheio.sql"});
    fs::remove(servidor.pasta() / (".loaded-" + nome));
  };
  auto vazio = [&](const std::string& nome) {
    criar(servidor.banco(""), nome, {});
    fs::remove(servidor.pasta() / (".loaded-" + nome));
  };
  const std::string guardada = "SELECT COUNT(*) FROM usuario WHERE USUARIO_ID = 77";
  const Caso casos[] = {
      {"a copied server folder: the program's database without its marker", "copiado", "copiado", programa,
       "dbserver.sh: o banco copiado já existia com {n} tabelas; foi adotado e atualizado para a versão " + hoje + ".\n",
       0, guardada, "1"},
      {"the name in another case", "Copiado_Caixa", "copiado_caixa", programa,
       "dbserver.sh: o banco copiado_caixa já existia com {n} tabelas; foi adotado e atualizado para a versão " + hoje +
           ".\n",
       0, guardada, "1"},
      {"a database of the first schema, no version recorded", "primeira", "primeira", antigo, "", 0, guardada, "1"},
      {"another program's database", "alheio", "alheio", alheio,
       "dbserver.sh: o banco alheio já existe em " + pasta + " com 2 tabelas e não é um banco deste programa; nada foi apagado.\n",
       1, "SELECT GROUP_CONCAT(texto) FROM planilha", "do dono"},
      {"a database holding only a table named as one of the program's", "homonimo", "homonimo",
       [&](const std::string& nome) {
         TempDir t;
         writeFile(t / "homonimo.sql", "CREATE TABLE produto (id INT);\nINSERT INTO produto VALUES (5);\n");
         criar(servidor.banco(""), nome, {t / "homonimo.sql"});
       },
       "dbserver.sh: o banco homonimo já existe em " + pasta + " com 1 tabelas e não é um banco deste programa; nada foi apagado.\n",
       1, "SELECT GROUP_CONCAT(id) FROM produto", "5"},
      {"an empty database", "vazio", "vazio", vazio, "", 0, "SELECT COUNT(*) FROM tipopag WHERE TIPOPAG_ID = 0", "1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.preparar(c.guardado);
    const std::string tabelas = valor(servidor.banco(""), "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" +
                                                             c.guardado + "' AND table_type = 'BASE TABLE'");
    const Saida r = servidor.start(c.banco);
    EXPECT_EQ(r.status, c.status) << r.texto;
    if (c.texto.empty()) {
      EXPECT_EQ(r.status, 0) << r.texto;
    } else {
      std::string esperado = c.texto;
      if (const auto n = esperado.find("{n}"); n != std::string::npos) esperado.replace(n, 3, tabelas);
      EXPECT_EQ(r.texto, esperado);
    }
    EXPECT_EQ(valor(servidor.banco(c.guardado), c.contagem), c.esperado);
    if (c.status == 0) {
      EXPECT_EQ(valor(servidor.banco(c.guardado), "SELECT MAX(VERSAO) FROM schema_versao"), hoje);
      EXPECT_TRUE(fs::exists(servidor.pasta() / (".loaded-" + c.guardado)));
      // The next start finds it its own and says nothing.
      const Saida outra = servidor.start(c.banco);
      EXPECT_EQ(outra.status, 0) << outra.texto;
      EXPECT_EQ(outra.texto, "");
    } else {
      EXPECT_FALSE(fs::exists(servidor.pasta() / (".loaded-" + c.guardado)));
    }
    apagar(servidor.banco(""), c.guardado);
    fs::remove(servidor.pasta() / (".loaded-" + c.guardado));
  }
}

// A start never drops nor adopts a database that holds objects of anybody else's, whatever their
// kind: views and routines, an event alone, tables that only share their names with the program's
// core tables. It refuses before any change, and every object and row is still there.
TEST(DbserverStart, RefusesADatabaseHoldingAnyObjectOfAnotherProgramAndKeepsEveryObject) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const std::string pasta = servidor.pasta().string();
  struct Caso {
    const char* nome;
    std::vector<std::string> comandos;
    std::string conteudo;  // what the refusal says the database holds
  };
  const Caso casos[] = {
      {"views and routines",
       {"CREATE VIEW vendas_do_dia AS SELECT 1 AS um", "CREATE PROCEDURE fechar_caixa() SELECT 1",
        "CREATE FUNCTION dobro(x INT) RETURNS INT DETERMINISTIC RETURN x * 2"},
       "0 tabelas e mais 3 objetos (visões, rotinas, eventos ou gatilhos)"},
      {"an event alone", {"CREATE EVENT limpeza ON SCHEDULE EVERY 1 DAY DISABLE DO SET @x = 1"},
       "0 tabelas e mais 1 objetos (visões, rotinas, eventos ou gatilhos)"},
      {"three foreign tables named like the program's",
       {"CREATE TABLE nota (id INT PRIMARY KEY, total DECIMAL(10,2))", "INSERT INTO nota VALUES (1, 9.90)",
        "CREATE TABLE produto (id INT PRIMARY KEY, nome VARCHAR(20))", "INSERT INTO produto VALUES (5, 'do dono')",
        "CREATE TABLE cadastro (id INT PRIMARY KEY)", "INSERT INTO cadastro VALUES (7)"},
       "3 tabelas"},
      {"a foreign table with a trigger",
       {"CREATE TABLE produto (id INT PRIMARY KEY, nome VARCHAR(20))", "INSERT INTO produto VALUES (5, 'do dono')",
        "CREATE TRIGGER produto_nome BEFORE INSERT ON produto FOR EACH ROW SET NEW.nome = UPPER(NEW.nome)"},
       "1 tabelas e mais 1 objetos (visões, rotinas, eventos ou gatilhos)"},
  };
  // Every object of the database by kind and name, and the rows of its tables.
  auto objetos = [&](const std::string& banco) {
    auto s = abrir(servidor.banco(""));
    std::vector<std::string> r;
    const std::string b = "'" + banco + "'";
    for (const std::string& sql :
         {"SELECT CONCAT(table_type, ' ', table_name) FROM information_schema.tables WHERE table_schema = " + b,
          "SELECT CONCAT(routine_type, ' ', routine_name) FROM information_schema.routines WHERE routine_schema = " + b,
          "SELECT CONCAT('EVENT ', event_name) FROM information_schema.events WHERE event_schema = " + b,
          "SELECT CONCAT('TRIGGER ', trigger_name) FROM information_schema.triggers WHERE trigger_schema = " + b}) {
      QSqlQuery q = s->query(sql + " ORDER BY 1");
      while (q.next()) r.push_back(q.value(0).toString().toStdString());
    }
    for (const std::string tabela : {"nota", "produto", "cadastro"}) {
      if (std::find(r.begin(), r.end(), "BASE TABLE " + tabela) != r.end())
        r.push_back(tabela + ": " + valor(servidor.banco(banco), "SELECT GROUP_CONCAT(id ORDER BY id) FROM " + tabela));
    }
    return r;
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string banco = "outra_loja" + std::to_string(++n);
    criar(servidor.banco(""), banco, {});
    {
      auto s = abrir(servidor.banco(banco));
      for (const auto& comando : c.comandos) s->exec(comando);
    }
    const auto antes = objetos(banco);
    ASSERT_FALSE(antes.empty());
    fs::remove(servidor.pasta() / (".loaded-" + banco));
    const Saida r = servidor.start(banco);
    EXPECT_EQ(r.status, 1) << r.texto;
    EXPECT_EQ(r.texto, "dbserver.sh: o banco " + banco + " já existe em " + pasta + " com " + c.conteudo +
                           " e não é um banco deste programa; nada foi apagado.\n");
    EXPECT_EQ(objetos(banco), antes);
    EXPECT_FALSE(fs::exists(servidor.pasta() / (".loaded-" + banco)));
    apagar(servidor.banco(""), banco);
  }
}

namespace {
// Drops the server accounts of database `banco` left by an earlier start under its name.
void apagarContas(const ServidorProprio& servidor, const std::string& banco) {
  auto root = abrir(servidor.banco(""));
  QSqlQuery q = root->query("SELECT User, Host FROM mysql.global_priv WHERE LEFT(User, " +
                            std::to_string(banco.size() + 1) + ") = '" + banco + ".'");
  std::vector<std::string> drops;
  while (q.next())
    drops.push_back("DROP USER '" + q.value(0).toString().toStdString() + "'@'" + q.value(1).toString().toStdString() + "'");
  for (const auto& d : drops) root->exec(d);
}

// A session as `conta`, or the number of the server's refusal.
int entrarComo(const ServidorProprio& servidor, const std::string& banco, const std::string& conta,
               const std::string& senha, std::string* papel = nullptr) {
  auto s = servidor.banco(banco);
  s.user = conta;
  s.password = senha;
  platform::db::DbSession sessao(s, "conta-dbserver");
  if (!sessao.open()) return sessao.openErrorCode();
  if (papel) *papel = sessao.scalar("SELECT CURRENT_ROLE()").toString().toStdString();
  return 0;
}
}  // namespace

// The upgrade: every user of a database of an earlier version gets an account of its own with a
// temporary password (written, one "LOGIN<TAB>SENHA" line each, to a file of the server's folder
// only its owner reads) that must be changed at the first login; an inactive user's account is
// made locked; nothing of SENHA_USER becomes a password. A later start makes nothing and writes
// nothing. A new database's administrator keeps "admin" on a server that serves its socket alone.
TEST(DbserverStart, GivesEachUserOfAnOlderDatabaseAnAccountWithATemporaryPasswordOnce) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const std::string banco = "contas_antigas";
  servidor.criarComoDoScript(banco, esquemaAntigo("760c495"));
  apagarContas(servidor, banco);
  {
    auto s = abrir(servidor.banco(banco));
    s->exec("INSERT INTO usuario (NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO) VALUES "
            "('Caixa', 'Caixa 1', 'caixa1', 3, 'S'), ('Gerente', 'gerente', 'ger', 2, 'S'), "
            "('Antigo', 'antigo', 'velha', 1, 'N'), ('Fraco', 'fraco', 'fraca', 1, 'S')");
  }
  const fs::path arquivo = servidor.pasta() / ("senhas-provisorias-" + banco + ".txt");
  fs::remove(arquivo);
  const Saida r = servidor.start(banco);
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_NE(r.texto.find("dbserver.sh: senhas provisórias em " + arquivo.string() +
                         ": entregue a cada usuário a sua; o primeiro login pede uma senha nova."),
            std::string::npos)
      << r.texto;
  EXPECT_EQ(modo(arquivo), 0600u);
  const std::string texto = readFile(arquivo);
  std::map<std::string, std::string> senhas;
  const std::regex linha("([^\t\n]+)\t([A-Za-z0-9]{16})\n");
  for (std::sregex_iterator i(texto.begin(), texto.end(), linha), fim; i != fim; ++i) senhas[(*i)[1]] = (*i)[2];
  EXPECT_EQ(senhas.size(), 4u) << texto;
  const std::map<std::string, std::pair<std::string, int>> contas = {
      {"admin", {banco + ".admin", 1}}, {"Caixa 1", {banco + ".caixa~201", 3}},
      {"gerente", {banco + ".gerente", 2}}, {"fraco", {banco + ".fraco", 1}}};
  for (const auto& [login, conta] : contas) {
    SCOPED_TRACE(login);
    ASSERT_EQ(senhas.count(login), 1u) << texto;
    EXPECT_EQ(entrarComo(servidor, banco, conta.first, senhas[login]), 1862) << "must be changed first";
  }
  // What SENHA_USER held opens nothing.
  EXPECT_EQ(entrarComo(servidor, banco, banco + ".caixa~201", "caixa1"), 1045);
  EXPECT_EQ(entrarComo(servidor, banco, banco + ".fraco", "fraca"), 1045);
  // Nor does it stay: the upgrade empties it.
  EXPECT_EQ(valor(servidor.banco(banco), "SELECT COUNT(*) FROM usuario WHERE SENHA_USER IS NOT NULL"), "0");
  EXPECT_EQ(valor(servidor.banco(""), "SELECT JSON_VALUE(Priv, '$.account_locked') FROM mysql.global_priv WHERE User = '" +
                                          banco + ".antigo'"),
            "1");
  EXPECT_EQ(valor(servidor.banco(banco), "SELECT GROUP_CONCAT(CONTA ORDER BY USUARIO_ID SEPARATOR ' ') FROM usuario"),
            banco + ".admin " + banco + ".caixa~201 " + banco + ".gerente " + banco + ".antigo " + banco + ".fraco");

  // The first login's road: the server's own client changes the temporary password; the account
  // then logs in with its level's role.
  {
    auto s = servidor.banco("");
    s.user = banco + ".caixa~201";
    s.password = senhas["Caixa 1"];
    platform::db::ClientOptionFile opcoes(s);
    const auto troca = testsupport::runCommand(
        "printf '%s\\n' \"SET PASSWORD = PASSWORD('Minha-senha1');\" | mariadb " + opcoes.argument() +
        " --connect-expired-password 2>&1");
    EXPECT_EQ(troca.status, 0) << troca.output;
    std::string papel;
    EXPECT_EQ(entrarComo(servidor, banco, s.user, "Minha-senha1", &papel), 0);
    EXPECT_EQ(papel, banco + "#nivel3");
  }

  // Again: no account made or changed; the file keeps only the passwords still to be changed
  // (the line of Caixa 1 goes), and status names who has one.
  const std::string contasAntes =
      valor(servidor.banco(""), "SELECT GROUP_CONCAT(User, Host, Priv ORDER BY User, Host) FROM mysql.global_priv "
                                "WHERE User LIKE '" + banco + "%'");
  const Saida outra = servidor.start(banco);
  EXPECT_EQ(outra.status, 0) << outra.texto;
  EXPECT_EQ(outra.texto, "");
  auto semLinha = [&](const std::string& login) {
    std::string t = texto;
    const auto i = t.find(login + "\t");
    if (i != std::string::npos) t.erase(i, t.find('\n', i) + 1 - i);
    return t;
  };
  EXPECT_EQ(readFile(arquivo), semLinha("Caixa 1"));
  EXPECT_EQ(modo(arquivo), 0600u);
  EXPECT_EQ(valor(servidor.banco(""), "SELECT GROUP_CONCAT(User, Host, Priv ORDER BY User, Host) FROM mysql.global_priv "
                                      "WHERE User LIKE '" + banco + "%'"),
            contasAntes);
  const Saida st = dbserver("status", servidor.pasta(), {{"CORVANEX_DB_NAME", banco}});
  EXPECT_NE(st.texto.find("\nsenhas provisórias por trocar: 3 (admin, fraco, gerente)\n"), std::string::npos) << st.texto;

  // The file is never a source of passwords: a line edited by hand (a password the account does
  // not have, a login with no account) is dropped at the next start, the true lines kept; once
  // every temporary password was changed, the file goes and status says nothing of it.
  writeFile(arquivo, semLinha("Caixa 1") + "gerente\tInventada123\nninguem\tQualquer12345678\n");
  ASSERT_EQ(servidor.start(banco).status, 0);
  EXPECT_EQ(readFile(arquivo), semLinha("Caixa 1"));
  {
    auto root = abrir(servidor.banco(""));
    for (const char* conta : {".admin", ".gerente", ".fraco"})
      root->exec("ALTER USER '" + banco + conta + "'@'localhost' IDENTIFIED BY 'Trocada-1'");
  }
  ASSERT_EQ(servidor.start(banco).status, 0);
  EXPECT_FALSE(fs::exists(arquivo));
  EXPECT_EQ(dbserver("status", servidor.pasta(), {{"CORVANEX_DB_NAME", banco}}).texto.find("senhas provisórias"),
            std::string::npos);
  apagar(servidor.banco(""), banco);
  apagarContas(servidor, banco);

  // A new database on the socket-only server: admin/admin, level 1, no file.
  apagarContas(servidor, "contas_novas");
  const Saida nova = servidor.start("contas_novas");
  ASSERT_EQ(nova.status, 0) << nova.texto;
  std::string papel;
  EXPECT_EQ(entrarComo(servidor, "contas_novas", "contas_novas.admin", "admin", &papel), 0);
  EXPECT_EQ(papel, "contas_novas#nivel1");
  EXPECT_FALSE(fs::exists(servidor.pasta() / "senhas-provisorias-contas_novas.txt"));
  apagar(servidor.banco(""), "contas_novas");
  apagarContas(servidor, "contas_novas");
}
