#include "app/admin/frm_consulta.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

#include <cctype>
#include <initializer_list>
#include <vector>

#include "app/dm_db.h"
#include "app/ui.h"
#include "platform/db/conta_usuario.h"
#include "platform/db/db_session.h"
#include "platform/db/sql_script.h"
#include "platform/text.h"

namespace {

// The statement as the server reads it, for the checks: comments become a blank, the contents of
// quoted texts and names are dropped (their quotes stay), blanks collapse to one, letters are upper
// case. `executavel` is set when a comment would run as code on this server ("/*!" or "/*M!").
std::string normalizado(const std::string& t, bool& executavel, int& comandos) {
  std::string out;
  comandos = 0;
  auto blank = [&] {
    if (!out.empty() && out.back() != ' ') out += ' ';
  };
  for (size_t i = 0; i < t.size();) {
    const char c = t[i];
    if (c == '\'' || c == '"' || c == '`') {
      const size_t j = platform::db::endOfQuoted(t, i);
      out += c;
      out += c;
      i = j + 1;
    } else if (c == '#' || (c == '-' && t.compare(i, 2, "--") == 0 &&
                            (i + 2 >= t.size() || std::isspace(static_cast<unsigned char>(t[i + 2])) ||
                             std::iscntrl(static_cast<unsigned char>(t[i + 2]))))) {
      while (i < t.size() && t[i] != '\n') ++i;
      blank();
    } else if (c == '/' && t.compare(i, 2, "/*") == 0) {
      if (t.compare(i, 3, "/*!") == 0 || t.compare(i, 4, "/*M!") == 0 || t.compare(i, 4, "/*m!") == 0) executavel = true;
      const size_t fim = t.find("*/", i + 2);
      i = fim == std::string::npos ? t.size() : fim + 2;
      blank();
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      blank();
      ++i;
    } else if (c == ';') {
      // A semicolon ends a statement; anything but blanks after it is a second one.
      ++comandos;
      out += " ; ";
      ++i;
    } else {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      ++i;
    }
  }
  return out;
}

}  // namespace

bool FrmConsulta::somenteConsulta(const std::string& texto) {
  bool executavel = false;
  int pontos = 0;
  std::string n = normalizado(texto, executavel, pontos);
  if (executavel) return false;
  // One trailing semicolon is allowed; anything after it is a second statement.
  std::string s = platform::trim(n);
  if (!s.empty() && s.back() == ';') {
    s = platform::trim(s.substr(0, s.size() - 1));
    --pontos;
  }
  if (pontos != 0 || s.find(';') != std::string::npos) return false;
  if (s.compare(0, 6, "SELECT") != 0 || (s.size() > 6 && (std::isalnum(static_cast<unsigned char>(s[6])) || s[6] == '_')))
    return false;
  // The words of the statement, each other character a word of its own: quotes, comments and
  // blanks then cannot hide an INTO from the check (`into outfile'x'`, `into/**/dumpfile`, `into@v`).
  std::vector<std::string> palavras;
  for (size_t i = 0; i < s.size();) {
    const auto parteDeNome = [&](size_t k) {
      const unsigned char c = static_cast<unsigned char>(s[k]);
      return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
    };
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (parteDeNome(i))
      while (j < s.size() && parteDeNome(j)) ++j;
    palavras.push_back(s.substr(i, j - i));
    i = j;
  }
  for (size_t i = 0; i < palavras.size(); ++i) {
    const std::string& p = palavras[i];
    // INTO in a SELECT only ever names a file or a variable.
    if (p == "INTO" || p == "LOAD_FILE") return false;
    const auto seguida = [&](std::initializer_list<const char*> resto) {
      size_t k = i + 1;
      for (const char* r : resto)
        if (k >= palavras.size() || palavras[k++] != r) return false;
      return true;
    };
    if ((p == "FOR" && seguida({"UPDATE"})) || (p == "LOCK" && seguida({"IN", "SHARE", "MODE"}))) return false;
  }
  return true;
}

