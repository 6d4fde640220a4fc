// The schema's version and its migrations: db/schema.sql and the migrations give one shape, and
// the program's connect brings an older database up before the login (or refuses, and says what
// to do) without losing a row.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "app/dm_db.h"
#include "platform/db/schema_migrations.h"
#include "platform/db/sql_script.h"
#include "platform/paths.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_proprio.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

using namespace dbtest;
using platform::db::DbSession;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {
// The shared test server of the run, for databases of this program's own names.
platform::db::ConnectionSettings servidorDeTeste(const std::string& banco = "") {
  return testsupport::TestDatabase::settingsFor(banco);
}

// A fresh database of today's schema on the shared test server, made once.
const std::vector<std::string>& formaDeHoje() {
  static const std::vector<std::string> f = [] {
    criar(servidorDeTeste(), "vt_mig_hoje", esquemaDeHoje());
    auto s = abrir(servidorDeTeste("vt_mig_hoje"));
    return forma(*s);
  }();
  return f;
}

// The rows of one table, as `linhas` reads them.
std::vector<std::string> linhasDe(DbSession& s, const std::string& tabela) {
  return linhas(s, {{tabela, colunasDe(s).at(tabela)}}).at(tabela);
}

// The states' rates a new database is made with: the 27 states, each once.
const std::vector<std::string>& aliquotasDeHoje() {
  static const std::vector<std::string> a = [] {
    formaDeHoje();
    auto s = abrir(servidorDeTeste("vt_mig_hoje"));
    return linhasDe(*s, "aliquota_uf");
  }();
  return a;
}

int versaoDe(const platform::db::ConnectionSettings& s) {
  auto sessao = abrir(s);
  return platform::db::schemaVersion(*sessao);
}

std::string versoes(const platform::db::ConnectionSettings& s) {
  auto sessao = abrir(s);
  QSqlQuery q = sessao->query("SELECT VERSAO, ARQUIVO FROM schema_versao ORDER BY VERSAO");
  std::string out;
  while (q.next()) out += q.value(0).toString().toStdString() + " " + q.value(1).toString().toStdString() + "\n";
  return out;
}

std::string nnn(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d", n);
  return b;
}
}  // namespace

TEST(Esquema, SchemaSqlAndTheMigrationsOverEveryKeptSchemaGiveOneShape) {
  const auto migracoesDoProjeto = platform::db::listMigrations(migracoes());
  ASSERT_FALSE(migracoesDoProjeto.empty());
  // Numbered 001, 002, ... without a gap; the program needs the last one; a database made from
  // schema.sql records every one of them.
  std::string esperado;
  for (size_t i = 0; i < migracoesDoProjeto.size(); ++i) {
    EXPECT_EQ(migracoesDoProjeto[i].number, static_cast<int>(i + 1)) << migracoesDoProjeto[i].file;
    esperado += std::to_string(i + 1) + " " + migracoesDoProjeto[i].file.filename().string() + "\n";
  }
  EXPECT_EQ(DmDb::kVersaoDoEsquema, migracoesDoProjeto.back().number);
  formaDeHoje();
  EXPECT_EQ(versoes(servidorDeTeste("vt_mig_hoje")), esperado);
  ASSERT_EQ(aliquotasDeHoje().size(), 27u);
  EXPECT_EQ(aliquotasDeHoje().front(), "AC | 19 | 0");

  for (const std::string commit : {"423037d", "760c495"}) {
    SCOPED_TRACE(commit);
    const std::string banco = "vt_mig_forma_" + commit;
    criar(servidorDeTeste(), banco, {fonte("tests/fixtures/db/schema-" + commit + ".sql")});
    auto s = abrir(servidorDeTeste(banco));
    EXPECT_EQ(platform::db::schemaVersion(*s), 0);
    platform::db::migrateSchema(*s, migracoes(), DmDb::kVersaoDoEsquema, 60);
    EXPECT_EQ(platform::db::schemaVersion(*s), DmDb::kVersaoDoEsquema);
    EXPECT_TRUE(forma(*s) == formaDeHoje()) << diferenca(forma(*s), formaDeHoje());
    // Each migration runs again over a database it has already changed, as after a run that
    // stopped part-way, and leaves the same shape.
    // The states' rates arrive whole, as a new database has them.
    EXPECT_EQ(linhasDe(*s, "aliquota_uf"), aliquotasDeHoje());
    // A rate the shop corrected is not put back by a run that repeats the migrations.
    s->exec("UPDATE aliquota_uf SET ALIQ_INTERNA = 21.25, ALIQ_FCP = 1.5 WHERE UF = 'MG'");
    for (const auto& m : migracoesDoProjeto) platform::db::runSqlScript(*s, readFile(m.file));
    EXPECT_TRUE(forma(*s) == formaDeHoje()) << diferenca(forma(*s), formaDeHoje());
    auto corrigidas = aliquotasDeHoje();
    for (auto& l : corrigidas)
      if (l.rfind("MG", 0) == 0) l = "MG | 21.25 | 1.5";
    EXPECT_EQ(linhasDe(*s, "aliquota_uf"), corrigidas);
    s.reset();
    apagar(servidorDeTeste(), banco);
  }
}

