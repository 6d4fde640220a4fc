#include "app/dm_db.h"

#include <QDateTime>
#include <QProcess>
#include <QSqlRecord>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "app/erros_banco.h"
#include "app/functions_u.h"
#include "app/esperas.h"
#include "app/versao_esquema.h"
#include "platform/db/client_option_file.h"
#include "platform/db/conta_usuario.h"
#include "platform/codepage.h"
#include "app/ui.h"
#include "platform/db/schema_migrations.h"
#include "platform/db/sql_script.h"
#include "platform/ini_file.h"
#include "platform/gzip_sha.h"
#include "platform/paths.h"
#include "platform/station_id.h"
#include "platform/text.h"

using platform::db::DbError;
using platform::db::fromQ;
using platform::db::toQ;

const char* const DmDb::kTraceFileName = "qry.txt";

namespace {
std::string nextConnectionName() {
  static std::atomic<int> n{0};
  return "dmDb-" + std::to_string(n++);
}

// True when a server listens on the Unix socket.
bool socketAnswers(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

std::string DmDb::msgServidorParado(const std::string& socket) {
  return "O servidor de banco de dados do programa não está em execução (" + socket +
         ").\r\nInicie-o com \"scripts/dbserver.sh start\" ou abra o programa por \"./run.sh\".";
}

DmDb::DmDb() : DmDb(platform::db::ConnectionSettings::fromEnvironment()) {}

// db/esperas.conf states the lock wait once for the program and the server script (app/esperas.h is
// made from it by the build): the program's constant must be the file's, and the standby's wait
// below it.
static_assert(DmDb::kEsperaTravaSegundos == VONDREL_ESPERA_TRAVA_S,
              "DmDb::kEsperaTravaSegundos must be espera_trava_s of db/esperas.conf");
static_assert(VONDREL_ESPERA_RESERVA_MS < VONDREL_ESPERA_TRAVA_S * 1000,
              "db/esperas.conf: espera_reserva_ms must be below espera_trava_s");

std::string DmDb::ajusteDeEspera() {
  const std::string s = std::to_string(kEsperaTravaSegundos);
  return "set session lock_wait_timeout = " + s + ", innodb_lock_wait_timeout = " + s;
}

DmDb::DmDb(platform::db::ConnectionSettings settings)
    : session_(std::make_unique<platform::db::DbSession>(std::move(settings), nextConnectionName())) {
  // A save that meets another station's lock gives up after this wait and is retried once
  // (gravarEmTransacao), so the clerk hears "Outro terminal está gravando" within seconds, not
  // after the server's default of 50 s twice; a table held whole (LOCK TABLES, a long ALTER) is
  // waited for as long, not the server's day. The session applies both to every connection it
  // opens, a reconnect's included.
  session_->setSessionStatements({ajusteDeEspera()});
  // A till that waited for the authority while the server restarted records the answer on a new
  // connection instead of failing every action until the program is restarted.
  session_->setReconnect(true);
  if (!session_->settings().precisaLogin()) {
    std::string erro;
    if (!abrir(erro)) throw DbError(erro);
    // A standby takes only reads, and the server's administrator could still write there: the
    // program opens nothing for work on it, and reads nothing of it first.
    if (platform::db::serverIsReadOnly(*session_)) throw DbError(textoDaReserva());
    LerParametros();
  }
  LoadInitFile();
}

DmDb::~DmDb() = default;

bool DmDb::abrir(std::string& erro) {
  if (session_->open(&erro)) return true;
  // The driver would only name a socket; the operator needs to know it is the program's own
  // server that is down and how to bring it up.
  const auto& s = session_->settings();
  if (s.privateServer && !socketAnswers(s.socket)) erro = msgServidorParado(s.socket);
  return false;
}

void DmDb::LerParametros(bool doDialogo) {
  LeitorCB = getParametro("leitorcodigobarra") == "S";
  insereQuantidade = !(getParametro("umnota") == "1");
  nomeimpressora = getParametro("impressora");
  imprimecnpj = getParametro("imprimicnpj") == "S";
  largbobina = getParametro("tipoimpressora") == "0" ? (doDialogo ? 290 : 280) : 180;
}

void DmDb::LoadInitFile() {
  platform::IniFile ini(platform::paths::windowsFolder() / "corvanex.ini", false);
  const std::string s = "vondrel";
  sServidor = ini.readString(s, "SERVIDOR");
  sBanco = ini.readString(s, "BANCO");
  sArquivo = ini.readString(s, "ARQUIVO");
  sSenha = ini.readString(s, "SENHA");
  sPorta = ini.readString(s, "PORTA");
  sUserDb = ini.readString(s, "USERDB");
  sDir = ini.readString(s, "DIR");
  StrCaption = ini.readString(s, "CAPTION");
  StrAuxCaption = ini.readString(s, "AUXCAPTION");
  sCidade = ini.readString(s, "CIDADE");
  sPdv = ini.readString(s, "PDV");
  sEndereco = ini.readString(s, "ENDNOTA");
  sPorta1 = ini.readString(s, "PORTA1");
  sImagens = ini.readString(s, "IMAGENS");
  sBackup = ini.readString(s, "BACKUP");
  sTelefone = ini.readString(s, "TELNOTA");
  sDataUltimaParcela = ini.readString(s, "DATAULTIMAPARCELA");
}

void DmDb::gravaTrace(const std::string& sql) {
  // The trace only helps to find a statement afterwards: a folder that is read-only, full or gone
  // must never stop a sale, so a failure is noted once on the error output and the statement runs.
  // The file stays open between statements (a sale runs several): rewriting it costs a write, not
  // a create and truncate of the file each time.
  const auto file = platform::paths::installFolder() / kTraceFileName;
  const bool gravou = trace_.rewrite(file, sql);
  if (!gravou && !traceFalhou_) {
    std::cerr << "vondrel: não foi possível gravar o arquivo " << file.string()
              << "; os comandos seguem sem ele\n";
  }
  traceFalhou_ = !gravou;
}

void DmDb::anotaErroNoTrace(const std::string& textoDoServidor) {
  if (traceFalhou_) return;
  trace_.append(platform::paths::installFolder() / kTraceFileName, "\r\n-- " + textoDoServidor + "\r\n");
}

namespace {
// The table a writing statement names ("insert into t", "update t", "delete from t"); empty for
// any other statement.
std::string tabelaDoComando(const std::string& sql) {
  std::istringstream in(sql);
  std::string a, b, c;
  in >> a >> b >> c;
  a = platform::lower(a);
  b = platform::lower(b);
  std::string t;
  if ((a == "insert" || a == "replace") && b == "into") t = c;
  else if (a == "insert" || a == "replace") t = b;
  else if (a == "update") t = b;
  else if (a == "delete" && b == "from") t = c;
  t = t.substr(0, t.find('('));
  t.erase(std::remove(t.begin(), t.end(), '`'), t.end());
  if (const size_t p = t.rfind('.'); p != std::string::npos) t = t.substr(p + 1);
  return t;
}

const char* const kErroSql = erros_banco::kAberturaErroSql;
}  // namespace

DbError DmDb::erroDeGravacao(const std::string& tabela, const std::string& textoDoServidor,
                             const std::string& semNome) {
  // A connection that could not be made again already carries the clerk's whole text.
  if (platform::db::ehConexaoNaoRefeita(textoDoServidor)) return DbError(textoDoServidor);
  std::string frase;
  try {
    frase = mensagemDoErro(tabela, textoDoServidor);
  } catch (const std::exception&) {
    // The connection may be the thing that failed; the error then keeps the server's text.
  }
  if (frase.empty()) {
    // A standby's refusal names the primary it follows, as the server script records it.
    if (erros_banco::ler(textoDoServidor).tipo == erros_banco::Tipo::SomenteLeitura) {
      try {
        return DbError(textoDaReserva() + "\r\nDetalhes: " + textoDoServidor);
      } catch (const std::exception&) {
      }
    }
    frase = erros_banco::fraseDoServidor(textoDoServidor);
  }
  return DbError(frase.empty() ? semNome : frase);
}

void DmDb::executarSql(const std::string& comando_sql) {
  gravaTrace(comando_sql);
  try {
    session_->exec(comando_sql);
  } catch (const platform::db::ConexaoNaoRefeita&) {
    // Told whole, and its kind kept: a caller whose work reached the outside tells its own sentence.
    throw;
  } catch (const DbError& e) {
    anotaErroNoTrace(e.what());
    throw erroDeGravacao(tabelaDoComando(comando_sql), e.what(), kErroSql + std::string(e.what()));
  }
}

namespace {
// A bound value as the statement's text would carry it.
std::string literalSql(const QVariant& v) {
  if (v.isNull()) return "NULL";
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return platform::replaceAll(platform::floatToStr(v.toDouble()), ",", ".");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return v.toString().toStdString();
    case QMetaType::Bool:
      return v.toBool() ? "1" : "0";
    case QMetaType::QDate:
      return "'" + v.toDate().toString("yyyy-MM-dd").toStdString() + "'";
    case QMetaType::QDateTime:
      return "'" + v.toDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString() + "'";
    default:
      return FunctionsU::Aspas(v.toString().toStdString());
  }
}

bool ehSenha(const std::string& nome) { return platform::lower(nome).find("senha") != std::string::npos; }

bool letraDeNome(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// What the trace shows for a password: never the value, nor its hash.
const char* const kSenhaNoTrace = "'***'";

// The statement with each placeholder outside quoted text replaced by its value's literal: `?`
// takes the next value, a named one (":nome") the value of its name (names numbered in the order
// they first appear, as the values are bound). A value bound under a name that holds "senha", in
// any case, is written '***'; so is the value of a `?` whose entry in `mascarar` is set.
std::string comValores(const std::string& sql, const std::vector<QVariant>& valores,
                       const std::vector<bool>& mascarar = {}) {
  std::string out;
  size_t k = 0;
  std::vector<std::string> nomes;
  char aspa = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (aspa) {
      out += c;
      if (c == '\\' && i + 1 < sql.size()) out += sql[++i];
      else if (c == aspa) aspa = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      aspa = c;
      out += c;
    } else if (c == '?' && k < valores.size()) {
      const bool oculto = k < mascarar.size() && mascarar[k];
      out += oculto ? std::string(kSenhaNoTrace) : literalSql(valores[k]);
      ++k;
    } else if (c == ':' && i + 1 < sql.size() && letraDeNome(sql[i + 1]) &&
               !std::isdigit(static_cast<unsigned char>(sql[i + 1])) && (i == 0 || sql[i - 1] != ':')) {
      size_t fim = i + 1;
      while (fim < sql.size() && letraDeNome(sql[fim])) ++fim;
      const std::string nome = sql.substr(i + 1, fim - i - 1);
      auto it = std::find(nomes.begin(), nomes.end(), nome);
      const size_t n = static_cast<size_t>(it - nomes.begin());
      if (it == nomes.end()) nomes.push_back(nome);
      if (ehSenha(nome)) out += kSenhaNoTrace;
      else if (n < valores.size()) out += literalSql(valores[n]);
      else out += sql.substr(i, fim - i);
      i = fim - 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Which values of a row go to the trace as '***': those of a column that holds a password.
std::vector<bool> senhasDaLinha(const std::vector<std::string>& colunas) {
  std::vector<bool> m;
  for (const auto& c : colunas) m.push_back(ehSenha(c));
  return m;
}
}  // namespace

void DmDb::executarSql(const std::string& comando_sql, const std::vector<QVariant>& valores) {
  gravaTrace(comValores(comando_sql, valores));
  try {
    session_->execBound(comando_sql, valores);
  } catch (const platform::db::ConexaoNaoRefeita&) {
    // Told whole, and its kind kept: a caller whose work reached the outside tells its own sentence.
    throw;
  } catch (const DbError& e) {
    anotaErroNoTrace(e.what());
    throw erroDeGravacao(tabelaDoComando(comando_sql), e.what(), kErroSql + std::string(e.what()));
  }
}

void DmDb::gravarTrace(const std::string& comando_sql, const std::vector<QVariant>& valores) {
  gravaTrace(comValores(comando_sql, valores));
}

int DmDb::GetAutoIncremento(const std::string& tabela) {
  // The server keeps table names in lower case; the program names tables in any case.
  QVariant v = session_->scalar("select auto_increment from information_schema.tables where table_name = " +
                                FunctionsU::Aspas(platform::lower(tabela)) +
                                "and table_schema = " + FunctionsU::Aspas(databaseName()));
  return v.isValid() ? v.toInt() : 0;
}

std::string DmDb::getCampoTabela(const std::string& sql) {
  QVariant v = session_->scalar(sql);
  return v.isValid() && !v.isNull() ? fromQ(v.toString()) : std::string();
}

std::filesystem::path DmDb::pastaImagens() const { return platform::paths::imagesFolder(sImagens); }

std::string DmDb::logoDosRecibos() {
  if (getParametro("imprimilogo") != "S") return {};
  const auto logo = platform::paths::findAnyCase(pastaImagens() / "logo.bmp");
  std::error_code ec;
  return std::filesystem::is_regular_file(logo, ec) ? logo.string() : std::string();
}

std::string DmDb::getParametro(const std::string& campo) {
  QSqlQuery q = session_->query("select * from parametros");
  if (!q.next()) return {};
  QSqlRecord r = q.record();
  for (int i = 0; i < r.count(); ++i)
    if (platform::equalsIgnoreCase(fromQ(r.fieldName(i)), campo))
      return q.value(i).isNull() ? std::string() : fromQ(q.value(i).toString());
  return {};
}

void DmDb::InsArquivoLog(const std::string& ACAO, const std::string& CAMPOSTRING, const std::string& CAMPOCHAR,
                         int AGENTE_ID, int CAMPOID, double VALOR, double CAMPOFLOAT,
                         const platform::DateTime& DATA, const platform::DateTime& HORA) {
  auto data = [](const platform::DateTime& d) {
    return d.date.isNull() ? QVariant() : QVariant(toQ(platform::toIsoDate(d.date)));
  };
  inserirRegistro("arquivolog", {{"AGENTE_ID", AGENTE_ID},
                                 {"ACAO", toQ(ACAO)},
                                 {"VALOR", VALOR},
                                 {"CAMPOSTRING", toQ(CAMPOSTRING)},
                                 {"CAMPOFLOAT", CAMPOFLOAT},
                                 {"DATA", data(DATA)},
                                 {"HORA", data(HORA)},
                                 {"CAMPOCHAR", toQ(CAMPOCHAR)},
                                 {"CAMPOID", CAMPOID}});
}

int DmDb::codIBGEtoIDcidade(const std::string& codibge) {
  auto codigo = platform::parseInt(codibge);
  if (!codigo) return 0;
  // The place abroad (9999999) is one row per country: its code alone names none of them.
  QSqlQuery q = session_->execBound("select CIDADE_ID from cidades where COD_IBGE_CIDADE = ? and UF_SIGLA <> 'EX' limit 1",
                                    {QVariant(static_cast<qlonglong>(*codigo))});
  return q.next() ? q.value(0).toInt() : 0;
}

void DmDb::AtualizarValores() { session_->exec("call ATUALIZA_VALORES();"); }

int DmDb::novoID() {
  QVariant v = session_->scalar("select NOVACHAVE()");
  return v.isValid() ? v.toInt() : 0;
}

const int DmDb::kVersaoDoEsquema = VONDREL_SCHEMA_VERSION;

std::string DmDb::msgVersaoAntiga(const std::string& nome, int versao, int precisa) {
  return "O banco de dados " + nome + " está na versão " + std::to_string(versao) +
         " e este programa precisa da versão " + std::to_string(precisa) +
         ". Rode scripts/dbserver.sh start para atualizá-lo.";
}

std::string DmDb::msgVersaoNova(const std::string& nome, int versao, int programa) {
  return "O banco de dados " + nome + " está na versão " + std::to_string(versao) +
         ", mais nova que a deste programa (" + std::to_string(programa) + "). Atualize o programa.";
}

const char* const DmDb::kPrimarioDesconhecido = "outro servidor";

std::string DmDb::msgServidorReserva(const std::string& primario) { return erros_banco::fraseServidorReserva(primario); }

std::string DmDb::textoDaReserva() {
  // The server script keeps, on a standby only, the primary it follows; every account may read it.
  // A table missing or not readable (a standby made by hand) still refuses, without the name.
  std::string primario;
  try {
    const QVariant v = session_->scalar("select primario from vondrel_servidor.papel where papel = 'reserva' limit 1");
    if (v.isValid() && !v.isNull()) primario = fromQ(v.toString());
  } catch (const std::exception&) {
  }
  // Only the name goes into the operator's text: no line break or other control character.
  primario.erase(std::remove_if(primario.begin(), primario.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }),
                 primario.end());
  primario = platform::trim(primario);
  return msgServidorReserva(primario.empty() ? kPrimarioDesconhecido : primario);
}

DmDb::Entrada DmDb::conferirEsquema(std::string& erro) {
  platform::db::ServerState estado;
  try {
    estado = platform::db::serverState(*session_);
  } catch (const std::exception& e) {
    erro = e.what();
    return Entrada::VersaoErrada;
  }
  if (estado.readOnly) {
    // A standby: whatever its database holds, no login, no parameter, no access counted there.
    erro = textoDaReserva();
    return Entrada::Reserva;
  }
  const int versao = estado.schemaVersion;
  if (versao > kVersaoDoEsquema) {
    erro = msgVersaoNova(databaseName(), versao, kVersaoDoEsquema);
    return Entrada::VersaoErrada;
  }
  if (versao < kVersaoDoEsquema) {
    // Migrations need the server's administrator; the station's account only reads and writes rows.
    erro = msgVersaoAntiga(databaseName(), versao, kVersaoDoEsquema);
    return Entrada::VersaoErrada;
  }
  return Entrada::Aceito;
}

bool DmDb::Conectar(std::string& ErroSTR) {
  session_->close();
  bool ok = abrir(ErroSTR);
  if (ok && conferirEsquema(ErroSTR) != Entrada::Aceito) {
    // Nothing opens on a database of another version, nor on a standby, and the update script
    // waits for one that matches.
    session_->close();
    return false;
  }
  return ok;
}

const char* const DmDb::kMsgLoginInvalido = "O Login ou Senha digitados está inválido";

std::string DmDb::msgLoginBloqueado(const std::string& login) {
  return "O login " + login +
         " foi bloqueado depois de 5 senhas erradas seguidas. Peça a um usuário de nível 1 que o desbloqueie em "
         "Usuários.";
}

namespace {
using Entrada = DmDb::Entrada;

// The server's answer to an account's connect (or to its first statement) as a login's outcome.
DmDb::ResultadoEntrada recusaDoServidor(int codigo, const std::string& erro, const std::string& login = {}) {
  switch (codigo) {
    case 4150:  // blocked after too many wrong passwords in a row (the server's max_password_errors)
      return {Entrada::Recusado, DmDb::msgLoginBloqueado(login), {}, {}, {}};
    case 1045:  // no such account, or a wrong password
    case 4151:  // the account is locked (a user no longer active)
    case 1044:  // the account may not use the database
    case 1698:  // an account without a password
      return {Entrada::Recusado, DmDb::kMsgLoginInvalido, {}, {}, {}};
    case 1862:  // the password must be changed: refused at connect
    case 1820:  // the same, on a server that lets the account in to change it
      return {Entrada::SenhaProvisoria, {}, {}, {}, {}};
    default:
      return {Entrada::Falhou, erro, {}, {}, {}};
  }
}

// The level of the role the account connected with ("<banco>#nivelN"); empty for any other.
std::string nivelDoPapel(const std::string& banco, const std::string& papel) {
  for (int n = 1; n <= 3; ++n)
    if (papel == platform::db::papelDoNivel(banco, n)) return std::to_string(n);
  return {};
}

// On the account's own connection `db`: its level, its row's id and login, and the access counted.
// Outcome Aceito with the fields, or the refusal the connection met (a temporary password meets
// it at the first statement when the server lets such an account in).
// `conferir` (the server's state and the schema's version, where the account's connection is the
// session) runs once the server has let the account run a statement, before anything is read:
// anything but Aceito, with its text, ends the login there.
DmDb::ResultadoEntrada lerUsuarioDaConta(QSqlDatabase db, const std::string& banco, const std::string& conta,
                                         const std::function<Entrada(std::string&)>& conferir) {
  QSqlQuery q(db);
  if (!q.exec("SELECT CURRENT_ROLE()"))
    return recusaDoServidor(q.lastError().nativeErrorCode().toInt(), platform::db::fromQ(q.lastError().text()));
  const std::string nivel = q.next() && !q.value(0).isNull() ? nivelDoPapel(banco, fromQ(q.value(0).toString())) : "";
  // An account without its level's role (a leftover, another database's) is nobody here.
  if (nivel.empty()) return {Entrada::Recusado, DmDb::kMsgLoginInvalido, {}, {}, {}};
  if (conferir) {
    std::string erro;
    if (const Entrada e = conferir(erro); e != Entrada::Aceito) return {e, erro, {}, {}, {}};
  }
  q.prepare("SELECT USUARIO_ID, LOGIN_USER FROM usuario WHERE CONTA = ? AND ATIVO = 'S'");
  q.addBindValue(toQ(conta));
  if (!q.exec()) return {Entrada::Falhou, fromQ(q.lastError().text()), {}, {}, {}};
  if (!q.next()) return {Entrada::Recusado, DmDb::kMsgLoginInvalido, {}, {}, {}};
  DmDb::ResultadoEntrada r{Entrada::Aceito, {}, fromQ(q.value(1).toString()), fromQ(q.value(0).toString()), nivel};
  QSqlQuery acesso(db);
  acesso.prepare("CALL vondrel_registrar_acesso(?)");
  acesso.addBindValue(q.value(0));
  if (!acesso.exec()) return {Entrada::Falhou, DmDb::textoParaOperador(fromQ(acesso.lastError().text())), {}, {}, {}};
  return r;
}
}  // namespace

DmDb::ResultadoEntrada DmDb::entrar(const std::string& login, const std::string& senha) {
  // Whatever this attempt comes to, the previous login's account is no longer the operator's.
  contaDoUsuario_.reset();
  const std::string banco = databaseName();
  const platform::db::ContaDoLogin conta = platform::db::contaDoLogin(banco, login);
  if (session_->settings().precisaLogin()) {
    // The session is the person's: a refused attempt leaves it closed, with no password.
    session_->close();
    auto recusar = [this](ResultadoEntrada r) {
      session_->close();
      session_->setCredentials({}, {});
      return r;
    };
    if (!conta.aceita()) return recusar({Entrada::Recusado, kMsgLoginInvalido, {}, {}, {}});
    session_->setCredentials(conta.conta, senha);
    std::string erro;
    if (!abrir(erro)) return recusar(recusaDoServidor(session_->openErrorCode(), erro, login));
    ResultadoEntrada r = lerUsuarioDaConta(session_->database(), banco, conta.conta,
                                           [this](std::string& e) { return conferirEsquema(e); });
    if (r.situacao != Entrada::Aceito) return recusar(r);
    LerParametros();
    contaDoUsuario_ = std::make_unique<platform::db::ConnectionSettings>(session_->settings());
    return r;
  }
  // The program's own server: the session (the server's administrator) reconnects and checks the
  // schema as it always did; the account itself answers for the password.
  std::string erro;
  session_->close();
  if (!abrir(erro)) return {Entrada::Falhou, erro, {}, {}, {}};
  if (const Entrada e = conferirEsquema(erro); e != Entrada::Aceito) {
    session_->close();
    return {e, erro, {}, {}, {}};
  }
  if (!conta.aceita()) return {Entrada::Recusado, kMsgLoginInvalido, {}, {}, {}};
  platform::db::ConnectionSettings daConta = session_->settings();
  daConta.user = conta.conta;
  daConta.password = senha;
  // The account's connections beside the session (the free query, the backups) are the person's,
  // and their refusals speak of the person.
  daConta.loginDaPessoa = true;
  ResultadoEntrada r;
  {
    platform::db::DbSession verificacao(daConta, nextConnectionName());
    verificacao.setSessionStatements({ajusteDeEspera()});
    if (!verificacao.open(&erro)) return recusaDoServidor(verificacao.openErrorCode(), erro, login);
    r = lerUsuarioDaConta(verificacao.database(), banco, conta.conta, {});
  }
  if (r.situacao == Entrada::Aceito) contaDoUsuario_ = std::make_unique<platform::db::ConnectionSettings>(daConta);
  return r;
}

platform::db::ConnectionSettings DmDb::conexaoDoUsuario() const {
  if (!contaDoUsuario_) return session_->settings();
  // The account of the login on the server the session dials now (a reconnect may have followed a
  // replaced station file).
  platform::db::ConnectionSettings s = *contaDoUsuario_;
  const platform::db::ConnectionSettings& atual = session_->settings();
  s.host = atual.host;
  s.port = atual.port;
  s.socket = atual.socket;
  s.tls = atual.tls;
  s.sslCa = atual.sslCa;
  return s;
}

std::string DmDb::trocarSenhaProvisoria(const std::string& login, const std::string& provisoria,
                                       const std::string& nova) {
  if (nova.empty()) return "Digite a nova senha.";
  const platform::db::ContaDoLogin conta = platform::db::contaDoLogin(databaseName(), login);
  if (!conta.aceita()) return kMsgLoginInvalido;
  platform::db::ConnectionSettings daConta = session_->settings();
  daConta.user = conta.conta;
  daConta.password = provisoria;
  std::unique_ptr<platform::db::ClientOptionFile> opcoes;
  try {
    opcoes = std::make_unique<platform::db::ClientOptionFile>(daConta);
  } catch (const std::exception& e) {
    return e.what();
  }
  // The new password travels on the tool's standard input, never on a command line, and only as
  // the server's hash of its UTF-8 bytes (the bytes a login sends), as the users window sends it:
  // a star and hexadecimal digits, which no quote, backslash or server mode (NO_BACKSLASH_ESCAPES)
  // can change. Once it is set the server lets the session do the rest: every host entry of the
  // account takes it.
  const std::string hash = platform::db::hashNativo(nova);
  const std::string comandos =
      "SET PASSWORD = '" + hash + "';\nCALL `" + databaseName() + "`.vondrel_igualar_senha('" + hash + "');\n";
  QProcess cliente;
  cliente.setProgram("mariadb");
  cliente.setArguments({toQ(opcoes->argument()), "--connect-expired-password", "--batch", "--silent"});
  cliente.start();
  if (!cliente.waitForStarted(30000))
    return "Não foi possível executar mariadb: " + fromQ(cliente.errorString());
  cliente.write(comandos.data(), static_cast<qint64>(comandos.size()));
  cliente.closeWriteChannel();
  if (!cliente.waitForFinished(60000)) {
    cliente.kill();
    cliente.waitForFinished(5000);
    return "O servidor não respondeu à troca de senha.";
  }
  if (cliente.exitStatus() == QProcess::NormalExit && cliente.exitCode() == 0) return {};
  const std::string mensagem = platform::trim(fromQ(QString::fromUtf8(cliente.readAllStandardError())));
  // A standby refuses every change (read_only); an account whose password must be changed may run
  // nothing else there, so it cannot read which primary the standby follows either.
  if (mensagem.find("ERROR 1290") != std::string::npos && mensagem.find("--read-only") != std::string::npos)
    return msgServidorReserva(kPrimarioDesconhecido);
  return "A senha não foi trocada: " + (mensagem.empty() ? "o cliente do servidor falhou." : mensagem);
}

const char* const DmDb::kMsgSenhaAtualErrada = "A senha atual não confere.";

std::string DmDb::alterarSenha(const std::string& login, const std::string& atual, const std::string& nova) {
  if (nova.empty()) return "Digite a Nova Senha";
  const platform::db::ContaDoLogin conta = platform::db::contaDoLogin(databaseName(), login);
  if (!conta.aceita()) return kMsgSenhaAtualErrada;
  // The account's new password reaches the connections that log in with it again.
  auto guardarNova = [&] {
    if (session_->settings().user == conta.conta) session_->setCredentials(conta.conta, nova);
    if (contaDoUsuario_ && contaDoUsuario_->user == conta.conta) contaDoUsuario_->password = nova;
  };
  platform::db::ConnectionSettings daConta = session_->settings();
  daConta.user = conta.conta;
  daConta.password = atual;
  daConta.loginDaPessoa = true;
  // Only a connection of the account itself, opened with `atual`, may change its password: the
  // server's own check of the current password, whatever level the person has.
  bool provisoria = false;
  std::string erro;
  {
    platform::db::DbSession propria(daConta, nextConnectionName());
    propria.setSessionStatements({ajusteDeEspera()});
    if (!propria.open(&erro)) {
      switch (propria.openErrorCode()) {
        case 1045: return kMsgSenhaAtualErrada;  // a wrong password (or an account gone)
        case 1862:
        case 1820: provisoria = true; break;  // given a temporary password meanwhile: its own road below
        default: return "A senha não foi trocada: " + erro;
      }
    } else {
      QSqlQuery q(propria.database());
      // Only the server's hash of the UTF-8 bytes travels: a star and hexadecimal digits.
      const std::string hash = platform::db::hashNativo(nova);
      if (!q.exec(toQ("SET PASSWORD = '" + hash + "'"))) {
        const int codigo = q.lastError().nativeErrorCode().toInt();
        if (codigo == 1290) return msgServidorReserva(kPrimarioDesconhecido);
        if (codigo != 1820) return "A senha não foi trocada: " + fromQ(q.lastError().text());
        provisoria = true;
      } else {
        guardarNova();
        // Every host entry of the account takes it; where that fails, the one the login matched has it.
        if (!q.exec(toQ("CALL `" + databaseName() + "`.vondrel_igualar_senha('" + hash + "')")))
          return "A senha foi trocada, mas não em todas as entradas da conta no servidor (" +
                 textoParaOperador(fromQ(q.lastError().text())) + "). Rode scripts/dbserver.sh start.";
        return {};
      }
    }
  }
  // An account whose password must be changed speaks only to the server's own client.
  if (provisoria) {
    erro = trocarSenhaProvisoria(login, atual, nova);
    if (erro.find("ERROR 1045") != std::string::npos) return kMsgSenhaAtualErrada;
    if (!erro.empty()) return erro;
    guardarNova();
  }
  return {};
}

void DmDb::mostrarReconexaoEm(Ui* ui) {
  if (!ui) {
    session_->setAvisoReconexao({});
    session_->setDesistencia({});
    return;
  }
  session_->setDesistencia([this, ui] {
    if (!ui->progressExit()) return false;
    if (sairNaReconexao_) sairNaReconexao_();
    return true;
  });
  session_->setAvisoReconexao([ui, mostrando = false](const std::string& texto) mutable {
    if (!texto.empty()) {
      ui->progress(texto, 0, 0);
      mostrando = true;
    } else if (mostrando) {
      ui->progressEnd();
      mostrando = false;
    }
  });
}

std::string DmDb::msgScriptMudaEstrutura(const std::string& arquivo, const std::string& comando) {
  return "O script de atualização " + arquivo + " muda a estrutura do banco (" + comando +
         "): isso se faz no servidor, com scripts/dbserver.sh start. Nada foi aplicado.";
}

std::string DmDb::msgScriptNaoAplicado(const std::string& arquivo, const std::string& frase) {
  return "O script de atualização " + arquivo + " não foi aplicado: " + frase +
         ". Nada dele foi gravado; corrija o arquivo ou apague-o.";
}

std::string DmDb::msgScriptIlegivel(const std::string& arquivo, const std::string& motivo) {
  return "Não foi possível ler o script de atualização " + arquivo + ": " + motivo + ".";
}

namespace {
// The first words of a statement, upper case, past the comments the client drops (versioned code,
// "/*!40101 SET … */", is read as the code it holds).
std::vector<std::string> palavrasIniciais(const std::string& sql, size_t quantas) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < sql.size() && out.size() < quantas) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c) || c == '(') {
      ++i;
    } else if (sql.compare(i, 3, "/*!") == 0) {
      i += 3;
      while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
    } else if (sql.compare(i, 2, "/*") == 0) {
      const size_t fim = sql.find("*/", i + 2);
      i = fim == std::string::npos ? sql.size() : fim + 2;
    } else {
      size_t fim = i;
      while (fim < sql.size() &&
             (std::isalnum(static_cast<unsigned char>(sql[fim])) || sql[fim] == '_' || sql[fim] == '@'))
        ++fim;
      if (fim == i) break;
      out.push_back(platform::upper(sql.substr(i, fim - i)));
      i = fim;
    }
  }
  return out;
}

