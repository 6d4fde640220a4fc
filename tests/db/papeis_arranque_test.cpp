// scripts/dbserver.sh start on a server that runs while the shop sells: the levels' roles are
// touched only when what they are made from changed (roles.conf), and then every right is granted
// before any is revoked; each level's account bounds its statements; the two waits of
// db/esperas.conf are checked in their order before anything starts.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "app/dm_db.h"
#include "platform/db/conta_usuario.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_proprio.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

using namespace dbtest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {
const char* const kNiveis[] = {"nivel1", "nivel2", "nivel3", "leitura"};

// The live roles' grants of database `banco`, each role's lines sorted.
std::string concessoes(const ServidorProprio& servidor, const std::string& banco) {
  auto root = abrir(servidor.banco(""));
  std::string out;
  for (const char* n : kNiveis) {
    QSqlQuery q = root->query("SHOW GRANTS FOR '" + banco + "#" + n + "'");
    std::vector<std::string> linhas;
    while (q.next()) linhas.push_back(q.value(0).toString().toStdString());
    std::sort(linhas.begin(), linhas.end());
    for (const auto& l : linhas) out += l + "\n";
  }
  return out;
}

// The GRANT and REVOKE statements the server received while `acao` ran, in their order, from its
// general log.
std::vector<std::string> concessoesDuranteOStart(const ServidorProprio& servidor, const std::function<void()>& acao) {
  const fs::path log = servidor.pasta() / "files" / "geral.log";
  std::error_code ec;
  fs::remove(log, ec);
  {
    auto root = abrir(servidor.banco(""));
    root->exec("SET GLOBAL general_log_file = '" + log.string() + "'");
    root->exec("SET GLOBAL general_log = 1");
  }
  acao();
  {
    auto root = abrir(servidor.banco(""));
    root->exec("SET GLOBAL general_log = 0");
  }
  std::vector<std::string> out;
  std::ifstream in(log);
  const std::regex comando("[ \\t](Query|Execute)\\t((GRANT|REVOKE) .*)$");
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_search(l, m, comando)) out.push_back(m[2]);
  return out;
}

// Those of `todos` that name a live role or a user's account of `banco` ("<banco>#…", "<banco>.…").
std::vector<std::string> nosPapeisVivos(const std::vector<std::string>& todos, const std::string& banco) {
  std::vector<std::string> out;
  for (const auto& s : todos)
    if (s.find("'" + banco + "#") != std::string::npos || s.find("`" + banco + "#") != std::string::npos ||
        s.find("'" + banco + ".") != std::string::npos || s.find("`" + banco + ".") != std::string::npos)
      out.push_back(s);
  return out;
}

std::string juntar(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

// The database `banco` made by the script and started once more, so roles.conf holds it.
void bancoPronto(const ServidorProprio& servidor, const std::string& banco) {
  for (int i = 0; i < 2; ++i) {
    const Saida r = servidor.start(banco);
    ASSERT_EQ(r.status, 0) << r.texto;
  }
}
}  // namespace

// Opening the program on the server PC runs start on a running server: with nothing changed it
// runs no GRANT and no REVOKE at all. A roles.conf that is missing or names another database is no
// reason to skip the comparison, and still nothing is revoked first: the live roles keep every
// right throughout and end as they were.
TEST(DbserverRolesAtStart, AStartOnARunningServerTakesNoRightAwayAndGrantsNothingWhenNothingChanged) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const std::string banco = "papeis_iguais";
  bancoPronto(servidor, banco);
  const fs::path conf = servidor.pasta() / "roles.conf";
  ASSERT_TRUE(fs::exists(conf));
  const std::string guardado = readFile(conf);
  EXPECT_NE(guardado.find("\nbanco=" + banco + "\n"), std::string::npos) << guardado;
  EXPECT_TRUE(std::regex_search(guardado, std::regex("\npapeis_sha256=[0-9a-f]{64}\n"))) << guardado;
  EXPECT_NE(guardado.find("\nversao=1,2,3,"), std::string::npos) << guardado;
  EXPECT_NE(guardado.find("\nhosts=localhost\n"), std::string::npos) << guardado;

  const struct {
    const char* nome;
    std::function<void()> preparar;
    bool nenhumaConcessao;  // not even on the roles of the comparison
  } casos[] = {
      {"nothing changed", [] {}, true},
      {"roles.conf missing", [&] { fs::remove(conf); }, false},
      {"roles.conf of another database",
       [&] {
         std::string t = guardado;
         t.replace(t.find("\nbanco=" + banco), banco.size() + 7, "\nbanco=outro_banco");
         writeFile(conf, t);
       },
       false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string antes = concessoes(servidor, banco);
    c.preparar();
    const auto feitas = concessoesDuranteOStart(servidor, [&] {
      const Saida r = servidor.start(banco);
      EXPECT_EQ(r.status, 0) << r.texto;
    });
    if (c.nenhumaConcessao) {
      EXPECT_EQ(juntar(feitas), "");
    }
    EXPECT_EQ(juntar(nosPapeisVivos(feitas, banco)), "");
    EXPECT_EQ(concessoes(servidor, banco), antes);
    EXPECT_EQ(readFile(conf), guardado);
    // The comparison's own roles are gone.
    auto root = abrir(servidor.banco(""));
    EXPECT_EQ(root->scalar("SELECT COUNT(*) FROM mysql.user WHERE User LIKE '" + banco + "~%'").toInt(), 0);
  }
  apagar(servidor.banco(""), banco);
}