class ConexaoDoPrograma : public ::testing::Test {
 protected:
  void TearDown() override { platform::paths::setExecutablePathForTesting({}); }

  // A database of the kept schema `commit` with a shop's rows, on the shared test server.
  platform::db::ConnectionSettings bancoAntigo(const std::string& banco, const std::string& commit = "760c495") {
    auto arquivos = esquemaAntigo(commit);
    arquivos.push_back(linhasAntigas());
    criar(servidorDeTeste(), banco, arquivos);
    return servidorDeTeste(banco);
  }

  std::unique_ptr<DmDb> programa(const platform::db::ConnectionSettings& s, const fs::path& pasta = migracoes()) {
    auto db = std::make_unique<DmDb>(s);
    db->definirPastaMigracoes(pasta);
    return db;
  }
};

TEST_F(ConexaoDoPrograma, BringsADatabaseOfALaterSchemaUpBeforeTheLoginKeepingItsRows) {
  const auto s = bancoAntigo("vt_mig_conexao");
  Colunas colunas;
  std::map<std::string, std::vector<std::string>> antes;
  {
    auto sessao = abrir(s);
    colunas = colunasDe(*sessao);
    antes = linhas(*sessao, colunas);
  }
  auto db = programa(s);
  std::string erro;
  ASSERT_TRUE(db->Conectar(erro)) << erro;
  EXPECT_EQ(erro, "");

  auto sessao = abrir(s);
  EXPECT_EQ(platform::db::schemaVersion(*sessao), DmDb::kVersaoDoEsquema);
  EXPECT_TRUE(forma(*sessao) == formaDeHoje()) << diferenca(forma(*sessao), formaDeHoje());
  const auto depois = linhas(*sessao, colunas);
  const auto esperado = comoAsMigracoesDeixam(antes, colunas);
  for (const auto& [tabela, rows] : esperado) EXPECT_EQ(depois.at(tabela), rows) << tabela;
  EXPECT_EQ(antes.at("cidades").size(), 5570u);
  EXPECT_EQ(antes.at("nfe_produto_nota").size(), 1u);

  // The program's own roads over the upgraded rows: an item keeps its base reduction, and a stock
  // movement goes on from the balance the old triggers kept.
  db->executarSql("update nfe_produto_nota set ICMS_PREDBC = ? where NFE_PRODUTO_ID = 6", {QVariant(20.0)});
  EXPECT_EQ(db->getCampoTabela("select ICMS_PREDBC from nfe_produto_nota where NFE_PRODUTO_ID = 6"), "20");
  db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) "
                  "values (6, '2026-02-01', 1.5, 'NOTA_ENTRA', '8')");
  EXPECT_EQ(db->getCampoTabela("select qtd_estoque from estoque where PRODUTO_ID = 6"), "9.75");
  // A note written before "Consumidor final" existed went out as a sale to the final consumer, and
  // reads so; its item declared no destination state's share, and keeps none.
  EXPECT_EQ(db->getCampoTabela("select group_concat(IND_FINAL) from nfe_dados"), "1");
  EXPECT_EQ(db->getCampoTabela("select count(*) from nfe_produto_nota where UFDEST_VALOR_BC is null and "
                               "UFDEST_ALIQ_INTER is null and UFDEST_VALOR_ICMS is null"),
            "1");
  EXPECT_EQ(db->getCampoTabela("select coalesce(VALOR_ICMS_UF_DEST, 'vazio') from nfe_dados"), "vazio");
  // A product code and description of today's lengths now fit.
  db->executarSql("update produto set cProd = ?, xProd = ? where produto_id = 6",
                  {QVariant(QString(60, 'C')), QVariant(QString(120, 'X'))});
  EXPECT_EQ(db->getCampoTabela("select length(xProd) from produto where produto_id = 6"), "120");

  // The next login finds it up to date and changes nothing.
  const auto agora = versoes(s);
  ASSERT_TRUE(db->Conectar(erro)) << erro;
  EXPECT_EQ(versoes(s), agora);
  db.reset();
  sessao.reset();
  apagar(servidorDeTeste(), "vt_mig_conexao");
}

