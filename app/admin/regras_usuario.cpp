#include "app/admin/regras_usuario.h"

#include <QSqlQuery>

#include <stdexcept>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/erros_banco.h"
#include "platform/db/conta_usuario.h"
#include "platform/text.h"

namespace regras_usuario {

namespace {

using platform::db::toQ;

QVariant idQ(long long id) { return QVariant(static_cast<qlonglong>(id)); }

// Runs one CALL of a users routine, outside any transaction: the server commits account statements
// on its own, so a transaction open around one would end there, half its work committed.
void chamar(DmDb& db, const std::string& sql, const std::vector<QVariant>& valores) {
  if (db.session().inTransaction())
    throw std::logic_error("the users' routines change server accounts and never run inside a transaction");
  db.executarSql(sql, valores);
}

// A read the window's checks need, its failure told as the operator reads the server's errors.
template <class F>
auto lendo(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const platform::db::ConexaoNaoRefeita&) {
    throw;
  } catch (const DmDb::DbError& e) {
    throw DmDb::DbError(DmDb::textoParaOperador(e.what()));
  }
}

}  // namespace

// Whether a routine that checked the login free failed because another station took it a moment
// later: the server refused the account's name (which the routine had just found free), or the
// row's unique login key met the other's row. Nothing of this call's stays either way.
static bool outraEstacaoTomouOLogin(DmDb& db, const std::string& erro, const std::string& comandoDeConta,
                                    const std::string& login, long long usuarioId) {
  if (erros_banco::ehRecusaDoBanco(erro)) return false;
  if (erro.find("Operation " + comandoDeConta + " failed for ") != std::string::npos) return true;
  return donoDoLogin(db, login, usuarioId) != 0;
}

int nivel(const std::string& permissao) {
  const auto n = platform::parseInt(platform::trim(permissao));
  if (!n || *n < INT32_MIN || *n > INT32_MAX) return kNivelMaisRestrito;
  return static_cast<int>(*n);
}

bool podeDarNivel(const std::string& nivelDoOperador, int nivelNovo) { return nivelNovo >= nivel(nivelDoOperador); }

bool podeAlterar(const UsuarioLogado& operador, long long alvoId, const std::string& permissaoDoAlvo) {
  const auto proprio = platform::parseInt(platform::trim(operador.sUserID));
  if (proprio && *proprio == alvoId) return true;
  return nivel(permissaoDoAlvo) >= nivel(operador.sPermiID);
}

std::string msgLoginExiste(const std::string& login) { return "Já existe um usuário com o login " + login + "."; }

std::string msgLoginLongo(const std::string& login) {
  return "O login " + login + " é longo demais para o servidor de banco de dados: escolha um login mais curto.";
}

std::string msgLoginCaractere(const std::string& login) {
  return "O login " + login +
         " tem um caractere que o servidor de banco de dados não aceita (um caractere de controle, ou um símbolo "
         "como um emoji): escolha outro login.";
}

std::string msgTextoLongo(const std::string& rotulo, long long tamanho) {
  return rotulo + ": o texto passa de " + std::to_string(tamanho) + " caracteres";
}

std::string recusaDoLogin(DmDb& db, const std::string& login) {
  using platform::db::RecusaDaConta;
  const platform::db::ContaDoLogin conta = platform::db::contaDoLogin(db.databaseName(), login);
  switch (conta.recusa) {
    case RecusaDaConta::LoginVazio: return "Digite o LOGIN do Usuário";
    case RecusaDaConta::LongoDemais: return msgLoginLongo(login);
    case RecusaDaConta::CaractereInvalido: return msgLoginCaractere(login);
    case RecusaDaConta::Nenhuma: break;
  }
  // The routines name the account by the database's own fold: where the two could part (a letter
  // whose lower case the two know differently) the account made would not be the one the login
  // window looks for.
  QSqlQuery q = lendo([&] { return db.session().execBound("select vondrel_conta(?)", {toQ(login)}); });
  if (!q.next() || q.value(0).isNull() || q.value(0).toString().toStdString() != conta.conta)
    return msgLoginCaractere(login);
  return {};
}