bool FrmConsulta::FormCreate() {
  const auto nivel = platform::parseInt(platform::trim(ctx.usuario.sPermiID));
  if (nivel && *nivel <= 1) return true;
  ui.error(kMsgAcesso);
  modalResult = ModalResult::Cancel;
  return false;
}

// One run of the memo's text on a connection of its own, made, used and closed on the worker
// thread (a connection belongs to the thread that opened it). The window's thread reads the
// connection's id to stop the statement, and the outcome once the thread has ended.
struct FrmConsulta::Execucao {
  platform::db::ConnectionSettings conf;
  // The role that reads only ("<banco>#leitura"), taken for the whole connection; empty without a
  // login (the server's own socket as its administrator, which reads in the read-only transaction).
  std::string papel;
  std::string sql;
  double limiteSegundos = 30;

  std::atomic<unsigned long long> idConexao{0};
  // Set when the window closes: a statement not yet sent is not sent.
  std::atomic<bool> cancelada{false};
  std::string erroAbertura;  // the connection could not be made
  bool ok = false;
  QString codigo;  // the server's error number
  QString texto;   // its message
  bool select = false;
  QSqlRecord colunas;
  std::vector<QVector<QVariant>> linhas;

  void rodar(const std::string& nomeConexao) {
    platform::db::DbSession sessao(conf, nomeConexao);
    // The account's level role steps aside for the role that only reads: whatever the text manages
    // to hide, the server lets this connection write nothing and run no routine. A table another
    // connection holds stops the query for seconds, as it does the program's writes.
    std::vector<std::string> inicio;
    if (!papel.empty()) inicio.push_back("SET ROLE '" + papel + "'");
    inicio.push_back(DmDb::ajusteDeEspera());
    sessao.setSessionStatements(inicio);
    if (!sessao.open(&erroAbertura)) {
      if (erroAbertura.empty()) erroAbertura = "não foi possível conectar";
      return;
    }
    {
      QSqlDatabase conexao = sessao.database();
      auto falha = [&](const QSqlQuery& q) {
        const QSqlError e = q.lastError();
        codigo = e.nativeErrorCode();
        texto = e.databaseText().isEmpty() ? e.text() : e.databaseText();
      };
      QSqlQuery preparo(conexao);
      // The server stops the statement at the limit by itself, whatever becomes of this program.
      if (!preparo.exec("SET SESSION max_statement_time = " + QString::number(limiteSegundos, 'f', 3)) ||
          !preparo.exec("SELECT CONNECTION_ID()") || !preparo.next()) {
        falha(preparo);
        return;
      }
      idConexao = preparo.value(0).toULongLong();
      // Whatever the text manages to hide, the server refuses to write inside this transaction.
      if (!preparo.exec("START TRANSACTION READ ONLY")) {
        falha(preparo);
        return;
      }
      if (cancelada) return;
      QSqlQuery q(conexao);
      ok = q.exec(QString::fromStdString(sql));
      if (ok && q.isSelect()) {
        select = true;
        colunas = q.record();
        while (q.next()) {
          QVector<QVariant> linha(colunas.count());
          for (int c = 0; c < colunas.count(); ++c) linha[c] = q.value(c);
          linhas.push_back(std::move(linha));
        }
      }
      if (!ok) falha(q);
      QSqlQuery fim(conexao);
      fim.exec("ROLLBACK");
    }
  }
};

FrmConsulta::~FrmConsulta() {
  interromper();
  if (trabalho_.joinable()) trabalho_.join();
}