TEST_F(ConexaoDoPrograma, RefusesANewerDatabaseAndWritesNothingToIt) {
  criar(servidorDeTeste(), "vt_mig_nova", esquemaDeHoje());
  const auto s = servidorDeTeste("vt_mig_nova");
  const int nova = DmDb::kVersaoDoEsquema + 1;
  {
    // A version this program does not know, whose shape lacks an index the migrations would add.
    auto sessao = abrir(s);
    sessao->exec("INSERT INTO schema_versao (VERSAO, ARQUIVO) VALUES (" + std::to_string(nova) + ", '" + nnn(nova) +
                 "_futura.sql')");
    sessao->exec("ALTER TABLE produto DROP KEY idx_produto_cean");
  }
  const auto formaAntes = [&] { auto x = abrir(s); return forma(*x); }();
  const auto versoesAntes = versoes(s);
  // An update script waits beside the program.
  TempDir pasta;
  platform::paths::setExecutablePathForTesting(pasta / "vondrel");
  writeFile(pasta / "vondrelscript.sql", "create table teste_script_nova (id int);\n");

  auto db = programa(s);
  std::string erro;
  EXPECT_FALSE(db->Conectar(erro));
  EXPECT_EQ(erro, "O banco de dados vt_mig_nova está na versão " + std::to_string(nova) +
                      ", mais nova que a deste programa (" + std::to_string(DmDb::kVersaoDoEsquema) +
                      "). Atualize o programa.");
  EXPECT_FALSE(db->session().isOpen());
  EXPECT_TRUE(fs::exists(pasta / "vondrelscript.sql"));
  auto sessao = abrir(s);
  EXPECT_TRUE(forma(*sessao) == formaAntes) << diferenca(forma(*sessao), formaAntes);
  EXPECT_EQ(versoes(s), versoesAntes);
  db.reset();
  sessao.reset();
  apagar(servidorDeTeste(), "vt_mig_nova");
}