// Why a file could not be read, in the operator's words.
std::string motivoDoErro(int erro) {
  switch (erro) {
    case EACCES:
    case EPERM: return "sem permissão de leitura";
    case EISDIR: return "é uma pasta, não um arquivo";
    case ENOENT: return "o arquivo não existe (atalho para um arquivo que sumiu)";
    case ELOOP: return "atalho que aponta para si mesmo";
    case EIO: return "erro de leitura do disco";
    default: return std::strerror(erro);
  }
}

// A script far past any real data correction is refused before it is read whole.
constexpr std::uintmax_t kMaiorScript = 64ull * 1024 * 1024;

// The record of the same script is there (the other station's row, committed while this one waited).
struct ScriptJaRegistrado {};
}  // namespace

std::string DmDb::comandoQueConfirmaSozinho(const std::string& statement) {
  const std::vector<std::string> p = palavrasIniciais(statement, 3);
  if (p.empty()) return {};
  const std::string& a = p[0];
  const std::string b = p.size() > 1 ? p[1] : std::string();
  // The server ends the open transaction before these (and commits them at once): inside the
  // script's transaction they would land its earlier statements without the record, and stay after
  // a failure further on. USE would leave the program's connection on another database.
  static const char* const comSegunda[] = {"CREATE", "ALTER", "DROP", "RENAME", "TRUNCATE", "LOCK", "UNLOCK"};
  for (const char* k : comSegunda)
    if (a == k) {
      // "CREATE OR REPLACE", "CREATE TEMPORARY TABLE", "DROP INDEX": with the object's kind.
      std::string segunda = b;
      if ((b == "OR" || b == "TEMPORARY" || b == "UNIQUE" || b == "DEFINER") && p.size() > 2) segunda = b + " " + p[2];
      return segunda.empty() ? a : a + " " + segunda;
    }
  static const char* const sozinhos[] = {"GRANT",    "REVOKE",    "FLUSH",  "ANALYZE",  "OPTIMIZE", "REPAIR",
                                         "INSTALL",  "UNINSTALL", "COMMIT", "ROLLBACK", "BEGIN",    "XA",
                                         "RESET",    "PURGE",     "CHANGE", "CACHE",    "SHUTDOWN", "USE"};
  for (const char* k : sozinhos)
    if (a == k) return a;
  if (a == "START" && b == "TRANSACTION") return "START TRANSACTION";
  if (a == "LOAD" && b == "INDEX") return "LOAD INDEX";
  if (a == "SET" && (b == "AUTOCOMMIT" || b == "@@AUTOCOMMIT" || b == "PASSWORD" || b == "ROLE" || b == "DEFAULT"))
    return "SET " + b;
  return {};
}

