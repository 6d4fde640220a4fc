/*
 * Runs a grid's SQL into a query model and answers questions about the rows it loaded. Opening
 * fetches the whole result, so the row searches and bounds checks can rely on rowCount(). Searches
 * by field name resolve it through coluna first, and a missing column or row gives -1 or an empty
 * result, not an exception. The LIKE helpers only build text, which the caller binds.
 */
#include "app/consulta_grade.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/db/db_session.h"
#include "platform/text.h"

using platform::db::fromQ;
using platform::db::toQ;

namespace consulta_grade {

void abrir(QSqlQueryModel& modelo, const QSqlDatabase& conexao, const std::string& sql) {
  abrir(modelo, conexao, sql, {});
}

void abrir(QSqlQueryModel& modelo, const QSqlDatabase& conexao, const std::string& sql,
           const std::vector<QVariant>& valores) {
  // At most two passes: the second comes only after a reconnect, and a failure there throws.
  for (int tentativa = 1;; ++tentativa) {
    // The connection by its name: after a reconnect the handle held by the caller is a closed one.
    QSqlQuery q(QSqlDatabase::database(conexao.connectionName(), false));
    bool ok;
    if (valores.empty()) {
      ok = q.exec(toQ(sql));
    } else {
      ok = q.prepare(toQ(sql));
      for (const QVariant& v : valores) q.addBindValue(v);
      // A failed prepare skips exec, so lastError() still tells the prepare's error.
      ok = ok && q.exec();
    }
    if (!ok) {
      QSqlError e = q.lastError();
      // Rows of an earlier query must not stay on show after a failure.
      modelo.clear();
      // A list opened first after the server restarted reconnects like every other statement.
      if (tentativa == 1 && platform::db::DbSession::reconnectAfter(conexao, e)) continue;
      std::string msg = fromQ(e.databaseText());
      if (msg.empty()) msg = fromQ(e.text());
      throw platform::db::DbError(msg);
    }
    modelo.setQuery(std::move(q));
    while (modelo.canFetchMore()) modelo.fetchMore();
    return;
  }
}

std::string padraoContem(const std::string& texto) {
  std::string p = "%";
  for (char ch : texto) {
    if (ch == '\\') p += '\\';  // a typed backslash is a character, not the pattern's escape
    p += ch;
  }
  return p + "%";
}

std::string escaparLike(const std::string& texto) {
  std::string p;
  for (char ch : texto) {
    // "50%_a" becomes "50\%\_a"; the caller adds any wildcards around it.
    if (ch == '\\' || ch == '%' || ch == '_') p += '\\';
    p += ch;
  }
  return p;
}

int coluna(const QSqlQueryModel& modelo, const std::string& campo) {
  QSqlRecord r = modelo.record();
  for (int i = 0; i < r.count(); ++i)
    if (platform::equalsIgnoreCase(fromQ(r.fieldName(i)), campo)) return i;
  return -1;
}

int localizar(const QSqlQueryModel& modelo, const std::string& campo, const QVariant& valor) {
  int c = coluna(modelo, campo);
  if (c < 0) return -1;
  // Compared as text and case-sensitively: the number 7 finds "7", and a null finds the first null
  // or empty field.
  const QString procurado = valor.toString();
  for (int linha = 0; linha < modelo.rowCount(); ++linha)
    if (modelo.data(modelo.index(linha, c)).toString() == procurado) return linha;
  return -1;
}

QVariant valor(const QSqlQueryModel& modelo, int linha, const std::string& campo) {
  int c = coluna(modelo, campo);
  if (c < 0 || linha < 0 || linha >= modelo.rowCount()) return {};
  return modelo.data(modelo.index(linha, c));
}

WindowArgs campos(const QSqlQueryModel& modelo, int linha) {
  WindowArgs out;
  if (linha < 0 || linha >= modelo.rowCount()) return out;
  QSqlRecord r = modelo.record(linha);
  // Null and empty text both come out as "", so callers cannot tell them apart.
  for (int i = 0; i < r.count(); ++i)
    out.set(fromQ(r.fieldName(i)), r.isNull(i) ? std::string() : fromQ(r.value(i).toString()));
  return out;
}

}  // namespace consulta_grade
