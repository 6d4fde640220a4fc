#pragma once
// Program users with their server accounts, made as the users window makes them (the routine
// vondrel_criar_usuario, run by the server's administrator), for the tests that log in.

#include <QSqlQuery>

#include <string>
#include <vector>

#include "platform/db/conta_usuario.h"
#include "platform/db/db_session.h"

namespace testsupport {

// Drops user `login` (its row and every host entry of its account) and creates it again with
// `senha` at level `nivel`, active or not; returns its USUARIO_ID. `root` is a session of the
// server's administrator on the database.
inline int recriarUsuario(platform::db::DbSession& root, const std::string& nome, const std::string& login,
                          const std::string& senha, int nivel, bool ativo = true) {
  const std::string banco = root.settings().database;
  const std::string conta = platform::db::contaDoLogin(banco, login).conta;
  root.execBound("DELETE FROM usuario WHERE LOGIN_USER = ?", {platform::db::toQ(login)});
  QSqlQuery hosts = root.execBound("SELECT Host FROM mysql.global_priv WHERE User = ?", {platform::db::toQ(conta)});
  std::vector<std::string> entradas;
  while (hosts.next()) entradas.push_back(hosts.value(0).toString().toStdString());
  for (const auto& h : entradas) root.exec("DROP USER IF EXISTS '" + conta + "'@'" + h + "'");
  root.execBound("CALL vondrel_criar_usuario(?, ?, ?, ?, ?, @vt_id)",
                 {platform::db::toQ(nome), platform::db::toQ(login), platform::db::toQ(platform::db::hashNativo(senha)),
                  nivel, QString(ativo ? "S" : "N")});
  return root.scalar("SELECT @vt_id").toInt();
}

// Every host entry of the login's account must change its password at the next login (the
// server script's temporary password), now `senha`.
inline void tornarProvisoria(platform::db::DbSession& root, const std::string& login, const std::string& senha) {
  const std::string conta = platform::db::contaDoLogin(root.settings().database, login).conta;
  QSqlQuery hosts = root.execBound("SELECT Host FROM mysql.global_priv WHERE User = ?", {platform::db::toQ(conta)});
  std::vector<std::string> entradas;
  while (hosts.next()) entradas.push_back(hosts.value(0).toString().toStdString());
  for (const auto& h : entradas)
    root.exec("ALTER USER '" + conta + "'@'" + h + "' IDENTIFIED BY PASSWORD '" + platform::db::hashNativo(senha) +
              "' PASSWORD EXPIRE");
}

}  // namespace testsupport
