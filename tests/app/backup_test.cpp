// Backups: the file names, the manual backup into a chosen folder, the exit backup (compressed,
// once a date) and the pruning of older exit backups, failing dumps, a restore of a backup that
// gives back the same database (by the client and by dbserver.sh restore), and the server's
// slow-statement log.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlQuery>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/backup_saida.h"
#include "app/database_dump.h"
#include "app/frm_principal.h"
#include "app/opcoes_de_copia.h"
#include "platform/db/client_option_file.h"
#include "platform/db/db_session.h"
#include "platform/paths.h"
#include "tests/app/app_fixture.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/pasta_montada.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waits.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::TestDatabase;
using testsupport::writeFile;

namespace {

// The manual backup's success text without the file and size it names.
inline std::vector<std::string> semArquivo(std::vector<std::string> m) {
  for (auto& t : m)
    if (t.rfind("Backup Efetuado Com Sucesso!\n", 0) == 0) t.resize(t.find('\n'));
  return m;
}

// Files in a folder, by name.
std::vector<std::string> arquivos(const fs::path& pasta) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(pasta)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// CHECKSUM TABLE of every table of the database, by table name.
std::map<std::string, std::string> checksums(DmDb& db) {
  std::map<std::string, std::string> out;
  QSqlQuery tabelas = db.session().execBound(
      "select table_name from information_schema.tables where table_schema = ? and table_type = 'BASE TABLE'",
      {QVariant(QString::fromStdString(db.databaseName()))});
  std::vector<std::string> nomes;
  while (tabelas.next()) nomes.push_back(tabelas.value(0).toString().toStdString());
  for (const auto& t : nomes) {
    QSqlQuery q = db.session().query("CHECKSUM TABLE `" + t + "`");
    EXPECT_TRUE(q.next()) << t;
    out[t] = q.value(1).toString().toStdString();
  }
  return out;
}

// A stand-in for the dump tool: records its arguments and the mode of its option file, writes
// part of a dump (into its result file, or its output when it has none) and fails as a dump cut
// off by the server would.
fs::path ferramentaQueFalha(const fs::path& pasta) {
  fs::path p = pasta / "dump-falha.sh";
  writeFile(p,
            "#!/bin/sh\n"
            "out=/dev/stdout\n"
            "for a in \"$@\"; do\n"
            "  echo \"$a\" >> '" + (pasta / "args.txt").string() + "'\n"
            "  case $a in\n"
            "    --result-file=*) out=${a#--result-file=} ;;\n"
            "    --defaults-extra-file=*) stat -c %a \"${a#--defaults-extra-file=}\" > '" + (pasta / "modo.txt").string() + "' ;;\n"
            "  esac\n"
            "done\n"
            "printf 'CREATE TABLE `metade` (\\n' > \"$out\"\n"
            "echo 'mariadb-dump: Error 2013: Lost connection to server during query' >&2\n"
            "exit 2\n");
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

// A stand-in for the dump tool that writes a small whole dump into its result file, as the real
// tool does (opening it for writing, creating it when missing), or into its output when it has
// none (the exit backup's pipe into gzip), and records the mode of the partial file meanwhile:
// the result file, or else `parcial`, the file the compressor writes.
fs::path ferramentaQueAnotaOModo(const fs::path& pasta, const fs::path& parcial = {}) {
  fs::path p = pasta / "dump-anota.sh";
  writeFile(p,
            "#!/bin/sh\n"
            "out=/dev/stdout\n"
            "parcial='" + parcial.string() + "'\n"
            "for a in \"$@\"; do\n"
            "  case $a in --result-file=*) out=${a#--result-file=}; parcial=$out ;; esac\n"
            "done\n"
            "printf -- '-- senhas dos usuarios\\n' > \"$out\"\n"
            "stat -c %a \"$parcial\" > '" + (pasta / "modo-parcial.txt").string() + "'\n"
            "printf -- '-- Dump completed\\n' >> \"$out\"\n");
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

// A stand-in for the dump tool that notes the account its option file names, one line a run, in
// `pasta`/conta.txt, then runs the real tool with the same arguments.
fs::path ferramentaQueAnotaAConta(const fs::path& pasta) {
  fs::path p = pasta / "dump-conta.sh";
  writeFile(p,
            "#!/bin/sh\n"
            "for a in \"$@\"; do\n"
            "  case $a in --defaults-extra-file=*) grep '^user=' \"${a#--defaults-extra-file=}\" >> '" +
                (pasta / "conta.txt").string() + "' ;; esac\n"
            "done\n"
            "exec mariadb-dump \"$@\"\n");
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

unsigned modo(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The process's umask for the life of the object; the tool inherits it.
class Umask {
 public:
  explicit Umask(mode_t m) : antes_(::umask(m)) {}
  ~Umask() { ::umask(antes_); }

 private:
  mode_t antes_;
};

// Runs the client on an SQL file, as an operator restoring a backup would.
void restaurar(const platform::db::ConnectionSettings& conexao, const fs::path& arquivo) {
  platform::db::ClientOptionFile opcoes(conexao);
  QProcess p;
  p.setStandardInputFile(QString::fromStdString(arquivo.string()));
  p.start("mariadb", {QString::fromStdString(opcoes.argument())});
  ASSERT_TRUE(p.waitForFinished(-1));
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The scripted operator, also keeping the progress texts shown and whether a progress is open.
class UiComProgresso : public testsupport::ScriptedUi {
 public:
  void progress(const std::string& text, int done, int total) override {
    ScriptedUi::progress(text, done, total);
    textosProgresso.insert(text);
    progressoAberto = true;
  }
  void progressEnd() override { progressoAberto = false; }
  std::set<std::string> textosProgresso;
  bool progressoAberto = false;
};

// The private test server's folder (scripts/dbserver.sh's DIR): the one of its socket.
fs::path pastaDoServidor() {
  const char* socket = std::getenv("CORVANEX_DB_SOCKET");
  return socket ? fs::path(socket).parent_path() : fs::path();
}

// dbserver.sh restore, with its standard output and error together.
testsupport::CommandResult restaurarComScript(const fs::path& arquivo, const std::string& banco) {
  return runCommand("'" VONDREL_SOURCE_ROOT "/scripts/dbserver.sh' restore '" + pastaDoServidor().string() + "' '" +
                    arquivo.string() + "' '" + banco + "' 2>&1");
}

// The text of a gzip file, inflated by the system's gzip; empty when it is not a whole gzip stream.
std::string inflado(const fs::path& arquivo) {
  const auto r = runCommand("gzip -dc '" + arquivo.string() + "' 2>/dev/null");
  return r.status == 0 ? r.output : std::string();
}

// The exit backups' folder, emptied: each test starts with no exit backup of the day.
fs::path pastaDeSaidaVazia() {
  const fs::path pasta = platform::paths::root() / "Aplicativo" / "Backup";
  std::error_code ec;
  fs::remove_all(pasta, ec);
  return pasta;
}

bool bancoExiste(DmDb& db, const std::string& nome) {
  return db.getCampoTabela("select count(*) from information_schema.schemata where schema_name = '" + nome + "'") == "1";
}

}  // namespace

class BackupTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The backups run after the login, as the logged-in user's own account.
    const DmDb::ResultadoEntrada r = db->entrar("admin", "admin");
    ASSERT_EQ(r.situacao, DmDb::Entrada::Aceito) << r.texto;
    principal = std::make_unique<FrmPrincipal>(*db, ui, clock);
    principal->sPermiID = "1";  // the backup is for level 1
  }
  std::unique_ptr<FrmPrincipal> principal;
  TempDir pasta;
};

TEST_F(BackupTest, FileNamesCarryTheDateAndForTheManualBackupTheTime) {
  EXPECT_EQ(principal->nomeBackupManual(), "Backup120120261530.sql");
  EXPECT_EQ(principal->nomeBackupAutomatico(), "backup12012026.sql.gz");
  clock.set(platform::DateTime(2027, 11, 3, 9, 5, 0));
  EXPECT_EQ(principal->nomeBackupManual(), "Backup031120270905.sql");
  EXPECT_EQ(principal->nomeBackupAutomatico(), "backup03112027.sql.gz");
}

TEST_F(BackupTest, AManualBackupWritesTheDumpUnderItsNameInTheChosenFolder) {
  ui.answers.push_back(pasta.path().string());
  principal->fazerbackup();

  EXPECT_EQ(ui.shown[0].kind, "folder");
  EXPECT_EQ(ui.shown[0].text, "Selecione o local para gravar o Backup");
  EXPECT_EQ(semArquivo(ui.messages()), std::vector<std::string>{"Backup Efetuado Com Sucesso!"});
  EXPECT_EQ(arquivos(pasta.path()), std::vector<std::string>{"Backup120120261530.sql"});
  std::string sql = readFile(pasta / "Backup120120261530.sql");
  EXPECT_EQ(modo(pasta / "Backup120120261530.sql"), 0600u);
  EXPECT_NE(sql.find("CREATE DATABASE"), std::string::npos);
  EXPECT_NE(sql.find("INSERT INTO `usuario` (`USUARIO_ID`"), std::string::npos);  // complete inserts
  // The tables alone: dbserver.sh restore creates the routines and triggers from db/.
  EXPECT_EQ(sql.find("PROCEDURE `ATUALIZA_VALORES`"), std::string::npos);
  EXPECT_EQ(sql.find("TRIGGER `financeiro_bi`"), std::string::npos);
  EXPECT_NE(sql.find("-- Dump completed"), std::string::npos);
  EXPECT_EQ(ui.busy, 0);
}

// The manual backup's success names the file it wrote and its size; a folder without room for the
// database is told before anything is written.
TEST_F(BackupTest, AManualBackupSaysItsFileAndSizeAndRefusesAFolderWithoutRoom) {
  ui.answers.push_back(pasta.path().string());
  principal->fazerbackup();
  const fs::path arquivo = pasta / "Backup120120261530.sql";
  ASSERT_TRUE(fs::exists(arquivo));
  char tamanho[32];
  std::snprintf(tamanho, sizeof tamanho, "%.1f", static_cast<double>(fs::file_size(arquivo)) / (1 << 20));
  std::string mb = tamanho;
  mb[mb.find('.')] = ',';
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Backup Efetuado Com Sucesso!\n" + arquivo.string() + " (" + mb + " MB)"});

  ui.shown.clear();
  fs::remove(arquivo);
  const long long banco = std::stoll(db->getCampoTabela(
      "select round(sum(data_length + index_length) / 1048576) from information_schema.tables where table_schema = '" +
      db->databaseName() + "'"));
  principal->espacoLivre = [](const fs::path&) { return std::uintmax_t(0); };
  ui.answers.push_back(pasta.path().string());
  principal->fazerbackup();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"O Backup não foi Concluido corretamente!\r\nEspaço livre insuficiente em " +
                                                    pasta.path().string() + ": 0 MB livres, o banco ocupa " +
                                                    std::to_string(banco) + " MB."});
  EXPECT_TRUE(arquivos(pasta.path()).empty());
}

TEST_F(BackupTest, BackupsAreReadableByTheirOwnerOnlyFromTheirFirstByte) {
  Umask comum(022);  // as a desktop session has it: new files readable by every account
  TempDir ferramenta;
  const fs::path diaria = pastaDeSaidaVazia() / "backup12012026.sql.gz";
  principal->programaDump =
      ferramentaQueAnotaOModo(ferramenta.path(), diaria.parent_path() / ".backup12012026.sql.gz.parcial").string();
  struct Caso {
    const char* nome;
    std::function<void()> executar;
    fs::path arquivo;
    bool comprimido;
  } casos[] = {
      {"manual backup",
       [&] {
         ui.answers.push_back(pasta.path().string());
         principal->fazerbackup();
         EXPECT_EQ(semArquivo(ui.messages()), std::vector<std::string>{"Backup Efetuado Com Sucesso!"});
       },
       pasta / "Backup120120261530.sql", false},
      {"exit backup",
       [&] {
         principal->backupAutomatico();
         EXPECT_EQ(principal->aguardarBackupAutomatico(), "");
       },
       diaria, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    fs::remove(ferramenta / "modo-parcial.txt");
    c.executar();
    EXPECT_EQ(readFile(ferramenta / "modo-parcial.txt"), "600\n");
    // The exit backup's daily file opens with its header (no archive rows: none to name).
    EXPECT_EQ(c.comprimido ? inflado(c.arquivo) : readFile(c.arquivo),
              (c.comprimido ? backup_saida::cabecalho(0, {}) : std::string()) +
                  "-- senhas dos usuarios\n-- Dump completed\n");
    EXPECT_EQ(modo(c.arquivo), 0600u);
  }
}

TEST_F(BackupTest, TheFolderChoiceStartsInAFolderThatExists) {
  const fs::path raizNormal = platform::paths::root();
  TempDir outra;
  writeFile(outra / "arquivo", "x");
  struct Caso {
    const char* nome;
    fs::path raiz;
    fs::path inicio;  // where the choice starts
  } casos[] = {
      // A fresh install: the program's folder is made.
      {"fresh root", outra / "Corvanex", outra / "Corvanex" / "Aplicativo"},
      // A root that cannot be made (under a file): the nearest folder that exists.
      {"root under a file", outra / "arquivo" / "Corvanex", outra.path()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ::setenv("CORVANEX_ROOT", c.raiz.c_str(), 1);
    ui.startFolders.clear();
    ui.answers.push_back(std::nullopt);
    principal->fazerbackup();
    ::setenv("CORVANEX_ROOT", raizNormal.c_str(), 1);
    ASSERT_EQ(ui.startFolders.size(), 1u);
    EXPECT_EQ(fs::path(ui.startFolders[0]), c.inicio);
    EXPECT_TRUE(fs::is_directory(ui.startFolders[0]));
  }
}

TEST_F(BackupTest, ACancelledFolderChoiceBacksUpNothing) {
  for (const std::optional<std::string>& resposta : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ui.shown.clear();
    ui.answers.push_back(resposta);
    principal->programaDump = (pasta / "nao-deve-rodar").string();
    principal->fazerbackup();
    EXPECT_EQ(ui.shown.size(), 1u);  // the folder question only: no message, nothing run
    EXPECT_TRUE(arquivos(pasta.path()).empty());
  }
}

// A second and third manual backup in one minute take the next free suffixes, the first file
// untouched; the server script restores such a file, and the pruning of exit backups leaves it.
TEST_F(BackupTest, BackupsInTheSameMinuteTakeTheNextFreeSuffixAndRestore) {
  writeFile(pasta / "Backup120120261530.sql", "primeiro");
  for (int i = 0; i < 2; ++i) {
    ui.answers.push_back(pasta.path().string());
    principal->fazerbackup();
  }
  EXPECT_EQ(semArquivo(ui.messages()), (std::vector<std::string>{"Backup Efetuado Com Sucesso!", "Backup Efetuado Com Sucesso!"}));
  EXPECT_EQ(readFile(pasta / "Backup120120261530.sql"), "primeiro");
  EXPECT_EQ(arquivos(pasta.path()), (std::vector<std::string>{"Backup120120261530-2.sql", "Backup120120261530-3.sql",
                                                              "Backup120120261530.sql"}));
  EXPECT_EQ(principal->arquivoBackup, (pasta / "Backup120120261530-3.sql").string());

  // Exit backups of eight dates beside the manual ones: the oldest exit backup goes, nothing else.
  for (int dia = 1; dia <= 8; ++dia) writeFile(pasta / ("backup0" + std::to_string(dia) + "012026.sql"), "saida");
  EXPECT_EQ(FrmPrincipal::podarBackupsSaida(pasta.path(), 7, pasta / "backup08012026.sql"), 1);
  EXPECT_FALSE(fs::exists(pasta / "backup01012026.sql"));
  EXPECT_EQ(readFile(pasta / "Backup120120261530.sql"), "primeiro");
  EXPECT_TRUE(fs::exists(pasta / "Backup120120261530-2.sql"));
  EXPECT_TRUE(fs::exists(pasta / "Backup120120261530-3.sql"));

  ASSERT_FALSE(pastaDoServidor().empty());
  const std::string banco = TestDatabase::programDatabase() + "_sufixo";
  TestDatabase::drop(banco);
  const auto r = restaurarComScript(pasta / "Backup120120261530-2.sql", banco);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.rfind("Banco " + banco + " restaurado de " + (pasta / "Backup120120261530-2.sql").string() + ".\n",
                           0),
            0u)
      << r.output;
  EXPECT_EQ(db->getCampoTabela("select count(*) from " + banco + ".usuario"),
            db->getCampoTabela("select count(*) from usuario"));
  TestDatabase::drop(banco);
}

// A folder the backup cannot be written into is told in Portuguese before the tool's own text;
// nothing partial stays there and the earlier backup is left whole.
TEST_F(BackupTest, ABackupIntoAFullMissingOrReadOnlyFolderSaysWhichAndLeavesNoPartialFile) {
  const std::string falhou = "O Backup não foi Concluido corretamente!\r\n";
  // The disk said to have room: the dump itself meets the full disk (a short one is refused
  // before, see AManualBackupSaysItsFileAndSizeAndRefusesAFolderWithoutRoom).
  principal->espacoLivre = [](const fs::path&) { return std::uintmax_t(1) << 40; };
  struct Caso {
    const char* nome;
    fs::path pasta;
    std::unique_ptr<testsupport::PastaMontada> montagem;
    std::string inicio;     // the message's start
    bool textoDaFerramenta;  // the tool's own text follows
    std::string anterior = {};  // the earlier backup the folder holds
  };
  // An earlier manual backup of this database, as the tool opens it; one of another database.
  const std::string anterior = "-- MariaDB dump\n-- Host: localhost    Database: " + TestDatabase::programDatabase() + "\n";
  const std::string deOutro = "-- MariaDB dump\n-- Host: localhost    Database: outro_banco\n";
  Caso casos[5];
  casos[0] = {"a full disk over an earlier backup", pasta / "cheia",
              std::make_unique<testsupport::PastaMontada>(pasta / "cheia", testsupport::PastaMontada::Tipo::Cheia,
                                                          "Backup110120261200.sql", anterior),
              falhou + "Disco cheio em " + (pasta / "cheia").string() +
                  ": o backup não foi gravado; o backup anterior continua lá.\r\n",
              true, anterior};
  casos[3] = {"a full disk with no earlier backup", pasta / "cheia-vazia",
              std::make_unique<testsupport::PastaMontada>(pasta / "cheia-vazia", testsupport::PastaMontada::Tipo::Cheia),
              falhou + "Disco cheio em " + (pasta / "cheia-vazia").string() +
                  ": o backup não foi gravado; não há backup anterior nesta pasta.\r\n",
              true};
  casos[4] = {"a full disk over another database's backup", pasta / "cheia-outro",
              std::make_unique<testsupport::PastaMontada>(pasta / "cheia-outro", testsupport::PastaMontada::Tipo::Cheia,
                                                          "Backup110120261200.sql", deOutro),
              falhou + "Disco cheio em " + (pasta / "cheia-outro").string() +
                  ": o backup não foi gravado; não há backup anterior nesta pasta.\r\n",
              true, deOutro};
  casos[1] = {"a missing folder", pasta / "nao-existe", nullptr,
              falhou + "A pasta " + (pasta / "nao-existe").string() + " não existe.", false};
  casos[2] = {"a read-only folder", pasta / "somente-leitura",
              std::make_unique<testsupport::PastaMontada>(pasta / "somente-leitura",
                                                          testsupport::PastaMontada::Tipo::SomenteLeitura),
              falhou + "Sem permissão para gravar em " + (pasta / "somente-leitura").string() + ".", false};
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.montagem && !c.montagem->montada()) {
      std::cerr << "skipped '" << c.nome << "': " << c.montagem->motivo() << "\n";
      continue;
    }
    ui.shown.clear();
    ui.answers.push_back(c.pasta.string());
    principal->fazerbackup();
    ASSERT_EQ(ui.messages().size(), 1u);
    const std::string m = ui.messages()[0];
    if (c.textoDaFerramenta) {
      EXPECT_EQ(m.rfind(c.inicio, 0), 0u) << m;
      EXPECT_NE(m.find("28", c.inicio.size()), std::string::npos) << m;  // the tool's "errno 28"
    } else {
      EXPECT_EQ(m, c.inicio);
    }
    EXPECT_TRUE(principal->arquivoBackup.empty());
    if (fs::exists(c.pasta)) {
      const auto restam = arquivos(c.pasta);
      EXPECT_EQ(restam, !c.anterior.empty() ? std::vector<std::string>{"Backup110120261200.sql"}
                                            : std::vector<std::string>{});
      if (!restam.empty()) {
        EXPECT_EQ(readFile(c.pasta / restam[0]), c.anterior);
      }
    }
  }
}

