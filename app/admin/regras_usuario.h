#pragma once
// The rules the users' dialogs share: one user per login, and no user made or raised above the
// level of whoever makes or raises them.

#include <string>

class DmDb;

namespace regras_usuario {

// The most restricted level the program knows (3, "PDV"); a level that is not a number counts as it.
inline constexpr int kNivelMaisRestrito = 3;

// The number of a level as stored or typed ("1", " 2 "); kNivelMaisRestrito when it is no number.
int nivel(const std::string& permissao);

// Whether the logged-in user of level `nivelDoOperador` may create a user of level `nivelNovo`, or
// raise one to it: not to a number below their own.
bool podeDarNivel(const std::string& nivelDoOperador, int nivelNovo);
inline constexpr const char* kMsgNivelAcima = "Você não pode criar ou alterar um usuário com nível acima do seu.";

// "Já existe um usuário com o login <LOGIN>."
std::string msgLoginExiste(const std::string& login);

// Stores `hash` (platform::senha::gerarHash) as the password of user `usuarioId`. The value is bound
// under a placeholder named for a password, which the trace file never shows.
void gravarSenha(DmDb& db, long long usuarioId, const std::string& hash);

// The id of a user other than `usuarioId` whose login is `login` (compared as the column and its
// unique key compare: without regard to letter case or trailing blanks); 0 when there is none.
long long donoDoLogin(DmDb& db, const std::string& login, long long usuarioId);

}  // namespace regras_usuario