bool DmDb::conectadoComoAdministrador() {
  try {
    const QVariant v = session_->scalar(
        "SELECT COUNT(*) FROM information_schema.USER_PRIVILEGES WHERE GRANTEE = CONCAT('''', "
        "SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''') "
        "AND PRIVILEGE_TYPE = 'CREATE USER'");
    return v.isValid() && v.toInt() > 0;
  } catch (const std::exception&) {
    return false;
  }
}

DmDb::ResultadoScript DmDb::AtualizaBancoDados(const std::string& usuario, const std::string& nivel) {
  namespace fs = std::filesystem;
  ResultadoScript r;
  const fs::path script = platform::paths::executableSibling("script.sql");
  const std::string nome = script.string();
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(script, ec);
  if (ec || st.type() == fs::file_type::not_found) return r;
  // Only who may change every row: the script is a data correction for the whole shop.
  if (platform::trim(nivel) != "1" && !conectadoComoAdministrador()) {
    r.situacao = SituacaoScript::Adiado;
    return r;
  }
  r.situacao = SituacaoScript::Ilegivel;
  if (fs::is_directory(script, ec)) {
    r.mensagem = msgScriptIlegivel(nome, motivoDoErro(EISDIR));
    return r;
  }
  std::string bytes;
  {
    errno = 0;
    std::ifstream in(script, std::ios::binary);
    if (!in) {
      r.mensagem = msgScriptIlegivel(nome, motivoDoErro(errno ? errno : EACCES));
      return r;
    }
    const std::uintmax_t tamanho = fs::file_size(script, ec);
    if (!ec && tamanho > kMaiorScript) {
      r.mensagem = msgScriptIlegivel(nome, "o arquivo passa de 64 MB e não é um script de atualização");
      return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
      r.mensagem = msgScriptIlegivel(nome, motivoDoErro(errno ? errno : EIO));
      return r;
    }
    bytes = ss.str();
  }
  const std::string sha = platform::sha256Hex(bytes);
  // Scripts saved by a Windows editor may be in Windows-1252; the connection speaks UTF-8.
  const std::string texto = platform::isValidUtf8(bytes) ? bytes : platform::cp1252ToUtf8(bytes);
  const platform::db::SplitScript partes = platform::db::splitSqlScriptWithLines(texto);
  r.situacao = SituacaoScript::Recusado;
  if (partes.unclosedQuoteLine > 0) {
    r.mensagem = msgScriptNaoAplicado(
        nome, "as aspas abertas na linha " + std::to_string(partes.unclosedQuoteLine) + " não se fecham");
    return r;
  }
  if (partes.unclosedCommentLine > 0) {
    r.mensagem = msgScriptNaoAplicado(
        nome, "o comentário aberto na linha " + std::to_string(partes.unclosedCommentLine) + " não se fecha");
    return r;
  }
  auto apagar = [&] {
    std::error_code e;
    fs::remove(script, e);
  };
  if (partes.statements.empty()) {
    r.situacao = SituacaoScript::Vazio;
    apagar();
    return r;
  }
  for (const auto& s : partes.statements) {
    const std::string comando = comandoQueConfirmaSozinho(s.text);
    if (!comando.empty()) {
      r.mensagem = msgScriptMudaEstrutura(nome, comando);
      return r;
    }
  }
  r.situacao = SituacaoScript::Falhou;
  int linhaDaFalha = 0;
  try {
    QSqlQuery q = session_->execBound("select count(*) from script_atualizacao where SHA256 = ?", {toQ(sha)});
    if (q.next() && q.value(0).toInt() > 0) {
      r.situacao = SituacaoScript::JaAplicado;
      apagar();
      return r;
    }
    // Another station applying the same script holds its record's key until it commits: this
    // one's insert waits for it (longer than a sale waits for a row), then finds it.
    session_->exec("set session innodb_lock_wait_timeout = 120");
    struct Restaura {
      DmDb& db;
      ~Restaura() {
        try {
          db.session_->exec("set session innodb_lock_wait_timeout = " + std::to_string(kEsperaTravaSegundos));
        } catch (const std::exception&) {
          // A connection lost meanwhile comes back with the session's own settings.
        }
      }
    } restaura{*this};
    gravarEmTransacao([&] {
      linhaDaFalha = 0;
      try {
        session_->execBound(
            "insert into script_atualizacao (ARQUIVO, SHA256, USUARIO, ESTACAO, APLICADO) values (?, ?, ?, ?, now())",
            {toQ(script.filename().string()), toQ(sha), toQ(usuario), toQ(platform::station::id())});
      } catch (const DbError& e) {
        if (erros_banco::ler(e.what()).tipo == erros_banco::Tipo::Duplicado) throw ScriptJaRegistrado{};
        throw;
      }
      for (const auto& s : partes.statements) {
        linhaDaFalha = s.line;
        session_->exec(s.text);
      }
      linhaDaFalha = 0;
    });
  } catch (const ScriptJaRegistrado&) {
    r.situacao = SituacaoScript::JaAplicado;
    apagar();
    return r;
  } catch (const std::exception& e) {
    std::string frase = erros_banco::paraOperador(e.what());
    while (!frase.empty() && (frase.back() == '.' || frase.back() == ' ')) frase.pop_back();
    if (linhaDaFalha > 0) frase += " (comando da linha " + std::to_string(linhaDaFalha) + ")";
    r.mensagem = msgScriptNaoAplicado(nome, frase);
    return r;
  }
  r.situacao = SituacaoScript::Aplicado;
  apagar();
  return r;
}

