#pragma once
// The database module: the program's one connection to MySQL/MariaDB, the values of the settings
// file "corvanex.ini", the flags derived from the `parametros` row, and the shared SQL routines
// every window and data module runs through.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/rewritten_file.h"

class Ui;
#include "platform/db/db_session.h"
#include "app/gravacao_registro.h"

class DmDb {
 public:
  // Error raised by executarSql: for the server errors the module can name (a key that exists, a
  // bad date or number, a value out of range, text too long, an empty required column, a row
  // referred to) a sentence that names the field (mensagemDoErro); otherwise "ERRO ao Executar
  // Comando SQL" + CR LF + "Mensagem Original:" + CR LF + the server's message. The server's own
  // text always goes to the trace file after the statement.
  using DbError = platform::db::DbError;

  // Creates the module and opens the connection with the program's fixed settings (overridable by
  // the environment), then reads the parameter flags and the settings file. Throws DbError with the
  // server's message when the database cannot be reached, with msgServidorParado when the
  // program's own server was chosen and does not run, or with msgServidorReserva when the server
  // takes only reads (a standby), before anything of the database is read. At a station whose session is the person's
  // own account (ConnectionSettings::precisaLogin) nothing opens and nothing of the database is
  // read before the login: the connection and the flags come with `entrar`.
  DmDb();
  explicit DmDb(platform::db::ConnectionSettings settings);
  ~DmDb();
  DmDb(const DmDb&) = delete;
  DmDb& operator=(const DmDb&) = delete;

  // The connection every query of the program runs on.
  QSqlDatabase SqlConnection() const { return session_->database(); }
  platform::db::DbSession& session() { return *session_; }
  const std::string& databaseName() const { return session_->settings().database; }

  // Values of the settings file (section "vondrel"); empty when a key is missing.
  std::string StrCaption, StrAuxCaption, sImagens, sEndereco, sTelefone;
  std::string sServidor, sBanco, sArquivo, sSenha, sPorta, sUserDb, sDir, sCidade, sPdv, sPorta1,
      sBackup, sDataUltimaParcela;

  // Flags from `parametros`.
  bool LeitorCB = false;
  bool insereQuantidade = false;
  std::string nomeimpressora;
  bool imprimecnpj = false;
  int largbobina = 180;
  // The session's company, written as CIAEMPRESA_ID where no note names one: the parameters'
  // issuer ("Emitente"), else the first issuer recorded; 0 when there is none.
  int idEmpresa = 0;

