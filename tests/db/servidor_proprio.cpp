/*
 * Runs dbserver.sh for the tests and keeps one server for the whole test program. dbserver()
 * builds the shell line for each script call and returns its status and output.
 * ServidorProprio::instancia() starts the shared server on first use and sets iniciado, which
 * tells the Parada environment at the end of the run whether there is a server to remove.
 * CopiaDoProjeto supplies a temporary script tree, cut back to an older migration if asked, whose
 * script can be passed to start().
 */
#include "tests/db/servidor_proprio.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "platform/db/schema_migrations.h"
#include "tests/support/temp_dir.h"
#include "tests/support/run_command.h"

namespace dbtest {

namespace {
// Quotes a word for the shell. A single quote cannot be escaped inside single quotes, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string aspas(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Set only after a successful start, so a failed one is tried again by the next instancia() call.
bool iniciado = false;

// Stops the program's own server at the end of the run.
class Parada : public ::testing::Environment {
 public:
  void TearDown() override {
    // Without this check, instancia() would start a server just to stop it.
    if (!iniciado) return;
    const fs::path pasta = ServidorProprio::instancia().pasta();
    const Saida r = dbserver("stop --remove", pasta);
    if (r.status != 0) ADD_FAILURE() << "dbserver.sh stop --remove " << pasta << ": " << r.texto;
    std::error_code ec;
    fs::remove(pasta.parent_path(), ec);
  }
};
// GoogleTest takes ownership of the object. The variable exists only so that registration happens
// during static initialisation, before the tests run.
[[maybe_unused]] ::testing::Environment* const kParada = ::testing::AddGlobalTestEnvironment(new Parada);
}  // namespace

Saida dbserver(const std::string& comando, const fs::path& pasta, const Ambiente& ambiente, const fs::path& script) {
  // The -u options come before the assignments, so values from `ambiente` survive while inherited
  // ones are dropped.
  std::string linha = "env -u CORVANEX_DB_NAME -u CORVANEX_DB_PORT -u CORVANEX_DB_BUFFER_POOL";
  for (const auto& [nome, valor] : ambiente) linha += " " + aspas(nome + "=" + valor);
  // `comando` stays unquoted so that "stop --remove" reaches the script as two arguments; the
  // paths are quoted and may hold spaces.
  linha += " " + aspas(script.string()) + " " + comando + " " + aspas(pasta.string()) + " 2>&1";
  const auto r = testsupport::runCommand(linha);
  return {r.status, r.output};
}

CopiaDoProjeto::CopiaDoProjeto(int ate) {
  static int n = 0;
  pasta = fs::temp_directory_path() / ("vondrel-copia-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  // Clears a folder left under the same name by an earlier process with this id; copy_file would
  // fail on an existing file.
  fs::remove_all(pasta);
  fs::create_directories(pasta / "scripts");
  fs::copy_file(fonte("scripts/dbserver.sh"), pasta / "scripts" / "dbserver.sh");
  fs::copy(fonte("scripts/dbserver"), pasta / "scripts" / "dbserver", fs::copy_options::recursive);
  fs::copy(fonte("db"), pasta / "db", fs::copy_options::recursive);
  // Zero, the default, keeps every migration and leaves papeis.sql untouched.
  if (ate > 0) {
    std::string rotinas;  // the text of the migrations kept: the routines an earlier version had
    for (const auto& m : platform::db::listMigrations(pasta / "db" / "migrations")) {
      if (m.number > ate)
        fs::remove(m.file);
      else
        rotinas += testsupport::readFile(m.file);
    }
    // That version's grants: none on a routine only a later migration makes.
    const fs::path papeis = pasta / "db" / "papeis.sql";
    std::istringstream linhas(testsupport::readFile(papeis));
    std::string texto;
    for (std::string l; std::getline(linhas, l);) {
      const auto i = l.find("GRANT EXECUTE ON ");
      const auto nome = l.rfind(".`");
      if (i != std::string::npos && nome != std::string::npos) {
        // Takes the name between the last ".`" and the next backtick: "GRANT EXECUTE ON PROCEDURE
        // `d`.`ROT` TO x" gives ROT. The line is dropped if no kept migration mentions that name;
        // lines of any other form pass through unchanged.
        const std::string rotina = l.substr(nome + 2, l.find('`', nome + 2) - nome - 2);
        if (rotinas.find(rotina) == std::string::npos) continue;
      }
      texto += l + "\n";
    }
    testsupport::writeFile(papeis, texto);
  }
}

CopiaDoProjeto::~CopiaDoProjeto() {
  std::error_code ec;
  fs::remove_all(pasta, ec);
}

// Only chooses the folder; instancia() does the starting.
ServidorProprio::ServidorProprio() {
  const char* base = std::getenv("CORVANEX_TEST_TMP");
  fs::path raiz = (base && *base ? fs::path(base) : fs::temp_directory_path()) /
                  ("servidor-" + std::to_string(::getpid()));
  // A Unix socket path holds at most 107 bytes.
  if ((raiz / "mysql" / "mysql.sock").string().size() > 100)
    raiz = fs::temp_directory_path() / ("vondrel-servidor-" + std::to_string(::getpid()));
  pasta_ = raiz / "mysql";
}

ServidorProprio& ServidorProprio::instancia() {
  static ServidorProprio s;
  if (!iniciado) {
    const Saida r = dbserver("start", s.pasta_, {}, fonte("scripts/dbserver.sh"));
    if (r.status != 0) throw std::runtime_error("dbserver.sh start " + s.pasta_.string() + ": " + r.texto);
    iniciado = true;
  }
  return s;
}

Saida ServidorProprio::start(const std::string& nome, const Ambiente& ambiente, const fs::path& script) const {
  Ambiente a = ambiente;
  // Added last, so `nome` wins over a CORVANEX_DB_NAME already in `ambiente`.
  a.emplace_back("CORVANEX_DB_NAME", nome);
  return dbserver("start", pasta_, a, script);
}

void ServidorProprio::criarComoDoScript(const std::string& nome, const std::vector<fs::path>& arquivos) const {
  const Saida r = start(nome);
  if (r.status != 0) throw std::runtime_error("dbserver.sh start for " + nome + ": " + r.texto);
  criar(banco(""), nome, arquivos);
}

Saida ServidorProprio::noCliente(const std::string& nome, const fs::path& arquivo) const {
  // --defaults-file has to stay first, as the client accepts it only as the leading option.
  const auto r = testsupport::runCommand("mariadb --defaults-file=" + aspas((pasta_ / "client.cnf").string()) +
                                         " --database=" + aspas(nome) + " < " + aspas(arquivo.string()) + " 2>&1");
  return {r.status, r.output};
}

Saida ServidorProprio::reiniciar(const Ambiente& ambiente) const {
  // parar() throws if the stop fails, so no start is attempted then; a failed start is returned in
  // the Saida instead.
  parar();
  return dbserver("start", pasta_, ambiente);
}

void ServidorProprio::parar() const {
  const Saida r = dbserver("stop", pasta_);
  if (r.status != 0) throw std::runtime_error("dbserver.sh stop: " + r.texto);
}

}  // namespace dbtest