const std::map<std::string, DmDb::ColumnInfo>& DmDb::colunas(const std::string& tabela) {
  std::string chave = platform::lower(tabela);
  auto it = colunas_.find(chave);
  if (it != colunas_.end()) return it->second;
  QSqlQuery q = session_->execBound(
      "select column_name, character_maximum_length, is_nullable, column_default, extra "
      "from information_schema.columns where table_schema = ? and table_name = ?",
      {toQ(databaseName()), toQ(chave)});
  std::map<std::string, ColumnInfo> info;
  while (q.next()) {
    ColumnInfo c;
    c.maxChars = q.value(1).isNull() ? 0 : q.value(1).toLongLong();
    bool semDefault = q.value(3).isNull() || fromQ(q.value(3).toString()) == "NULL";
    c.required = q.value(2).toString() == "NO" && semDefault &&
                 !q.value(4).toString().contains("auto_increment");
    info[platform::lower(fromQ(q.value(0).toString()))] = c;
  }
  if (info.empty()) throw DbError("Tabela '" + tabela + "' não encontrada.");
  return colunas_[chave] = std::move(info);
}

void DmDb::nomearColunas(const std::string& tabela, Row& row) {
  const auto& cols = colunas(tabela);
  for (auto& [nome, valor] : row) {
    auto c = cols.find(platform::lower(nome));
    if (c == cols.end()) throw DbError("Campo '" + nome + "' não encontrado na tabela " + tabela + ".");
    nome = c->first;
  }
}