  // Runs one statement that returns no rows; the statement is first written to the trace file
  // "qry.txt" of the install folder (overwritten each time). The trace is best effort: when it
  // cannot be written (a read-only, full or missing folder) the statement runs all the same.
  void executarSql(const std::string& comando_sql);
  // The same for a statement with placeholders (`?`, or named ":nome" bound in the order the
  // names first appear): the values travel bound, never inside the text, and the trace holds the
  // statement as it would read with them written in (numbers with a point, dates 'yyyy-mm-dd',
  // text quoted by Aspas, NULL for none), except a value bound under a name holding "senha" (any
  // case), written '***': no password reaches the trace.
  void executarSql(const std::string& comando_sql, const std::vector<QVariant>& valores);
  // Writes a statement with `?` marks to the trace file as it would read with its values written
  // in, for statements that run elsewhere with their values bound (queries that return rows).
  void gravarTrace(const std::string& comando_sql, const std::vector<QVariant>& valores);
  // Next AUTO_INCREMENT value of a table (the name in any case).
  int GetAutoIncremento(const std::string& tabela);
  // First column of the first row as text; empty when there is no row.
  std::string getCampoTabela(const std::string& sql);
  // A column of the `parametros` row as text, read afresh; empty when there is no row or column.
  std::string getParametro(const std::string& campo);
  // The images folder: the settings' IMAGENS, else <root>/Imagens.
  std::filesystem::path pastaImagens() const;
  // The logo of the receipts and reports: "logo.bmp" of the images folder when "Imprimir
  // Logomarca" is "S" and the file is there; empty (print without a logo) otherwise.
  std::string logoDosRecibos();
  // Appends one audit row to `arquivolog`.
  void InsArquivoLog(const std::string& ACAO, const std::string& CAMPOSTRING, const std::string& CAMPOCHAR,
                     int AGENTE_ID, int CAMPOID, double VALOR, double CAMPOFLOAT,
                     const platform::DateTime& DATA, const platform::DateTime& HORA);
  // CIDADE_ID of the `cidades` row with the IBGE code; 0 when there is none.
  int codIBGEtoIDcidade(const std::string& codibge);
  // Runs the stored routine that brings `financeiro`.VALORTOTAL up to date.
  void AtualizarValores();
  // Reconnects and checks that the database is of the schema version the program needs. Returns
  // false with the connection's message (or msgServidorParado) in ErroSTR when the connection fails,
  // and with msgServidorReserva, the connection closed, when the server takes only reads.
  // The program changes no schema: only scripts/dbserver.sh applies migrations (start, install). A
  // database of an older version gets msgVersaoAntiga, one newer than the program msgVersaoNova;
  // either way it returns false and leaves the connection closed, so nothing is written to it. The
  // update script waits for the login to accept its user (AtualizaBancoDados).
  bool Conectar(std::string& ErroSTR);
  // --- The login -------------------------------------------------------------------------------
  // What a login came to.
  enum class Entrada {
    Aceito,           // the server took the account and its password; the user's fields are set
    Recusado,         // no such account, a wrong password, the account locked: kMsgLoginInvalido;
                      // the account blocked after 5 wrong passwords: msgLoginBloqueado
    SenhaProvisoria,  // the right password, but one that must be changed before anything else
    Falhou,           // the server could not be reached (or refused otherwise): `texto` tells why
    VersaoErrada,     // the database is of another schema version: `texto` (msgVersaoAntiga/Nova)
    Reserva,          // the server is a standby that takes only reads: `texto` (msgServidorReserva)
  };
  struct ResultadoEntrada {
    Entrada situacao = Entrada::Falhou;
    std::string texto;             // what the operator reads; empty when accepted
    std::string login, id, nivel;  // accepted: LOGIN_USER, USUARIO_ID, the level of the account's role
  };
  // "O Login ou Senha digitados está inválido"
  static const char* const kMsgLoginInvalido;
  // "O login <LOGIN> foi bloqueado depois de 5 senhas erradas seguidas. Peça a um usuário de nível
  // 1 que o desbloqueie em Usuários." The server (max_password_errors) refuses every later try of
  // that account's entry, the right password included, until a level-1 user unlocks it.
  static std::string msgLoginBloqueado(const std::string& login);
  // Logs `login` in with `senha`: the server checks the password of the login's account
  // (platform/db/conta_usuario.h); the level is the account's role, the id and login those of the
  // `usuario` row that holds the account; the access is counted on the account's own connection
  // (vondrel_registrar_acesso). At a station (ConnectionSettings::precisaLogin) the module's
  // session itself becomes that account, and the parameters are read once it is in; the password
  // stays only in the session's settings, for its reconnects, and nothing of a refused attempt
  // stays. On the program's own server the session goes on as the server's administrator, as it
  // connected, and a short connection as the account's local entry checks the password.
  ResultadoEntrada entrar(const std::string& login, const std::string& senha);
  // The accepted login's own account, for the connections the program opens beside its session
  // (the free query, the backups): the session's server, the account and the password typed at
  // the login. At a station that is the session's own settings; on the program's own server the
  // account's local entry over the same socket, whose password is kept here, in memory only, for
  // as long as the login holds (a new login forgets it first). Without an accepted login (a tool
  // on the server's own socket that never logs in) the session's settings, which at a station
  // cannot be open before a login.
  platform::db::ConnectionSettings conexaoDoUsuario() const;
  // Whether conexaoDoUsuario is a person's account (an accepted login), whose roles
  // (platform/db/conta_usuario.h) a connection may take.
  bool entrouComConta() const { return contaDoUsuario_ != nullptr; }
  // Changes a temporary password (Entrada::SenhaProvisoria) through the server's own client, the
  // only one that may speak to an account whose password must be changed, then makes every host
  // entry of the account take the new one. Returns empty when it changed, else the operator's text
  // (nothing changed; on a standby, msgServidorReserva). `nova` must not be empty.
  std::string trocarSenhaProvisoria(const std::string& login, const std::string& provisoria, const std::string& nova);
  // "Alterar minha senha": the server checks `atual` on the account of `login` (a connection of its
  // own, as that account, beside the session), then that connection sets `nova` as "Nova Senha" does
  // (the hash, then every host entry of the account). Returns empty when it changed, else the
  // operator's text, nothing changed: kMsgSenhaAtualErrada for a current password the server
  // refuses, msgServidorReserva on a standby. Where the session or the login's own connections
  // (conexaoDoUsuario) are that account, they keep the new password for their reconnects.
  // `nova` must not be empty.
  std::string alterarSenha(const std::string& login, const std::string& atual, const std::string& nova);
  // "A senha atual não confere."
  static const char* const kMsgSenhaAtualErrada;