void FrmConsulta::executarConsulta() {
  if (execucao_) return;
  BusyCursor busy(ui);
  minhaqry.clear();
  if (!somenteConsulta(Memo1)) {
    changed();
    ui.error(kMsgSomenteSelect);
    return;
  }
  // The query runs as every statement of the program, traced first.
  ctx.dmDb.gravarTrace(Memo1, {});
  auto execucao = std::make_shared<Execucao>();
  execucao->conf = ctx.dmDb.conexaoDoUsuario();
  if (ctx.dmDb.entrouComConta()) execucao->papel = platform::db::papelDeLeitura(ctx.dmDb.databaseName());
  execucao->sql = Memo1;
  execucao->limiteSegundos = limiteSegundos;
  static std::atomic<int> sessoes{0};
  const std::string nome = "consulta-livre-" + std::to_string(++sessoes);
  fechando_ = false;
  execucao_ = execucao;
  // The window keeps answering while the statement runs (its close box stops it); without an
  // event loop (a program with no windows) the run is simply waited for.
  QEventLoop espera;
  QEventLoop* avisar = QCoreApplication::instance() ? &espera : nullptr;
  trabalho_ = std::thread([execucao, nome, avisar] {
    execucao->rodar(nome);
    if (avisar) QMetaObject::invokeMethod(avisar, "quit", Qt::QueuedConnection);
  });
  if (avisar) {
    // A kill that reached the connection just before its statement began stops nothing: once the
    // window is closing it is repeated until the statement is over.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, &espera, [this] {
      if (fechando_) interromper();
    });
    vigia.start(250);
    espera.exec();
  }
  trabalho_.join();
  execucao_.reset();
  const Execucao& e = *execucao;
  changed();
  // Closed while it ran: the statement was stopped on purpose and its outcome is nobody's.
  if (fechando_) return;
  if (!e.erroAbertura.empty()) {
    ui.error(kPrefixoErro + e.erroAbertura);
    return;
  }
  if (!e.ok || !e.codigo.isEmpty()) {
    // The server's "max_statement_time exceeded".
    if (e.codigo == "1969") {
      ui.error(kMsgTempoEsgotado);
      return;
    }
    // What the account may not touch: another database, the server's tables, its files, routines.
    static const QStringList kSemPrivilegio{"1044", "1142", "1143", "1227", "1370"};
    if (kSemPrivilegio.contains(e.codigo)) {
      ui.error(kMsgSomenteSelect);
      return;
    }
    ui.error(kPrefixoErro + e.texto.toStdString());
    return;
  }
  if (e.select) minhaqry.mostrar(e.colunas, e.linhas);
  changed();
  if (minhaqry.rowCount() == 0) ui.message(kMsgSemRegistros);
}

void FrmConsulta::interromper() {
  const auto execucao = execucao_;
  if (!execucao) return;
  execucao->cancelada = true;
  const unsigned long long id = execucao->idConexao;
  if (id == 0) return;
  // The account may stop its own statements; the kill goes on a connection of its own, as the
  // running one is busy. A statement that ended meanwhile makes the kill a no-op.
  static std::atomic<int> sessoes{0};
  platform::db::DbSession sessao(execucao->conf, "consulta-livre-kill-" + std::to_string(++sessoes));
  if (!sessao.open()) return;
  try {
    sessao.exec("KILL QUERY " + std::to_string(id));
  } catch (const platform::db::DbError&) {
    // Already gone: nothing left to stop.
  }
}

void FrmConsulta::FormClose(ModalResult&) {
  fechando_ = true;
  interromper();
  minhaqry.clear();
}

void ResultadoConsulta::mostrar(QSqlRecord colunas, std::vector<QVector<QVariant>> linhas) {
  beginResetModel();
  colunas_ = std::move(colunas);
  linhas_ = std::move(linhas);
  endResetModel();
}

void ResultadoConsulta::clear() {
  beginResetModel();
  colunas_ = QSqlRecord();
  linhas_.clear();
  endResetModel();
}

int ResultadoConsulta::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : static_cast<int>(linhas_.size());
}

int ResultadoConsulta::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : colunas_.count(); }

QVariant ResultadoConsulta::data(const QModelIndex& item, int papel) const {
  if (!item.isValid() || item.row() >= rowCount() || item.column() >= columnCount()) return {};
  if (papel != Qt::DisplayRole && papel != Qt::EditRole) return {};
  return linhas_[item.row()][item.column()];
}

QVariant ResultadoConsulta::headerData(int secao, Qt::Orientation orientacao, int papel) const {
  if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < colunas_.count())
    return colunas_.fieldName(secao);
  return QSqlQueryModel::headerData(secao, orientacao, papel);
}
