#pragma once
// The query plans of the hot statements, on a database filled like a small busy shop.
//
// The plans database is one of the test program's own on the test server ("vp_" + the program's
// name), apart from the program database other tests count rows in. It is loaded as a new private
// server's database is (db/load-order.txt, then the pending migrations of db/migrations) and
// filled by `bench_records fill --scale 0.1` (its code, linked in): about 2,000 products, 500
// people, 31,000 notes, 20,000 NFC-e, their finance rows and stock movements, so a one-letter
// prefix of the catalogue and a year of notes show the plans they have at a shop.
//
// A case drives the code under test inside capturar(); every statement it sends on its connections
// to the plans database is read back from the server's general log (the prepared ones with their
// values written in), and semVarredura() judges each SELECT, UPDATE and DELETE among them by the
// rules of bench/records/planos_regras.h (which `bench_records plans` applies too): a watched table
// read whole, or a page (LIMIT) that reads more than 10 × (m + n) + 1000 rows of one, measured by
// running the SELECT under ANALYZE, fails the case with the statement and the offending reads.
//
//   TEST_F(PlanosFixture, TheFinanceListOpensByItsIndexes) {
//     const auto enviados = capturar([&] { FrmVisFinanceiro j(*ctx, ui); j.FormCreate(); j.FormShow(); });
//     EXPECT_TRUE(planos::semVarredura(enviados));
//   }

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/window_factory.h"
#include "platform/clock.h"
#include "platform/db/connection_settings.h"
#include "tests/support/scripted_ui.h"

class QSqlDatabase;

namespace planos {

// The plans database's name; made, loaded and filled on the first call (once per program), and
// named in CORVANEX_DB_NAME from then on, so code that connects as the program does reaches it.
const std::string& banco();
platform::db::ConnectionSettings configuracao();

// The statements `codigo` sent to the plans database, in order, on any connection to it (those open
// before and those it opened). Only one capture runs at a time in a program.
std::vector<std::string> capturar(const std::function<void()>& codigo);
// Every command the connections sent, each as "<the log's command type>: <its argument>"
// ("Prepare: select …", "Execute: select …", "Query: begin", "Close stmt: …"), for a count of round trips.
std::vector<std::string> capturarComandos(const std::function<void()>& codigo);

// The offending reads of the statement, each as "table=… type=… key=… lidas=… motivo=…"; empty
// when the plan is sound. Throws when the server cannot run or explain the statement.
std::vector<std::string> varreduras(const std::string& sql);

// Success when no SELECT, UPDATE or DELETE of `enviados` breaks the rules; otherwise a failure
// naming each such statement and its offending reads. Also a failure when `enviados` holds none of
// those statements at all: a capture that saw nothing proves nothing.
::testing::AssertionResult semVarredura(const std::vector<std::string>& enviados);
// The same for one statement written out (a routine's own statement, which the log does not show).
::testing::AssertionResult semVarredura(const std::string& sql);

// What the server counted for one connection while `codigo` ran: the statements the client sent
// (`Questions`: a prepared statement's execution counts, its preparation and the statements inside
// a routine or trigger do not) and the rows its handlers read (every `Handler_read_*`, triggers and
// routines included). Read from the connection's own status before and after; the reads of the
// status itself are taken away.
struct Contagem {
  long long comandos = 0;
  long long linhasLidas = 0;
  // The round trips: the commands the client sent that the server answered, from the connection's
  // Com_* counters beside Questions (which counts every statement run, text or prepared, and every
  // fetch, but neither a statement's preparation nor its reset nor a ping): Questions +
  // Com_stmt_prepare - Com_stmt_reprepare (the server's own preparing again, no command of the
  // client) + Com_stmt_reset + Com_admin_commands (a ping). A statement's close gets no
  // answer and is in none of them; the driver sends no long data.
  long long idasEVoltas = 0;
  std::map<std::string, long long> porComando;  // every Com_* counter that moved, by its name
  // The rows read from the plans database's own tables while `codigo` ran, by any session (the
  // server's user statistics per table): the reads of its system tables are not in it.
  long long linhasDoBanco = 0;
  std::map<std::string, long long> porLeitura;  // the rows of each Handler_read_* counter
};
// "Handler_read_key=12 ..." for a failure's message.
std::string descrever(const Contagem& c);
// "Com_stmt_execute=9 Com_stmt_prepare=3 ..." for a failure's message.
std::string descreverComandos(const Contagem& c);
Contagem contar(const QSqlDatabase& conexao, const std::function<void()>& codigo);
// The same for steps run one after the other, each counted apart (the connection's status read
// between two steps; its cost taken away from each).
std::vector<Contagem> contarEtapas(const QSqlDatabase& conexao, const std::vector<std::function<void()>>& etapas);
// The statement that reads the connection's counters, as the captured log shows it: a capture
// around contarEtapas holds it before the first step, between two steps and after the last.
extern const char* const kLeituraDaContagem;

}  // namespace planos

// A database module on the plans database, the logged-in administrator, the system clock (the fill
// dates its rows up to today, so "this month" has rows) and a scripted operator.
class PlanosFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { planos::banco(); }
  void SetUp() override {
    db = std::make_unique<DmDb>(planos::configuracao());
    usuario.sUserID = "1";
    usuario.sPermiID = "1";
    usuario.sUserLogin = "admin";
    ctx = std::make_unique<AppContext>(AppContext{*db, usuario, platform::SystemClock::instance(), janelas});
  }
  std::vector<std::string> capturar(const std::function<void()>& codigo) { return planos::capturar(codigo); }

  std::unique_ptr<DmDb> db;
  testsupport::ScriptedUi ui;
  UsuarioLogado usuario;
  WindowFactory janelas;
  std::unique_ptr<AppContext> ctx;
};