void DmDb::prepararValores(const std::string& tabela, Row& row, bool exigirTodos) {
  nomearColunas(tabela, row);
  const auto& cols = colunas(tabela);
  for (auto& [nome, valor] : row) {
    const ColumnInfo& c = cols.at(nome);
    const std::string caption = legenda(tabela, nome);
    if (c.maxChars > 0 && valor.typeId() == QMetaType::QString && !caption.empty() &&
        platform::utf8Length(valor.toString().toStdString()) > static_cast<size_t>(c.maxChars))
      throw DbError(caption + ": o texto passa de " + std::to_string(c.maxChars) + " caracteres");
    if (c.maxChars > 0 && valor.typeId() == QMetaType::QString) {
      // The server counts characters, and a character outside the basic plane is two UTF-16
      // units in a QString: walk characters, so text that fits stays whole and a cut never
      // splits a surrogate pair.
      QString t = valor.toString();
      qsizetype fim = 0;
      for (long long caracteres = 0; fim < t.size() && caracteres < c.maxChars; ++caracteres)
        fim += t.at(fim).isHighSurrogate() && fim + 1 < t.size() && t.at(fim + 1).isLowSurrogate() ? 2 : 1;
      if (fim < t.size()) valor = t.left(fim);
    }
  }
  auto find = [&](const std::string& nome) {
    for (auto& kv : row)
      if (kv.first == nome) return &kv;
    return static_cast<std::pair<std::string, QVariant>*>(nullptr);
  };
  for (auto& [nome, info] : cols) {
    if (!info.required) continue;
    auto* v = find(nome);
    // An update leaves the columns it does not name as they are; a column it names must hold a value.
    if (!v && !exigirTodos) continue;
    if (!v || v->second.isNull() || (v->second.typeId() == QMetaType::QString && v->second.toString().isEmpty()))
    {
      const std::string caption = legenda(tabela, nome);
      throw DbError(caption.empty() ? "O campo '" + nome + "' deve ser preenchido."
                                    : "O campo " + caption + " deve ser preenchido.");
    }
  }
}

