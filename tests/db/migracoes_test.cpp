// The schema's version and its migrations: db/schema.sql and the migrations (applied by
// scripts/dbserver.sh, the only road that changes the schema) give one shape; the program's connect
// refuses a database of another version, saying what to do, and writes nothing to it.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlRecord>

#include <latch>
#include <map>
#include <sstream>
#include <thread>

#include "app/database_dump.h"
#include "app/dm_db.h"
#include "app/frm_login.h"
#include "platform/db/schema_migrations.h"
#include "platform/paths.h"
#include "platform/senha_hash.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_proprio.h"
#include "tests/support/scripted_ui.h"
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

// The database's identity rows, "IDENTIDADE ORIGEM" each, after checking the identity's form.
std::vector<std::string> identidadesDe(DbSession& s) {
  QSqlQuery q = s.query("SELECT IDENTIDADE, ORIGEM, CRIADO_EM IS NOT NULL FROM identidade_banco ORDER BY ID");
  std::vector<std::string> out;
  const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
  while (q.next()) {
    EXPECT_TRUE(uuid.match(q.value(0).toString()).hasMatch()) << q.value(0).toString().toStdString();
    EXPECT_EQ(q.value(2).toInt(), 1);
    out.push_back(q.value(0).toString().toStdString() + " " + q.value(1).toString().toStdString());
  }
  return out;
}

int versaoDe(const platform::db::ConnectionSettings& s) {
  auto sessao = abrir(s);
  return platform::db::schemaVersion(*sessao);
}

std::string versoes(const platform::db::ConnectionSettings& s) {
  auto sessao = abrir(s);
  if (platform::db::schemaVersion(*sessao) == 0) return "(no version)";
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
  // A new database has an identity of its own, and no restore recorded.
  {
    auto hoje = abrir(servidorDeTeste("vt_mig_hoje"));
    const auto ids = identidadesDe(*hoje);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].substr(36), " criado");
    EXPECT_EQ(hoje->scalar("SELECT COUNT(*) FROM restauracao_registro").toInt(), 0);
  }

  const ServidorProprio& servidor = ServidorProprio::instancia();
  for (const std::string commit : {"423037d", "760c495"}) {
    SCOPED_TRACE(commit);
    const std::string banco = "forma_" + commit;
    servidor.criarComoDoScript(banco, {fonte("tests/fixtures/db/schema-" + commit + ".sql")});
    EXPECT_EQ(versaoDe(servidor.banco(banco)), 0);
    const Saida r = servidor.start(banco);
    ASSERT_EQ(r.status, 0) << r.texto;
    auto s = abrir(servidor.banco(banco));
    EXPECT_EQ(platform::db::schemaVersion(*s), DmDb::kVersaoDoEsquema);
    EXPECT_TRUE(forma(*s) == formaDeHoje()) << diferenca(forma(*s), formaDeHoje());
    // The database brought up gets one identity, kept when the migrations run again below.
    const auto identidade = identidadesDe(*s);
    ASSERT_EQ(identidade.size(), 1u);
    EXPECT_EQ(identidade[0].substr(36), " criado");
    // The states' rates arrive whole, as a new database has them.
    EXPECT_EQ(linhasDe(*s, "aliquota_uf"), aliquotasDeHoje());
    // Each migration runs again over a database it has already changed, as after a run that
    // stopped part-way, and leaves the same shape; a rate the shop corrected is not put back.
    s->exec("UPDATE aliquota_uf SET ALIQ_INTERNA = 21.25, ALIQ_FCP = 1.5 WHERE UF = 'MG'");
    for (const auto& m : migracoesDoProjeto) {
      const Saida de_novo = servidor.noCliente(banco, m.file);
      EXPECT_EQ(de_novo.status, 0) << m.file << ": " << de_novo.texto;
    }
    EXPECT_TRUE(forma(*s) == formaDeHoje()) << diferenca(forma(*s), formaDeHoje());
    EXPECT_EQ(identidadesDe(*s), identidade);
    auto corrigidas = aliquotasDeHoje();
    for (auto& l : corrigidas)
      if (l.rfind("MG", 0) == 0) l = "MG | 21.25 | 1.5";
    EXPECT_EQ(linhasDe(*s, "aliquota_uf"), corrigidas);
    s.reset();
    apagar(servidor.banco(""), banco);
  }
}