std::string recusaDoTamanho(DmDb& db, const std::string& coluna, const std::string& rotulo, const std::string& texto) {
  const long long tamanho = lendo([&] { return db.tamanhoDaColuna("usuario", coluna); });
  // The server counts characters, not bytes nor UTF-16 units.
  if (tamanho > 0 && static_cast<long long>(QString::fromStdString(texto).toUcs4().size()) > tamanho)
    return msgTextoLongo(rotulo, tamanho);
  return {};
}

long long donoDoLogin(DmDb& db, const std::string& login, long long usuarioId) {
  return lendo([&] {
    QSqlQuery q = db.session().execBound("select USUARIO_ID from usuario where LOGIN_USER = ? and USUARIO_ID <> ? limit 1",
                                         {toQ(login), idQ(usuarioId)});
    return q.next() ? q.value(0).toLongLong() : 0LL;
  });
}

long long criarUsuario(DmDb& db, const std::string& nome, const std::string& login, const std::string& hashDaSenha,
                       int nivel, bool ativo) {
  try {
    chamar(db, "CALL vondrel_criar_usuario(:nome, :login, :senha, :nivel, :ativo, @vondrel_usuario_novo)",
           {toQ(nome), toQ(login), toQ(hashDaSenha), QVariant(nivel), QVariant(ativo ? "S" : "N")});
  } catch (const platform::db::ConexaoNaoRefeita&) {
    throw;
  } catch (const DmDb::DbError& e) {
    if (outraEstacaoTomouOLogin(db, e.what(), "CREATE USER", login, 0)) throw DmDb::DbError(msgLoginExiste(login));
    throw;
  }
  return lendo([&] { return db.session().scalar("select @vondrel_usuario_novo"); }).toLongLong();
}

void alterarUsuario(DmDb& db, long long usuarioId, const std::string& nome, const std::string& login,
                    const std::optional<std::string>& hashNovo, bool ativo) {
  try {
    chamar(db, "CALL vondrel_alterar_usuario(:usuario, :nome, :login, :senha, :ativo)",
           {idQ(usuarioId), toQ(nome), toQ(login), hashNovo ? toQ(*hashNovo) : QVariant(QMetaType(QMetaType::QString)),
            QVariant(ativo ? "S" : "N")});
  } catch (const platform::db::ConexaoNaoRefeita&) {
    throw;
  } catch (const DmDb::DbError& e) {
    if (outraEstacaoTomouOLogin(db, e.what(), "RENAME USER", login, usuarioId))
      throw DmDb::DbError(msgLoginExiste(login));
    throw;
  }
}

bool conferirSenha(DmDb& db, long long usuarioId, const std::string& senha) {
  const std::string sql = "select vondrel_conferir_senha(:usuario, :senha)";
  const std::vector<QVariant> valores{idQ(usuarioId), toQ(platform::db::hashNativo(senha))};
  db.gravarTrace(sql, valores);
  return lendo([&] {
    QSqlQuery q = db.session().execBound(sql, valores);
    return q.next() && q.value(0).toInt() == 1;
  });
}

void mudarNivel(DmDb& db, long long usuarioId, int nivel) {
  chamar(db, "CALL vondrel_mudar_nivel(:usuario, :nivel)", {idQ(usuarioId), QVariant(nivel)});
}

void desbloquearLogin(DmDb& db, long long usuarioId) {
  chamar(db, "CALL vondrel_desbloquear_login(:usuario)", {idQ(usuarioId)});
}

void darSenhaProvisoria(DmDb& db, long long usuarioId, const std::string& hashDaSenha) {
  chamar(db, "CALL vondrel_senha_provisoria(:usuario, :senha)", {idQ(usuarioId), toQ(hashDaSenha)});
}

}  // namespace regras_usuario
