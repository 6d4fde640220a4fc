// A running program keeps working after its connection is lost: a station connected over TLS to a
// private server on the loopback, whose connection is killed or whose server is restarted or
// stopped under it. A statement outside a transaction reconnects once, with the station's TLS and
// the session's own settings, and runs again; a save whose connection dropped before its COMMIT
// runs once more; a COMMIT that lost its answer is never sent twice; a server that stays down is
// told in Portuguese, nothing written.
#include <gtest/gtest.h>

#include <QSqlQueryModel>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "platform/db/db_session.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

using namespace dbtest;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

bool comeca(const std::string& texto, const std::string& inicio) { return texto.rfind(inicio, 0) == 0; }

// One statement as root on the server's socket.
std::string comoRoot(const ServidorEmRede& s, const std::string& sql) {
  const Saida r = mariadb(s.pasta(), "--defaults-file=client.cnf -N -B -e \"" + sql + "\"");
  EXPECT_EQ(r.status, 0) << sql << "\n" << r.texto;
  return r.texto;
}

std::string valor(DmDb& db, const std::string& sql) { return db.getCampoTabela(sql); }

std::string idDaConexao(DmDb& db) { return valor(db, "select connection_id()"); }

}  // namespace

class ReconexaoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servidor_ = std::make_unique<ServidorEmRede>(); }
  static void TearDownTestSuite() { servidor_.reset(); }

  void SetUp() override {
    // The station's root folder holds only the files the server made for its stations.
    fs::copy_file(s().estacao() / "conexao.cnf", raiz / "conexao.cnf");
    fs::permissions(raiz / "conexao.cnf", fs::perms::owner_read | fs::perms::owner_write);
    fs::copy_file(s().estacao() / "ca.pem", raiz / "ca.pem");
    // A person logs in at the station: the session is that person's own account.
    auto root = abrir(noServidor(s().socket(), "corvanexdb"));
    if (root->scalar("select count(*) from usuario where LOGIN_USER = 'gerente'").toInt() == 0)
      testsupport::recriarUsuario(*root, "Gerente", "gerente", "Gerente-da-loja1", 1);
    db = std::make_unique<DmDb>();
    const auto entrada = db->entrar("gerente", "Gerente-da-loja1");
    ASSERT_EQ(entrada.situacao, DmDb::Entrada::Aceito) << entrada.texto;
    // The wait between attempts returns at once (counted as waited): the server comes back when a
    // test's pause starts it, and a give-up costs no real wait.
    db->session().setPausa([this](std::chrono::milliseconds) {
      ++pausas;
      if (pausas == voltarNaPausa) {
        const Saida r = s().start();
        EXPECT_EQ(r.status, 0) << r.texto;
      }
    });
    db->mostrarReconexaoEm(&ui);
    apagarLinhas();
  }

  const ServidorEmRede& s() const { return *servidor_; }
  // The log is appended only at a station: the rows of a case go as the server's administrator
  // takes them away.
  void apagarLinhas() { comoRoot(s(), "delete from corvanexdb.arquivolog where ACAO like 'reconexao%'"); }
  // Ends the program's connection from the server's side, as a restart or a network cut does.
  void derrubar() { comoRoot(s(), "KILL " + idDaConexao(*db)); }
  void reiniciar() {
    const Saida parada = s().stop();
    ASSERT_EQ(parada.status, 0) << parada.texto;
    const Saida r = s().start();
    ASSERT_EQ(r.status, 0) << r.texto;
  }
  std::string linhas() {
    return valor(*db, "select coalesce(group_concat(ACAO order by ARQUIVOLOG_ID), '') from arquivolog "
                      "where ACAO like 'reconexao%'");
  }
  // The new connection is the person's own account, over TLS, with the session's lock wait.
  void conferirSessao() {
    EXPECT_TRUE(comeca(valor(*db, "select current_user()"), "corvanexdb.gerente@"));
    EXPECT_NE(valor(*db, "select variable_value from information_schema.session_status "
                         "where variable_name = 'Ssl_cipher'"),
              "");
    EXPECT_EQ(valor(*db, "select @@session.innodb_lock_wait_timeout"), std::to_string(DmDb::kEsperaTravaSegundos));
  }

  void parar() {
    const Saida r = s().stop();
    ASSERT_EQ(r.status, 0) << r.texto;
  }
  // The progress indicator showed the reconnect's text and was taken away.
  void conferirAviso() {
    EXPECT_NE(std::find(ui.progressTexts.begin(), ui.progressTexts.end(),
                        "Reconectando ao servidor 127.0.0.1:" + std::to_string(s().porta()) + "…"),
              ui.progressTexts.end());
    EXPECT_GE(ui.progressEnds, 1);
  }

  static std::unique_ptr<ServidorEmRede> servidor_;
  int pausas = 0;
  int voltarNaPausa = 0;  // the pause at which the stopped server is started again (0: never)
  testsupport::ScriptedUi ui;
  TempDir raiz;
  ScopedEnv root_{"CORVANEX_ROOT", raiz.path().c_str()};
  ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr};
  std::unique_ptr<DmDb> db;
};
std::unique_ptr<ServidorEmRede> ReconexaoTest::servidor_;

