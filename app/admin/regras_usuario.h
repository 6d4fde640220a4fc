#pragma once
// The rules the users' dialogs share, and the one road by which users change: one user per login,
// no user made or raised above the level of whoever makes or raises them, no user of a level above
// the operator's changed by them, and a login that names a server account the server takes.
//
// Every user is a server account of its own (platform/db/conta_usuario.h), so a user is created,
// changed and re-levelled by the database's routines, which check the caller's own level again:
// one CALL each, with bound values (a password only as the server's hash, bound under a name the
// trace never shows), never inside a transaction, since the server commits account statements on
// its own. A routine's refusal reaches the operator as the routine wrote it.

#include <optional>
#include <string>

class DmDb;
struct UsuarioLogado;

namespace regras_usuario {

// The most restricted level the program knows (3, "PDV"); a level that is not a number counts as it.
inline constexpr int kNivelMaisRestrito = 3;

// The number of a level as stored or typed ("1", " 2 "); kNivelMaisRestrito when it is no number.
int nivel(const std::string& permissao);

// Whether the logged-in user of level `nivelDoOperador` may create a user of level `nivelNovo`, or
// raise one to it: not to a number below their own.
bool podeDarNivel(const std::string& nivelDoOperador, int nivelNovo);
inline constexpr const char* kMsgNivelAcima = "Você não pode criar ou alterar um usuário com nível acima do seu.";

// Whether `operador` may change user `alvoId`, whose level is `permissaoDoAlvo`: their own row
// always, another's only when its level is the operator's or below (a larger number).
bool podeAlterar(const UsuarioLogado& operador, long long alvoId, const std::string& permissaoDoAlvo);

// "Já existe um usuário com o login <LOGIN>."
std::string msgLoginExiste(const std::string& login);
// "Digite a SENHA do Usuário": an account without a password opens to no one (or to anyone).
inline constexpr const char* kMsgSenhaVazia = "Digite a SENHA do Usuário";
// "O login <LOGIN> é longo demais para o servidor de banco de dados: escolha um login mais curto."
std::string msgLoginLongo(const std::string& login);
// "O login <LOGIN> tem um caractere que o servidor de banco de dados não aceita (um caractere de
// controle, ou um símbolo como um emoji): escolha outro login."
std::string msgLoginCaractere(const std::string& login);
// "<rotulo>: o texto passa de <n> caracteres"
std::string msgTextoLongo(const std::string& rotulo, long long tamanho);

// Why `login` cannot be a user's login on this database's server, in the operator's words; empty
// when it can. The login's account (platform::db::contaDoLogin) must be one the server takes, and
// the database must fold the login to the very same account (vondrel_conta): a login of nothing
// but blanks gets "Digite o LOGIN do Usuário".
std::string recusaDoLogin(DmDb& db, const std::string& login);

// Why `texto` cannot be stored in column `coluna` of `usuario`: longer than the column, it would be
// cut ("<rotulo>: o texto passa de <n> caracteres"); empty when it fits.
std::string recusaDoTamanho(DmDb& db, const std::string& coluna, const std::string& rotulo, const std::string& texto);

// The id of a user other than `usuarioId` whose login is `login` (compared as the column and its
// unique key compare: without regard to letter case or trailing blanks); 0 when there is none.
long long donoDoLogin(DmDb& db, const std::string& login, long long usuarioId);

// "Novo": creates the user and its server account (password given as its server hash,
// platform::db::hashNativo); the new user's id.
long long criarUsuario(DmDb& db, const std::string& nome, const std::string& login, const std::string& hashDaSenha,
                       int nivel, bool ativo);
// "Alterar": name, login (the account renamed with it), a new password when `hashNovo` is given,
// and "Ativo" (an inactive user's account is locked).
void alterarUsuario(DmDb& db, long long usuarioId, const std::string& nome, const std::string& login,
                    const std::optional<std::string>& hashNovo, bool ativo);
// "Senha Atual": whether `senha` is the password of user `usuarioId`'s account, exactly as typed.
bool conferirSenha(DmDb& db, long long usuarioId, const std::string& senha);
// The "Permissão" menu: user `usuarioId` takes level `nivel` (its account the level's role).
void mudarNivel(DmDb& db, long long usuarioId, int nivel);
// "Alterar" saved with "Ativo" ticked and nothing else changed: user `usuarioId`'s login, blocked
// by the server after 5 wrong passwords in a row, opens again. Level 1 only: the routine refuses
// anyone else with kMsgSoNivel1Desbloqueia, nothing changed.
void desbloquearLogin(DmDb& db, long long usuarioId);
inline constexpr const char* kMsgSoNivel1Desbloqueia = "Somente um usuário de nível 1 desbloqueia um login.";
// "Senha provisória": user `usuarioId`'s account takes the password whose server hash is
// `hashDaSenha`, to be changed at its next login ("Nova Senha").
void darSenhaProvisoria(DmDb& db, long long usuarioId, const std::string& hashDaSenha);

}  // namespace regras_usuario
