#include "platform/db/db_session.h"

#include <QSqlError>

namespace platform::db {

QString toQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string fromQ(const QString& s) { return s.toStdString(); }

namespace {
std::string messageOf(const QSqlError& e) {
  std::string msg = fromQ(e.databaseText());
  if (msg.empty()) msg = fromQ(e.driverText());
  if (msg.empty()) msg = fromQ(e.text());
  return msg;
}
}  // namespace

DbSession::DbSession(ConnectionSettings settings, std::string connectionName)
    : settings_(std::move(settings)), name_(toQ(connectionName)) {
  QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", name_);
  db.setHostName(toQ(settings_.host));
  db.setPort(settings_.port);
  db.setUserName(toQ(settings_.user));
  db.setPassword(toQ(settings_.password));
  db.setDatabaseName(toQ(settings_.database));
  QString options = "MYSQL_OPT_RECONNECT=0";
  if (!settings_.socket.empty()) options += ";UNIX_SOCKET=" + toQ(settings_.socket);
  db.setConnectOptions(options);
}

DbSession::~DbSession() {
  prepared_.clear();
  {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(name_);
}

bool DbSession::open(std::string* error) {
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (db.isOpen()) return true;
  if (!db.open()) {
    if (error) *error = messageOf(db.lastError());
    return false;
  }
  // Text goes both ways as UTF-8; dates as the server's plain forms.
  QSqlQuery q(db);
  if (!q.exec("SET NAMES utf8mb4 COLLATE utf8mb4_general_ci")) {
    if (error) *error = messageOf(q.lastError());
    db.close();
    return false;
  }
  inTransaction_ = false;
  rollbackOnly_ = false;
  return true;
}

void DbSession::close() {
  prepared_.clear();
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (db.isOpen()) db.close();
  inTransaction_ = false;
  rollbackOnly_ = false;
}

bool DbSession::isOpen() const { return QSqlDatabase::database(name_, false).isOpen(); }

QSqlDatabase DbSession::database() const { return QSqlDatabase::database(name_, false); }

void DbSession::exec(const std::string& sql) {
  QSqlQuery q(database());
  if (!q.exec(toQ(sql))) throw DbError(messageOf(q.lastError()));
}

QSqlQuery DbSession::execBound(const std::string& sql, const std::vector<QVariant>& params) {
  QSqlQuery q(database());
  if (!q.prepare(toQ(sql))) throw DbError(messageOf(q.lastError()));
  for (size_t i = 0; i < params.size(); ++i) q.bindValue(static_cast<int>(i), params[i]);
  if (!q.exec()) throw DbError(messageOf(q.lastError()));
  return q;
}

QVariant DbSession::execPrepared(const std::string& sql, const std::vector<QVariant>& params) {
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    QSqlQuery q(database());
    if (!q.prepare(toQ(sql))) throw DbError(messageOf(q.lastError()));
    it = prepared_.emplace(sql, std::move(q)).first;
  }
  QSqlQuery& q = it->second;
  for (size_t i = 0; i < params.size(); ++i) q.bindValue(static_cast<int>(i), params[i]);
  if (!q.exec()) {
    std::string msg = messageOf(q.lastError());
    prepared_.erase(it);
    throw DbError(msg);
  }
  QVariant id = q.lastInsertId();
  q.finish();
  return id;
}

QSqlQuery DbSession::query(const std::string& sql) {
  QSqlQuery q(database());
  q.setForwardOnly(true);
  if (!q.exec(toQ(sql))) throw DbError(messageOf(q.lastError()));
  return q;
}

QVariant DbSession::scalar(const std::string& sql) {
  QSqlQuery q = query(sql);
  if (!q.next()) return {};
  return q.value(0);
}

const char* const DbSession::kMsgDesfeita =
    "A gravação foi desfeita: uma parte dela falhou e não foi concluída.";

void DbSession::begin() {
  QSqlDatabase db = database();
  if (!db.transaction()) throw DbError(messageOf(db.lastError()));
  inTransaction_ = true;
  rollbackOnly_ = false;
}

void DbSession::commit() {
  if (rollbackOnly_) {
    try {
      rollback();
    } catch (const DbError&) {
      // A rollback fails only with the connection lost, and the server then drops the work
      // itself; the caller must hear why its commit did not happen.
    }
    throw DbError(kMsgDesfeita);
  }
  QSqlDatabase db = database();
  inTransaction_ = false;
  if (!db.commit()) throw DbError(messageOf(db.lastError()));
}

void DbSession::rollback() {
  QSqlDatabase db = database();
  inTransaction_ = false;
  rollbackOnly_ = false;
  if (!db.rollback()) throw DbError(messageOf(db.lastError()));
}

void DbSession::setRollbackOnly() {
  if (inTransaction_) rollbackOnly_ = true;
}

}  // namespace platform::db
