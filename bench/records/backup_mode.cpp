// backup: the main window's manual backup run by a logged-in user, the folder chosen.
//
//   bench_records backup --user LOGIN --dir DIR
// Prints each text the window shows as "message: TEXT" and, when the dump was written,
// "arquivo: PATH"; exits 1 when the backup was refused or failed.
#include <QSqlQuery>

#include <cstdio>
#include <string>
#include <vector>

#include "app/dm_db.h"
#include "app/frm_principal.h"
#include "bench/records/modes.h"
#include "platform/clock.h"

namespace {

// The operator who picks the folder and reads what the window says.
class UiBackup : public UiSemOperador {
 public:
  explicit UiBackup(std::string pasta) : pasta_(std::move(pasta)) {}
  void message(const std::string& text, Icon, const std::string&) override {
    std::string uma;
    for (char c : text) {
      if (c == '\r') continue;
      if (c == '\n') uma += "\\n";
      else uma += c;
    }
    std::printf("message: %s\n", uma.c_str());
  }
  std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return pasta_; }

 private:
  std::string pasta_;
};

}  // namespace

int modoBackup(const std::vector<std::string>& args) {
  std::string login, pasta;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--user") login = args[i + 1];
    else if (args[i] == "--dir") pasta = args[i + 1];
    else login.clear(), i = args.size();
  }
  if (login.empty() || pasta.empty() || args.size() != 4) {
    std::fprintf(stderr, "uso: bench_records backup --user LOGIN --dir DIR\n");
    return 2;
  }
  DmDb db;
  QSqlQuery u = db.session().execBound(
      "select USUARIO_ID, PERMISSAO, SENHA_USER, LOGIN_USER from usuario where LOGIN_USER = ? and ATIVO = 'S'",
      {QString::fromStdString(login)});
  if (!u.next()) {
    std::fprintf(stderr, "bench_records: no active user %s\n", login.c_str());
    return 1;
  }
  UiBackup ui(pasta);
  FrmPrincipal principal(db, ui, platform::SystemClock::instance());
  // The main window's fields as the login leaves them: a column without a value reads as an
  // empty text (a level without a number is the most restricted one).
  auto texto = [&](int i) { return u.value(i).isNull() ? std::string() : u.value(i).toString().toStdString(); };
  principal.sUserID = texto(0);
  principal.sPermiID = texto(1);
  principal.sSenhaID = texto(2);
  principal.sUserLogin = texto(3);
  principal.fazerbackup();
  if (principal.arquivoBackup.empty()) return 1;
  std::printf("arquivo: %s\n", principal.arquivoBackup.c_str());
  return 0;
}