  // The schema version this program needs (the highest migration it was built with).
  static const int kVersaoDoEsquema;
  // "O banco de dados <nome> está na versão N e este programa precisa da versão M. Rode
  // scripts/dbserver.sh start para atualizá-lo."
  static std::string msgVersaoAntiga(const std::string& nome, int versao, int precisa);
  // "O banco de dados <nome> está na versão N, mais nova que a deste programa (M). Atualize o programa."
  static std::string msgVersaoNova(const std::string& nome, int versao, int programa);
  // "Este servidor é a reserva de <primario> e só aceita leitura. Use o servidor principal ou, se
  // ele parou de vez, promova esta reserva (scripts/dbserver.sh promote)."
  static std::string msgServidorReserva(const std::string& primario);
  // What msgServidorReserva names when the standby does not say which server it follows.
  static const char* const kPrimarioDesconhecido;  // "outro servidor"
  int novoID();
  // What became of the update script at a login.
  enum class SituacaoScript {
    Nenhum,      // no file beside the program
    Adiado,      // the login may not apply it (a level other than 1 on a station's account): it waits
    Vazio,       // nothing but blanks and comments: deleted, nothing recorded
    Aplicado,    // run whole in one transaction with its record; deleted
    JaAplicado,  // its content was applied before (here or at another station): deleted, nothing run
    Recusado,    // it changes the schema, or cannot be split: nothing run, kept
    Falhou,      // a statement failed: everything rolled back, kept
    Ilegivel,    // the file could not be read: kept
  };
  struct ResultadoScript {
    SituacaoScript situacao = SituacaoScript::Nenhum;
    std::string mensagem;  // what the operator reads; empty when there is nothing to tell
  };
  // Applies the update script <executable>script.sql, for a login that has accepted `usuario`
  // (LOGIN_USER) at level `nivel` (PERMISSAO): only at level 1, or where the program connects as the
  // server's administrator. The statements and a row of `script_atualizacao` (the file's name, the
  // SHA-256 of its bytes, the user, the station, the time) run in one transaction: a script lands
  // whole or not at all, and once per database whichever station finds it. A statement the server
  // would commit on its own (CREATE, ALTER, DROP, …) refuses the whole file before anything runs.
  // Never throws: every failure leaves the database as it was and is told in `mensagem`.
  ResultadoScript AtualizaBancoDados(const std::string& usuario, const std::string& nivel);
  // Whether the session's account is the server's administrator (creates accounts).
  bool conectadoComoAdministrador();
  // "O script de atualização <arquivo> muda a estrutura do banco (<comando>): isso se faz no
  // servidor, com scripts/dbserver.sh start. Nada foi aplicado."
  static std::string msgScriptMudaEstrutura(const std::string& arquivo, const std::string& comando);
  // "O script de atualização <arquivo> não foi aplicado: <frase>. Nada dele foi gravado; corrija o
  // arquivo ou apague-o."
  static std::string msgScriptNaoAplicado(const std::string& arquivo, const std::string& frase);
  // "Não foi possível ler o script de atualização <arquivo>: <motivo>."
  static std::string msgScriptIlegivel(const std::string& arquivo, const std::string& motivo);
  // The command of a statement the server commits on its own ("ALTER TABLE", "DROP", "LOCK
  // TABLES", "COMMIT", …); empty for a statement that can run inside a transaction.
  static std::string comandoQueConfirmaSozinho(const std::string& statement);
  // Shows msgReconectando (the server dialled) in `ui`'s progress indicator while a lost
  // connection is tried again, with the button "Sair" (nullptr: nowhere). "Sair" ends the wait at
  // once and runs the handler given to aoSairNaReconexao (the program ends there).
  void mostrarReconexaoEm(Ui* ui);
  void aoSairNaReconexao(std::function<void()> sair) { sairNaReconexao_ = std::move(sair); }
  void LoadInitFile();
  // Reads the flags from `parametros`. The parameters dialog rereads them with `doDialogo` set,
  // which gives the 80 mm receipt the width code 290 instead of 280.
  void LerParametros(bool doDialogo = false);