// An older database met first by the program: the connect refuses it with the text that sends the
// operator to dbserver.sh, applies nothing and opens nothing; the script's start brings it up
// keeping its rows, and the connect then goes on.
TEST(ConexaoDoPrograma, RefusesAnOlderDatabaseAndGoesOnOnceTheServerScriptHasBroughtItUp) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  struct Caso {
    const char* nome;
    std::string commit;  // the kept schema the database is made of
    int versao;          // brought to this version by the script of a program of that version (0: none)
  };
  const Caso casos[] = {
      {"a database of the first schema, with no version", "423037d", 0},
      {"a database of the schema before versions", "760c495", 0},
      {"a database one migration behind", "760c495", DmDb::kVersaoDoEsquema - 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string banco = "antigo";
    auto arquivos = esquemaAntigo(c.commit);
    arquivos.push_back(linhasAntigas());
    servidor.criarComoDoScript(banco, arquivos);
    if (c.versao > 0) {
      CopiaDoProjeto anterior(c.versao);
      const Saida r = servidor.start(banco, {}, anterior.script());
      ASSERT_EQ(r.status, 0) << r.texto;
    }
    const auto s = servidor.banco(banco);
    Colunas colunas;
    std::map<std::string, std::vector<std::string>> antes;
    std::vector<std::string> formaAntes;
    {
      auto sessao = abrir(s);
      colunas = colunasDe(*sessao);
      antes = linhas(*sessao, colunas);
      formaAntes = forma(*sessao);
    }
    const std::string versoesAntes = versoes(s);
    // An update script waits beside the program: it runs only on a database of the program's version.
    TempDir pasta;
    platform::paths::setExecutablePathForTesting(pasta / "vondrel");
    writeFile(pasta / "vondrelscript.sql", "create table teste_script_antigo (id int);\n");

    auto db = std::make_unique<DmDb>(s);
    std::string erro;
    EXPECT_FALSE(db->Conectar(erro));
    EXPECT_EQ(erro, "O banco de dados antigo está na versão " + std::to_string(c.versao) +
                        " e este programa precisa da versão " + std::to_string(DmDb::kVersaoDoEsquema) +
                        ". Rode scripts/dbserver.sh start para atualizá-lo.");
    EXPECT_FALSE(db->session().isOpen());
    EXPECT_TRUE(fs::exists(pasta / "vondrelscript.sql"));
    EXPECT_EQ(versoes(s), versoesAntes);
    {
      auto sessao = abrir(s);
      EXPECT_TRUE(forma(*sessao) == formaAntes) << diferenca(forma(*sessao), formaAntes);
    }

    platform::paths::setExecutablePathForTesting({});

    const Saida r = servidor.start(banco);
    ASSERT_EQ(r.status, 0) << r.texto;
    erro.clear();
    ASSERT_TRUE(db->Conectar(erro)) << erro;

    auto sessao = abrir(s);
    EXPECT_EQ(platform::db::schemaVersion(*sessao), DmDb::kVersaoDoEsquema);
    EXPECT_TRUE(forma(*sessao) == formaDeHoje()) << diferenca(forma(*sessao), formaDeHoje());
    // Every row kept; only the versions' own table gains the migrations' rows.
    const auto depois = senhasConferidas(linhas(*sessao, colunas), antes, colunas);
    for (const auto& [tabela, rows] : comoAsMigracoesDeixam(antes, colunas)) {
      if (tabela != "schema_versao") {
        EXPECT_EQ(depois.at(tabela), rows) << tabela;
      }
    }
    EXPECT_EQ(antes.at("nfe_produto_nota").size(), 1u);
    // The older database got its identity on the way up, and has no restore recorded.
    const auto ids = identidadesDe(*sessao);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].substr(36), " criado");
    EXPECT_EQ(sessao->scalar("SELECT COUNT(*) FROM restauracao_registro").toInt(), 0);

    // The program's own roads over the upgraded rows: an item keeps its base reduction, and a stock
    // movement goes on from the balance the old triggers kept.
    db->executarSql("update nfe_produto_nota set ICMS_PREDBC = ? where NFE_PRODUTO_ID = 6", {QVariant(20.0)});
    EXPECT_EQ(db->getCampoTabela("select ICMS_PREDBC from nfe_produto_nota where NFE_PRODUTO_ID = 6"), "20");
    db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) "
                    "values (6, '2026-02-01', 1.5, 'NOTA_ENTRA', '8')");
    EXPECT_EQ(db->getCampoTabela("select qtd_estoque from estoque where PRODUTO_ID = 6"), "9.75");
    // A note written before "Consumidor final" existed went out as a sale to the final consumer,
    // and reads so; its item declared no destination state's share, and keeps none.
    EXPECT_EQ(db->getCampoTabela("select group_concat(IND_FINAL) from nfe_dados"), "1");
    EXPECT_EQ(db->getCampoTabela("select count(*) from nfe_produto_nota where UFDEST_VALOR_BC is null and "
                                 "UFDEST_ALIQ_INTER is null and UFDEST_VALOR_ICMS is null"),
              "1");
    // A product code and description of today's lengths now fit.
    db->executarSql("update produto set cProd = ?, xProd = ? where produto_id = 6",
                    {QVariant(QString(60, 'C')), QVariant(QString(120, 'X'))});
    EXPECT_EQ(db->getCampoTabela("select length(xProd) from produto where produto_id = 6"), "120");
    db.reset();
    sessao.reset();
    apagar(servidor.banco(""), banco);
  }
}

