#include "platform/db/db_session.h"

#include <QSqlError>

#include <dlfcn.h>

#include "platform/db/connect_failure.h"

// The check of the server's name in its certificate.
//
// Qt's MariaDB driver hands the client library a CA (SSL_CA) but has no option for the library's
// check that the certificate names the host it connects to: the library then accepts any
// certificate the CA issued, whichever server holds it. The driver calls mysql_ssl_set just before
// it connects, with the library's connection handle, so the program defines that function itself
// (exported from each executable by platform_db's link options, so it comes before the library's
// own in the loaded driver's look-up), passes the call on to the library and switches the name
// check on for every connection that names a CA. A session that asks for the check and finds that
// this function did not run refuses the connection rather than go on unchecked.
namespace {
// MYSQL_OPT_SSL_VERIFY_SERVER_CERT of enum mysql_option: part of the library's binary interface
// (libmysqlclient_18), fixed since the option exists.
constexpr int kOptVerificarCertificado = 21;
using SslSet = char (*)(void*, const char*, const char*, const char*, const char*, const char*);
using Options = int (*)(void*, int, const void*);

thread_local int verificacoesLigadas = 0;

template <typename F>
F funcaoDaBiblioteca(const char* nome) {
  void* f = nullptr;
  if (void* lib = ::dlopen("libmariadb.so.3", RTLD_NOW | RTLD_NOLOAD)) {
    f = ::dlvsym(lib, nome, "libmysqlclient_18");
    ::dlclose(lib);  // the driver keeps it loaded
  }
  if (!f) f = ::dlvsym(RTLD_NEXT, nome, "libmysqlclient_18");
  return reinterpret_cast<F>(f);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) char mysql_ssl_set(void* mysql, const char* key, const char* cert,
                                                                     const char* ca, const char* capath,
                                                                     const char* cipher) {
  static const SslSet sslSet = funcaoDaBiblioteca<SslSet>("mysql_ssl_set");
  static const Options options = funcaoDaBiblioteca<Options>("mysql_options");
  if (!sslSet || !options) return 1;
  const char r = sslSet(mysql, key, cert, ca, capath, cipher);
  if (r == 0 && (ca || capath)) {
    const char sim = 1;
    if (options(mysql, kOptVerificarCertificado, &sim) == 0) ++verificacoesLigadas;
  }
  return r;
}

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
  if (!settings_.socket.empty())
    options += ";UNIX_SOCKET=" + toQ(settings_.socket);
  else
    options += ";MYSQL_OPT_CONNECT_TIMEOUT=" + QString::number(ConnectionSettings::kConnectTimeoutSeconds);
  // Any TLS option makes the library demand TLS of the server, never falling back to a plain
  // connection; the CA also makes it check the server's certificate (and the name, see above).
  // Without a CA (a loopback server only) the cipher list alone asks for TLS.
  if (settings_.tls) options += settings_.sslCa.empty() ? QString(";SSL_CIPHER=DEFAULT") : ";SSL_CA=" + toQ(settings_.sslCa);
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
  const int ligadasAntes = verificacoesLigadas;
  if (!db.open()) {
    const QSqlError e = db.lastError();
    if (error) *error = connectFailureMessage(settings_, e.nativeErrorCode().toInt(), messageOf(e));
    return false;
  }
  if (settings_.tls) {
    std::string motivo;
    if (!settings_.sslCa.empty() && verificacoesLigadas == ligadasAntes) {
      motivo = "o programa não conseguiu ativar a conferência do nome do servidor";
    } else {
      QSqlQuery c(db);
      if (!c.exec("SHOW SESSION STATUS LIKE 'Ssl_cipher'") || !c.next() || c.value(1).toString().isEmpty())
        motivo = kMotivoSemTls;
    }
    if (!motivo.empty()) {
      db.close();
      if (error) *error = msgTlsFalhou(settings_.place(), motivo);
      return false;
    }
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
