#pragma once
// A server of the test's own (scripts/dbserver.sh start --listen on the loopback) made, case by
// case, what the server script makes of a standby: read_only on and, unless the case says
// otherwise, the primary it follows in vondrel_servidor.papel. The roads that open the database
// (a station's login over TLS, the program's own socket, the windows, the benches) are run against
// it as a table; each must show the standby's text and write nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/dm_db.h"
#include "platform/db/db_session.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace reserva_teste {

namespace fs = std::filesystem;
using platform::db::DbSession;

inline const std::string kPrimario = "192.168.0.10:3306";
inline const std::string kErroAoConectar = "Erro ao tentar conectar com o Banco de Dados\r\nMensagem Original:\r\n";
// The same, as a dialog shows it (plain line breaks).
inline const std::string kErroAoConectarNaJanela = "Erro ao tentar conectar com o Banco de Dados\nMensagem Original:\n";

inline std::string valor(DbSession& s, const std::string& sql) {
  const QVariant v = s.scalar(sql);
  return v.isValid() ? v.toString().toStdString() : std::string();
}

// What the server holds that a login or a start would write: each user's access count, the audit
// rows, the update scripts' records, the accounts and their passwords, and how many writing
// statements and routine calls the server has been sent since it started (none may even be tried:
// the socket's administrator, and the routines it defined, could still write through read_only).
inline std::string retrato(DbSession& root) {
  return valor(root, "select group_concat(concat(LOGIN_USER, '=', coalesce(ACESSO, 0)) order by USUARIO_ID) from usuario") +
         " | arquivolog " + valor(root, "select concat(count(*), '/', coalesce(max(ARQUIVOLOG_ID), 0)) from arquivolog") +
         " | scripts " + valor(root, "select count(*) from script_atualizacao") + " | contas " +
         valor(root, "select md5(group_concat(User, Host, Priv order by User, Host)) from mysql.global_priv") +
         " | escritas " +
         valor(root,
               "select sum(VARIABLE_VALUE) from information_schema.GLOBAL_STATUS where VARIABLE_NAME in "
               "('COM_INSERT', 'COM_INSERT_SELECT', 'COM_UPDATE', 'COM_UPDATE_MULTI', 'COM_DELETE', "
               "'COM_DELETE_MULTI', 'COM_REPLACE', 'COM_REPLACE_SELECT', 'COM_CALL_PROCEDURE', 'COM_LOAD')");
}

// The server as the server script leaves a standby: the primary it follows in
// vondrel_servidor.papel (when `comTabela`; readable by every account when `legivel`), then
// read_only on. Everything is undone when the object goes, whatever became of the case.
class ComoReserva {
 public:
  ComoReserva(DbSession& root, bool comTabela, bool legivel) : root_(root) {
    desfazer();
    if (comTabela) {
      root.exec("CREATE DATABASE vondrel_servidor");
      root.exec("CREATE TABLE vondrel_servidor.papel (papel VARCHAR(16) NOT NULL, primario VARCHAR(300) NOT NULL)");
      root.exec("INSERT INTO vondrel_servidor.papel VALUES ('reserva', '" + kPrimario + "')");
      if (legivel) root.exec("GRANT SELECT ON vondrel_servidor.* TO PUBLIC");
    }
    root.exec("SET GLOBAL read_only = ON");
  }
  ~ComoReserva() { desfazer(); }
  ComoReserva(const ComoReserva&) = delete;
  ComoReserva& operator=(const ComoReserva&) = delete;

 private:
  void desfazer() {
    for (const char* s : {"SET GLOBAL read_only = OFF", "REVOKE SELECT ON vondrel_servidor.* FROM PUBLIC",
                          "DROP DATABASE IF EXISTS vondrel_servidor"}) {
      try {
        root_.exec(s);
      } catch (const std::exception&) {
        // Nothing of it was there.
      }
    }
  }
  DbSession& root_;
};

// The station file the server wrote, without a line that would name an account.
inline std::string semConta(const std::string& cnf) {
  std::string r;
  std::istringstream linhas(cnf);
  for (std::string l; std::getline(linhas, l);) {
    std::string chave = l.substr(0, l.find('='));
    chave.erase(std::remove_if(chave.begin(), chave.end(), [](char c) { return c == ' ' || c == '\t'; }), chave.end());
    if (chave == "user" || chave == "password") continue;
    r += l + "\n";
  }
  return r;
}

inline void gravarPrivado(const fs::path& arquivo, const std::string& texto) {
  testsupport::writeFile(arquivo, texto);
  fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write);
}

// The start of a command line run without the test's database variables, at root folder `raiz`.
inline std::string semVariaveis(const fs::path& raiz) {
  return "env -u CORVANEX_DB_SOCKET -u CORVANEX_DB_NAME -u CORVANEX_DB_HOST -u CORVANEX_DB_PORT -u CORVANEX_DB_USER "
         "-u CORVANEX_DB_PASSWORD -u CORVANEX_SENHA_ARQUIVO CORVANEX_ROOT='" +
         raiz.string() + "' ";
}

// Records and closes every message box that opens, so a failing case cannot hang the run.
class FechaMensagens {
 public:
  FechaMensagens() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) {
          textos.push_back(m->text().toStdString());
          m->done(0);
        }
    });
    timer_.start(20);
  }
  std::string juntas() const {
    std::string r;
    for (const auto& t : textos) r += (r.empty() ? "" : " || ") + t;
    return r;
  }
  std::vector<std::string> textos;

 private:
  QTimer timer_;
};