TEST_F(BackupTest, AFailingDumpSaysSoAndLeavesNoFileBehind) {
  TempDir ferramenta;
  principal->programaDump = ferramentaQueFalha(ferramenta.path()).string();
  ui.answers.push_back(pasta.path().string());
  principal->fazerbackup();

  EXPECT_EQ(ui.messages(), std::vector<std::string>{"O Backup não foi Concluido corretamente!\r\n"
                                                    "mariadb-dump: Error 2013: Lost connection to server during query"});
  EXPECT_TRUE(arquivos(pasta.path()).empty());  // neither the final name nor the partial file

  // The password went through a private option file, never on the command line.
  std::string args = readFile(ferramenta / "args.txt");
  EXPECT_EQ(args.rfind("--defaults-extra-file=", 0), 0u) << args;
  EXPECT_EQ(args.find("=" + db->conexaoDoUsuario().password), std::string::npos) << args;
  EXPECT_EQ(readFile(ferramenta / "modo.txt"), "600\n");
  std::string opcoes = args.substr(22, args.find('\n') - 22);
  EXPECT_FALSE(fs::exists(opcoes));
}

TEST_F(BackupTest, ADumpOfAMissingDatabaseOrAMissingToolFails) {
  const std::string nome = TestDatabase::programDatabase() + "_sumiu";
  TestDatabase::create(nome);
  DmDb outro(TestDatabase::settingsFor(nome));
  TestDatabase::drop(nome);
  FrmPrincipal p(outro, ui, clock);
  p.sPermiID = "1";
  ui.answers.push_back(pasta.path().string());
  p.fazerbackup();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("O Backup não foi Concluido corretamente!\r\n", 0), 0u);
  EXPECT_NE(ui.messages()[0].find("Unknown database '" + nome + "'"), std::string::npos) << ui.messages()[0];

  ui.shown.clear();
  p.programaDump = (pasta / "sem-ferramenta").string();
  ui.answers.push_back(pasta.path().string());
  p.fazerbackup();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("O Backup não foi Concluido corretamente!\r\nNão foi possível executar ", 0), 0u)
      << ui.messages()[0];
  EXPECT_TRUE(arquivos(pasta.path()).empty());
}