// A right added to db/papeis.sql and another taken out of it: the start grants the new one before
// it revokes the old one, and touches nothing else; a session of each level, running statements
// that need its rights (the numbering's routines, the archive) all through the start, is never
// refused.
TEST(DbserverRolesAtStart, AChangedRolesFileIsGrantedBeforeAnythingIsRevokedAndNoLevelIsEverRefused) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const std::string banco = "papeis_mudados";
  bancoPronto(servidor, banco);
  const std::string original = readFile(fonte("db/papeis.sql"));
  CopiaDoProjeto copia;
  const fs::path papeis = copia.pasta / "db" / "papeis.sql";
  writeFile(papeis, original + "GRANT DELETE ON `@BANCO@`.`movimento` TO '@BANCO@#nivel3';\n");
  {
    const Saida r = servidor.start(banco, {}, copia.script());
    ASSERT_EQ(r.status, 0) << r.texto;
  }
  {
    auto root = abrir(servidor.banco(banco));
    testsupport::recriarUsuario(*root, "Um", "um", "Nivel-um1", 1);
    testsupport::recriarUsuario(*root, "Dois", "dois", "Nivel-dois2", 2);
    testsupport::recriarUsuario(*root, "Tres", "tres", "Nivel-tres3", 3);
  }
  writeFile(papeis, original + "GRANT DELETE ON `@BANCO@`.`arquivolog` TO '@BANCO@#nivel3';\n");

  const struct {
    const char* login;
    const char* senha;
  } pessoas[] = {{"um", "Nivel-um1"}, {"dois", "Nivel-dois2"}, {"tres", "Nivel-tres3"}};
  std::atomic<bool> fim{false};
  std::atomic<int> recusas{0};
  std::vector<int> voltas(3, 0);
  std::vector<std::string> primeiraRecusa(3);
  std::vector<std::thread> sessoes;
  for (int i = 0; i < 3; ++i) {
    sessoes.emplace_back([&, i] {
      auto s = servidor.banco(banco);
      s.user = platform::db::contaDoLogin(banco, pessoas[i].login).conta;
      s.password = pessoas[i].senha;
      platform::db::DbSession sessao(s, "papeis-nivel-" + std::to_string(i));
      if (!sessao.open()) {
        ++recusas;
        primeiraRecusa[i] = "login";
        return;
      }
      do {
        try {
          sessao.scalar("SELECT vondrel_conta('x')");
          sessao.scalar("SELECT COUNT(*) FROM nfe_xml");
          sessao.exec("START TRANSACTION");
          sessao.exec("INSERT INTO venda_temp () VALUES ()");
          sessao.exec("ROLLBACK");
          ++voltas[i];
        } catch (const std::exception& e) {
          if (recusas++ == 0 || primeiraRecusa[i].empty()) primeiraRecusa[i] = e.what();
          try {
            sessao.exec("ROLLBACK");
          } catch (...) {
          }
        }
      } while (!fim);
    });
  }
  const auto feitas = concessoesDuranteOStart(servidor, [&] {
    const Saida r = servidor.start(banco, {}, copia.script());
    EXPECT_EQ(r.status, 0) << r.texto;
  });
  fim = true;
  for (auto& t : sessoes) t.join();
  EXPECT_EQ(recusas.load(), 0) << primeiraRecusa[0] << " | " << primeiraRecusa[1] << " | " << primeiraRecusa[2];
  for (int v : voltas) EXPECT_GT(v, 0);
  EXPECT_EQ(juntar(nosPapeisVivos(feitas, banco)),
            "GRANT DELETE ON `" + banco + "`.`arquivolog` TO `" + banco + "#nivel3`\n"
            "REVOKE DELETE ON `" + banco + "`.`movimento` FROM `" + banco + "#nivel3`\n");
  const std::string depois = concessoes(servidor, banco);
  EXPECT_NE(depois.find("GRANT INSERT, DELETE ON `" + banco + "`.`arquivolog`"), std::string::npos) << depois;
  EXPECT_EQ(depois.find("DELETE ON `" + banco + "`.`movimento`"), std::string::npos) << depois;

  // Back to the source tree's file: the one right the copy added goes, and the roles are what a
  // database that never had the copy's file holds.
  ASSERT_EQ(servidor.start(banco).status, 0);
  const std::string base = "papeis_base";
  bancoPronto(servidor, base);
  std::string esperado = concessoes(servidor, base);
  for (std::size_t i; (i = esperado.find(base)) != std::string::npos;) esperado.replace(i, base.size(), banco);
  EXPECT_EQ(concessoes(servidor, banco), esperado);
  apagar(servidor.banco(""), base);
  apagar(servidor.banco(""), banco);
}