long long DmDb::inserirRegistro(const std::string& tabela, Row row, const std::string& keyColumn) {
  if (keyColumn.empty()) return inserir(tabela, std::move(row)).toLongLong();
  auto k = std::find_if(row.begin(), row.end(),
                        [&](const auto& kv) { return platform::equalsIgnoreCase(kv.first, keyColumn); });
  if (k == row.end() || k->second.isNull()) {
    if (k != row.end()) row.erase(k);
    return inserirRetornandoId(tabela, std::move(row));
  }
  const long long chave = k->second.toLongLong();
  inserir(tabela, std::move(row));
  return chave;
}

QVariant DmDb::inserir(const std::string& tabela, Row row) {
  prepararValores(tabela, row, true);
  std::string nomes, marcas;
  std::vector<QVariant> valores;
  std::vector<std::string> colunasDosValores;
  for (auto& [nome, valor] : row) {
    nomes += (nomes.empty() ? "`" : ", `") + nome + "`";
    marcas += marcas.empty() ? "?" : ", ?";
    valores.push_back(valor);
    colunasDosValores.push_back(nome);
  }
  const std::string sql = "insert into `" + platform::lower(tabela) + "` (" + nomes + ") values (" + marcas + ")";
  try {
    return session_->execPrepared(sql, valores);
  } catch (const platform::db::ConexaoNaoRefeita&) {
    // Told whole, and its kind kept: a caller whose work reached the outside tells its own sentence.
    throw;
  } catch (const DbError& e) {
    traceDaFalha(sql, valores, senhasDaLinha(colunasDosValores), e.what());
    throw erroDeGravacao(tabela, e.what(), kErroSql + std::string(e.what()));
  }
}