  // --- Writing rows as the program's datasets did -------------------------------------------
  // Column values by name. Text longer than its column is refused when a window captioned the
  // column (ComLegendas) and otherwise cut to the column's length, counted in characters; a
  // required column left empty is refused before anything reaches the database.
  using Row = GravacaoRegistro::Row;
  // The row writer this module owns (app/gravacao_registro.h).
  GravacaoRegistro& gravacao() { return *gravacao_; }
  // Inserts one row through bound parameters. When `keyColumn` is given and absent from `row`,
  // the server numbers the row (inserirRetornandoId). Returns the row's key (or the database's
  // insert id).
  long long inserirRegistro(const std::string& tabela, Row row, const std::string& keyColumn = {});
  // Inserts one row without its key and returns the id the server's auto-increment gave it (the
  // connection's last insert id). Several stations share the database: an id read before the
  // insert may be taken by another station meanwhile, so every new row's id comes from here.
  long long inserirRetornandoId(const std::string& tabela, Row row);
  // Inserts many rows of one table in few statements, each row under the insert's rules
  // (GravacaoRegistro::inserirLinhas): the one road of every multi-row insert.
  void inserirLinhas(const std::string& tabela, const std::vector<std::string>& colunas,
                     const std::vector<std::vector<QVariant>>& linhas,
                     size_t porComando = GravacaoRegistro::kLinhasPorComando);
  // Updates one row through bound parameters, with the insert's rules (text cut to the column,
  // a required column may not be emptied; the columns `row` does not name stay as they are): the
  // row whose `keyColumn` holds `keyValue` (the key itself is never rewritten). A table without a
  // key (`keyColumn` empty) names its row by every column's old value in `where` (NULL matching
  // NULL). Returns the number of rows changed (0 when the row is gone or already held these
  // values).
  long long atualizarRegistro(const std::string& tabela, Row row, const std::string& keyColumn,
                              const QVariant& keyValue, const Row& where = {});

  // --- Captions of the fields a window writes ------------------------------------------------
  // A window that saves what the clerk typed names its boxes, by column ("coluna" or
  // "tabela.coluna", any case), for as long as a ComLegendas lives: the module's refusals and the
  // server's errors it can name then speak of the box ("Nº Nota: o número 13 já existe") and a
  // text longer than its column is refused ("Observações: o texto passa de 50 caracteres")
  // instead of being cut.
  using Legendas = std::map<std::string, std::string>;
  class ComLegendas {
   public:
    ComLegendas(DmDb& db, const Legendas& legendas);
    ~ComLegendas();
    ComLegendas(const ComLegendas&) = delete;
    ComLegendas& operator=(const ComLegendas&) = delete;

   private:
    DmDb& db_;
  };
  // The caption a window gave the column; empty when none did.
  std::string legenda(const std::string& tabela, const std::string& coluna) const;
  // The column's length in characters; 0 for a column that is not text or does not exist.
  long long tamanhoDaColuna(const std::string& tabela, const std::string& coluna);
  // The clerk's sentence for a server error met writing `tabela` (empty when not known): the
  // field by its caption, else by its column; empty when the error is none the module can name.
  std::string mensagemDoErro(const std::string& tabela, const std::string& textoDoServidor);

