#pragma once
// One connection to the database over Qt Sql's QMYSQL driver, with the small set of operations the
// program's database module builds on: run a statement, read values, transactions.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <chrono>
#include <functional>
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

// The connection was lost and could not be made again: the clerk's whole text (msgConexaoNaoRefeita).
// Callers that put their own sentence before a server's text let this one through as it is. A caller
// whose work already reached the outside (a note sent to the authority) must not repeat that text's
// "nothing was written": it tells its own sentence with detalhes() after it.
class ConexaoNaoRefeita : public DbError {
 public:
  using DbError::DbError;
  ConexaoNaoRefeita(const std::string& texto, std::string detalhes) : DbError(texto), detalhes_(std::move(detalhes)) {}
  // Why the connection could not be made again and the driver's texts, without the sentence
  // (the whole text when none was given).
  std::string detalhes() const { return detalhes_.empty() ? std::string(what()) : detalhes_; }

 private:
  std::string detalhes_;
};

// What the progress indicator shows while a lost connection is being made again: "Reconectando ao
// servidor <lugar>…", the server the attempt dials (ConnectionSettings::place).
std::string msgReconectando(const std::string& lugar);
// Added to it when the station file could not be read again before the attempt: " O arquivo
// <arquivo> não pôde ser lido (<motivo>); a estação usa o servidor que ele indicava antes."
std::string msgArquivoNaoRelido(const std::string& arquivo, const std::string& motivo);

// How long a lost connection is tried again before the session gives up, and how often. The
// environment's CORVANEX_DB_RECONNECT_SECONDS (a number of seconds, a fraction allowed, 0 for a single
// attempt) overrides the limit, for set-ups that would rather hear at once.
struct EsperaReconexao {
  std::chrono::milliseconds limite{15000};
  std::chrono::milliseconds intervalo{750};
  // The program's wait, with the environment's override.
  static EsperaReconexao doAmbiente();
};

// "A conexão com o banco de dados caiu e não foi possível refazê-la: <motivo>. Nada desta operação
// foi gravado; verifique o servidor e tente de novo." + CR LF + "Detalhes: " + the driver's text.
std::string msgConexaoNaoRefeita(const std::string& motivo, const std::string& detalhes);
// Whether a text is (or begins with) that message.
bool ehConexaoNaoRefeita(const std::string& texto);

class DbSession {
 public:
  // `connectionName` must be unique among the sessions alive at once.
  DbSession(ConnectionSettings settings, std::string connectionName);
  ~DbSession();
  DbSession(const DbSession&) = delete;
  DbSession& operator=(const DbSession&) = delete;

  const ConnectionSettings& settings() const { return settings_; }
  // The account the next open logs in as (the login's: the person's own account and password).
  // The session keeps the password only here, for its reconnects.
  void setCredentials(const std::string& user, const std::string& password);
  // Opens the connection; false with the driver's message in `error` when it fails. The session's
  // own settings (setSessionStatements) run right after the character set, on every open.
  bool open(std::string* error = nullptr);
  // The server's (or the client library's) error number of the last open that failed, 0 when it
  // did not fail or failed on the program's own check (TLS): an account whose password must be
  // changed is refused at connect (1862), or, on a server that lets it in, at its first statement
  // (1820).
  int openErrorCode() const { return ultimoCodigo_; }
  // Statements that set up each new connection of this session (e.g. how long to wait for a
  // locked row). They run again after a reconnect, so the session never loses them.
  void setSessionStatements(std::vector<std::string> statements) { sessionStatements_ = std::move(statements); }

  // With `on`, a statement that finds the connection lost (the server restarted, gone away, the
  // connection killed) while no transaction is open reconnects once with the same settings and
  // runs again; a failed reconnect throws ConexaoNaoRefeita. Inside a transaction nothing is
  // retried here: the server dropped the transaction's work, and only the one who opened it can
  // run it again (DmDb::gravarEmTransacao). The normal path costs nothing: the loss is only
  // noticed by the statement's own failure. Off by default: a session whose statements may be
  // killed on purpose (the free query) must not run them again.
  void setReconnect(bool on) { reconnect_ = on; }
  // How a lost connection is waited out: attempts every `intervalo` until `limite` has passed
  // (counting the pauses as asked and the attempts as they took), then ConexaoNaoRefeita.
  void setEsperaReconexao(EsperaReconexao espera) { espera_ = espera; }
  const EsperaReconexao& esperaReconexao() const { return espera_; }
  // The pause between two attempts; the default sleeps. A test gives one that returns at once
  // (and may bring the server back), so a give-up costs no real wait.
  void setPausa(std::function<void(std::chrono::milliseconds)> pausa) { pausa_ = std::move(pausa); }
  // Told msgReconectando when the session starts trying again (and again before each attempt, so a
  // window can repaint), and an empty text when it stops, connected or not. Before each attempt a
  // session whose server is the station file's reads that file (and so its ssl-ca) again: a
  // station whose file was replaced while the program ran dials the server the file names now.
  void setAvisoReconexao(std::function<void(const std::string&)> aviso) { aviso_ = std::move(aviso); }
  // Asked between attempts (and through the pause between them): true when the operator gave up
  // the wait (chose "Sair"); the wait then ends at once with ConexaoNaoRefeita, no other attempt
  // made.
  void setDesistencia(std::function<bool()> desistir) { desistir_ = std::move(desistir); }
  // The connection is lost and no reconnect has made it good yet: the next statement dials first.
  bool conexaoPerdida() const { return !ultimaPerda_.empty() && !isOpen(); }
  // How many times a statement of this session found the connection lost; a caller compares two
  // readings to learn whether a failure in between was a lost connection, whatever text it ended in.
  int lostConnections() const { return lostConnections_; }
  // Whether the driver's error number or text says the connection is gone.
  static bool isConnectionLost(int nativeCode, const std::string& text);
  // For statements run on database() directly (list grids): when `erro` lost the connection and
  // the session that owns `db` reconnects, reconnects it and returns true (run the statement once
  // more); false when the caller should report `erro` as it is. Throws ConexaoNaoRefeita when
  // the reconnect fails.
  static bool reconnectAfter(const QSqlDatabase& db, const QSqlError& erro);
  void close();
  bool isOpen() const;
  QSqlDatabase database() const;