long long DmDb::inserirRetornandoId(const std::string& tabela, Row row) {
  const QVariant id = inserir(tabela, std::move(row));
  if (!id.isValid() || id.toLongLong() <= 0)
    throw DbError("O banco de dados não informou o código do registro de " + tabela + ".");
  return id.toLongLong();
}

std::string DmDb::textoParaOperador(const std::string& textoDoServidor) {
  if (platform::db::ehConexaoNaoRefeita(textoDoServidor)) return textoDoServidor;
  const std::string frase = erros_banco::fraseDoServidor(textoDoServidor);
  return frase.empty() ? kErroSql + textoDoServidor : frase;
}

const char* const DmDb::kMsgOutroTerminal = "Outro terminal está gravando; tente de novo.";

bool DmDb::conflitoDeTrava(const std::string& m) {
  return m.find("Deadlock found") != std::string::npos || m.find("Lock wait timeout exceeded") != std::string::npos;
}

void DmDb::gravarEmTransacao(const std::function<void()>& trabalho, const std::function<void()>& antesDeRepetir) {
  if (session_->inTransaction()) {
    trabalho();
    return;
  }
  bool repetiuPorConexao = false, repetiuPorTrava = false;
  for (;;) {
    int perdasAntes = session_->lostConnections();
    bool noCommit = false;
    try {
      // BEGIN may itself find the connection gone and reconnect: only a loss after it counts.
      auto t = transacao();
      perdasAntes = session_->lostConnections();
      trabalho();
      noCommit = true;
      t.commit();
      return;
    } catch (const std::exception& e) {
      // The guard has rolled the whole attempt back (or the server dropped it with the connection):
      // nothing of it stays.
      if (platform::db::ehConexaoNaoRefeita(e.what())) throw;
      if (session_->lostConnections() != perdasAntes) {
        // A COMMIT that lost its answer may have landed: it is never sent twice.
        if (noCommit) throw DbError(textoParaOperador(e.what()));
        if (repetiuPorConexao)
          throw platform::db::ConexaoNaoRefeita(
              platform::db::msgConexaoNaoRefeita("a conexão caiu outra vez ao repetir a gravação", e.what()),
              std::string("a conexão caiu outra vez ao repetir a gravação; ") + e.what());
        // The connection dropped before the COMMIT was sent: the server kept nothing of it, and
        // the next BEGIN reconnects.
        repetiuPorConexao = true;
      } else {
        if (!conflitoDeTrava(e.what())) {
          // The server's refusal reaches the clerk as its sentence, whoever shows it: the server's
          // words only after "Detalhes:".
          if (dynamic_cast<const DbError*>(&e)) {
            const std::string frase = erros_banco::fraseDoServidor(e.what());
            if (!frase.empty() && frase != e.what()) throw DbError(frase);
          }
          throw;
        }
        // Met again on the second attempt: the sentence with the server's words after "Detalhes:",
        // as for the first.
        if (repetiuPorTrava) {
          // The server's words are the text's last line, also where a save wrapped them in its own
          // lines ("ERRO ao Executar Comando SQL … Mensagem Original:").
          std::string palavras = e.what();
          if (const auto fim = palavras.rfind('\n'); fim != std::string::npos) palavras.erase(0, fim + 1);
          // A first attempt already told in its sentence keeps the words after its "Detalhes: ".
          static const std::string kDetalhes = "Detalhes: ";
          if (palavras.compare(0, kDetalhes.size(), kDetalhes) == 0) palavras.erase(0, kDetalhes.size());
          throw DbError(erros_banco::fraseDoServidor(palavras));
        }
        repetiuPorTrava = true;
      }
      if (antesDeRepetir) antesDeRepetir();
    }
  }
}