TEST_F(ConexaoDoPrograma, WhereItCannotBringTheDatabaseUpItOpensNothingAndSaysHowToUpdateIt) {
  // A migration that stops part-way: the first statements of the real one, then one the server
  // refuses.
  TempDir quebrada;
  const auto primeira = platform::db::listMigrations(migracoes()).front();
  const auto comandos = platform::db::splitSqlScript(readFile(primeira.file));
  ASSERT_GT(comandos.size(), 4u);
  std::string metade;
  for (size_t i = 0; i < comandos.size() / 2; ++i) metade += comandos[i] + ";\n";
  metade += "ALTER TABLE tabela_que_nao_existe ADD COLUMN x INT;\n";
  writeFile(quebrada / primeira.file.filename().string(), metade);

  struct Caso {
    const char* nome;
    fs::path pasta;
    bool semDireito;
    const char* noTrace;
  };
  const Caso casos[] = {
      {"a migration fails part-way", quebrada.path(), false, "tabela_que_nao_existe"},
      {"no migrations installed with the program", fs::path(), false, "a migração 001 não está em"},
      {"the user may not change tables", migracoes(), true, "command denied to user"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto s = bancoAntigo("vt_mig_falha", "423037d");
    const std::string usuario = "vt_mig_limitado";
    if (c.semDireito) {
      auto admin = abrir(servidorDeTeste());
      admin->exec("DROP USER IF EXISTS '" + usuario + "'@'localhost'");
      admin->exec("CREATE USER '" + usuario + "'@'localhost' IDENTIFIED BY 'limitado'");
      admin->exec("GRANT SELECT, INSERT, UPDATE, DELETE ON vt_mig_falha.* TO '" + usuario + "'@'localhost'");
      s.user = usuario;
      s.password = "limitado";
    }
    auto db = programa(s, c.pasta);
    std::string erro;
    EXPECT_FALSE(db->Conectar(erro));
    EXPECT_EQ(erro, "O banco de dados vt_mig_falha está na versão 0 e este programa precisa da versão " +
                        std::to_string(DmDb::kVersaoDoEsquema) + ". Rode scripts/dbserver.sh start para atualizá-lo.");
    EXPECT_FALSE(db->session().isOpen());
    EXPECT_EQ(versaoDe(servidorDeTeste("vt_mig_falha")), 0);
    const std::string trace = readFile(platform::paths::installFolder() / DmDb::kTraceFileName);
    EXPECT_NE(trace.find(c.noTrace), std::string::npos) << trace;
    db.reset();
    if (c.semDireito) abrir(servidorDeTeste())->exec("DROP USER '" + usuario + "'@'localhost'");

    // With the migrations installed (and the right), the next login brings it up, over whatever
    // the stopped run had done.
    auto certo = programa(servidorDeTeste("vt_mig_falha"));
    ASSERT_TRUE(certo->Conectar(erro)) << erro;
    auto sessao = abrir(servidorDeTeste("vt_mig_falha"));
    EXPECT_TRUE(forma(*sessao) == formaDeHoje()) << diferenca(forma(*sessao), formaDeHoje());
  }
  apagar(servidorDeTeste(), "vt_mig_falha");
}

// Several stations log in at once on a database that needs a migration while the server script
// starts: the server lock lets one of them apply it, the others find it applied.
TEST(ConexaoDoProgramaEmVariasEstacoes, StationsAndTheServerScriptUpgradingAtOnceApplyEachMigrationOnce) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  auto arquivos = esquemaAntigo("423037d");
  arquivos.push_back(linhasAntigas());
  servidor.criarComoDoScript("estacoes", arquivos);

  constexpr int kEstacoes = 4;
  std::latch largada(kEstacoes + 1);
  std::vector<std::string> erros(kEstacoes);
  std::vector<int> conectou(kEstacoes, -1);
  std::vector<std::thread> estacoes;
  for (int i = 0; i < kEstacoes; ++i)
    estacoes.emplace_back([&, i] {
      try {
        DmDb db(servidor.banco("estacoes"));
        db.definirPastaMigracoes(migracoes());
        largada.arrive_and_wait();
        conectou[i] = db.Conectar(erros[i]) ? 1 : 0;
      } catch (const std::exception& e) {
        erros[i] = e.what();
      }
    });
  Saida script;
  std::thread inicio([&] {
    largada.arrive_and_wait();
    script = servidor.start("estacoes");
  });
  for (auto& t : estacoes) t.join();
  inicio.join();

  for (int i = 0; i < kEstacoes; ++i) EXPECT_EQ(conectou[i], 1) << "station " << i << ": " << erros[i];
  EXPECT_EQ(script.status, 0) << script.texto;
  std::string esperado;
  for (const auto& m : platform::db::listMigrations(migracoes()))
    esperado += std::to_string(m.number) + " " + m.file.filename().string() + "\n";
  EXPECT_EQ(versoes(servidor.banco("estacoes")), esperado);
  auto sessao = abrir(servidor.banco("estacoes"));
  EXPECT_TRUE(forma(*sessao) == formaDeHoje()) << diferenca(forma(*sessao), formaDeHoje());
  sessao.reset();
  apagar(servidor.banco(""), "estacoes");
}

