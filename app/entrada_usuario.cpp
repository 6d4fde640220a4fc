// The login of DmDb: a person's account checked by the server, the user's row and level read,
// the access counted, and the passwords changed (a temporary one through the server's own client,
// "Alterar minha senha" on a connection of the account itself).
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <memory>

#include "app/dm_db.h"
#include "platform/db/client_option_file.h"
#include "platform/db/conta_usuario.h"
#include "platform/text.h"

using platform::db::fromQ;
using platform::db::toQ;

namespace {
// The connections a login opens beside the session, each under a name of its own.
std::string nomeDaVerificacao() {
  static std::atomic<int> n{0};
  return "dmDbConta-" + std::to_string(n++);
}
}  // namespace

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
    platform::db::DbSession verificacao(daConta, nomeDaVerificacao());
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
    platform::db::DbSession propria(daConta, nomeDaVerificacao());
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