// Days since 2020-01-01 on the server's calendar, times this, plus a number of the key sequence:
// a window opened on day d holds a key in -(d * 10^5 + 99999) .. -(d * 10^5).
static constexpr long long kChavesPorDia = 100000;
static const char* const kDiaDoServidor = "(to_days(curdate()) - to_days('2020-01-01'))";

long long DmDb::chaveDeTrabalho() {
  QSqlQuery q = session_->query(std::string("select ") + kDiaDoServidor + ", NOVACHAVE()");
  if (!q.next()) throw DbError("Não foi possível obter uma chave de trabalho.");
  return -(q.value(0).toLongLong() * kChavesPorDia + q.value(1).toLongLong() % kChavesPorDia);
}

void DmDb::limparTrabalhoAbandonado(const std::string& tabela, const std::string& coluna) {
  // Keys of two days back and older: their windows opened more than a day ago.
  session_->exec("delete from " + tabela + " where " + coluna + " < 0 and " + coluna + " > -((" + kDiaDoServidor +
                 " - 1) * " + std::to_string(kChavesPorDia) + ")");
}

long long DmDb::atualizarRegistro(const std::string& tabela, Row row, const std::string& keyColumn,
                                  const QVariant& keyValue, const Row& where) {
  if (!keyColumn.empty())
    row.erase(std::remove_if(row.begin(), row.end(),
                             [&](const auto& kv) { return platform::equalsIgnoreCase(kv.first, keyColumn); }),
              row.end());
  if (row.empty()) return 0;
  prepararValores(tabela, row, false);
  std::string sets;
  std::vector<QVariant> valores;
  std::vector<std::string> colunasDosValores;
  for (auto& [nome, valor] : row) {
    sets += (sets.empty() ? "`" : ", `") + nome + "` = ?";
    valores.push_back(valor);
    colunasDosValores.push_back(nome);
  }
  std::string condicao;
  if (!keyColumn.empty()) {
    Row chave{{keyColumn, keyValue}};
    nomearColunas(tabela, chave);
    condicao = "`" + chave[0].first + "` = ?";
    valores.push_back(keyValue);
    colunasDosValores.push_back(chave[0].first);
  } else {
    Row antigos = where;
    nomearColunas(tabela, antigos);
    for (auto& [nome, valor] : antigos) {
      condicao += (condicao.empty() ? "`" : " and `") + nome + "` <=> ?";
      valores.push_back(valor);
      colunasDosValores.push_back(nome);
    }
    if (condicao.empty()) throw DbError("Registro de " + tabela + " sem chave para alterar.");
  }
  const std::string sql = "update `" + platform::lower(tabela) + "` set " + sets + " where " + condicao + " limit 1";
  try {
    return session_->execBound(sql, valores).numRowsAffected();
  } catch (const platform::db::ConexaoNaoRefeita&) {
    // Told whole, and its kind kept: a caller whose work reached the outside tells its own sentence.
    throw;
  } catch (const DbError& e) {
    traceDaFalha(sql, valores, senhasDaLinha(colunasDosValores), e.what());
    throw erroDeGravacao(tabela, e.what(), kErroSql + std::string(e.what()));
  }
}

void DmDb::traceDaFalha(const std::string& sql, const std::vector<QVariant>& valores,
                        const std::vector<bool>& senhas, const std::string& textoDoServidor) {
  gravaTrace(comValores(sql, valores, senhas));
  anotaErroNoTrace(textoDoServidor);
}

DmDb::ComLegendas::ComLegendas(DmDb& db, const Legendas& legendas) : db_(db) {
  Legendas minusculas;
  for (const auto& [coluna, caption] : legendas) minusculas[platform::lower(coluna)] = caption;
  db_.legendas_.push_back(std::move(minusculas));
}

DmDb::ComLegendas::~ComLegendas() { db_.legendas_.pop_back(); }

std::string DmDb::legenda(const std::string& tabela, const std::string& coluna) const {
  const std::string qualificada = platform::lower(tabela + "." + coluna), simples = platform::lower(coluna);
  for (auto l = legendas_.rbegin(); l != legendas_.rend(); ++l) {
    if (auto i = l->find(qualificada); i != l->end()) return i->second;
    if (auto i = l->find(simples); i != l->end()) return i->second;
  }
  return {};
}

long long DmDb::tamanhoDaColuna(const std::string& tabela, const std::string& coluna) {
  const auto& cols = colunas(tabela);
  auto c = cols.find(platform::lower(coluna));
  return c == cols.end() ? 0 : c->second.maxChars;
}

std::string DmDb::mensagemDoErro(const std::string& tabela, const std::string& textoDoServidor) {
  const erros_banco::Erro e = erros_banco::ler(textoDoServidor);
  if (e.tipo == erros_banco::Tipo::Outro) return {};
  std::string coluna = e.coluna;
  if (e.tipo == erros_banco::Tipo::Duplicado) {
    coluna = e.indice;
    if (!tabela.empty()) {
      // The server names the index; the clerk knows the box of its first column.
      QSqlQuery q = session_->execBound(
          "select column_name from information_schema.statistics where table_schema = ? and table_name = ? "
          "and index_name = ? order by seq_in_index limit 1",
          {toQ(databaseName()), toQ(platform::lower(tabela)), toQ(e.indice)});
      if (q.next()) coluna = fromQ(q.value(0).toString());
    }
  }
  std::string campo = coluna.empty() ? std::string() : legenda(tabela, coluna);
  if (campo.empty()) campo = coluna;
  long long tamanho = 0;
  if (e.tipo == erros_banco::Tipo::TextoLongo && !tabela.empty()) tamanho = tamanhoDaColuna(tabela, coluna);
  return erros_banco::frase(e, campo, tamanho);
}