// The exit backup is the dump through gzip at its fastest level. A later exit of the same day, or
// one whose folder holds that day's plain exit backup of an earlier version, dumps nothing and
// leaves the file as it was.
TEST_F(BackupTest, TheExitBackupIsCompressedAndMadeOnceADate) {
  const fs::path pastaSaida = pastaDeSaidaVazia();
  const fs::path destino = pastaSaida / "backup12012026.sql.gz";
  principal->backupAutomatico();
  ASSERT_EQ(principal->aguardarBackupAutomatico(), "");
  EXPECT_FALSE(principal->backupSaidaDispensado);
  EXPECT_EQ(principal->arquivoBackupSaida, destino);
  EXPECT_EQ(arquivos(pastaSaida), std::vector<std::string>{"backup12012026.sql.gz"});
  EXPECT_EQ(modo(destino), 0600u);
  const std::string gz = readFile(destino);
  ASSERT_GT(gz.size(), 10u);
  EXPECT_EQ(gz.substr(0, 3), std::string("\x1f\x8b\x08"));
  EXPECT_EQ(gz[8], '\x04');  // the header's flag of the fastest level
  const std::string sql = inflado(destino);
  EXPECT_EQ(sql.find("CREATE DATABASE"), std::string::npos);  // the database's tables only
  EXPECT_EQ(sql.find("PROCEDURE `ATUALIZA_VALORES`"), std::string::npos);
  EXPECT_NE(sql.find("INSERT INTO `usuario`"), std::string::npos);
  EXPECT_NE(sql.find("-- Dump completed"), std::string::npos);
  EXPECT_TRUE(ui.shown.empty());  // the exit backup reports nothing

  struct Caso {
    const char* nome;
    fs::path arquivo;  // the day's exit backup already there
  } casos[] = {
      {"a later exit the same day", destino},
      {"the day's plain exit backup of an earlier version", pastaSaida / "backup12012026.sql"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    pastaDeSaidaVazia();
    fs::create_directories(pastaSaida);
    writeFile(c.arquivo, gz);
    const auto hora = fs::last_write_time(c.arquivo);
    UiComProgresso uiSaida;
    FrmPrincipal p(*db, uiSaida, clock);
    p.programaDump = (pasta / "nao-deve-rodar").string();
    p.backupAutomatico();
    EXPECT_EQ(p.aguardarBackupAutomatico(), "");
    EXPECT_TRUE(p.backupSaidaDispensado);
    EXPECT_EQ(p.arquivoBackupSaida, c.arquivo);
    EXPECT_EQ(p.backupsSaidaRemovidos, 0);
    EXPECT_TRUE(uiSaida.textosProgresso.empty());  // it ends at once
    EXPECT_EQ(arquivos(pastaSaida), std::vector<std::string>{c.arquivo.filename().string()});
    EXPECT_EQ(readFile(c.arquivo), gz);
    EXPECT_EQ(fs::last_write_time(c.arquivo), hora);
  }

  // The next day is another date: dumped again.
  clock.set(platform::DateTime(2026, 1, 13, 8, 0, 0));
  principal->backupAutomatico();
  ASSERT_EQ(principal->aguardarBackupAutomatico(), "");
  EXPECT_FALSE(principal->backupSaidaDispensado);
  EXPECT_NE(inflado(pastaSaida / "backup13012026.sql.gz").find("-- Dump completed"), std::string::npos);
}

// A failing exit backup leaves no file under the day's name and nothing partial, so the next exit
// of the day dumps again; earlier dates are untouched. The compressor's own failure counts as the
// dump's, and so does a compressor that cannot be run.
TEST_F(BackupTest, AFailedExitBackupLeavesNoFileOfTheDaySoTheNextExitTriesAgain) {
  TempDir ferramenta;
  const fs::path pastaSaida = pastaDeSaidaVazia();
  const fs::path gzipQueFalha = ferramenta / "gzip-falha.sh";
  writeFile(gzipQueFalha,
            "#!/bin/sh\n"
            "cat > /dev/null\n"
            "echo 'gzip: stdout: No space left on device' >&2\n"
            "exit 1\n");
  fs::permissions(gzipQueFalha, fs::perms::owner_all);
  struct Caso {
    const char* nome;
    fs::path dump, gzip;
    std::string inicio;  // the reason's start
  } casos[] = {
      {"the dump fails", ferramentaQueFalha(ferramenta.path()), "gzip",
       "mariadb-dump: Error 2013: Lost connection to server during query"},
      {"the compressor fails on a full disk", "mariadb-dump", gzipQueFalha,
       "Disco cheio em " + pastaSaida.string() + ": o backup não foi gravado; o backup anterior continua lá.\r\n"
       "gzip: stdout: No space left on device"},
      {"the compressor cannot be run", "mariadb-dump", ferramenta / "sem-gzip",
       "Não foi possível executar " + (ferramenta / "sem-gzip").string() + ": "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    pastaDeSaidaVazia();
    fs::create_directories(pastaSaida);
    writeFile(pastaSaida / "backup11012026.sql.gz", "ontem");
    principal->programaDump = c.dump.string();
    principal->programaGzip = c.gzip.string();
    principal->backupAutomatico();
    const std::string motivo = principal->aguardarBackupAutomatico();
    EXPECT_EQ(motivo.rfind(c.inicio, 0), 0u) << motivo;
    EXPECT_FALSE(principal->backupSaidaDispensado);
    EXPECT_EQ(arquivos(pastaSaida), std::vector<std::string>{"backup11012026.sql.gz"});
    EXPECT_EQ(readFile(pastaSaida / "backup11012026.sql.gz"), "ontem");

    principal->programaDump = "mariadb-dump";
    principal->programaGzip = "gzip";
    principal->backupAutomatico();
    EXPECT_EQ(principal->aguardarBackupAutomatico(), "");
    EXPECT_FALSE(principal->backupSaidaDispensado);
    EXPECT_NE(inflado(pastaSaida / "backup12012026.sql.gz").find("-- Dump completed"), std::string::npos);
  }
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(BackupTest, RestoringAManualBackupGivesBackTheSameDatabase) {
  const std::string nome = TestDatabase::programDatabase() + "_restauro";
  TestDatabase::create(nome);
  auto conexao = TestDatabase::settingsFor(nome);
  std::map<std::string, std::string> antes;
  {
    DmDb origem(conexao);
    // Text that a careless dump would mangle: quotes, backslashes, accents, emoji, line breaks.
    origem.InsArquivoLog("Excluir Nota", "O'Brien \\ \"aspas\" ção 😀\r\nlinha 2", "x", 1, 2, 3.25, -0.5,
                         platform::DateTime(2026, 1, 12), platform::DateTime(2026, 1, 12));
    origem.executarSql("insert into nota (VALOR) values (10.5)");
    antes = checksums(origem);
    FrmPrincipal p(origem, ui, clock);
    p.sPermiID = "1";
    ui.answers.push_back(pasta.path().string());
    p.fazerbackup();
    ASSERT_EQ(semArquivo(ui.messages()), std::vector<std::string>{"Backup Efetuado Com Sucesso!"});
  }
  TestDatabase::drop(nome);

  auto servidor = conexao;
  servidor.database.clear();
  restaurar(servidor, pasta / "Backup120120261530.sql");

  DmDb restaurado(conexao);
  EXPECT_EQ(checksums(restaurado), antes);
  EXPECT_GT(antes.size(), 20u);
  // By hand the tables come back alone; dbserver.sh restore also creates the routines and triggers.
  EXPECT_EQ(restaurado.getCampoTabela("select count(*) from information_schema.routines where routine_schema = '" +
                                      nome + "'"),
            "0");
  EXPECT_EQ(restaurado.getCampoTabela("select CAMPOSTRING from arquivolog"),
            "O'Brien \\ \"aspas\" ção 😀\r\nlinha 2");
  TestDatabase::drop(nome);
}

// The table of the program's dumps, read here: each is one consistent read inside a transaction
// (no table locked), its session free of the account's time bound; every dump of the archive's
// rows carries them as bytes, and none that holds a blob doubles it into hexadecimal.
TEST(OpcoesDeCopia, EveryDumpReadsInOneTransactionAndCarriesItsBlobsAsBytes) {
  using opcoes_de_copia::Copia;
  const auto tem = [](const std::vector<std::string>& opcoes, const std::string& o) {
    return std::find(opcoes.begin(), opcoes.end(), o) != opcoes.end();
  };
  std::set<Copia> vistas;
  for (const auto& l : opcoes_de_copia::tabela()) {
    SCOPED_TRACE(l.nome);
    vistas.insert(l.copia);
    EXPECT_TRUE(tem(l.opcoes, "--single-transaction"));
    EXPECT_TRUE(tem(l.opcoes, "--max-statement-time=0"));
    if (l.levaArquivo) {
      EXPECT_TRUE(tem(l.opcoes, "--default-character-set=binary"));
    }
    if (l.levaBlobs) {
      EXPECT_FALSE(tem(l.opcoes, "--hex-blob"));
    }
    // No dump locks what the tills write.
    EXPECT_FALSE(tem(l.opcoes, "--lock-tables"));
    EXPECT_FALSE(tem(l.opcoes, "--lock-all-tables"));
  }
  EXPECT_EQ(vistas, (std::set<Copia>{Copia::Manual, Copia::Diario, Copia::ArquivoXml}));
  // Each run's arguments open with its line's options.
  struct Caso {
    Copia copia;
    std::vector<std::string> argumentos;
  } casos[] = {
      {Copia::Manual, opcoes_de_copia::manual("loja")},
      {Copia::Diario, opcoes_de_copia::diario("loja")},
      {Copia::ArquivoXml, opcoes_de_copia::arquivoXml("loja", 5, 9)},
  };
  for (const auto& c : casos) {
    const auto& opcoes = opcoes_de_copia::opcoes(c.copia);
    ASSERT_GE(c.argumentos.size(), opcoes.size());
    EXPECT_TRUE(std::equal(opcoes.begin(), opcoes.end(), c.argumentos.begin()));
  }
  EXPECT_TRUE(tem(opcoes_de_copia::arquivoXml("loja", 5, 9), "--where=NFE_XML_ID > 4 AND NFE_XML_ID <= 9"));
  EXPECT_TRUE(tem(opcoes_de_copia::diario("loja"), "--ignore-table-data=loja.nfe_xml"));
  EXPECT_FALSE(tem(opcoes_de_copia::manual("loja"), "--ignore-table-data=loja.nfe_xml"));
}

TEST_F(BackupTest, BothBackupsDumpInsideOneTransactionInsteadOfLockingTheTables) {
  TempDir ferramenta;
  pastaDeSaidaVazia();
  principal->programaDump = ferramentaQueFalha(ferramenta.path()).string();
  ui.answers.push_back(pasta.path().string());
  principal->fazerbackup();
  principal->backupAutomatico();
  EXPECT_FALSE(principal->aguardarBackupAutomatico().empty());
  // Each run appends its arguments, one a line: the manual one, then the exit one, each with the
  // options of its line of the table.
  const auto linhas = [](const std::vector<std::string>& argumentos) {
    std::string t = "\n";
    for (const auto& a : argumentos) t += a + "\n";
    return t;
  };
  std::string args = readFile(ferramenta / "args.txt");
  const std::string banco = TestDatabase::programDatabase();
  EXPECT_NE(args.find(linhas(opcoes_de_copia::manual(banco)) + "--skip-routines\n--skip-triggers\n--result-file="),
            std::string::npos)
      << args;
  // The exit backup's dump goes to its output, into gzip.
  const std::string saida = linhas(opcoes_de_copia::diario(banco)) + "--skip-routines\n--skip-triggers\n";
  EXPECT_NE(args.find(saida), std::string::npos) << args;
  EXPECT_EQ(args.find("--result-file=", args.find(saida)), std::string::npos) << args;
}

// Each backup dumps as the account of whoever logged in, never as the server's administrator the
// session of the server's own socket runs as. The exit backup runs whatever the level of who
// closes the program: a level-3 account reads every table of the program, so its exit backup
// holds every table's rows, the same as a level-1 one (passwords live in the server's accounts,
// never in the rows).
TEST_F(BackupTest, BothBackupsDumpAsTheLoggedInUsersOwnAccountAndALevelThreeExitBackupHoldsEveryTable) {
  TempDir ferramenta;
  const std::string banco = TestDatabase::programDatabase();
  principal->programaDump = ferramentaQueAnotaAConta(ferramenta.path()).string();
  ui.answers.push_back(pasta.path().string());
  principal->fazerbackup();
  ASSERT_FALSE(principal->arquivoBackup.empty()) << testing::PrintToString(ui.messages());
  EXPECT_EQ(readFile(ferramenta / "conta.txt"), "user=\"" + banco + ".admin\"\n");

  testsupport::recriarUsuario(db->session(), "Caixa Saida", "caixa saida", "Caixa-1", 3);
  const DmDb::ResultadoEntrada r = db->entrar("caixa saida", "Caixa-1");
  ASSERT_EQ(r.situacao, DmDb::Entrada::Aceito) << r.texto;
  ASSERT_EQ(r.nivel, "3");
  const fs::path pastaSaida = pastaDeSaidaVazia();
  FrmPrincipal caixa(*db, ui, clock);
  caixa.sPermiID = r.nivel;
  caixa.programaDump = principal->programaDump;
  caixa.backupAutomatico();
  ASSERT_EQ(caixa.aguardarBackupAutomatico(), "");
  // The manual backup's run, then the exit backup's (its archive file's run too, when it has one).
  std::istringstream linhas(readFile(ferramenta / "conta.txt"));
  std::vector<std::string> contas;
  for (std::string l; std::getline(linhas, l);) contas.push_back(l);
  ASSERT_GE(contas.size(), 2u);
  EXPECT_EQ(contas[0], "user=\"" + banco + ".admin\"");
  for (size_t i = 1; i < contas.size(); ++i) EXPECT_EQ(contas[i], "user=\"" + banco + ".caixa~20saida\"");
  const std::string sql = inflado(pastaSaida / "backup12012026.sql.gz");
  EXPECT_NE(sql.find("-- Dump completed"), std::string::npos);
  for (const char* tabela : {"usuario", "emitente", "parametros", "tipopag", "cidades"})
    EXPECT_NE(sql.find(std::string("INSERT INTO `") + tabela + "`"), std::string::npos) << tabela;
  db->session().exec("DELETE FROM usuario WHERE LOGIN_USER = 'caixa saida'");
  db->session().exec("DROP USER IF EXISTS '" + banco + ".caixa~20saida'@'localhost'");
}

TEST_F(BackupTest, AManualBackupIntoAFolderThatCannotBeWrittenSaysWhy) {
  writeFile(pasta / "arquivo", "x");
  ui.answers.push_back((pasta / "arquivo").string());
  principal->fazerbackup();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("O Backup não foi Concluido corretamente!\r\nNão foi possível gravar " +
                                       (pasta / "arquivo").string(),
                                   0),
            0u)
      << ui.messages()[0];
  EXPECT_EQ(arquivos(pasta.path()), std::vector<std::string>{"arquivo"});
  EXPECT_EQ(readFile(pasta / "arquivo"), "x");
}

// After a whole exit backup the folder keeps the exit backups of the 7 newest dates (by the date
// in the name, not by the name's order; compressed or plain, a date held in both forms counting
// once) and every other file; a failing one deletes nothing. The progress text shows while the
// dump runs.
TEST_F(BackupTest, TheExitBackupShowsItsProgressAndKeepsTheExitBackupsOfTheSevenNewestDates) {
  UiComProgresso uiSaida;
  FrmPrincipal p(*db, uiSaida, clock);  // today is 12/01/2026
  TempDir ferramenta;
  const fs::path backup = platform::paths::root() / "Aplicativo" / "Backup";
  const fs::path ok = ferramentaQueAnotaOModo(ferramenta.path(), backup / ".backup12012026.sql.gz.parcial");
  const fs::path falha = ferramentaQueFalha(ferramenta.path());
  const std::vector<std::string> outros = {
      "Backup120120261530.sql",  // manual backups
      "Backup010120250900.sql",
      "Backup01012020.sql",      // not the exit backup's name
      "Backup01012020.sql.gz",
      "backup01012020.gz",
      "backup01012020.sql.gz.txt",
      "backup01012020.txt",
      "backup1012020.sql",
      "backup1012020.sql.gz",
      "backup31132019.sql",      // not a date
      "backup31132019.sql.gz",
      "notas.sql",
  };
  // What a dump that never ended left: removed by the next exit.
  const std::vector<std::string> parciais = {".backup01012020.sql.parcial", ".backup01012020.sql.gz.parcial",
                                             ".arquivo-xml-01012020-1-5.sql.gz.parcial"};
  struct Caso {
    const char* nome;
    fs::path ferramenta;
    std::vector<std::string> backups;   // exit backups there before
    std::vector<std::string> restam;    // exit backups there after
    int removidos;
    bool falha;
  } casos[] = {
      {"older dates beyond the newest seven are deleted, in either form", ok,
       {"backup11012026.sql.gz", "backup10012026.sql", "backup09012026.sql.gz", "backup31122025.sql",
        "backup30122025.sql.gz", "backup29122025.sql", "backup28122025.sql.gz", "backup15062025.sql",
        "backup01012025.sql.gz"},
       {"backup09012026.sql.gz", "backup10012026.sql", "backup11012026.sql.gz", "backup12012026.sql.gz",
        "backup29122025.sql", "backup30122025.sql.gz", "backup31122025.sql"},
       3, false},
      {"a date held in both forms counts once", ok,
       {"backup11012026.sql.gz", "backup11012026.sql", "backup10012026.sql", "backup09012026.sql.gz",
        "backup08012026.sql.gz", "backup07012026.sql", "backup06012026.sql.gz", "backup06012026.sql",
        "backup05012026.sql.gz", "backup05012026.sql"},
       {"backup06012026.sql", "backup06012026.sql.gz", "backup07012026.sql", "backup08012026.sql.gz",
        "backup09012026.sql.gz", "backup10012026.sql", "backup11012026.sql", "backup11012026.sql.gz",
        "backup12012026.sql.gz"},
       2, false},
      // A clock set back: seven later dates keep theirs, and the file just written stays too.
      {"the file just written is kept behind later dates", ok,
       {"backup13012026.sql.gz", "backup14012026.sql.gz", "backup15012026.sql", "backup16012026.sql.gz",
        "backup17012026.sql.gz", "backup18012026.sql.gz", "backup19012026.sql.gz", "backup01012026.sql.gz"},
       {"backup12012026.sql.gz", "backup13012026.sql.gz", "backup14012026.sql.gz", "backup15012026.sql",
        "backup16012026.sql.gz", "backup17012026.sql.gz", "backup18012026.sql.gz", "backup19012026.sql.gz"},
       1, false},
      {"a failing dump deletes nothing", falha,
       {"backup11012026.sql.gz", "backup10012026.sql.gz", "backup09012026.sql.gz", "backup08012026.sql.gz",
        "backup07012026.sql.gz", "backup06012026.sql.gz", "backup05012026.sql", "backup04012026.sql"},
       {"backup04012026.sql", "backup05012026.sql", "backup06012026.sql.gz", "backup07012026.sql.gz",
        "backup08012026.sql.gz", "backup09012026.sql.gz", "backup10012026.sql.gz", "backup11012026.sql.gz"},
       0, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    pastaDeSaidaVazia();
    fs::create_directories(backup / "backup01012019.sql.gz");  // a folder of an exit backup's name stays
    for (const auto& n : outros) writeFile(backup / n, "outro");
    for (const auto& n : parciais) writeFile(backup / n, "parcial");
    for (const auto& n : c.backups) writeFile(backup / n, "antigo " + n);
    uiSaida.textosProgresso.clear();
    p.programaDump = c.ferramenta.string();

    p.backupAutomatico();
    const std::string motivo = p.aguardarBackupAutomatico();

    EXPECT_EQ(motivo.empty(), !c.falha) << motivo;
    EXPECT_EQ(p.backupsSaidaRemovidos, c.removidos);
    ASSERT_FALSE(uiSaida.textosProgresso.empty());
    for (const auto& t : uiSaida.textosProgresso)
      EXPECT_TRUE(std::regex_match(t, std::regex("Aguarde, efetuando o Backup… [0-9]+ MB de cerca de [0-9]+ MB"))) << t;
    EXPECT_FALSE(uiSaida.progressoAberto);
    EXPECT_TRUE(uiSaida.messages().empty());  // the exit backup reports nothing else
    std::vector<std::string> esperado = c.restam;
    esperado.insert(esperado.end(), outros.begin(), outros.end());
    esperado.push_back("backup01012019.sql.gz");
    std::sort(esperado.begin(), esperado.end());
    EXPECT_EQ(arquivos(backup), esperado);
    for (const auto& n : outros) {
      if (fs::exists(backup / n)) {
        EXPECT_EQ(readFile(backup / n), "outro") << n;
      }
    }
    for (const auto& n : c.restam) {
      if (n != "backup12012026.sql.gz") {
        EXPECT_EQ(readFile(backup / n), "antigo " + n);
      }
    }
    if (!c.falha) {
      EXPECT_EQ(inflado(backup / "backup12012026.sql.gz"),
                backup_saida::cabecalho(0, {}) + "-- senhas dos usuarios\n-- Dump completed\n");
    }
  }
}

// dbserver.sh restore loads both kinds of backup (the manual plain dump, the exit backup through
// gzip) into a new database, leaving the live one alone, and prints the row counts of the main
// tables and of the documents' archive; an existing name or a file that is not a whole dump (a
// compressed one cut short, or not gzip at all) is refused with nothing written.
TEST_F(BackupTest, TheServerScriptRestoresBothBackupsIntoANewDatabaseAndRefusesAnExistingName) {
  ASSERT_FALSE(pastaDoServidor().empty());
  const std::string nome = TestDatabase::programDatabase() + "_origem";
  TestDatabase::create(nome);
  DmDb origem(TestDatabase::settingsFor(nome));
  origem.executarSql("insert into nota (VALOR, DATA) values (10.5, '2026-01-10')");
  origem.executarSql("insert into nota (VALOR, DATA) values (7.25, '2026-01-11')");
  origem.executarSql(
      "insert into financeiro (DE_ID, VALOR, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI) values (1, 3.5, '2026-02-10', "
      "'2026-02-10')");
  // The station that makes the exit backups, named before: the exit backup names the first one.
  backup_saida::nomearEstacao(origem, {"estacao-teste", "TESTE"});
  const auto antes = checksums(origem);
  // The copy holds no authorised note.
  const std::string kSemNotas =
      "Atenção: notas autorizadas depois deste backup não estão no banco restaurado (última NFC-e do backup: "
      "nenhuma; última NF-e: nenhuma). Antes de emitir, recupere-as em NFC-e → Notas a recuperar: o login de "
      "cada estação guarda no banco os arquivos dela.\n";
  const char* tabelas[] = {"cadastro", "produto", "nota", "movimento", "movimento_estoque", "financeiro", "nfe_dados",
                           "usuario", "nfe_xml"};
  std::string contagens;
  for (const char* t : tabelas)
    contagens += std::string(t) + ": " + origem.getCampoTabela(std::string("select count(*) from ") + t) + "\n";

  FrmPrincipal p(origem, ui, clock);
  p.sPermiID = "1";
  p.estacaoId = "estacao-teste";
  ui.answers.push_back(pasta.path().string());
  p.fazerbackup();
  ASSERT_EQ(semArquivo(ui.messages()), std::vector<std::string>{"Backup Efetuado Com Sucesso!"});
  pastaDeSaidaVazia();
  p.backupAutomatico();
  ASSERT_EQ(p.aguardarBackupAutomatico(), "");
  ASSERT_FALSE(p.backupSaidaDispensado);
  // The live database moves on after the backups: a restore must not touch it.
  origem.executarSql("insert into nota (VALOR) values (99)");
  const auto depois = checksums(origem);

  struct Caso {
    const char* nome;
    fs::path arquivo;
    std::string banco;
  } casos[] = {
      {"manual backup", pasta / "Backup120120261530.sql", nome + "_manual"},
      {"exit backup", p.arquivoBackupSaida, nome + "_saida"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TestDatabase::drop(c.banco);
    auto r = restaurarComScript(c.arquivo, c.banco);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "Banco " + c.banco + " restaurado de " + c.arquivo.string() + ".\n" + contagens + kSemNotas);
    DmDb restaurado(TestDatabase::settingsFor(c.banco));
    // Every row, but the copy is another database: an identity of its own, and the record of its
    // restore (each series the shop numbers, from 0: the backup holds no authorised note).
    auto semIdentidade = [](std::map<std::string, std::string> m) {
      EXPECT_EQ(m.erase("identidade_banco"), 1u);
      EXPECT_EQ(m.erase("restauracao_registro"), 1u);
      return m;
    };
    EXPECT_EQ(restaurado.getCampoTabela("select group_concat(concat(MODELO, '/', SERIE, ' ', ULTIMO_NUMERO) order by "
                                        "RESTAURACAO_ID separator '|') from restauracao_registro"),
              "55/1 0|65/1 0");
    EXPECT_EQ(semIdentidade(checksums(restaurado)), semIdentidade(antes));
    const std::string identidade = "select concat(IDENTIDADE, ' ', ORIGEM) from identidade_banco";
    EXPECT_EQ(origem.getCampoTabela(identidade).substr(36), " criado");
    EXPECT_EQ(restaurado.getCampoTabela(identidade).substr(36), " restaurado");
    EXPECT_NE(restaurado.getCampoTabela(identidade).substr(0, 36), origem.getCampoTabela(identidade).substr(0, 36));
    EXPECT_EQ(restaurado.getCampoTabela("select count(*) from information_schema.routines where routine_schema = '" +
                                        c.banco + "' and routine_name = 'ATUALIZA_VALORES'"),
              "1");
    EXPECT_EQ(checksums(origem), depois);
    // A later start of the server under this name keeps the copy instead of making it anew.
    EXPECT_TRUE(fs::exists(pastaDoServidor() / (".loaded-" + c.banco)));

    // Again under the same name: refused, the copy as it was.
    restaurado.executarSql("insert into nota (VALOR) values (1)");
    const auto copia = checksums(restaurado);
    r = restaurarComScript(c.arquivo, c.banco);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "dbserver.sh: O banco " + c.banco + " já existe; escolha outro nome.\n");
    EXPECT_EQ(checksums(restaurado), copia);
    TestDatabase::drop(c.banco);
    fs::remove(pastaDoServidor() / (".loaded-" + c.banco));
  }

  // Files that are not a whole dump.
  const std::string sql = readFile(pasta / "Backup120120261530.sql");
  writeFile(pasta / "cortado.sql", sql.substr(0, sql.size() / 2));
  writeFile(pasta / "vazio.sql", "");
  const std::string gz = readFile(p.arquivoBackupSaida);
  writeFile(pasta / "cortado.sql.gz", gz.substr(0, gz.size() / 2));
  writeFile(pasta / "sem-fim.sql.gz", gz.substr(0, gz.size() - 4));  // only the trailer's length missing
  writeFile(pasta / "texto.sql.gz", sql);                              // a plain dump under the compressed name
  writeFile(pasta / "vazio.sql.gz", "");
  ASSERT_EQ(runCommand("gzip -1 -c '" + (pasta / "cortado.sql").string() + "' > '" +
                       (pasta / "dump-cortado.sql.gz").string() + "' && gzip -1 -c '" VONDREL_SOURCE_ROOT
                       "/db/schema.sql' > '" + (pasta / "schema.sql.gz").string() + "'")
                .status,
            0);
  struct Recusa {
    fs::path arquivo;
    std::string mensagem;
  } recusas[] = {
      {fs::path(VONDREL_SOURCE_ROOT) / "db" / "schema.sql", "não é um backup do banco."},
      {pasta / "vazio.sql", "não é um backup do banco."},
      {pasta / "cortado.sql", "está incompleto: o backup não terminou."},
      {pasta / "cortado.sql.gz", "está incompleto: o backup não terminou."},
      {pasta / "sem-fim.sql.gz", "está incompleto: o backup não terminou."},
      {pasta / "texto.sql.gz", "está incompleto: o backup não terminou."},
      {pasta / "vazio.sql.gz", "está incompleto: o backup não terminou."},
      {pasta / "dump-cortado.sql.gz", "está incompleto: o backup não terminou."},
      {pasta / "schema.sql.gz", "não é um backup do banco."},
  };
  const std::string banco = nome + "_recusa";
  TestDatabase::drop(banco);
  for (const auto& c : recusas) {
    SCOPED_TRACE(c.arquivo.string());
    auto r = restaurarComScript(c.arquivo, banco);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "dbserver.sh: O arquivo " + c.arquivo.string() + " " + c.mensagem + "\n");
    EXPECT_FALSE(bancoExiste(origem, banco));
  }
  EXPECT_EQ(checksums(origem), depois);
  TestDatabase::drop(nome);
}

// A statement over one second is in DIR/slow.log when it has ended.
TEST_F(BackupTest, TheServerWritesStatementsSlowerThanOneSecondToItsSlowLog) {
  ASSERT_FALSE(pastaDoServidor().empty());
  const std::string marca = "lenta-" + std::to_string(::getpid());
  db->getCampoTabela("select sleep(1.2), '" + marca + "'");
  const fs::path log = pastaDoServidor() / "slow.log";
  // The server writes the entry as the statement ends; wait for it, not for a time.
  bool achou = false;
  for (int i = 0; i < testsupport::kWaitMs / 100 && !achou; ++i) {
    achou = readFile(log).find("select sleep(1.2), '" + marca + "'") != std::string::npos;
    if (!achou) ::usleep(100000);
  }
  EXPECT_TRUE(achou) << readFile(log);
}