TEST(ConexaoDoPrograma, RefusesANewerDatabaseAndWritesNothingToIt) {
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

  auto db = std::make_unique<DmDb>(s);
  std::string erro;
  EXPECT_FALSE(db->Conectar(erro));
  platform::paths::setExecutablePathForTesting({});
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

// Stations log in on a database that needs a migration while the server script starts: none of
// them changes the schema; each is refused with the older version's text or, once the script is
// through, connects; the script applies each migration once.
TEST(ConexaoDoProgramaEmVariasEstacoes, StationsLoggingInWhileTheServerScriptUpgradesChangeNothingAndEachMigrationIsAppliedOnce) {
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

  const std::string recusa = " e este programa precisa da versão " + std::to_string(DmDb::kVersaoDoEsquema) +
                             ". Rode scripts/dbserver.sh start para atualizá-lo.";
  for (int i = 0; i < kEstacoes; ++i)
    EXPECT_TRUE(conectou[i] == 1 || (conectou[i] == 0 && erros[i].find(recusa) != std::string::npos))
        << "station " << i << ": " << erros[i];
  EXPECT_EQ(script.status, 0) << script.texto;
  std::string esperado;
  for (const auto& m : platform::db::listMigrations(migracoes()))
    esperado += std::to_string(m.number) + " " + m.file.filename().string() + "\n";
  EXPECT_EQ(versoes(servidor.banco("estacoes")), esperado);
  auto sessao = abrir(servidor.banco("estacoes"));
  EXPECT_TRUE(forma(*sessao) == formaDeHoje()) << diferenca(forma(*sessao), formaDeHoje());
  sessao.reset();
  DmDb depois(servidor.banco("estacoes"));
  std::string erro;
  EXPECT_TRUE(depois.Conectar(erro)) << erro;
  apagar(servidor.banco(""), "estacoes");
}

// A shop's database from before logins were unique, with the same login typed for several users:
// the first user keeps it, each later one is renamed LOGIN + "_" + its id (cut to fit the column)
// and the renaming is written to the migrations' log by the server script's start; a run that
// repeats it changes nothing more, and the key then refuses a login that is taken.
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

  // The server script's start, on a database of its own server.
  {
    const ServidorProprio& servidor = ServidorProprio::instancia();
    auto arquivos = esquemaAntigo("423037d");
    arquivos.push_back(linhasArquivo);
    servidor.criarComoDoScript("logins", arquivos);
    const Saida script = servidor.start("logins");
    ASSERT_EQ(script.status, 0) << script.texto;
    EXPECT_NE(script.texto.find("migração 004_login_unico.sql aplicada"), std::string::npos) << script.texto;
    auto s = abrir(servidor.banco("logins"));
    EXPECT_EQ(usuarios(*s), esperado);
    EXPECT_EQ(linhasDoLog(*s), log);
    EXPECT_TRUE(forma(*s) == formaDeHoje()) << diferenca(forma(*s), formaDeHoje());
    // Run again over itself (a run that stopped part-way): nothing more renamed or logged.
    for (const auto& m : platform::db::listMigrations(migracoes())) {
      const Saida de_novo = servidor.noCliente("logins", m.file);
      EXPECT_EQ(de_novo.status, 0) << m.file << ": " << de_novo.texto;
    }
    EXPECT_EQ(usuarios(*s), esperado);
    EXPECT_EQ(linhasDoLog(*s), log);
    // The key refuses a taken login, in any case.
    EXPECT_THROW(s->exec("INSERT INTO usuario (NOME_USER, LOGIN_USER) VALUES ('Outra', 'Bia')"), platform::db::DbError);
    s.reset();
    apagar(servidor.banco(""), "logins");
  }
}