// A shop's database from before logins were unique, with the same login typed for several users:
// the first user keeps it, each later one is renamed LOGIN + "_" + its id (cut to fit the column)
// and the renaming is written to the migrations' log. Both roads apply it (the program's connect
// and the server script), a run that repeats it changes nothing more, and the key then refuses a
// login that is taken.
TEST(MigracaoDeLogins, RepeatedLoginsKeepTheFirstUserAndRenameTheOthersWithALogLine) {
  const std::string longo(45, 'x');
  const std::string linhasDeUsuarios =
      "INSERT INTO usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO) VALUES "
      "(1, 'Administrador', 'admin', 'admin', 1, 'S'), (2, 'Ana', 'ana', 'a', 3, 'S'), "
      "(3, 'Ana Paula', 'ANA', 'b', 3, 'S'), (4, 'Bia', 'bia', 'c', 2, 'S'), (5, 'Ana Maria', 'ana', 'd', 3, 'N'), "
      "(6, 'Longo', '" + longo + "', 'e', 3, 'S'), (17, 'Longo 2', '" + longo + "', 'f', 3, 'S'), "
      "(8, 'Sem login', NULL, 'g', 3, 'S'), (9, 'Sem login 2', NULL, 'h', 3, 'S'), "
      "(10, 'Segundo admin', 'admin', 'i', 1, 'S')";
  const std::string esperado = "1 admin|2 ana|3 ANA_3|4 bia|5 ana_5|6 " + longo + "|8 -|9 -|10 admin_10|17 " +
                               longo.substr(0, 42) + "_17";
  const std::string log =
      "Usuário 3 (Ana Paula): login \"ANA\" renomeado para \"ANA_3\"; o login \"ana\" fica com o usuário 2.\n"
      "Usuário 5 (Ana Maria): login \"ana\" renomeado para \"ana_5\"; o login \"ana\" fica com o usuário 2.\n"
      "Usuário 10 (Segundo admin): login \"admin\" renomeado para \"admin_10\"; o login \"admin\" fica com o usuário "
      "1.\n"
      "Usuário 17 (Longo 2): login \"" + longo + "\" renomeado para \"" + longo.substr(0, 42) + "_17\"; o login \"" +
      longo + "\" fica com o usuário 6.\n";
  auto usuarios = [](DbSession& s) {
    QSqlQuery q = s.query("SELECT USUARIO_ID, IFNULL(LOGIN_USER, '-') FROM usuario ORDER BY USUARIO_ID");
    std::string out;
    while (q.next()) out += (out.empty() ? "" : "|") + q.value(0).toString().toStdString() + " " +
                            q.value(1).toString().toStdString();
    return out;
  };
  auto linhasDoLog = [](DbSession& s) {
    QSqlQuery q = s.query("SELECT VERSAO, TEXTO FROM schema_versao_log ORDER BY SCHEMA_VERSAO_LOG_ID");
    std::string out;
    while (q.next()) {
      EXPECT_EQ(q.value(0).toInt(), 4);
      out += q.value(1).toString().toStdString() + "\n";
    }
    return out;
  };
  TempDir pasta;
  const fs::path linhasArquivo = pasta / "usuarios_repetidos.sql";
  writeFile(linhasArquivo, "DELETE FROM usuario;\n" + linhasDeUsuarios + ";\n");

  // The program's connect.
  {
    auto arquivos = esquemaAntigo("760c495");
    arquivos.push_back(linhasArquivo);
    criar(servidorDeTeste(), "vt_mig_logins", arquivos);
    DmDb db(servidorDeTeste("vt_mig_logins"));
    db.definirPastaMigracoes(migracoes());
    std::string erro;
    ASSERT_TRUE(db.Conectar(erro)) << erro;
    auto s = abrir(servidorDeTeste("vt_mig_logins"));
    EXPECT_EQ(usuarios(*s), esperado);
    EXPECT_EQ(linhasDoLog(*s), log);
    EXPECT_TRUE(forma(*s) == formaDeHoje()) << diferenca(forma(*s), formaDeHoje());
    // Run again over itself (a run that stopped part-way): nothing more renamed or logged.
    for (const auto& m : platform::db::listMigrations(migracoes())) platform::db::runSqlScript(*s, readFile(m.file));
    EXPECT_EQ(usuarios(*s), esperado);
    EXPECT_EQ(linhasDoLog(*s), log);
    // The key refuses a taken login, in any case.
    EXPECT_THROW(s->exec("INSERT INTO usuario (NOME_USER, LOGIN_USER) VALUES ('Outra', 'Bia')"), platform::db::DbError);
    s.reset();
    apagar(servidorDeTeste(), "vt_mig_logins");
  }
  // The server script's start, on a database of its own server.
  {
    const ServidorProprio& servidor = ServidorProprio::instancia();
    auto arquivos = esquemaAntigo("423037d");
    arquivos.push_back(linhasArquivo);
    servidor.criarComoDoScript("logins", arquivos);
    const Saida script = servidor.start("logins");
    ASSERT_EQ(script.status, 0) << script.texto;
    EXPECT_NE(script.texto.find("applied 004_login_unico.sql"), std::string::npos) << script.texto;
    auto s = abrir(servidor.banco("logins"));
    EXPECT_EQ(usuarios(*s), esperado);
    EXPECT_EQ(linhasDoLog(*s), log);
    s.reset();
    apagar(servidor.banco(""), "logins");
  }
}