  // Transactions on the module's connection: a save that writes several tables lands whole or
  // not at all.
  platform::db::Transaction transacao() { return platform::db::Transaction(*session_); }
  // Runs `trabalho` in a transaction of its own and commits it. A deadlock or a lock wait that
  // ran out (another station writing the same rows) rolls everything back and runs it once more,
  // after `antesDeRepetir` put the caller's state back as it was; a second conflict ends in
  // DbError(kMsgOutroTerminal + CR LF + "Detalhes: " + the server's text) with nothing written. A connection lost before the COMMIT was sent
  // (the server restarted while a till waited) runs it once more, the same way, on a new
  // connection; a second loss, or a reconnect that fails, ends in platform::db::ConexaoNaoRefeita
  // with nothing written. A connection lost during the COMMIT is never retried (the COMMIT may
  // have landed): the clerk gets the lost connection's text. Inside an open transaction it only
  // runs `trabalho` (the outer one decides).
  void gravarEmTransacao(const std::function<void()>& trabalho, const std::function<void()>& antesDeRepetir = {});
  // The clerk's text for a server error met outside the module's own writes (a read that failed):
  // a Portuguese sentence with the server's text after it.
  static std::string textoParaOperador(const std::string& textoDoServidor);
  // Whether a server message is a deadlock or a lock wait time-out.
  static bool conflitoDeTrava(const std::string& mensagem);
  // How long a statement of the program's sessions waits for a row another station has locked, or a
  // table another connection holds (innodb_lock_wait_timeout and lock_wait_timeout).
  static constexpr int kEsperaTravaSegundos = 4;
  // The statement that sets both waits on a connection; every connection of the program runs it.
  static std::string ajusteDeEspera();
  static const char* const kMsgOutroTerminal;  // "Outro terminal está gravando; tente de novo."

  // A key for a window's working rows (items being typed, a split being made) that no other
  // window holds: negative, so it is never a saved row's id, and carrying the server's day, so
  // rows a dead window left can be told by their age.
  long long chaveDeTrabalho();
  // Deletes the working rows of `tabela` (key column `coluna`) left by windows opened more than a
  // day ago; a live window's rows are never among them.
  void limparTrabalhoAbandonado(const std::string& tabela, const std::string& coluna);

  static const char* const kTraceFileName;  // "qry.txt"
  // "The program's database server is not running (<socket>)", and how to start it.
  static std::string msgServidorParado(const std::string& socket);

 private:
  friend class GravacaoRegistro;
  void gravaTrace(const std::string& sql);
  // Adds the server's message to the trace file, after the statement that failed.
  void anotaErroNoTrace(const std::string& textoDoServidor);
  // The statement of a failed bound write, as it would read with its values, and the server's message.
  // The value of a column whose name holds "senha" is traced as '***'.
  void traceDaFalha(const std::string& sql, const std::vector<QVariant>& valores,
                    const std::vector<std::string>& colunas, const std::string& textoDoServidor);
  // The error to raise for a failed write of `tabela`: the named sentence, else `semNome`.
  DbError erroDeGravacao(const std::string& tabela, const std::string& textoDoServidor, const std::string& semNome);
  // Opens the session; false with the reason in `erro` (msgServidorParado for the program's own
  // server when it does not run).
  bool abrir(std::string& erro);
  // Whether the open session may work: Aceito when its server takes writes and its database is at
  // kVersaoDoEsquema; else Reserva (msgServidorReserva in `erro`) for a server that takes only reads,
  // checked first, or VersaoErrada with the clerk's message in `erro` (msgVersaoAntiga,
  // msgVersaoNova, or the server's text when the version cannot be read).
  Entrada conferirEsquema(std::string& erro);
  // msgServidorReserva for the open session's server, naming the primary it follows as the server
  // script records it on a standby (vondrel_servidor.papel), kPrimarioDesconhecido when that
  // cannot be read.
  std::string textoDaReserva();

  std::unique_ptr<platform::db::DbSession> session_;
  std::function<void()> sairNaReconexao_;
  // The accepted login's account and password (conexaoDoUsuario); null before a login and after a
  // refused one.
  std::unique_ptr<platform::db::ConnectionSettings> contaDoUsuario_;
  platform::RewrittenFile trace_;  // qry.txt, kept open between statements
  bool traceFalhou_ = false;  // the last trace could not be written (noted once, not on every statement)
  std::unique_ptr<GravacaoRegistro> gravacao_;  // the row writer (app/gravacao_registro.h)
  std::vector<Legendas> legendas_;  // lower-case keys; the innermost window last
};