// Every road a statement takes reconnects once and runs: the module's routines, the session's own
// calls, a save's transaction and a list grid opened on the connection.
TEST_F(ReconexaoTest, EveryRoadReconnectsWhenItFindsTheConnectionLost) {
  struct Caso {
    const char* nome;
    std::function<void()> rodar;
    const char* linhas;  // the rows it leaves
  };
  const Caso casos[] = {
      {"executarSql", [&] { db->executarSql("insert into arquivolog (ACAO) values ('reconexao-texto')"); },
       "reconexao-texto"},
      {"executarSql with values",
       [&] { db->executarSql("insert into arquivolog (ACAO) values (?)", {QString("reconexao-valor")}); },
       "reconexao-valor"},
      {"a row insert (prepared statement)",
       [&] { db->inserirRetornandoId("arquivolog", {{"ACAO", QString("reconexao-linha")}}); }, "reconexao-linha"},
      {"InsArquivoLog", [&] { db->InsArquivoLog("reconexao-log", "", "", 1, 0, 0, 0, {}, {}); }, "reconexao-log"},
      {"getCampoTabela", [&] { EXPECT_EQ(valor(*db, "select count(*) from usuario where LOGIN_USER = 'admin'"), "1"); },
       ""},
      {"the session's query",
       [&] {
         QSqlQuery q = db->session().execBound("select LOGIN_USER from usuario where LOGIN_USER = ?", {QString("admin")});
         EXPECT_TRUE(q.next());
       },
       ""},
      {"gravarEmTransacao",
       [&] {
         db->gravarEmTransacao([&] {
           db->executarSql("insert into arquivolog (ACAO) values ('reconexao-t1')");
           db->executarSql("insert into arquivolog (ACAO) values ('reconexao-t2')");
         });
       },
       "reconexao-t1,reconexao-t2"},
      {"a list grid",
       [&] {
         QSqlQueryModel modelo;
         consulta_grade::abrir(modelo, db->SqlConnection(), "select LOGIN_USER from usuario where LOGIN_USER = ?",
                               {QString("admin")});
         EXPECT_EQ(modelo.rowCount(), 1);
       },
       ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    apagarLinhas();
    const std::string antes = idDaConexao(*db);
    derrubar();
    EXPECT_NO_THROW(c.rodar());
    EXPECT_NE(idDaConexao(*db), antes);
    EXPECT_EQ(linhas(), c.linhas);
    conferirSessao();
  }
}

TEST_F(ReconexaoTest, AStatementAfterTheServerRestartedRunsOnANewConnectionWithTheStationsSettings) {
  db->executarSql("insert into arquivolog (ACAO) values ('reconexao-antes')");
  reiniciar();
  db->executarSql("insert into arquivolog (ACAO) values ('reconexao-depois')");
  EXPECT_EQ(linhas(), "reconexao-antes,reconexao-depois");
  conferirSessao();
}

// A statement the session runs again is not prepared by the server again: a row write (through
// the module's routines and the row insert) and a read (its rows read and let go). One prepared
// before the connection was lost (killed, or the server restarted) runs on the new connection,
// prepared there once, and writes once.
TEST_F(ReconexaoTest, AStatementRunTwicePreparesOnceAndStillRunsAfterTheConnectionWasMadeAgain) {
  // The server's count for this connection only (read without a prepared statement).
  const auto preparos = [&] {
    return std::stoll(valor(*db, "select variable_value from information_schema.session_status "
                                 "where variable_name = 'Com_stmt_prepare'"));
  };
  // A table a level-1 person writes, updates and deletes (the log is appended only).
  const auto linhasDaVenda = [&] {
    return valor(*db, "select coalesce(group_concat(PRODUTO order by VENDA_TEMP_ID), '') from venda_temp "
                      "where PRODUTO like 'reconexao%'");
  };
  int n = 0;
  struct Caso {
    const char* nome;
    std::function<void()> rodar;
    const char* linhas;  // the rows the six runs leave
    const char* ultimo;  // what the update wrote last (its sixth run's value)
  };
  const Caso casos[] = {
      {"executarSql with values",
       [&] { db->executarSql("insert into venda_temp (PRODUTO) values (?)", {QString("reconexao-v")}); },
       "reconexao-u,reconexao-v,reconexao-v,reconexao-v,reconexao-v,reconexao-v,reconexao-v", ""},
      {"an update with values",
       [&] {
         db->executarSql("update venda_temp set QUANTIDADE = ? where PRODUTO = 'reconexao-u'", {++n});
       },
       "reconexao-u", "6"},
      {"a row insert (prepared statement)",
       [&] { db->inserirRetornandoId("venda_temp", {{"PRODUTO", QString("reconexao-i")}}); },
       "reconexao-u,reconexao-i,reconexao-i,reconexao-i,reconexao-i,reconexao-i,reconexao-i", ""},
      {"a read",
       [&] {
         std::vector<std::string> lidos;
         db->session().lerPreparado("select PRODUTO from venda_temp where PRODUTO like ? order by VENDA_TEMP_ID",
                                    {QString("reconexao%")}, [&](QSqlQuery& q) {
                                      while (q.next()) lidos.push_back(q.value(0).toString().toStdString());
                                    });
         EXPECT_EQ(lidos, std::vector<std::string>{"reconexao-u"});
       },
       "reconexao-u", ""},
  };
  const std::function<void()> perdas[] = {[&] { derrubar(); }, [&] { reiniciar(); }};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    db->executarSql("delete from venda_temp where PRODUTO like 'reconexao%'");
    db->executarSql("insert into venda_temp (PRODUTO) values ('reconexao-u')");
    c.rodar();
    const long long depoisDaPrimeira = preparos();
    c.rodar();
    EXPECT_EQ(preparos(), depoisDaPrimeira);
    for (const auto& perder : perdas) {
      const std::string antes = idDaConexao(*db);
      perder();
      EXPECT_NO_THROW(c.rodar());
      ASSERT_NE(idDaConexao(*db), antes);
      // Prepared on the new connection, and not again.
      const long long naNova = preparos();
      EXPECT_NO_THROW(c.rodar());
      EXPECT_EQ(preparos(), naNova);
    }
    EXPECT_EQ(linhasDaVenda(), c.linhas);
    EXPECT_EQ(valor(*db, "select coalesce(QUANTIDADE, '') from venda_temp where PRODUTO = 'reconexao-u'"), c.ultimo);
  }
  db->executarSql("delete from venda_temp where PRODUTO like 'reconexao%'");
}

