#include "platform/db/db_session.h"

#include <QSqlError>
#include <QSqlField>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <string_view>
#include <unordered_map>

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

// The statement's reset before each execution.
//
// Qt's MariaDB driver resets a prepared statement before every execution of it (mysql_stmt_reset),
// and the client library makes that reset a command to the server with its own round trip: a kept
// statement run again, and a statement just prepared run once, each pay two waits for the server
// instead of one. The server's part of the reset only drops the long data sent for the statement's
// parameters and closes its cursor; the driver sends no long data and opens no cursor (every row
// comes with the execution), so the server has nothing to reset. The program defines the function
// (exported as mysql_ssl_set is) and does only the client's part: the rows of the last execution
// and the statement's error let go (mysql_stmt_free_result, which talks to no one); the execution
// itself then runs the statement again as the library allows any prepared statement to run again.
namespace {
using FreeResult = char (*)(void*);
}  // namespace

extern "C" __attribute__((visibility("default"))) char mysql_stmt_reset(void* stmt) {
  static const FreeResult freeResult = funcaoDaBiblioteca<FreeResult>("mysql_stmt_free_result");
  if (!freeResult) return 1;
  return freeResult(stmt);
}

namespace platform::db {

QString toQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string fromQ(const QString& s) { return s.toStdString(); }

namespace {
struct HashDeNome {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

QVariant valorDoCampo(const QSqlRecord& r, const char* nome) {
  thread_local std::unordered_map<std::string, int, HashDeNome, std::equal_to<>> posicoes;
  const QLatin1StringView procurado(nome);
  auto p = posicoes.find(std::string_view(nome));
  if (p != posicoes.end() && p->second < r.count() &&
      r.fieldName(p->second).compare(procurado, Qt::CaseInsensitive) == 0)
    return r.value(p->second);
  const int i = r.indexOf(QString::fromUtf8(nome));
  if (i < 0) return QVariant();
  if (p == posicoes.end()) posicoes.emplace(nome, i);
  else p->second = i;
  return r.value(i);
}

LeitorDeRegistros::LeitorDeRegistros(const QSqlQuery& q, int sem) : modelo_(q.record()) {
  for (int i = 0; i < modelo_.count(); ++i)
    if (i != sem) colunas_.push_back(i);
  if (sem >= 0 && sem < modelo_.count()) modelo_.remove(sem);
  for (int i = 0; i < modelo_.count(); ++i) modelo_.setValue(i, QVariant());
}

QSqlRecord LeitorDeRegistros::registro(const QSqlQuery& q) const {
  QSqlRecord r = modelo_;
  for (int i = 0; i < static_cast<int>(colunas_.size()); ++i) r.setValue(i, q.value(colunas_[i]));
  return r;
}

void LeitorDeRegistros::repetirDe(const std::vector<std::string>& repetidas) {
  proprias_.clear();
  bool nomeadas = false;
  for (int i = 0; i < modelo_.count(); ++i) {
    const std::string tabela = modelo_.field(i).tableName().toLower().toStdString();
    nomeadas = nomeadas || !tabela.empty();
    if (std::find(repetidas.begin(), repetidas.end(), tabela) == repetidas.end()) proprias_.push_back(i);
  }
  if (!nomeadas) proprias_.clear();
}

QSqlRecord LeitorDeRegistros::registro(const QSqlQuery& q, const QSqlRecord& anterior) const {
  if (proprias_.empty() || anterior.count() != modelo_.count()) return registro(q);
  QSqlRecord r = anterior;
  for (int i : proprias_) r.setValue(i, q.value(colunas_[i]));
  return r;
}

namespace {
std::string messageOf(const QSqlError& e) {
  std::string msg = fromQ(e.databaseText());
  if (msg.empty()) msg = fromQ(e.driverText());
  if (msg.empty()) msg = fromQ(e.text());
  return msg;
}

// The sessions alive, by connection name: a grid that ran its statement on the connection itself
// finds the session that can reconnect it.
std::mutex sessoesMutex;
std::map<QString, DbSession*>& sessoes() {
  static std::map<QString, DbSession*> s;
  return s;
}

const char* const kMotivoDesistencia = "o operador saiu durante a reconexão";

const char* const kAberturaConexaoCaiu = "A conexão com o banco de dados caiu e não foi possível refazê-la: ";

// The first line of a connect failure (its sentence, without the "Detalhes" line), as a clause:
// first letter in lower case, no closing period.
std::string comoMotivo(std::string texto) {
  if (const size_t fim = texto.find("\r\n"); fim != std::string::npos) texto.resize(fim);
  if (const size_t fim = texto.find('\n'); fim != std::string::npos) texto.resize(fim);
  while (!texto.empty() && (texto.back() == '.' || texto.back() == ' ')) texto.pop_back();
  if (!texto.empty() && texto[0] >= 'A' && texto[0] <= 'Z' && !(texto.size() > 1 && texto[1] >= 'A' && texto[1] <= 'Z'))
    texto[0] = static_cast<char>(texto[0] - 'A' + 'a');
  return texto.empty() ? "o servidor não respondeu" : texto;
}
}  // namespace

std::string msgReconectando(const std::string& lugar) { return "Reconectando ao servidor " + lugar + "…"; }

std::string msgArquivoNaoRelido(const std::string& arquivo, const std::string& motivo) {
  return " O arquivo " + arquivo + " não pôde ser lido (" + comoMotivo(motivo) +
         "); a estação usa o servidor que ele indicava antes.";
}

std::string msgConexaoNaoRefeita(const std::string& motivo, const std::string& detalhes) {
  return kAberturaConexaoCaiu + motivo +
         ". Nada desta operação foi gravado; verifique o servidor e tente de novo.\r\nDetalhes: " + detalhes;
}

bool ehConexaoNaoRefeita(const std::string& texto) { return texto.rfind(kAberturaConexaoCaiu, 0) == 0; }

bool DbSession::isConnectionLost(int codigo, const std::string& texto) {
  switch (codigo) {
    case 2006:  // CR_SERVER_GONE_ERROR: "Server has gone away"
    case 2013:  // CR_SERVER_LOST: "Lost connection to server during query"
    case 2055:  // CR_SERVER_LOST_EXTENDED
    case 1927:  // ER_CONNECTION_KILLED
    case 4031:  // ER_CLIENT_INTERACTION_TIMEOUT: the server closed an idle connection
    case 1053:  // ER_SERVER_SHUTDOWN: the server is going down under the statement
    case 2026:  // CR_SSL_CONNECTION_ERROR: on an open connection, the TLS stream was cut
      return true;
    default:
      break;
  }
  // The driver's own failures (no statement reached the server) carry no number.
  return texto.find("server has gone away") != std::string::npos ||
         texto.find("TLS/SSL error") != std::string::npos ||
         texto.find("Server has gone away") != std::string::npos ||
         texto.find("Lost connection to") != std::string::npos;
}

DbSession::DbSession(ConnectionSettings settings, std::string connectionName)
    : settings_(std::move(settings)), name_(toQ(connectionName)) {
  {
    std::lock_guard<std::mutex> l(sessoesMutex);
    sessoes()[name_] = this;
  }
  QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", name_);
  db.setUserName(toQ(settings_.user));
  db.setPassword(toQ(settings_.password));
  db.setDatabaseName(toQ(settings_.database));
  aplicarServidor();
}

void DbSession::aplicarServidor() {
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  db.setHostName(toQ(settings_.host));
  db.setPort(settings_.port);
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
  {
    std::lock_guard<std::mutex> l(sessoesMutex);
    sessoes().erase(name_);
  }
  prepared_.clear();
  {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(name_);
}

void DbSession::setCredentials(const std::string& user, const std::string& password) {
  settings_.user = user;
  settings_.password = password;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  db.setUserName(toQ(user));
  db.setPassword(toQ(password));
}

bool DbSession::open(std::string* error) {
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (db.isOpen()) return true;
  const int ligadasAntes = verificacoesLigadas;
  ultimoCodigo_ = 0;
  if (!db.open()) {
    const QSqlError e = db.lastError();
    ultimoCodigo_ = e.nativeErrorCode().toInt();
    if (error) *error = connectFailureMessage(settings_, e.nativeErrorCode().toInt(), messageOf(e));
    return false;
  }
  if (settings_.tls) {
    std::string motivo;
    if (!settings_.sslCa.empty() && verificacoesLigadas == ligadasAntes) {
      motivo = "o programa não conseguiu ativar a conferência do nome do servidor";
    } else {
      QSqlQuery c(db);
      if (!c.exec("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) {
        ultimoCodigo_ = c.lastError().nativeErrorCode().toInt();
        // A statement the server refuses (a password that must be changed) is its refusal, not TLS's.
        if (ultimoCodigo_ != 0) {
          if (error) *error = messageOf(c.lastError());
          db.close();
          return false;
        }
        motivo = kMotivoSemTls;
      } else if (!c.next() || c.value(1).toString().isEmpty()) {
        motivo = kMotivoSemTls;
      }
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
    ultimoCodigo_ = q.lastError().nativeErrorCode().toInt();
    if (error) *error = messageOf(q.lastError());
    db.close();
    return false;
  }
  for (const std::string& ajuste : sessionStatements_) {
    if (!q.exec(toQ(ajuste))) {
      ultimoCodigo_ = q.lastError().nativeErrorCode().toInt();
      if (error) *error = messageOf(q.lastError());
      db.close();
      return false;
    }
  }
  ultimaPerda_.clear();
  inTransaction_ = false;
  rollbackOnly_ = false;
  return true;
}

void DbSession::close() {
  prepared_.clear();
  ++conexoes_;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (db.isOpen()) db.close();
  inTransaction_ = false;
  rollbackOnly_ = false;
}

bool DbSession::isOpen() const { return QSqlDatabase::database(name_, false).isOpen(); }

QSqlDatabase DbSession::database() const { return QSqlDatabase::database(name_, false); }

void DbSession::fail(const QSqlError& e) {
  std::string msg = messageOf(e);
  lostNow_ = isConnectionLost(e.nativeErrorCode().toInt(), msg);
  if (lostNow_) ++lostConnections_;
  throw DbError(msg);
}

template <typename F>
auto DbSession::withReconnect(F&& f) -> decltype(f()) {
  // Known before the statement: a statement that began a transaction is still outside one.
  const bool podeRefazer = reconnect_ && !inTransaction_;
  lostNow_ = false;
  // A reconnect that failed left the connection closed: the next statement tries again first.
  if (podeRefazer && !ultimaPerda_.empty() && !isOpen()) reconnect(ultimaPerda_);
  try {
    return f();
  } catch (const DbError& e) {
    if (!lostNow_ || !podeRefazer) throw;
    reconnect(e.what());
  }
  return f();
}

EsperaReconexao EsperaReconexao::doAmbiente() {
  EsperaReconexao e;
  if (const char* v = std::getenv("CORVANEX_DB_RECONNECT_SECONDS"); v && *v) {
    char* fim = nullptr;
    const double segundos = std::strtod(v, &fim);
    if (fim && *fim == '\0' && segundos >= 0 && segundos <= 3600)
      e.limite = std::chrono::milliseconds(static_cast<long long>(segundos * 1000));
  }
  return e;
}

namespace {
// Refusals that waiting does not mend: the account (its password changed, the account locked or
// its password due for a change since the login) or the database itself.
bool recusaDefinitiva(int codigo) {
  return codigo == 1045 || codigo == 1044 || codigo == 1698 || codigo == 1130 || codigo == 1049 || codigo == 4151 ||
         codigo == 1862 || codigo == 1820;
}
}  // namespace

void DbSession::reconnect(const std::string& detalhes) {
  close();
  ultimaPerda_ = detalhes;
  if (reconectando_) {
    // Reached from inside the wait (a window repainting ran a statement): the wait in progress
    // answers for the connection; this statement fails as the lost connection it met.
    throw DbError(detalhes);
  }
  reconectando_ = true;
  struct Fim {
    DbSession& s;
    ~Fim() {
      s.reconectando_ = false;
      if (s.aviso_) s.aviso_(std::string());
    }
  } fim{*this};
  using Relogio = std::chrono::steady_clock;
  const auto inicio = Relogio::now();
  // The pauses count as asked, whatever a test's pause really took; the attempts as they took.
  std::chrono::milliseconds pausado{0};
  Relogio::duration emPausa{0};
  std::string erro;
  const auto desistiu = [this] { return desistir_ && desistir_(); };
  bool desistencia = false;
  for (;;) {
    // The station file as it is now: a file replaced since the last attempt (the promoted
    // standby's) names the server to dial; one that cannot be read keeps the last good server.
    std::string motivo;
    const bool relido = ConnectionSettings::releDoArquivo(settings_, &motivo);
    if (relido) aplicarServidor();
    if (aviso_)
      aviso_(msgReconectando(settings_.place()) + (relido ? std::string() : msgArquivoNaoRelido(settings_.stationFile, motivo)));
    erro.clear();
    if (open(&erro)) return;
    const auto decorrido =
        std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - inicio - emPausa) + pausado;
    if (recusaDefinitiva(ultimoCodigo_) || decorrido + espera_.intervalo > espera_.limite) break;
    if ((desistencia = desistiu())) break;
    const auto antes = Relogio::now();
    if (pausa_) {
      pausa_(espera_.intervalo);
    } else {
      // In short steps, so that the operator's "Sair" is heard at once.
      const auto fimDaPausa = antes + espera_.intervalo;
      while (Relogio::now() < fimDaPausa && !(desistencia = desistiu()))
        std::this_thread::sleep_for(std::min<Relogio::duration>(std::chrono::milliseconds(50), fimDaPausa - Relogio::now()));
    }
    emPausa += Relogio::now() - antes;
    pausado += espera_.intervalo;
    if (desistencia || (desistencia = desistiu())) break;
  }
  if (desistencia) erro = kMotivoDesistencia;
  std::string detalhesDaReconexao;
  if (const size_t p = erro.find("Detalhes: "); p != std::string::npos) detalhesDaReconexao = erro.substr(p + 10);
  const std::string todos =
      detalhes + (detalhesDaReconexao.empty() || detalhesDaReconexao == detalhes ? std::string()
                                                                                   : "; " + detalhesDaReconexao);
  throw ConexaoNaoRefeita(msgConexaoNaoRefeita(comoMotivo(erro), todos), comoMotivo(erro) + "; " + todos);
}

bool DbSession::reconnectAfter(const QSqlDatabase& db, const QSqlError& erro) {
  DbSession* s = nullptr;
  {
    std::lock_guard<std::mutex> l(sessoesMutex);
    auto it = sessoes().find(db.connectionName());
    if (it != sessoes().end()) s = it->second;
  }
  if (!s || !s->reconnect_ || s->inTransaction_) return false;
  const std::string texto = messageOf(erro);
  if (isConnectionLost(erro.nativeErrorCode().toInt(), texto)) {
    ++s->lostConnections_;
    s->reconnect(texto);
    return true;
  }
  // Closed by a reconnect that failed earlier: try once more.
  if (s->ultimaPerda_.empty() || s->isOpen()) return false;
  s->reconnect(s->ultimaPerda_);
  return true;
}

void DbSession::exec(const std::string& sql) {
  withReconnect([&] {
    QSqlQuery q(database());
    if (!q.exec(toQ(sql))) fail(q.lastError());
  });
}

namespace {
// A statement that writes rows and returns none: its prepared statement can run again as soon as it
// has run (a caller's copy only answers how many rows it changed and the id it made).
bool escreveSemLinhas(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '(')) ++i;
  const auto comeca = [&](std::string_view palavra) {
    if (sql.size() - i <= palavra.size()) return false;
    for (size_t k = 0; k < palavra.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(sql[i + k])) != palavra[k]) return false;
    const char depois = sql[i + palavra.size()];
    return depois == ' ' || depois == '\n' || depois == '\t' || depois == '\r';
  };
  return comeca("insert") || comeca("update") || comeca("delete") || comeca("replace");
}
}  // namespace

QSqlQuery* DbSession::preparado(const std::string& sql) {
  auto it = prepared_.find(sql);
  if (it != prepared_.end()) {
    it->second.uso = ++usos_;
    return &it->second.q;
  }
  QSqlQuery q(database());
  if (!q.prepare(toQ(sql))) fail(q.lastError());
  return &guardarPreparado(sql, std::move(q));
}

QSqlQuery& DbSession::guardarPreparado(const std::string& sql, QSqlQuery q) {
  // The session keeps the statements it runs most; the one used longest ago makes room, so the
  // server never holds more than kPreparadosPorSessao of this connection's.
  if (prepared_.size() >= kPreparadosPorSessao && !prepared_.count(sql)) {
    auto velho = prepared_.begin();
    for (auto c = prepared_.begin(); c != prepared_.end(); ++c)
      if (c->second.uso < velho->second.uso) velho = c;
    prepared_.erase(velho);
  }
  Preparado& p = prepared_[sql];
  p.q = std::move(q);
  p.uso = ++usos_;
  return p.q;
}

void DbSession::esquecerPreparado(const std::string& sql) { prepared_.erase(sql); }

QSqlQuery DbSession::execBound(const std::string& sql, const std::vector<QVariant>& params) {
  return withReconnect([&] {
    QSqlQuery* guardado = escreveSemLinhas(sql) ? preparado(sql) : nullptr;
    QSqlQuery avulso;
    if (!guardado) {
      avulso = QSqlQuery(database());
      if (!avulso.prepare(toQ(sql))) fail(avulso.lastError());
    }
    QSqlQuery& q = guardado ? *guardado : avulso;
    for (size_t i = 0; i < params.size(); ++i) q.bindValue(static_cast<int>(i), params[i]);
    if (!q.exec()) {
      const QSqlError e = q.lastError();
      if (guardado) esquecerPreparado(sql);
      fail(e);
    }
    if (!guardado) return avulso;
    // The caller's copy shares the kept statement: it answers how many rows this run changed and
    // the id it made until the same text runs again (a write returns no rows to be overwritten).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return QSqlQuery(*guardado);
#pragma GCC diagnostic pop
  });
}

void DbSession::lerPreparado(const std::string& sql, const std::vector<QVariant>& params,
                             const std::function<void(QSqlQuery&)>& ler) {
  withReconnect([&] {
    // The kept statement is taken out while its rows are read: the same text read again inside
    // `ler` prepares one apart, and a connection made again meanwhile drops the cache, not it.
    QSqlQuery q;
    if (auto it = prepared_.find(sql); it != prepared_.end()) {
      q = std::move(it->second.q);
      prepared_.erase(it);
    } else {
      q = QSqlQuery(database());
      q.setForwardOnly(true);
      if (!q.prepare(toQ(sql))) fail(q.lastError());
    }
    for (size_t i = 0; i < params.size(); ++i) q.bindValue(static_cast<int>(i), params[i]);
    if (!q.exec()) fail(q.lastError());
    const unsigned long long conexao = conexoes_;
    struct Fim {
      DbSession& s;
      const std::string& sql;
      QSqlQuery& q;
      unsigned long long conexao;
      ~Fim() {
        // The rows let go however `ler` ends; kept again only while its connection lasts.
        q.finish();
        if (s.conexoes_ == conexao) s.guardarPreparado(sql, std::move(q));
      }
    } fim{*this, sql, q, conexao};
    ler(q);
  });
}

QVariant DbSession::execPrepared(const std::string& sql, const std::vector<QVariant>& params) {
  return withReconnect([&] {
    QSqlQuery* guardado = preparado(sql);
    QSqlQuery avulso;
    if (!guardado) {
      avulso = QSqlQuery(database());
      if (!avulso.prepare(toQ(sql))) fail(avulso.lastError());
    }
    QSqlQuery& q = guardado ? *guardado : avulso;
    for (size_t i = 0; i < params.size(); ++i) q.bindValue(static_cast<int>(i), params[i]);
    if (!q.exec()) {
      const QSqlError e = q.lastError();
      if (guardado) esquecerPreparado(sql);
      fail(e);
    }
    QVariant id = q.lastInsertId();
    q.finish();
    return id;
  });
}

QSqlQuery DbSession::query(const std::string& sql) {
  return withReconnect([&] {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(toQ(sql))) fail(q.lastError());
    return q;
  });
}

QVariant DbSession::scalar(const std::string& sql) {
  QSqlQuery q = query(sql);
  if (!q.next()) return {};
  return q.value(0);
}

const char* const DbSession::kMsgDesfeita =
    "A gravação foi desfeita: uma parte dela falhou e não foi concluída.";

void DbSession::begin() {
  // The first statement after a restart is often a save's BEGIN: nothing is open yet, so it may
  // reconnect like any other.
  withReconnect([&] {
    QSqlDatabase db = database();
    if (!db.transaction()) fail(db.lastError());
  });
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
  // Never run again: a COMMIT that lost its answer may have landed.
  lostNow_ = false;
  if (!db.commit()) fail(db.lastError());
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
