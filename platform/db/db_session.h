#pragma once
// One connection to the database over Qt Sql's QMYSQL driver, with the small set of operations the
// program's database module builds on: run a statement, read values, transactions.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/connection_settings.h"

namespace platform::db {

// A database error, with the server's own message.
class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DbSession {
 public:
  // `connectionName` must be unique among the sessions alive at once.
  DbSession(ConnectionSettings settings, std::string connectionName);
  ~DbSession();
  DbSession(const DbSession&) = delete;
  DbSession& operator=(const DbSession&) = delete;

  const ConnectionSettings& settings() const { return settings_; }
  // Opens the connection; false with the driver's message in `error` when it fails.
  bool open(std::string* error = nullptr);
  void close();
  bool isOpen() const;
  QSqlDatabase database() const;

  // Runs one statement; throws DbError with the server's message when it fails.
  void exec(const std::string& sql);
  // Runs a statement with positional (?) parameters bound in order.
  QSqlQuery execBound(const std::string& sql, const std::vector<QVariant>& params);
  // Runs a statement that returns no rows through a prepared statement kept for the session, so a
  // statement repeated with other values (row inserts) is parsed by the server once. Returns the
  // row id the database generated, when it generated one.
  QVariant execPrepared(const std::string& sql, const std::vector<QVariant>& params);
  // Runs a query and returns it positioned before the first row.
  QSqlQuery query(const std::string& sql);
  // First column of the first row; an invalid QVariant when there is no row.
  QVariant scalar(const std::string& sql);

  void begin();
  // Commits; a transaction marked rollback-only is rolled back instead and DbError(kMsgDesfeita)
  // is thrown.
  void commit();
  void rollback();
  bool inTransaction() const { return inTransaction_; }
  // Marks the open transaction so that it can only end in a rollback: part of its work failed.
  void setRollbackOnly();
  bool rollbackOnly() const { return rollbackOnly_; }

  // The refusal of a commit whose transaction lost a part.
  static const char* const kMsgDesfeita;

 private:
  ConnectionSettings settings_;
  QString name_;
  bool inTransaction_ = false;
  bool rollbackOnly_ = false;
  std::map<std::string, QSqlQuery> prepared_;
};

// Rolls back unless committed: a write that spans tables lands whole or not at all. A guard made
// while the session is already inside a transaction joins it: only the outermost guard commits or
// rolls back (the server would otherwise commit the outer work when the inner one begins). A
// joined guard that ends without its commit (its error caught further up) leaves the transaction
// rollback-only, so the outer commit refuses and undoes everything rather than landing the outer
// work with half of the inner's: a save lands whole or not at all, however it is split into
// routines.
class Transaction {
 public:
  explicit Transaction(DbSession& s) : s_(s), owner_(!s.inTransaction()) {
    if (owner_) s_.begin();
  }
  ~Transaction() {
    if (done_) return;
    if (!owner_) {
      s_.setRollbackOnly();
      return;
    }
    try {
      s_.rollback();
    } catch (...) {
    }
  }
  // Throws DbError when the outermost commit fails or finds the transaction rollback-only.
  void commit() {
    if (owner_) s_.commit();
    done_ = true;
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

 private:
  DbSession& s_;
  bool owner_;
  bool done_ = false;
};

QString toQ(const std::string& s);
std::string fromQ(const QString& s);

}  // namespace platform::db