// Each user's account bounds how long one statement of its sessions runs, by level; a session of
// a till runs with 60 s.
TEST(DbserverRolesAtStart, EachLevelsAccountBoundsItsStatementsTime) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const std::string banco = "papeis_tempo";
  bancoPronto(servidor, banco);
  {
    auto root = abrir(servidor.banco(banco));
    testsupport::recriarUsuario(*root, "Um", "um", "Nivel-um1", 1);
    testsupport::recriarUsuario(*root, "Dois", "dois", "Nivel-dois2", 2);
    testsupport::recriarUsuario(*root, "Tres", "tres", "Nivel-tres3", 3);
  }
  ASSERT_EQ(servidor.start(banco).status, 0);
  const struct {
    const char* login;
    const char* senha;
    const char* segundos;
  } casos[] = {{"um", "Nivel-um1", "900"}, {"dois", "Nivel-dois2", "300"}, {"tres", "Nivel-tres3", "60"}};
  auto root = abrir(servidor.banco(""));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.login);
    const std::string conta = platform::db::contaDoLogin(banco, c.login).conta;
    EXPECT_EQ(root->scalar("SELECT GROUP_CONCAT(DISTINCT CAST(max_statement_time AS INTEGER)) FROM mysql.user "
                           "WHERE User = '" + conta + "'")
                  .toString()
                  .toStdString(),
              c.segundos);
    auto s = servidor.banco(banco);
    s.user = conta;
    s.password = c.senha;
    platform::db::DbSession sessao(s, "papeis-tempo");
    ASSERT_TRUE(sessao.open());
    EXPECT_EQ(sessao.scalar("SELECT CAST(@@max_statement_time AS INTEGER)").toString().toStdString(), c.segundos);
  }
  // A level changed by the users window is bounded as its new level at the next start.
  root->exec("USE " + banco);
  root->exec("UPDATE usuario SET PERMISSAO = 3 WHERE LOGIN_USER = 'um'");
  ASSERT_EQ(servidor.start(banco).status, 0);
  EXPECT_EQ(root->scalar("SELECT GROUP_CONCAT(DISTINCT CAST(max_statement_time AS INTEGER)) FROM mysql.user WHERE User = '" +
                         platform::db::contaDoLogin(banco, "um").conta + "'")
                .toString()
                .toStdString(),
            "60");
  apagar(servidor.banco(""), banco);
}

