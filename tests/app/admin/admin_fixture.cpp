/*
 * Works on the server accounts behind the program's users, beside their rows in the usuario table.
 * The reset drops the other users' accounts, puts the rows back, and only then makes the
 * administrator's account and gives it its role. The login check opens a session as one of these
 * accounts and reads the active role back.
 */
#include "tests/app/admin/admin_fixture.h"

#include <QSqlQuery>

#include <fstream>
#include <sstream>

#include "platform/db/conta_usuario.h"
#include "platform/paths.h"

std::string AdminFixture::trace() {
  std::ifstream in(platform::paths::installFolder() / DmDb::kTraceFileName, std::ios::binary);
  std::stringstream ss;
  // A trace file that cannot be opened gives an empty string.
  ss << in.rdbuf();
  return ss.str();
}

std::string AdminFixture::contaDe(const std::string& login) {
  return platform::db::contaDoLogin(db->databaseName(), login).conta;
}

bool AdminFixture::contaExiste(const std::string& conta) {
  QSqlQuery q = db->session().execBound("select count(*) from mysql.global_priv where User = ?", {QString::fromStdString(conta)});
  return q.next() && q.value(0).toInt() > 0;
}

void AdminFixture::recomecarUsuarios() {
  platform::db::DbSession& s = db->session();
  const std::string banco = db->databaseName();
  const std::string admin = contaDe("admin");
  // The accounts are gathered first and the query ends with its block, so no result is still being
  // read on this session when the drops run.
  std::vector<std::pair<QString, QString>> contas;
  {
    // For a database "loja" this compares the first 5 characters with "loja.". An account without
    // the is_role key counts as 'false' through coalesce; a null there would leave it out of the
    // list.
    QSqlQuery q = s.execBound("select User, Host from mysql.global_priv where left(User, ?) = ? and User <> ? "
                              "and coalesce(json_value(Priv, '$.is_role'), 'false') not in ('true', '1')",
                              {static_cast<int>(banco.size() + 1), QString::fromStdString(banco + "."),
                               QString::fromStdString(admin)});
    while (q.next()) contas.emplace_back(q.value(0).toString(), q.value(1).toString());
  }
  // Account names are made of [a-z0-9_.~#-] (platform/db/conta_usuario.h); hosts are the test
  // server's own.
  for (const auto& [user, host] : contas)
    s.exec("drop user '" + user.toStdString() + "'@'" + host.toStdString() + "'");
  s.exec("delete from usuario where USUARIO_ID > 1");
  s.execBound("update usuario set NOME_USER = 'Administrador', LOGIN_USER = 'admin', PERMISSAO = 1, ATIVO = 'S', "
              "CONTA = ? where USUARIO_ID = 1",
              {QString::fromStdString(admin)});
  // An account that already exists is left as it is by this statement, so the next one sets the
  // password and the unlocked state again.
  s.exec("create user if not exists '" + admin + "'@'localhost' identified by 'admin' with max_user_connections 15");
  s.exec("alter user '" + admin + "'@'localhost' identified by 'admin' account unlock");
  s.exec("call vondrel_acertar_papeis('" + admin + "', 1)");
}

std::string AdminFixture::entrarNaConta(const std::string& login, const std::string& senha) {
  static int n = 0;
  auto settings = testsupport::TestDatabase::settingsFor(db->databaseName());
  settings.user = contaDe(login);
  settings.password = senha;
  platform::db::DbSession sessao(settings, "conta-do-usuario-" + std::to_string(n++));
  std::string erro;
  if (!sessao.open(&erro)) {
    switch (sessao.openErrorCode()) {
      case 1045: return "recusada";
      case 4151: return "travada";
      default: return "erro " + std::to_string(sessao.openErrorCode()) + ": " + erro;
    }
  }
  const std::string papel = sessao.scalar("select current_role()").toString().toStdString();
  const std::string prefixo = db->databaseName() + "#";
  // With the prefix "loja#", the role "loja#nivel2" gives "nivel2"; a role without the prefix is
  // told after "papel ", so it cannot pass for a level.
  return papel.rfind(prefixo, 0) == 0 ? papel.substr(prefixo.size()) : "papel " + papel;
}
