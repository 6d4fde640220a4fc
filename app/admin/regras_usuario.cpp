#include "app/admin/regras_usuario.h"

#include <QSqlQuery>

#include "app/dm_db.h"
#include "platform/text.h"

namespace regras_usuario {

int nivel(const std::string& permissao) {
  const auto n = platform::parseInt(platform::trim(permissao));
  if (!n || *n < INT32_MIN || *n > INT32_MAX) return kNivelMaisRestrito;
  return static_cast<int>(*n);
}

bool podeDarNivel(const std::string& nivelDoOperador, int nivelNovo) { return nivelNovo >= nivel(nivelDoOperador); }

std::string msgLoginExiste(const std::string& login) { return "Já existe um usuário com o login " + login + "."; }

void gravarSenha(DmDb& db, long long usuarioId, const std::string& hash) {
  const QVariant id(static_cast<qlonglong>(usuarioId));
  db.executarSql("update usuario set SENHA_USER = :senha where USUARIO_ID = :usuario", {platform::db::toQ(hash), id});
  // A user deleted since the dialog opened takes no password: that must not pass as saved. (A new
  // salt makes every hash differ, so the row, when there, always changed.)
  QSqlQuery q = db.session().execBound("select count(*) from usuario where USUARIO_ID = ?", {id});
  if (!q.next() || q.value(0).toLongLong() == 0)
    throw DmDb::DbError("O registro de USUARIO não existe mais; as alterações não foram gravadas.");
}

long long donoDoLogin(DmDb& db, const std::string& login, long long usuarioId) {
  try {
    QSqlQuery q = db.session().execBound(
        "select USUARIO_ID from usuario where LOGIN_USER = ? and USUARIO_ID <> ? limit 1",
        {platform::db::toQ(login), QVariant(static_cast<qlonglong>(usuarioId))});
    return q.next() ? q.value(0).toLongLong() : 0;
  } catch (const DmDb::DbError& e) {
    throw DmDb::DbError(DmDb::textoParaOperador(e.what()));
  }
}

}  // namespace regras_usuario