// An account the users window makes between two starts (vondrel_criar_usuario), or moves to
// another level (vondrel_mudar_nivel), is bounded as its level at once: a cashier made on a
// Saturday sells with 60 s before the server script runs again.
TEST(DbserverRolesAtStart, AnAccountTheUsersWindowMakesBetweenStartsIsBoundedAsItsLevel) {
  const ServidorProprio& servidor = ServidorProprio::instancia();
  const std::string banco = "papeis_tempo_janela";
  bancoPronto(servidor, banco);
  ASSERT_EQ(servidor.start(banco).status, 0);
  auto root = abrir(servidor.banco(banco));
  const int idCaixa = testsupport::recriarUsuario(*root, "Caixa Novo", "caixanovo", "Caixa-novo1", 3);
  const int idGerente = testsupport::recriarUsuario(*root, "Gerente", "gerente", "Gerente-um1", 1);
  const auto tempoDaConta = [&](const std::string& login) {
    return root
        ->scalar("SELECT GROUP_CONCAT(DISTINCT CAST(max_statement_time AS INTEGER)) FROM mysql.user WHERE User = '" +
                 platform::db::contaDoLogin(banco, login).conta + "'")
        .toString()
        .toStdString();
  };
  EXPECT_EQ(tempoDaConta("caixanovo"), "60");
  EXPECT_EQ(tempoDaConta("gerente"), "900");
  {
    auto s = servidor.banco(banco);
    s.user = platform::db::contaDoLogin(banco, "caixanovo").conta;
    s.password = "Caixa-novo1";
    platform::db::DbSession caixa(s, "caixa-novo");
    ASSERT_TRUE(caixa.open());
    EXPECT_EQ(caixa.scalar("SELECT CAST(@@max_statement_time AS INTEGER)").toString().toStdString(), "60");
  }
  // The manager made a cashier, and the cashier a level-2 user, by the users window's routine.
  root->exec("CALL vondrel_mudar_nivel(" + std::to_string(idGerente) + ", 3)");
  root->exec("CALL vondrel_mudar_nivel(" + std::to_string(idCaixa) + ", 2)");
  EXPECT_EQ(tempoDaConta("gerente"), "60");
  EXPECT_EQ(tempoDaConta("caixanovo"), "300");
  apagar(servidor.banco(""), banco);
}

// The semi-synchronous wait below the lock wait, both from db/esperas.conf: the program's lock
// wait is the file's, and a start refuses, naming both values and starting nothing, when the file
// is missing or gives them in the wrong order.
TEST(DbserverWaits, TheStandbysWaitMustBeBelowTheLockWaitOrNothingStarts) {
  const std::string fonteEsperas = readFile(fonte("db/esperas.conf"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(fonteEsperas, m, std::regex("\nespera_trava_s=([0-9]+)\n")));
  EXPECT_EQ(std::to_string(DmDb::kEsperaTravaSegundos), m[1].str());
  ASSERT_TRUE(std::regex_search(fonteEsperas, m, std::regex("\nespera_reserva_ms=([0-9]+)\n")));
  EXPECT_LT(std::stoi(m[1].str()), DmDb::kEsperaTravaSegundos * 1000);

  CopiaDoProjeto copia;
  const fs::path esperas = copia.pasta / "db" / "esperas.conf";
  const struct {
    const char* nome;
    const char* texto;  // nullptr: no file
    const char* valores;
  } casos[] = {
      {"no file", nullptr, "espera_reserva_ms=?, espera_trava_s=?"},
      {"equal", "espera_reserva_ms=4000\nespera_trava_s=4\n", "espera_reserva_ms=4000, espera_trava_s=4"},
      {"the standby's wait longer", "espera_reserva_ms=5000\nespera_trava_s=4\n",
       "espera_reserva_ms=5000, espera_trava_s=4"},
      {"not a number", "espera_reserva_ms=2s\nespera_trava_s=4\n", "espera_reserva_ms=2s, espera_trava_s=4"},
      {"the lock wait missing", "espera_reserva_ms=2000\n", "espera_reserva_ms=2000, espera_trava_s=?"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::error_code ec;
    fs::remove(esperas, ec);
    if (c.texto) writeFile(esperas, c.texto);
    TempDir raiz;
    const fs::path pasta = raiz / "mysql";
    const Saida r = dbserver("start", pasta, {}, copia.script());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.texto, "dbserver.sh: " + fs::weakly_canonical(esperas).string() +
                           " precisa dizer a espera pela reserva abaixo da espera por trava (" + c.valores +
                           ": a espera pela reserva tem de ser menor que espera_trava_s × 1000). Nada foi iniciado.\n");
    EXPECT_FALSE(fs::exists(pasta));
  }
}
