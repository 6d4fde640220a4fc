// A sale recorded at the note window while a backup dumps the database: the sale goes through at
// once, with the dump still running, and the dump ends whole. The dump is held in the middle by a
// stand-in that runs the real tool but stops reading its output after the first 64 KB until the
// test lets it go, so the sale happens while the tool is reading the tables, whatever the load.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/frm_principal.h"
#include "platform/paths.h"
#include "tests/app/notes/notes_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The manual backup's success text without the file and size it names.
inline std::vector<std::string> semArquivo(std::vector<std::string> m) {
  for (auto& t : m)
    if (t.rfind("Backup Efetuado Com Sucesso!\n", 0) == 0) t.resize(t.find('\n'));
  return m;
}

// Runs mariadb-dump with the arguments it is given, its output going to the result file (or to
// the stand-in's own output, the exit backup's pipe into gzip) through a reader that takes the
// first 64 KB (past the tool's start of the dump: header and transaction or table locks), says so
// in `comecou`, and waits for `continuar` before reading the rest. The tool notes in `terminou`
// when it has ended.
fs::path ferramentaRetida(const fs::path& pasta) {
  fs::path p = pasta / "dump-retido.sh";
  const std::string d = pasta.string();
  writeFile(p,
            "#!/bin/sh\n"
            "out=\n"
            "for a do\n"
            "  shift\n"
            "  case $a in --result-file=*) out=${a#--result-file=} ;; *) set -- \"$@\" \"$a\" ;; esac\n"
            "done\n"
            "{ mariadb-dump \"$@\"; echo $? > '" + d + "/rc'; touch '" + d + "/terminou'; } |\n"
            "  { dd bs=65536 count=1 iflag=fullblock status=none; touch '" + d + "/comecou';\n"
            "    while [ ! -e '" + d + "/continuar' ]; do sleep 0.05; done; cat; } > \"${out:-/dev/stdout}\"\n"
            "exit $(cat '" + d + "/rc')\n");
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

// The operator of the main window; while the dump runs (each progress report) it runs `aoAguardar`.
class UiDoBackup : public testsupport::ScriptedUi {
 public:
  std::function<void()> aoAguardar;
  void progress(const std::string& text, int done, int total) override {
    ScriptedUi::progress(text, done, total);
    if (aoAguardar) aoAguardar();
  }
};

}  // namespace

class BackupSaleTest : public NotesFixture {};

TEST_F(BackupSaleTest, ASaleIsRecordedWhileEitherBackupIsDumpingTheDatabase) {
  produto("PARAFUSO", "7890000000011", 10, 4);
  // A sale held by a lock fails after this bound instead of hanging the test; a sale that does
  // not wait never comes near it.
  db->session().exec("SET SESSION lock_wait_timeout = 30, innodb_lock_wait_timeout = 30");
  TempDir pasta;
  for (const bool manual : {true, false}) {
    SCOPED_TRACE(manual ? "manual backup" : "exit backup");
    TempDir ferramenta;
    UiDoBackup uiBackup;
    FrmPrincipal principal(*db, uiBackup, clock);
    principal.sPermiID = "1";
    principal.programaDump = ferramentaRetida(ferramenta.path()).string();
    std::string nota, falha;
    bool vendeu = false, dumpRodando = false;
    uiBackup.aoAguardar = [&] {
      if (vendeu || !fs::exists(ferramenta / "comecou")) return;
      vendeu = true;
      try {
        auto j = janela(-1);
        item(*j, "7890000000011", "2");
        ui.confirms.push_back(false);
        j->gravarEFechar();
        if (j->modalResult == ModalResult::Ok) nota = j->qryEditNota.NUM_NOTA;
      } catch (const std::exception& e) {
        falha = e.what();
      }
      dumpRodando = !fs::exists(ferramenta / "terminou");
      // Whatever happened, the dump goes on: the backup must end for the test to end.
      writeFile(ferramenta / "continuar", "");
    };
    if (manual) {
      uiBackup.answers.push_back(pasta.path().string());
      principal.fazerbackup();
      EXPECT_EQ(principal.arquivoBackup, (pasta / "Backup120120261530.sql").string());
      EXPECT_EQ(semArquivo(uiBackup.messages()), std::vector<std::string>{"Backup Efetuado Com Sucesso!"});
    } else {
      std::error_code ec;
      fs::remove_all(platform::paths::root() / "Aplicativo" / "Backup", ec);  // the day's exit backup is still to make
      principal.backupAutomatico();
      EXPECT_EQ(principal.aguardarBackupAutomatico(), "");
    }
    ASSERT_TRUE(vendeu);
    ASSERT_FALSE(nota.empty()) << falha;
    EXPECT_TRUE(dumpRodando);
    EXPECT_EQ(restos(nota), "1 1 1 1");
    const fs::path arquivo = manual ? pasta / "Backup120120261530.sql" : principal.arquivoBackupSaida;
    const std::string texto =
        manual ? readFile(arquivo) : testsupport::runCommand("gzip -dc '" + arquivo.string() + "'").output;
    EXPECT_NE(texto.find("-- Dump completed"), std::string::npos);
    std::error_code ec;
    fs::remove(arquivo, ec);
  }
}
