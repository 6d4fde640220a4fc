#include "bench/common/login_bench.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstdlib>

#include "app/dm_db.h"
#include "platform/arquivo_privado.h"

namespace login_bench {

bool naEstacao(DmDb& db) { return db.session().settings().precisaLogin(); }

std::string senhaDoArquivo() {
  const char* arquivo = std::getenv(kVariavelSenha);
  if (!arquivo || !*arquivo)
    throw SemSenha(std::string("esta estação não guarda conta no conexao.cnf: cada pessoa entra com a sua senha; ") +
                   "defina " + kVariavelSenha + " com o arquivo (chmod 600) cuja primeira linha é a senha.");
  // A password is a line; anything bigger is not one.
  std::string texto = platform::lerArquivoPrivado(arquivo, 4096);
  texto = texto.substr(0, texto.find('\n'));
  if (!texto.empty() && texto.back() == '\r') texto.pop_back();
  return texto;
}

std::optional<UsuarioLogado> entrar(DmDb& db, const std::string& login) {
  if (naEstacao(db)) {
    const std::string senha = senhaDoArquivo();
    const DmDb::ResultadoEntrada r = db.entrar(login, senha);
    switch (r.situacao) {
      case DmDb::Entrada::Aceito:
        return UsuarioLogado{r.login, r.id, r.nivel};
      case DmDb::Entrada::SenhaProvisoria:
        throw std::runtime_error("a senha de " + login +
                                 " é provisória e precisa ser trocada antes: bench_records login --user " + login +
                                 " (a senha, a nova e a confirmação, uma por linha)");
      default:
        throw std::runtime_error(r.texto);
    }
  }
  // The program's own server: the session is the server's administrator, as it connected; a
  // database of another version is refused before anything is read.
  std::string erro;
  if (!db.Conectar(erro)) throw std::runtime_error(erro);
  QSqlQuery u = db.session().execBound(
      "select USUARIO_ID, PERMISSAO, LOGIN_USER from usuario where LOGIN_USER = ? and ATIVO = 'S'",
      {QString::fromStdString(login)});
  if (!u.next()) return std::nullopt;
  // A level left empty (NULL) is no level at all, the most restricted.
  auto texto = [&](int i) { return u.value(i).isNull() ? std::string() : u.value(i).toString().toStdString(); };
  return UsuarioLogado{texto(2), texto(0), texto(1)};
}

UsuarioLogado entrarOuFalhar(DmDb& db, const std::string& login) {
  auto u = entrar(db, login);
  if (!u) throw std::runtime_error("no active user " + login);
  return *u;
}

}  // namespace login_bench