// A shop's database of the first landed schema, its passwords in clear as that version kept them:
// the server script's start brings it through the hashing of every password to the server's
// accounts, after which the rows keep none: no password the rows held opens anything, each user
// has a temporary password to change, and neither a backup nor a second start shows any. A start
// that cannot find the hashing program applies nothing and says what to do.
TEST(MigracaoDeSenhas, ClearPasswordsPassThroughTheHashingAndNoneStaysOrOpensAnything) {
  struct Usuario {
    int id;
    const char* login;
    const char* senha;  // nullptr: NULL in the column
  };
  const Usuario usuarios[] = {
      {1, "admin", "admin"},
      {2, "caixa", "caixa123"},
      {3, "aspas", "O'Brien \"\\ ç"},
      {4, "vazia", ""},
      {5, "nula", nullptr},
      {6, "longa", "0123456789012345678901234567890123456789abcde"},  // the old column's 45
      {7, "maiuscula", "Segredo-XYZ"},
  };
  TempDir pasta;
  std::string linhasSql = "DELETE FROM usuario;\nINSERT INTO usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, "
                          "PERMISSAO, ATIVO) VALUES ";
  for (const Usuario& u : usuarios) {
    std::string senha = "NULL";
    if (u.senha) {
      senha = "'";
      for (const char* c = u.senha; *c; ++c) senha += *c == '\'' ? std::string("''") : *c == '\\' ? std::string("\\\\") : std::string(1, *c);
      senha += "'";
    }
    linhasSql += std::string(u.id == 1 ? "" : ", ") + "(" + std::to_string(u.id) + ", 'Usuário', '" + u.login + "', " +
                 senha + ", " + (u.id == 1 ? "1" : "3") + ", 'S')";
  }
  writeFile(pasta / "senhas.sql", linhasSql + ";\n");
  const ServidorProprio& servidor = ServidorProprio::instancia();
  auto arquivos = esquemaAntigo("423037d");
  arquivos.push_back(pasta / "senhas.sql");
  servidor.criarComoDoScript("senhas", arquivos);
  // The accounts of the database the fixture's first start made go with it: the upgrade makes them.
  abrir(servidor.banco(""))->exec("DROP USER IF EXISTS 'senhas.admin'@'localhost'");
  auto guardadas = [&] {
    auto s = abrir(servidor.banco("senhas"));
    QSqlQuery q = s->query("SELECT IFNULL(SENHA_USER, '(nulo)') FROM usuario ORDER BY USUARIO_ID");
    std::vector<std::string> out;
    while (q.next()) out.push_back(q.value(0).toString().toStdString());
    return out;
  };
  const auto antes = guardadas();

  // Without the program the migration stops before its statements: the column, the version and
  // every password stay as they were.
  const Saida sem = servidor.start("senhas", {{"VONDREL_HASH_SENHAS", ""}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(sem.status, 1) << sem.texto;
  EXPECT_NE(sem.texto.find("a migração 010_senhas_hash.sql precisa do programa vondrel_hash_senhas"), std::string::npos)
      << sem.texto;
  EXPECT_EQ(versaoDe(servidor.banco("senhas")), 9);
  EXPECT_EQ(guardadas(), antes);

  const fs::path provisorias = servidor.pasta() / "senhas-provisorias-senhas.txt";
  fs::remove(provisorias);
  const Saida r = servidor.start("senhas");
  ASSERT_EQ(r.status, 0) << r.texto;
  EXPECT_NE(r.texto.find("migração 010_senhas_hash.sql aplicada"), std::string::npos) << r.texto;
  EXPECT_EQ(versaoDe(servidor.banco("senhas")), DmDb::kVersaoDoEsquema);
  // The passwords are the server's now: nothing of them stays in the rows, hashed or not.
  const auto depois = guardadas();
  EXPECT_EQ(depois, std::vector<std::string>(std::size(usuarios), "(nulo)"));
  // Nothing of the passwords reached the script's output.
  for (const Usuario& u : usuarios) {
    if (u.senha && std::string(u.senha).size() > 5) {
      EXPECT_EQ(r.texto.find(u.senha), std::string::npos) << r.texto;
    }
  }

  // The program's login over the migrated database: a password the rows held opens nothing; each
  // user's temporary password is right and must be changed first.
  {
    std::map<std::string, std::string> temporarias;
    std::istringstream linhas(readFile(provisorias));
    for (std::string l; std::getline(linhas, l);)
      if (const size_t tab = l.find('\t'); tab != std::string::npos) temporarias[l.substr(0, tab)] = l.substr(tab + 1);
    DmDb db(servidor.banco("senhas"));
    for (const Usuario& u : usuarios) {
      SCOPED_TRACE(u.login);
      EXPECT_EQ(db.entrar(u.login, u.senha ? u.senha : "").situacao, DmDb::Entrada::Recusado);
      ASSERT_EQ(temporarias.count(u.login), 1u);
      EXPECT_EQ(db.entrar(u.login, temporarias[u.login]).situacao, DmDb::Entrada::SenhaProvisoria);
    }
  }

  // A backup of the migrated database holds no password, nor any hash of one.
  {
    DatabaseDump dump(servidor.banco("senhas"));
    dump.start({"--single-transaction", "senhas"}, pasta / "backup.sql", false);
    ASSERT_EQ(dump.finish(), "");
    const std::string texto = readFile(pasta / "backup.sql");
    EXPECT_EQ(texto.find("$pbkdf2-sha256$"), std::string::npos);
    for (const char* senha : {"caixa123", "O''Brien", "O\\'Brien", "0123456789012345678901234567890123456789abcde",
                              "Segredo-XYZ"})
      EXPECT_EQ(texto.find(senha), std::string::npos) << senha;
  }

  // Again over itself, as after a start that stopped part-way: a password written meanwhile is
  // hashed on the way and emptied at the end like the others.
  {
    auto s = abrir(servidor.banco("senhas"));
    s->exec("DELETE FROM schema_versao WHERE VERSAO >= 10");
    s->exec("UPDATE usuario SET SENHA_USER = 'voltou' WHERE USUARIO_ID = 2");
  }
  const Saida de_novo = servidor.start("senhas");
  ASSERT_EQ(de_novo.status, 0) << de_novo.texto;
  EXPECT_EQ(guardadas(), std::vector<std::string>(std::size(usuarios), "(nulo)"));
  fs::remove(provisorias);
  apagar(servidor.banco(""), "senhas");
}

// A database one version behind, its people's notes and documents keyed by the person alone: the
// server script's start gives each the key of person, date and number in its place, keeps every row,
// and leaves the shape a new database has.
TEST(MigracaoIndicesMercadorias, ThePersonsKeysGainTheDateAndNumberAndEveryRowStays) {
  TempDir pasta;
  const fs::path versao12 = pasta / "versao12.sql";
  writeFile(versao12,
            "ALTER TABLE nota DROP INDEX idx_nota_cadastro_data_numero, ADD INDEX idx_nota_cadastro (CADASTRO_ID);\n"
            "ALTER TABLE nfe_dados DROP INDEX idx_nfe_dados_cadastro_data_numero, "
            "ADD INDEX idx_nfe_dados_cadastro (CADASTRO_ID);\n"
            "DELETE FROM schema_versao WHERE VERSAO >= 13;\n"
            "INSERT INTO nota (NOTA_ID, CADASTRO_ID, DATA, NUM_NOTA, VALOR, TIPONOTA) VALUES "
            "(1, 1, '2026-01-05', '10', 12.5, -1), (2, 1, '2026-01-05', '9', 3, -1), (3, 7, NULL, NULL, 1, 0);\n"
            "INSERT INTO nfe_dados (NFE_DADOS_ID, CADASTRO_ID, NUMERO, DATA_EMI, VALOR_NF) VALUES "
            "(1, 1, 10, '2026-01-06', 20), (2, 1, 9, '2026-01-06', 30), (3, NULL, 11, NULL, 1);\n");
  auto texto = [](DbSession& s, const char* sql) {
    QSqlQuery q = s.query(sql);
    std::string out;
    while (q.next()) {
      for (int i = 0; i < q.record().count(); ++i)
        out += (i ? " " : "") + (q.value(i).isNull() ? std::string("-") : q.value(i).toString().toStdString());
      out += "\n";
    }
    return out;
  };
  const char* const kChaves =
      "SELECT TABLE_NAME, INDEX_NAME, GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM information_schema.statistics "
      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN ('nota', 'nfe_dados') AND INDEX_NAME LIKE '%cadastro%' "
      "GROUP BY TABLE_NAME, INDEX_NAME ORDER BY TABLE_NAME, INDEX_NAME";
  const char* const kLinhas =
      "SELECT 'nota', NOTA_ID, CADASTRO_ID, DATA, NUM_NOTA, VALOR FROM nota UNION ALL "
      "SELECT 'nfe', NFE_DADOS_ID, CADASTRO_ID, DATA_EMI, NUMERO, VALOR_NF FROM nfe_dados ORDER BY 1, 2";

  const ServidorProprio& servidor = ServidorProprio::instancia();
  auto arquivos = esquemaDeHoje();
  arquivos.push_back(versao12);
  servidor.criarComoDoScript("mercadorias", arquivos);
  std::string linhasAntes;
  {
    auto s = abrir(servidor.banco("mercadorias"));
    EXPECT_EQ(platform::db::schemaVersion(*s), 12);
    EXPECT_EQ(texto(*s, kChaves), "nfe_dados idx_nfe_dados_cadastro CADASTRO_ID\nnota idx_nota_cadastro CADASTRO_ID\n");
    linhasAntes = texto(*s, kLinhas);
  }
  const Saida script = servidor.start("mercadorias");
  ASSERT_EQ(script.status, 0) << script.texto;
  EXPECT_NE(script.texto.find("migração 013_indices_mercadorias.sql aplicada"), std::string::npos) << script.texto;
  auto s = abrir(servidor.banco("mercadorias"));
  EXPECT_EQ(platform::db::schemaVersion(*s), DmDb::kVersaoDoEsquema);
  EXPECT_EQ(texto(*s, kChaves),
            "nfe_dados idx_nfe_dados_cadastro_data_numero CADASTRO_ID,DATA_EMI,NUMERO\n"
            "nota idx_nota_cadastro_data_numero CADASTRO_ID,DATA,NUM_NOTA\n");
  EXPECT_EQ(texto(*s, kLinhas), linhasAntes);
  EXPECT_EQ(linhasAntes.substr(0, linhasAntes.find('\n')), "nfe 1 1 2026-01-06 10 20");
  EXPECT_TRUE(forma(*s) == formaDeHoje()) << diferenca(forma(*s), formaDeHoje());
  s.reset();
  apagar(servidor.banco(""), "mercadorias");
}

// A database one version behind has no place abroad in its city list (and a country column too
// short for a country's name): the server script's start adds the EXTERIOR row of each country, the
// people's cities untouched, and leaves the shape a new database has, with the same rows.
TEST(MigracaoCidadesExterior, TheCityListGainsThePlaceAbroadOfEachCountry) {
  TempDir pasta;
  const fs::path versao15 = pasta / "versao15.sql";
  writeFile(versao15,
            "DELETE FROM cidade WHERE CT_ID IN (SELECT CIDADE_ID FROM cidades WHERE COD_IBGE_CIDADE = 9999999);\n"
            "DELETE FROM cidades WHERE COD_IBGE_CIDADE = 9999999;\n"
            "ALTER TABLE cidades MODIFY PAIS VARCHAR(10);\n"
            "DELETE FROM schema_versao WHERE VERSAO >= 16;\n");
  const char* const kExterior =
      "SELECT CIDADE_ID, NOME_CIDADE, UF_SIGLA, COD_PAIS, PAIS, (SELECT CT_NOME FROM cidade WHERE CT_ID = CIDADE_ID) "
      "FROM cidades WHERE COD_IBGE_CIDADE = 9999999 ORDER BY CIDADE_ID";
  auto texto = [](DbSession& s, const char* sql) {
    QSqlQuery q = s.query(sql);
    std::string out;
    while (q.next()) {
      for (int i = 0; i < q.record().count(); ++i) out += (i ? " " : "") + q.value(i).toString().toStdString();
      out += "\n";
    }
    return out;
  };
  std::string deHoje;
  {
    criar(servidorDeTeste(), "vt_mig_exterior_hoje", esquemaDeHoje());
    auto s = abrir(servidorDeTeste("vt_mig_exterior_hoje"));
    deHoje = texto(*s, kExterior);
  }
  apagar(servidorDeTeste(), "vt_mig_exterior_hoje");
  EXPECT_NE(deHoje.find("9999001 EXTERIOR EX 639 ARGENTINA EXTERIOR\n"), std::string::npos) << deHoje;
  EXPECT_NE(deHoje.find("ESTADOS UNIDOS"), std::string::npos);
  EXPECT_EQ(deHoje.find(" 1058 "), std::string::npos);

  const ServidorProprio& servidor = ServidorProprio::instancia();
  auto arquivos = esquemaDeHoje();
  arquivos.push_back(versao15);
  servidor.criarComoDoScript("exterior", arquivos);
  {
    auto s = abrir(servidor.banco("exterior"));
    EXPECT_EQ(platform::db::schemaVersion(*s), 15);
    EXPECT_EQ(texto(*s, kExterior), "");
  }
  const Saida script = servidor.start("exterior");
  ASSERT_EQ(script.status, 0) << script.texto;
  EXPECT_NE(script.texto.find("migração 016_cidades_exterior.sql aplicada"), std::string::npos) << script.texto;
  auto s = abrir(servidor.banco("exterior"));
  EXPECT_EQ(platform::db::schemaVersion(*s), DmDb::kVersaoDoEsquema);
  EXPECT_EQ(texto(*s, kExterior), deHoje);
  EXPECT_TRUE(forma(*s) == formaDeHoje()) << diferenca(forma(*s), formaDeHoje());
  s.reset();
  apagar(servidor.banco(""), "exterior");
}
