#pragma once
// What the operator reads when the connection to the database server fails: a sentence in
// Portuguese saying what went wrong and what to check, then, on the next line, "Detalhes: " and
// the client library's own text. A refused password speaks of the person when the connection is a
// person's own account (ConnectionSettings::loginDaPessoa), else of the station's file. A failure none of the sentences covers (an unknown database, a
// server error) keeps the library's text alone.

#include <string>

#include "platform/db/connection_settings.h"

namespace platform::db {

// `codigo` is the client library's error number, `texto` its message.
std::string connectFailureMessage(const ConnectionSettings& s, int codigo, const std::string& texto);

// The server's refusals that any statement or connect may meet, in the operator's words.
extern const char* const kMsgConexoesDemais;   // too many connections (1040)
extern const char* const kMsgSenhaRecusada;    // the station file's account's password refused (1045)
// A person's own account refused after the login (1045, 1698: the user deactivated or the password
// changed since), and a person's account locked (4151: the user deactivated).
extern const char* const kMsgAcessoRecusado;
extern const char* const kMsgContaBloqueada;
extern const char* const kMsgLimiteDaConta;    // the account's own connection limit reached (1226, 1203)
extern const char* const kMsgServidorSemDisco;  // the server's disk is full (1021, errno 28)

// The sentences, for the server at `lugar` ("host:port").
std::string msgServidorNaoRespondeu(const std::string& lugar);
std::string msgUsuarioRecusado(const std::string& lugar, const std::string& usuario);
std::string msgTlsFalhou(const std::string& lugar, const std::string& motivo);

// The reasons of a TLS failure.
extern const char* const kMotivoOutraAutoridade;
extern const char* const kMotivoNomeNaoConfere;
extern const char* const kMotivoSemTls;
std::string motivoCaNaoEncontrado(const std::string& caminho);

}  // namespace platform::db