// A till that waits (for the authority) inside its save while the server restarts: the save's
// statements after the restart find the connection lost, the server has dropped the first
// attempt, and the save runs once more on a new connection, landing once.
TEST_F(ReconexaoTest, ASaveWhoseServerRestartedBeforeItsCommitRunsOnceMore) {
  int tentativas = 0, repeticoes = 0;
  db->gravarEmTransacao(
      [&] {
        ++tentativas;
        db->executarSql("insert into arquivolog (ACAO) values ('reconexao-numero')");
        if (tentativas == 1) reiniciar();
        db->executarSql("insert into arquivolog (ACAO) values (?)", {QString("reconexao-resposta")});
      },
      [&] { ++repeticoes; });
  EXPECT_EQ(tentativas, 2);
  EXPECT_EQ(repeticoes, 1);
  EXPECT_EQ(linhas(), "reconexao-numero,reconexao-resposta");
  conferirSessao();
}

// A COMMIT sent on a lost connection may have landed: it is never sent again. The clerk is told the
// connection was lost; the next statement reconnects.
TEST_F(ReconexaoTest, ASaveWhoseCommitFindsTheConnectionLostIsNotRunAgain) {
  int tentativas = 0;
  try {
    db->gravarEmTransacao([&] {
      ++tentativas;
      db->executarSql("insert into arquivolog (ACAO) values ('reconexao-commit')");
      derrubar();
    });
    FAIL() << "the commit succeeded on a killed connection";
  } catch (const std::exception& e) {
    EXPECT_TRUE(comeca(e.what(), "A conexão com o servidor do banco de dados foi perdida.\r\nDetalhes: "))
        << e.what();
  }
  EXPECT_EQ(tentativas, 1);
  EXPECT_EQ(linhas(), "");  // the server rolled the cut transaction back
  conferirSessao();
}