// What a road showed: an exit status (0 where there is none) and the text read.
struct Visto {
  int status = 0;
  std::string texto;
};

// A road into the database: run against the standby (with the module the case made while the
// server still took writes, as a program left open), and what it must show for the standby's text.
struct Estrada {
  const char* nome;
  bool naEstacao;  // as a person's account, which may not read what the script kept from the persons
  std::function<Visto(DmDb& feitoAntes)> percorrer;
  std::function<Visto(const std::string& msg)> esperado;
};

inline Visto comoOPrograma(const std::string& msg) { return Visto{0, msg}; }

class ServidorReservaFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servidor = new dbtest::ServidorEmRede(); }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }
  void SetUp() override {
    root = dbtest::abrir(doSocket());
    if (valor(*root, "select count(*) from usuario where LOGIN_USER = 'caixa'") == "0")
      testsupport::recriarUsuario(*root, "Caixa", "caixa", "Caixa-1 senha", 3);
    fs::create_directories(estacao);
    fs::copy_file(servidor->estacao() / "ca.pem", estacao / "ca.pem");
    gravarPrivado(estacao / "conexao.cnf", semConta(testsupport::readFile(servidor->estacao() / "conexao.cnf")));
    gravarPrivado(senha, "Caixa-1 senha\n");
  }
  platform::db::ConnectionSettings doSocket() const { return dbtest::noServidor(servidor->socket(), "corvanexdb"); }

  // Every road against each kind of standby: the standby's text, naming the primary where the road
  // may read it, and nothing written. Then, the server taking writes again, a station's login goes in.
  void percorrerComoReserva(const std::vector<Estrada>& estradas) {
    const struct Papel {
      const char* nome;
      bool comTabela, legivel;
      std::string naEstacao, noSocket;  // the primary each road's text names
    } papeis[] = {
        {"the standby names its primary", true, true, kPrimario, kPrimario},
        {"a standby without the table", false, false, DmDb::kPrimarioDesconhecido, DmDb::kPrimarioDesconhecido},
        // The persons' accounts may not read it: the station's text goes without the name.
        {"the table kept from the persons", true, false, DmDb::kPrimarioDesconhecido, kPrimario},
    };
    for (const Papel& p : papeis) {
      SCOPED_TRACE(p.nome);
      DmDb antes(doSocket());
      ComoReserva reserva(*root, p.comTabela, p.legivel);
      ASSERT_EQ(valor(*root, "select @@global.read_only"), "1");
      const std::string inicio = retrato(*root);
      for (const Estrada& e : estradas) {
        SCOPED_TRACE(e.nome);
        const Visto visto = e.percorrer(antes);
        const Visto esperado = e.esperado(DmDb::msgServidorReserva(e.naEstacao ? p.naEstacao : p.noSocket));
        EXPECT_EQ(visto.status, esperado.status) << visto.texto;
        EXPECT_EQ(visto.texto, esperado.texto);
        EXPECT_EQ(retrato(*root), inicio);
      }
    }
    const std::string acessos = valor(*root, "select ACESSO from usuario where LOGIN_USER = 'caixa'");
    testsupport::ScopedEnv raiz("CORVANEX_ROOT", estacao.c_str());
    DmDb db;
    EXPECT_EQ(db.entrar("caixa", "Caixa-1 senha").situacao, DmDb::Entrada::Aceito);
    EXPECT_EQ(valor(*root, "select ACESSO from usuario where LOGIN_USER = 'caixa'"), std::to_string(std::stoi(acessos) + 1));
  }

  // A run of a bench: its status and standard output, and the last line of its standard error (the
  // toolkit may speak first about its environment).
  struct Bench {
    Visto saida;
    std::string ultimoErro;
  };
  Bench bench(const std::string& comando, const std::string& entrada = "") const {
    testsupport::writeFile(raizes / "entrada.txt", entrada);
    const auto r = testsupport::runCommand(comando + " < " + (raizes / "entrada.txt").string() + " 2> " +
                                           (raizes / "erros.txt").string());
    const std::string erros = testsupport::readFile(raizes / "erros.txt");
    const size_t quebra = erros.size() < 2 ? std::string::npos : erros.rfind('\n', erros.size() - 2);
    return {{r.status, r.output}, erros.substr(quebra == std::string::npos ? 0 : quebra + 1)};
  }

  static inline dbtest::ServidorEmRede* servidor = nullptr;
  std::unique_ptr<DbSession> root;
  testsupport::TempDir raizes;
  fs::path estacao = raizes / "estacao";  // a station's root: the server's ca.pem and conexao.cnf
  fs::path senha = raizes / "senha.txt";  // the cashier's password file
  // In-process roads read these; a run of a bench starts without them.
  testsupport::ScopedEnv socket_{"CORVANEX_DB_SOCKET", nullptr}, host_{"CORVANEX_DB_HOST", nullptr},
      port_{"CORVANEX_DB_PORT", nullptr}, user_{"CORVANEX_DB_USER", nullptr},
      password_{"CORVANEX_DB_PASSWORD", nullptr}, name_{"CORVANEX_DB_NAME", nullptr},
      senhaArquivo_{"CORVANEX_SENHA_ARQUIVO", nullptr};
};

}  // namespace reserva_teste