  // Runs one statement; throws DbError with the server's message when it fails.
  void exec(const std::string& sql);
  // Runs a statement with positional (?) parameters bound in order. A statement that writes rows
  // (insert, update, delete, replace) is prepared once for the session and kept by its text, so
  // the same statement run again with other values is not parsed by the server again; the query
  // returned then answers numRowsAffected and lastInsertId until that text runs again. Any other
  // statement is prepared at each run (its rows are the caller's for as long as it keeps them).
  QSqlQuery execBound(const std::string& sql, const std::vector<QVariant>& params);
  // Runs a statement that returns rows through the session's prepared statement of that text and
  // hands it to `ler`, positioned before the first row (forward only). Its rows are let go when
  // `ler` returns or throws, so the next run prepares nothing; the same text run again inside
  // `ler` is prepared apart.
  void lerPreparado(const std::string& sql, const std::vector<QVariant>& params,
                    const std::function<void(QSqlQuery&)>& ler);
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
  // Throws DbError with the driver's message, counting a lost connection first.
  [[noreturn]] void fail(const QSqlError& e);
  // Runs `f`; when it finds the connection lost outside a transaction (and reconnecting is on),
  // reconnects and runs it once more.
  template <typename F>
  auto withReconnect(F&& f) -> decltype(f());
  // Closes and opens the connection again; throws ConexaoNaoRefeita (with `detalhes`, the text of
  // the failure that found it lost) when it cannot.
  void reconnect(const std::string& detalhes);
  // Hands the server of settings_ (host, port, TLS and its CA) to the driver.
  void aplicarServidor();

  ConnectionSettings settings_;
  QString name_;
  bool inTransaction_ = false;
  bool rollbackOnly_ = false;
  bool reconnect_ = false;
  bool lostNow_ = false;
  int lostConnections_ = 0;
  std::string ultimaPerda_;  // the text of the loss a reconnect has not yet made good
  int ultimoCodigo_ = 0;  // the driver's number of the last open that failed
  bool reconectando_ = false;  // a reconnect is waiting (a window repainting meanwhile must not start another)
  EsperaReconexao espera_ = EsperaReconexao::doAmbiente();
  std::function<void(std::chrono::milliseconds)> pausa_;
  std::function<void(const std::string&)> aviso_;
  std::function<bool()> desistir_;
  std::vector<std::string> sessionStatements_;
  // The session's prepared statements by their text, dropped with the connection (close, a
  // reconnect, the session's end): a statement never outlives the connection it was prepared on.
  struct Preparado {
    QSqlQuery q;
    unsigned long long uso = 0;  // when it last ran (the session's count of runs)
  };
  static constexpr size_t kPreparadosPorSessao = 64;
  // The kept statement of `sql`, prepared now when the session has none. Throws DbError when the
  // server refuses it.
  QSqlQuery* preparado(const std::string& sql);
  QSqlQuery& guardarPreparado(const std::string& sql, QSqlQuery q);
  // Drops the kept statement of `sql` (after it failed: the next run prepares it anew).
  void esquecerPreparado(const std::string& sql);
  std::map<std::string, Preparado> prepared_;
  unsigned long long conexoes_ = 0;  // how many times the connection was closed
  unsigned long long usos_ = 0;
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

// The value of column `nome` (any case) of `r`, as QSqlRecord::value(nome) gives it: an invalid
// QVariant when the row has no such column. The readers that take a hundred columns of thousands of
// rows by name (the document builder over a period's notes) would search the row's columns at every
// read; rows of one statement share their columns, so each name's position is remembered (per
// thread) and only checked against the row at hand.
QVariant valorDoCampo(const QSqlRecord& r, const char* nome);
// Rows of one statement as records: the record of the statement's columns built once, each row its
// copy with the row's values (the driver builds the columns' description anew at every record()).
// `sem` (a column's position, or -1) is left out of the records.
class LeitorDeRegistros {
 public:
  explicit LeitorDeRegistros(const QSqlQuery& q, int sem = -1);
  QSqlRecord registro(const QSqlQuery& q) const;
  // The row's record when the row repeats `anterior` (the previous row's record) in every column
  // of the tables `repetidas` (the tables' names or aliases as the statement gives them): those
  // columns are taken from `anterior`, only the others read from the row. A driver that does not
  // name the columns' tables reads every column.
  void repetirDe(const std::vector<std::string>& repetidas);
  QSqlRecord registro(const QSqlQuery& q, const QSqlRecord& anterior) const;

 private:
  QSqlRecord modelo_;
  std::vector<int> colunas_;  // the statement's column of each of the record's fields
  std::vector<int> proprias_;  // the record's fields a repeated row still reads
};

}  // namespace platform::db
