/*
 * Turns a failed connection's error number and text into a sentence that tells the user what
 * happened and, in most cases, what to do. connectFailureMessage chooses by number; for a TLS
 * error it asks motivoTls, which looks at the CA file and then searches the text for known
 * phrases. The library's own text is kept after the sentence, and it stands alone when the number
 * is not a known one.
 */
#include "platform/db/connect_failure.h"

#include <filesystem>

namespace platform::db {

// These reasons are fragments: msgTlsFalhou puts them after a colon and adds the full stop, so
// they begin in lower case and end without one.
const char* const kMotivoOutraAutoridade = "o certificado do servidor não foi emitido pela autoridade indicada em ssl-ca";
const char* const kMotivoNomeNaoConfere = "o nome do servidor não confere com o certificado";
const char* const kMotivoSemTls = "o servidor não oferece conexão segura";

// The kMsg texts are whole sentences that need no server or user name; those that do are built by
// the msg functions below.
const char* const kMsgConexoesDemais =
    "O servidor de banco de dados recusou a conexão: há conexões demais abertas. Feche o programa nos computadores "
    "parados e tente de novo.";
// Used when the refused account is the station's own; the next text is for a person's login. The
// remedies differ: a new settings file here, a new login there.
const char* const kMsgSenhaRecusada =
    "O servidor de banco de dados recusou a senha desta estação: rode scripts/dbserver.sh start no servidor e copie "
    "de novo o conexao.cnf desta estação.";
const char* const kMsgAcessoRecusado =
    "O servidor de banco de dados recusou o acesso deste usuário: o usuário foi desativado ou a senha foi trocada. "
    "Entre de novo no programa com o seu login e a sua senha atual.";
const char* const kMsgContaBloqueada =
    "O servidor de banco de dados recusou o acesso deste usuário: a conta dele está bloqueada porque o usuário foi "
    "desativado. Um usuário de nível 1 pode marcá-lo de novo como Ativo em Usuários.";
const char* const kMsgLimiteDaConta =
    "O servidor de banco de dados recusou a conexão: este login já está aberto em computadores demais. Feche o "
    "programa em um dos outros computadores onde ele está aberto e tente de novo.";
const char* const kMsgServidorSemDisco =
    "O servidor de banco de dados está sem espaço em disco: libere espaço no computador do servidor e tente de novo.";

namespace {
// The match is exact, case included, so the phrases searched for must be spelled as the libraries
// write them.
bool contem(const std::string& s, const char* p) { return s.find(p) != std::string::npos; }

// The client library's error numbers (errmsg.h and the server's mysqld_error.h).
enum : int {
  // The values are fixed by the server and its client library. Those in the 1000s and 4151 are
  // answers of a server that was reached; those in the 2000s are raised on the client's side.
  kConexoesDemais = 1040,       // ER_CON_COUNT_ERROR
  kLimiteDaConta = 1226,        // ER_USER_LIMIT_REACHED: the account's MAX_USER_CONNECTIONS
  kLimiteDoUsuario = 1203,      // ER_TOO_MANY_USER_CONNECTIONS: the server's max_user_connections
  kAcessoNegado = 1045,         // ER_ACCESS_DENIED_ERROR
  kBancoNegado = 1044,          // ER_DBACCESS_DENIED_ERROR
  kHostNaoPermitido = 1130,     // ER_HOST_NOT_PRIVILEGED
  kHostBloqueado = 1129,        // ER_HOST_IS_BLOCKED
  kSemSenha = 1698,             // ER_ACCESS_DENIED_NO_PASSWORD_ERROR
  kContaBloqueada = 4151,       // ER_ACCOUNT_HAS_BEEN_LOCKED
  kSemConexaoSocket = 2002,     // CR_CONNECTION_ERROR
  kSemConexaoHost = 2003,       // CR_CONN_HOST_ERROR
  kHostDesconhecido = 2005,     // CR_UNKNOWN_HOST
  kServidorSumiu = 2006,        // CR_SERVER_GONE_ERROR
  kConexaoPerdida = 2013,       // CR_SERVER_LOST (a handshake that timed out)
  kErroTls = 2026,              // CR_SSL_CONNECTION_ERROR
};

std::string motivoTls(const ConnectionSettings& s, const std::string& texto) {
  std::error_code ec;
  // The file is checked before the text, so a wrong path is named as such. With the error code, a
  // path that cannot be examined counts as not found instead of throwing.
  if (!s.sslCa.empty() && !std::filesystem::is_regular_file(s.sslCa, ec)) return motivoCaNaoEncontrado(s.sslCa);
  if (contem(texto, "Validation of SSL server certificate failed")) return kMotivoNomeNaoConfere;
  if (contem(texto, "server does not support")) return kMotivoSemTls;
  // The particular causes must come before the list below: OpenSSL can write "certificate verify
  // failed" and "certificate has expired" in one message, and the general phrase would win if it
  // were tested first.
  if (contem(texto, "certificate has expired")) return "o certificado do servidor está vencido";
  if (contem(texto, "certificate is not yet valid")) return "o certificado do servidor ainda não está valendo";
  // Both spellings are needed, as OpenSSL releases differ in the hyphen.
  if (contem(texto, "self-signed certificate") || contem(texto, "self signed certificate") ||
      contem(texto, "unable to get local issuer certificate") || contem(texto, "unable to get issuer certificate") ||
      contem(texto, "unable to verify the first certificate") || contem(texto, "certificate verify failed") ||
      contem(texto, "certificate signature failure"))
    return kMotivoOutraAutoridade;
  // No phrase matched; the exact text still reaches the user, since connectFailureMessage appends
  // it.
  return "a negociação da conexão segura não se completou";
}
}  // namespace

std::string msgServidorNaoRespondeu(const std::string& lugar) {
  return "Não foi possível conectar ao servidor de banco de dados em " + lugar +
         ": o servidor não respondeu. Verifique se ele está ligado e se a rede chega até ele.";
}

std::string msgUsuarioRecusado(const std::string& lugar, const std::string& usuario) {
  return "O servidor de banco de dados em " + lugar + " recusou o usuário " + usuario +
         ": senha errada ou usuário sem acesso a partir deste computador.";
}

std::string msgTlsFalhou(const std::string& lugar, const std::string& motivo) {
  return "A conexão segura (TLS) com o servidor de banco de dados em " + lugar + " falhou: " + motivo + ".";
}

std::string motivoCaNaoEncontrado(const std::string& caminho) { return "o arquivo ssl-ca não foi encontrado: " + caminho; }

std::string connectFailureMessage(const ConnectionSettings& s, int codigo, const std::string& texto) {
  std::string frase;
  switch (codigo) {
    // No socket, no route, an unknown host name or a connection dropped midway all call for the
    // same check by the user, so they share one sentence.
    case kSemConexaoSocket:
    case kSemConexaoHost:
    case kHostDesconhecido:
    case kServidorSumiu:
    case kConexaoPerdida:
      frase = msgServidorNaoRespondeu(s.place());
      break;
    case kConexoesDemais:
      frase = kMsgConexoesDemais;
      break;
    // One limit is set on the account and the other on the server for each user; closing the
    // program on another computer helps with both.
    case kLimiteDaConta:
    case kLimiteDoUsuario:
      frase = kMsgLimiteDaConta;
      break;
    case kAcessoNegado:
    case kSemSenha:
      // The same refusal has two meanings, and only the settings tell whether the login was a
      // person's or the station's.
      frase = s.loginDaPessoa ? kMsgAcessoRecusado : kMsgSenhaRecusada;
      break;
    case kContaBloqueada:
      frase = kMsgContaBloqueada;
      break;
    // These refusals can depend on the database or on the computer that connects, so the sentence
    // names the server and the user.
    case kBancoNegado:
    case kHostNaoPermitido:
    case kHostBloqueado:
      frase = msgUsuarioRecusado(s.place(), s.user);
      break;
    case kErroTls:
      frase = msgTlsFalhou(s.place(), motivoTls(s, texto));
      break;
    default:
      // Returns at once, because going on to the last line would print the text as its own detail.
      return texto;
  }
  return frase + "\r\nDetalhes: " + texto;
}

}  // namespace platform::db
