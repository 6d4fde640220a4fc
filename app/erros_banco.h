#pragma once
// The database server's refusals that the program can name (a key that already exists, a date or
// number the column cannot take, a value out of the column's range, text longer than the column,
// a required column left empty, a row that another row refers to), read from the server's own
// English text so that the clerk gets a sentence in Portuguese that names the field. The server's
// troubles that name no field (another station's lock, a temporary file it could not write, a
// connection gone) get a Portuguese sentence with the server's own text after it, and so does
// anything else it says: no English text reaches the clerk alone.

#include <string>

namespace erros_banco {

enum class Tipo {
  Outro,
  Duplicado,
  Data,
  Valor,
  ForaDaFaixa,
  TextoLongo,
  Nulo,
  SemReferencia,
  EmUso,
  Trava,              // a deadlock, or a lock wait that ran out: another station writes the same rows
  DiscoCheio,         // the server's disk is full
  ArquivoTemporario,  // the server could not write or find a temporary file (folder gone, table full)
  Conexao,            // the connection to the server was lost
  ConexoesDemais,     // the server takes no more connections
  LimiteDaConta,      // the account's own connection limit: the login is open at too many computers
  SenhaRecusada,      // the server refused the account's password after the login
  ContaBloqueada,     // the account is locked: the user was deactivated
  SemPermissao,       // a command, a column or a routine the account's rights do not allow
  RecusaDoBanco,      // a refusal of the database's own routines, in Portuguese, shown as it is
  SomenteLeitura,     // the server takes only reads (read_only): a standby that follows another server
  TempoEsgotado,      // the statement ran past the account's MAX_STATEMENT_TIME and was stopped
};

struct Erro {
  Tipo tipo = Tipo::Outro;
  std::string valor;   // the value the server quoted (duplicate key, bad date or number)
  std::string coluna;  // the column it names; empty when it names an index (duplicate key)
  std::string indice;  // the index of a duplicate key ("PRIMARY" for the key)
  std::string tabela;  // the table a foreign key names
  std::string objeto;  // what a refusal of the account's rights names: "tabela usuario", "rotina
                       // vondrel_tomar_numero", "coluna PRECO da tabela produto", "banco mysql"
};

// What the server's message says; Tipo::Outro for a message this module cannot name.
Erro ler(const std::string& textoDoServidor);

// Whether a text is one of the refusals the database's own routines signal (SQLSTATE 45000, their
// text written for the clerk: "Você não pode criar ou alterar um usuário com nível acima do seu.",
// "Já existe um usuário com o login <LOGIN>." ...). Such a text is shown as it is.
bool ehRecusaDoBanco(const std::string& textoDoServidor);

// The server's text as it wrote it: a prepared statement's error arrives read as Latin-1 ("VocÃª"
// for "Você"); such a text is given back in its UTF-8. Any other text is given back as it is.
std::string textoDoServidor(const std::string& lido);

// The sentence for the clerk: `campo` is the field's caption (or, when no window named it, the
// column); `tamanho` the column's length in characters for text too long (0 when unknown).
// Empty for Tipo::Outro and for the kinds that name no field (see fraseDoServidor).
std::string frase(const Erro& erro, const std::string& campo, long long tamanho = 0);

// The Portuguese sentence of the kinds that name no field (Trava, DiscoCheio, ArquivoTemporario,
// Conexao, ConexoesDemais, LimiteDaConta, SenhaRecusada, ContaBloqueada, SemPermissao,
// SomenteLeitura, TempoEsgotado), saying what to do, then on the next line "Detalhes: " and the
// server's text; a refusal of the database's routines (RecusaDoBanco) is its own sentence and comes
// back as it is; empty for the other kinds. The text of a connection that could not be made again
// (platform::db::msgConexaoNaoRefeita) comes back as it is. This is the one place that decides what
// a clerk reads for the server's refusals: the saves, F9's recording and numbering, the login, the
// reconnect and the windows' messages all reach it.
std::string fraseDoServidor(const std::string& textoDoServidor);

// The text an operator reads for an error's text: the sentence of fraseDoServidor when the text is
// the server's own (or ends in it) and no sentence was put before it yet, else the text as it is.
std::string paraOperador(const std::string& texto);

// The sentences of the refusals that follow the login: 1045 (the user deactivated or the password
// changed: platform::db::kMsgAcessoRecusado), 4151 (the account locked:
// platform::db::kMsgContaBloqueada). A right the account lacks (1142, 1143, 1370, 1227, 1044) is
// told by what the server refused, never as the user's level: a role that lacks a right for a
// moment is no fault of the cashier's.
// "O servidor recusou esta operação para o seu usuário (tabela nfe_xml)." ("… usuário." when the
// server names nothing).
std::string fraseSemPermissao(const std::string& objeto);
// 1290: "Este servidor é a reserva de <primario> e só aceita leitura. Use o servidor principal ou, se
// ele parou de vez, promova esta reserva (scripts/dbserver.sh promote)."
std::string fraseServidorReserva(const std::string& primario);
extern const char* const kPrimarioDesconhecido;  // "outro servidor": the primary not known
// 1969: the statement stopped at the account's time bound.
extern const char* const kMsgTempoEsgotado;

// The opening of a database error no sentence names: "ERRO ao Executar Comando SQL" + CR LF +
// "Mensagem Original:" + CR LF (the server's text follows it).
extern const char* const kAberturaErroSql;

}  // namespace erros_banco