// Inside a transaction the caller opened by hand, a lost connection is not run again (the
// transaction's earlier work is gone with it): the statement fails and nothing is written.
// A session that does not reconnect (the free query's) reports the loss as it is.
TEST_F(ReconexaoTest, AStatementInsideAnOpenTransactionOrOnASessionThatDoesNotReconnectIsNotRunAgain) {
  {
    auto t = db->transacao();
    db->executarSql("insert into arquivolog (ACAO) values ('reconexao-aberta-1')");
    derrubar();
    EXPECT_THROW(db->executarSql("insert into arquivolog (ACAO) values ('reconexao-aberta-2')"), DmDb::DbError);
  }
  EXPECT_EQ(linhas(), "");

  platform::db::DbSession outra(db->session().settings(), "reconexao-sem-refazer");
  std::string erro;
  ASSERT_TRUE(outra.open(&erro)) << erro;
  comoRoot(s(), "KILL " + outra.scalar("select connection_id()").toString().toStdString());
  try {
    outra.exec("select 1");
    FAIL() << "ran on a killed connection";
  } catch (const platform::db::DbError& e) {
    EXPECT_TRUE(platform::db::DbSession::isConnectionLost(0, e.what())) << e.what();
  }
}

// The server stopped for a while between two statements: the next one tries again every
// moment, showing "Reconectando ao servidor <host:porta>…", and runs once the server is back.
TEST_F(ReconexaoTest, AStatementWaitsOutAServerStoppedForAWhileAndRuns) {
  db->executarSql("insert into arquivolog (ACAO) values ('reconexao-antes')");
  parar();
  voltarNaPausa = 3;
  EXPECT_NO_THROW(db->executarSql("insert into arquivolog (ACAO) values ('reconexao-depois')"));
  EXPECT_EQ(pausas, 3);
  EXPECT_EQ(linhas(), "reconexao-antes,reconexao-depois");
  conferirAviso();
  conferirSessao();
}

// The server stopped for a while inside a save, before its COMMIT: the server kept nothing of
// the attempt, the save waits the server out and runs once more, landing once.
TEST_F(ReconexaoTest, ASaveWhoseServerStoppedBeforeItsCommitWaitsAndRunsOnceMore) {
  int tentativas = 0;
  voltarNaPausa = 2;
  db->gravarEmTransacao([&] {
    ++tentativas;
    db->executarSql("insert into arquivolog (ACAO) values ('reconexao-parte-1')");
    if (tentativas == 1) parar();
    db->executarSql("insert into arquivolog (ACAO) values ('reconexao-parte-2')");
  });
  EXPECT_EQ(tentativas, 2);
  EXPECT_EQ(pausas, 2);
  EXPECT_EQ(linhas(), "reconexao-parte-1,reconexao-parte-2");
  conferirAviso();
  conferirSessao();
}

// A person's session at a station, over TLS, is bounded by the level's statement time the users
// window gives the account (the database's vondrel_acertar_papeis): a forgotten or killed query of a
// cashier's session ends on the server.
TEST_F(ReconexaoTest, EachLevelsSessionAtAStationReadsItsLevelsStatementTime) {
  const struct {
    int nivel;
    double segundos;
  } casos[] = {{1, 900}, {2, 300}, {3, 60}};
  auto root = abrir(noServidor(s().socket(), "corvanexdb"));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nivel);
    const std::string login = "tempo" + std::to_string(c.nivel);
    testsupport::recriarUsuario(*root, "Tempo", login, "Tempo-da-loja1", c.nivel);
    DmDb estacao;
    const auto entrada = estacao.entrar(login, "Tempo-da-loja1");
    ASSERT_EQ(entrada.situacao, DmDb::Entrada::Aceito) << entrada.texto;
    EXPECT_NE(valor(estacao, "select variable_value from information_schema.session_status "
                             "where variable_name = 'Ssl_cipher'"),
              "");
    EXPECT_TRUE(comeca(valor(estacao, "select current_user()"), "corvanexdb." + login + "@"));
    EXPECT_DOUBLE_EQ(QString::fromStdString(valor(estacao, "select @@session.max_statement_time")).toDouble(),
                     c.segundos);
  }
  for (const auto& c : casos) root->execBound("DELETE FROM usuario WHERE LOGIN_USER = ?", {QString("tempo%1").arg(c.nivel)});
}

// After a promotion the shop copies the promoted server's conexao.cnf and ca.pem into the station's
// folder while the program runs: the next reconnect reads both again and dials the server the file
// names now (another server here, with a CA of its own), telling which one. A file that cannot be
// read at that moment (half written) keeps the last good server, and the attempt says so.
TEST_F(ReconexaoTest, AReconnectFollowsAStationFileReplacedWithAnotherServersAndKeepsTheLastGoodOne) {
  ServidorEmRede outro;
  {
    auto root = abrir(noServidor(outro.socket(), "corvanexdb"));
    testsupport::recriarUsuario(*root, "Gerente", "gerente", "Gerente-da-loja1", 1);
  }
  const auto porta = [&] { return valor(*db, "select @@port"); };
  const auto aviso = [](int p) { return "Reconectando ao servidor 127.0.0.1:" + std::to_string(p) + "…"; };
  ASSERT_EQ(porta(), std::to_string(s().porta()));

  // Half written: the station stays with the server it had.
  writeFile(raiz / "conexao.cnf", "[client]\nhost=127.0.0.1\nport=");
  fs::permissions(raiz / "conexao.cnf", fs::perms::owner_read | fs::perms::owner_write);
  derrubar();
  ui.progressTexts.clear();
  EXPECT_EQ(porta(), std::to_string(s().porta()));
  ASSERT_EQ(ui.progressTexts.size(), 1u);
  EXPECT_TRUE(comeca(ui.progressTexts[0], aviso(s().porta()) + " O arquivo " + (raiz / "conexao.cnf").string() +
                                              " não pôde ser lido ("))
      << ui.progressTexts[0];
  EXPECT_NE(ui.progressTexts[0].find("); a estação usa o servidor que ele indicava antes."), std::string::npos)
      << ui.progressTexts[0];

  // The other server's files copied in: the next reconnect is there, over TLS checked by its own CA.
  for (const char* arquivo : {"conexao.cnf", "ca.pem"})
    fs::copy_file(outro.estacao() / arquivo, raiz / arquivo, fs::copy_options::overwrite_existing);
  fs::permissions(raiz / "conexao.cnf", fs::perms::owner_read | fs::perms::owner_write);
  derrubar();
  ui.progressTexts.clear();
  EXPECT_EQ(porta(), std::to_string(outro.porta()));
  EXPECT_EQ(ui.progressTexts, std::vector<std::string>{aviso(outro.porta())});
  conferirSessao();
  // The person's own account for the free query and the backups goes there too.
  EXPECT_EQ(db->conexaoDoUsuario().port, outro.porta());
}

// "Sair" on the wait of a connection that cannot be made again ends the wait at once, no other
// attempt made, and runs the program's handler (which ends the program).
TEST_F(ReconexaoTest, SairDuringAReconnectEndsTheWaitAtOnce) {
  int saidas = 0;
  db->aoSairNaReconexao([&] { ++saidas; });
  // The station file now names a port nobody serves: each attempt is refused at once.
  const int morta = portaLivre();
  std::string cnf = readFile(raiz / "conexao.cnf");
  const std::string antes = "port=" + std::to_string(s().porta());
  ASSERT_NE(cnf.find(antes), std::string::npos) << cnf;
  cnf.replace(cnf.find(antes), antes.size(), "port=" + std::to_string(morta));
  writeFile(raiz / "conexao.cnf", cnf);
  fs::permissions(raiz / "conexao.cnf", fs::perms::owner_read | fs::perms::owner_write);
  derrubar();
  ui.exitAfter = 1;
  try {
    valor(*db, "select 1");
    ADD_FAILURE() << "ran with no server";
  } catch (const std::exception& e) {
    EXPECT_TRUE(comeca(e.what(), "A conexão com o banco de dados caiu e não foi possível refazê-la: o operador saiu "
                                 "durante a reconexão."))
        << e.what();
  }
  EXPECT_EQ(saidas, 1);
  EXPECT_EQ(pausas, 0);
  EXPECT_EQ(ui.progressTexts, std::vector<std::string>{"Reconectando ao servidor 127.0.0.1:" + std::to_string(morta) + "…"});
  EXPECT_GE(ui.progressEnds, 1);
}

// Last of the suite: it stops the server. While it is down every road says so in Portuguese and
// writes nothing; once it is back the next statement runs.
TEST_F(ReconexaoTest, ZAServerThatStaysDownIsToldAndNothingIsWritten) {
  const Saida parada = s().stop();
  ASSERT_EQ(parada.status, 0) << parada.texto;
  const std::string inicio =
      "A conexão com o banco de dados caiu e não foi possível refazê-la: não foi possível conectar ao servidor de "
      "banco de dados em 127.0.0.1:" +
      std::to_string(s().porta()) +
      ": o servidor não respondeu. Verifique se ele está ligado e se a rede chega até ele. Nada desta operação foi "
      "gravado; verifique o servidor e tente de novo.\r\nDetalhes: ";
  struct Caso {
    const char* nome;
    std::function<void()> rodar;
  };
  const Caso casos[] = {
      {"executarSql", [&] { db->executarSql("insert into arquivolog (ACAO) values ('reconexao-parado')"); }},
      {"a row insert", [&] { db->inserirRetornandoId("arquivolog", {{"ACAO", QString("reconexao-parado")}}); }},
      {"getCampoTabela", [&] { valor(*db, "select 1"); }},
      {"gravarEmTransacao",
       [&] { db->gravarEmTransacao([&] { db->executarSql("insert into arquivolog (ACAO) values ('reconexao-parado')"); }); }},
      {"a list grid",
       [&] {
         QSqlQueryModel modelo;
         consulta_grade::abrir(modelo, db->SqlConnection(), "select 1");
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    pausas = 0;
    ui.progressTexts.clear();
    try {
      c.rodar();
      ADD_FAILURE() << "ran with the server down";
    } catch (const std::exception& e) {
      const std::string texto = e.what();
      EXPECT_TRUE(comeca(texto, inicio)) << texto;
      EXPECT_GT(texto.size(), inicio.size()) << "no driver text after Detalhes";
      // It tried again for the whole wait (about 15 s, at most one attempt each 0,75 s), then gave up.
      EXPECT_GE(pausas, 15);
      EXPECT_LE(pausas, 20);
      conferirAviso();
    }
  }
  const Saida r = s().start();
  ASSERT_EQ(r.status, 0) << r.texto;
  db->executarSql("insert into arquivolog (ACAO) values ('reconexao-de-volta')");
  EXPECT_EQ(linhas(), "reconexao-de-volta");
  conferirSessao();
}
