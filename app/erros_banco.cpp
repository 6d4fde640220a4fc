/*
 * Sorts a database error by matching fixed phrases in its text, pulls out the names and values it
 * quotes, and words a Portuguese sentence from the result. ler does the sorting and fills an Erro.
 * frase then words the kinds tied to a field or record, and fraseDoServidor the kinds tied to the
 * server or the account; each returns an empty string for what it does not word, so an empty
 * result means "not mine", not success. paraOperador wraps fraseDoServidor and falls back to the
 * text it was given. Nothing is remembered between calls, and no numeric error code is consulted,
 * so the phrases must match the server's wording exactly.
 */
#include "app/erros_banco.h"

#include <QString>
#include <QStringDecoder>

#include <cctype>

#include "platform/db/connect_failure.h"
#include "platform/db/db_session.h"

namespace erros_banco {

namespace {
// compare clamps the length to what `s` holds, so a text shorter than the prefix compares unequal
// instead of throwing.
bool comeca(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// The identifier at `pos`: 'name', `name`, or a chain `db`.`table`.`name` (the last link).
std::string identificador(const std::string& s, size_t pos) {
  // For `db`.`nota` the loop reads db, steps over the dot, reads nota and returns that. A position
  // that is not on a quote, or is past the end, gives an empty name.
  std::string nome;
  while (pos < s.size() && (s[pos] == '\'' || s[pos] == '`')) {
    const char aspa = s[pos];
    const size_t fim = s.find(aspa, pos + 1);
    // An unclosed quote ends the walk and keeps the last link that was read whole, if there was
    // one.
    if (fim == std::string::npos) break;
    nome = s.substr(pos + 1, fim - pos - 1);
    pos = fim + 1;
    // Only a dot outside the quotes joins links. A name quoted whole, such as 'db.nota', is one
    // link and keeps its dot; semBanco cuts it.
    if (pos < s.size() && s[pos] == '.') ++pos;
    else break;
  }
  return nome;
}

// The quoted value that begins right after `antes` and ends at the last `depois` (a value may
// itself hold quotes).
std::string entre(const std::string& s, const std::string& antes, const std::string& depois) {
  const size_t a = s.find(antes);
  if (a == std::string::npos) return {};
  const size_t ini = a + antes.size();
  // Searching from the end keeps quotes inside the value: in "Duplicate entry 'a' for key b' for
  // key 'PRIMARY'" the value is "a' for key b".
  const size_t fim = s.rfind(depois);
  // The closing mark may be found inside the opening one: with "value: '" and nothing after it,
  // the last quote is the opening quote, one position before `ini`. Without this test the length
  // would wrap around.
  if (fim == std::string::npos || fim < ini) return {};
  return s.substr(ini, fim - ini);
}

// The marker has to end exactly where the quote opens, because identificador does not skip spaces
// or brackets; otherwise the result is empty.
std::string colunaApos(const std::string& s, const std::string& marca) {
  const size_t p = s.find(marca);
  return p == std::string::npos ? std::string() : identificador(s, p + marca.size());
}

bool contem(const std::string& s, const char* p) { return s.find(p) != std::string::npos; }

// "UPDATE command denied to user ..." (a table, 1142; a column, 1143; a routine, 1370): the server's
// words begin with the command's name.
bool comandoNegado(const std::string& t) {
  // Everything before the phrase must look like command names: "SELECT, INSERT" passes, while a
  // prefix with a digit or a colon, as in "Erro 1142: SELECT", does not.
  const size_t p = t.find(" command denied to user '");
  if (p == std::string::npos || p == 0) return false;
  for (size_t i = 0; i < p; ++i)
    if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z') || t[i] == ' ' || t[i] == ',')) return false;
  return true;
}

// The last link of a quoted name that may carry its database ('corvanexdb.vondrel_tomar_numero').
std::string semBanco(std::string nome) {
  if (const size_t p = nome.rfind('.'); p != std::string::npos) nome = nome.substr(p + 1);
  return nome;
}

// What a refusal of the account's rights names, in the clerk's words.
std::string objetoNegado(const std::string& t) {
  // The number added to `p` or `q` is the length of the phrase just found (" for column " has 12
  // characters), which puts identificador on the opening quote. Change a phrase and its number
  // together. "... for column 'PRECO' in table 'produto'" becomes "coluna PRECO da tabela
  // produto".
  if (const size_t p = t.find(" for column "); p != std::string::npos) {
    const std::string coluna = identificador(t, p + 12);
    const size_t q = t.find(" in table ", p);
    const std::string tabela = q == std::string::npos ? std::string() : semBanco(identificador(t, q + 10));
    // A column name that could not be read falls through to the searches below; a missing table
    // just leaves its part out.
    if (!coluna.empty()) return "coluna " + coluna + (tabela.empty() ? "" : " da tabela " + tabela);
  }
  if (const size_t p = t.find(" for table "); p != std::string::npos) {
    const std::string tabela = semBanco(identificador(t, p + 11));
    if (!tabela.empty()) return "tabela " + tabela;
  }
  if (const size_t p = t.find(" for routine "); p != std::string::npos) {
    const std::string rotina = semBanco(identificador(t, p + 13));
    if (!rotina.empty()) return "rotina " + rotina;
  }
  // The phrase starts at the quote that closes the account's host: "Access denied for user 'u'@'h'
  // to database 'mysql'" gives "banco mysql".
  if (const size_t p = t.find("' to database "); p != std::string::npos) {
    const std::string banco = identificador(t, p + 14);
    if (!banco.empty()) return "banco " + banco;
  }
  // "Access denied; you need (at least one of) the SUPER privilege(s) for this operation"
  if (const size_t p = t.find(" the "), q = t.find(" privilege(s)"); comeca(t, "Access denied; you need") &&
                                                                        p != std::string::npos && q != std::string::npos &&
                                                                        q > p + 5)
    return "privilégio " + t.substr(p + 5, q - p - 5);
  // Empty is a valid answer: fraseSemPermissao then leaves out the parenthesis.
  return {};
}

// Chooses the wording of a duplicate in frase: "57" and "-3" count as numbers, but a value such as
// "1-57" has a minus in the middle and is treated as text.
bool numeroInteiro(const std::string& v) {
  if (v.empty()) return false;
  // The cast matters because isdigit is undefined for negative values, which the bytes of accented
  // letters become where char is signed.
  for (size_t i = v[0] == '-' ? 1 : 0; i < v.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(v[i]))) return false;
  // A lone minus sign goes through the loop without meeting a digit, so it is turned down here.
  return v != "-";
}
// The refusals the database's routines and triggers signal (db/schema.sql), each written for the clerk: a text
// whole, or the beginning and end around the value it names (a login, a series).
struct RecusaDeRotina {
  const char* inicio;
  const char* fim;  // nullptr: the whole text is `inicio`
};
// Texts are compared byte for byte, accents and final period included. If a routine's wording
// changes and its entry here does not, ehRecusaDoBanco stops recognizing it and ler goes on to try
// the English phrases.
const RecusaDeRotina kRecusasDeRotina[] = {
    {"Usuários: acesso permitido somente ao nível 2.", nullptr},
    {"Permissão: acesso permitido somente ao nível 1.", nullptr},
    {"Usuários: acesso permitido somente ao nível 1.", nullptr},
    {"Somente um usuário de nível 1 desbloqueia um login.", nullptr},
    {"O nível do usuário é 1, 2 ou 3.", nullptr},
    {"Você não pode criar ou alterar um usuário com nível acima do seu.", nullptr},
    {"Digite o NOME do Usuário", nullptr},
    {"Digite o LOGIN do Usuário", nullptr},
    {"Ativo é S ou N.", nullptr},
    {"A senha não chegou ao servidor como ele a guarda.", nullptr},
    {"O servidor não tem onde criar as contas: rode dbserver.sh start.", nullptr},
    {"O registro de USUARIO não existe mais; as alterações não foram gravadas.", nullptr},
    {"Este usuário ainda não tem conta no servidor: rode dbserver.sh start.", nullptr},
    {"Cada usuário registra só o próprio acesso.", nullptr},
    {"A numeração só avança até o número de uma nota que já existe.", nullptr},
    {"Já existe um usuário com o login ", "."},
    {"O login ", " é longo demais ou tem um caractere que o servidor não aceita."},
    {"Numeração esgotada para a série ", ""},
    {"Nota autorizada: os dados fiscais não podem ser alterados.", nullptr},
    {"Nota autorizada: só o cancelamento muda a situação.", nullptr},
    {"Nota autorizada: só um usuário de nível 1 a cancela.", nullptr},
    {"Nota autorizada ou cancelada: não pode ser excluída.", nullptr},
    {"Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.", nullptr},
    {"O arquivo de documentos fiscais não pode ser alterado nem apagado.", nullptr},
    {"O arquivo de documentos fiscais só recebe documentos pela autorização da nota.", nullptr},
    {"Nota autorizada: só a autorização da SEFAZ grava uma nota autorizada.", nullptr},
    {"Nota autorizada: o valor, os vencimentos e a origem dos lançamentos não podem ser alterados nem excluídos.",
     nullptr},
    {"Nota autorizada: os movimentos de estoque não podem ser alterados nem excluídos.", nullptr},
    {"O documento não chegou ao arquivo inteiro; nada foi guardado.", nullptr},
    {"A chave de acesso da nota autorizada não tem 44 dígitos; nada foi gravado.", nullptr},
    {"A autorização da chave ", " chegou sem protocolo ou sem resumo; nada foi gravado."},
    {"A nota da chave ", " não existe mais no banco; a autorização não foi registrada."},
    {"A nota do banco não guarda a chave ", "; a autorização não foi registrada."},
    {"A nota da chave ", " já está autorizada, cancelada ou inutilizada no banco; nada foi mudado."},
    {"O banco guarda outro documento autorizado para a chave ", "; a nota não foi registrada como autorizada."},
    {"O documento da chave ", " não corresponde ao seu lugar no arquivo; nada foi guardado."},
    {"O documento autorizado não existe no arquivo; nada foi ligado.", nullptr},
    {"O documento autorizado da chave ", " pertence a outra nota ou a outro protocolo; nada foi ligado."},
    {"A estação do backup de saída não tem identificação.", nullptr},
    {"Backup de saída: acesso permitido somente ao nível 1.", nullptr},
    {"O resultado do backup de saída é iniciado, ok ou falhou.", nullptr},
    {"O backup de saída só é registrado na data de hoje do servidor (", ")."},
    {"O backup de saída é feito pela estação ", "; esta estação não o registra."},
};
}  // namespace

// A statement run prepared gets its error's text from the driver read byte by byte as Latin-1:
// when every character of `t` is one byte of Latin-1 and those bytes are UTF-8, they are the
// server's text.
std::string textoDoServidor(const std::string& t) {
  // Worked case: "ê" is the bytes C3 AA in UTF-8. Read as Latin-1 they become the two characters
  // U+00C3 and U+00AA; toLatin1 turns those back into C3 AA, and decoding them gives "ê" again.
  const QString lido = QString::fromUtf8(t);
  bool acima = false;
  for (const QChar c : lido) {
    // A character above U+00FF cannot come from one byte read as Latin-1, so the text was not
    // misread, and toLatin1 would lose that character.
    if (c.unicode() > 0xFF) return t;
    acima = acima || c.unicode() > 0x7F;
  }
  // Plain ASCII is the same in both encodings, so there is nothing to repair.
  if (!acima) return t;
  const QByteArray bytes = lido.toLatin1();
  QStringDecoder utf8(QStringDecoder::Utf8);
  // The decoding happens in the conversion to QString, so the type must stay explicit and this
  // must come before hasError. A text that was already right fails here: in "você não" the "ê"
  // becomes the byte EA followed by a space, which is not UTF-8, and the original is returned.
  const QString texto = utf8(bytes);
  return utf8.hasError() ? t : texto.toStdString();
}

bool ehRecusaDoBanco(const std::string& texto) {
  // The repair comes first because the table is compared in its correct spelling; a misread
  // "VocÃª" would match no entry.
  const std::string t = textoDoServidor(texto);
  // The server's own texts are one line; a routine's never holds a line break either.
  if (t.find_first_of("\r\n") != std::string::npos) return false;
  for (const RecusaDeRotina& r : kRecusasDeRotina) {
    if (!r.fim) {
      if (t == r.inicio) return true;
      continue;
    }
    const std::string inicio(r.inicio), fim(r.fim);
    // The strict comparison demands at least one character between the two parts, and also keeps
    // the subtraction below from wrapping. "Já existe um usuário com o login ana." matches with
    // "ana" in the middle; the same text without a login does not.
    if (t.size() > inicio.size() + fim.size() && comeca(t, inicio) &&
        t.compare(t.size() - fim.size(), fim.size(), fim) == 0)
      return true;
  }
  return false;
}

// The first test that matches decides the kind, so the order of the branches is part of the logic.
// Fields the message does not supply stay empty, and a text that matches nothing keeps the default
// Tipo::Outro.
Erro ler(const std::string& t) {
  Erro e;
  if (ehRecusaDoBanco(t)) {
    // Tested before the English phrases, so that a login or series named inside a routine's
    // refusal cannot be mistaken for one of them.
    e.tipo = Tipo::RecusaDoBanco;
  } else if (contem(t, "Deadlock found") || contem(t, "Lock wait timeout exceeded")) {
    e.tipo = Tipo::Trava;
  } else if (contem(t, "Errcode: 28") || contem(t, "errno: 28") || contem(t, "No space left on device") ||
             contem(t, "Disk full") || contem(t, "Disk got full")) {
    // Has to precede the temporary-file branch: "Error writing file 'x' (Errcode: 28)" fits both,
    // and the full disk is the more useful answer.
    e.tipo = Tipo::DiscoCheio;
  } else if (comeca(t, "Too many connections") || contem(t, "Too many connections")) {
    e.tipo = Tipo::ConexoesDemais;
  } else if ((comeca(t, "User '") && contem(t, "' has exceeded the 'max_user_connections' resource")) ||
             (comeca(t, "User ") && contem(t, " already has more than 'max_user_connections' active connections"))) {
    e.tipo = Tipo::LimiteDaConta;
  } else if (contem(t, "Access denied for user") && contem(t, "(using password:")) {
    // Both phrases are required, because a refusal of a database also starts with "Access denied
    // for user" and belongs to SemPermissao below.
    e.tipo = Tipo::SenhaRecusada;
  } else if (contem(t, "Access denied, this account is locked")) {
    e.tipo = Tipo::ContaBloqueada;
  } else if (comandoNegado(t) || comeca(t, "Access denied; you need") ||
             (comeca(t, "Access denied for user '") && contem(t, "' to database '"))) {
    e.tipo = Tipo::SemPermissao;
    e.objeto = objetoNegado(t);
  } else if (contem(t, "running with the --read-only option")) {
    e.tipo = Tipo::SomenteLeitura;
  } else if (contem(t, "max_statement_time exceeded")) {
    e.tipo = Tipo::TempoEsgotado;
  } else if ((comeca(t, "The table '") && contem(t, "' is full")) || comeca(t, "Can't create/write to file") ||
             comeca(t, "Error writing file") || comeca(t, "Can't read file") ||
             (comeca(t, "Incorrect key file for table") && contem(t, "#sql"))) {
    // A bad key file counts here only with "#sql" in the text, the prefix MySQL gives to its
    // temporary tables.
    e.tipo = Tipo::ArquivoTemporario;
  } else if (contem(t, "MySQL server has gone away") || contem(t, "Lost connection to") ||
             contem(t, "Server has gone away") || contem(t, "Can't connect to") ||
             contem(t, "TLS/SSL error")) {
    e.tipo = Tipo::Conexao;
  } else if (comeca(t, "Duplicate entry '")) {
    e.tipo = Tipo::Duplicado;
    // "Duplicate entry '57' for key 'nota.NUMERO'" gives valor 57 and indice nota.NUMERO, which is
    // then cut to NUMERO.
    e.valor = entre(t, "Duplicate entry '", "' for key ");
    e.indice = colunaApos(t, " for key ");
    // Newer servers name the key as table.index.
    if (const size_t p = e.indice.rfind('.'); p != std::string::npos) e.indice = e.indice.substr(p + 1);
  } else if (comeca(t, "Incorrect date value") || comeca(t, "Incorrect datetime value") ||
             comeca(t, "Incorrect time value")) {
    e.tipo = Tipo::Data;
    // "Incorrect date value: '2024-02-30' for column `db`.`nota`.`DATA`" gives valor 2024-02-30
    // and coluna DATA.
    e.valor = entre(t, "value: '", "' for column ");
    e.coluna = colunaApos(t, " for column ");
  } else if (comeca(t, "Incorrect integer value") || comeca(t, "Incorrect decimal value") ||
             comeca(t, "Incorrect double value") || comeca(t, "Truncated incorrect")) {
    e.tipo = Tipo::Valor;
    // The end mark depends on whether a column is named. "Truncated incorrect DOUBLE value:
    // '12,50'" names none, so the last quote ends the value; with "'abc' for column 'QTD'" that
    // same rule would swallow the column's name too.
    e.valor = t.find(" for column ") != std::string::npos ? entre(t, "value: '", "' for column ")
                                                          : entre(t, "value: '", "'");
    e.coluna = colunaApos(t, " for column ");
  } else if (comeca(t, "Data truncated for column ")) {
    // A number the column could read only in part ("12,50"): the server does not quote it.
    e.tipo = Tipo::Valor;
    // valor stays empty here, and frase then says "valor inválido" without quoting anything.
    e.coluna = colunaApos(t, "for column ");
  } else if (comeca(t, "Out of range value for column ")) {
    e.tipo = Tipo::ForaDaFaixa;
    e.coluna = colunaApos(t, "for column ");
  } else if (comeca(t, "Data too long for column ")) {
    e.tipo = Tipo::TextoLongo;
    e.coluna = colunaApos(t, "for column ");
  } else if (comeca(t, "Column '") && t.find("' cannot be null") != std::string::npos) {
    e.tipo = Tipo::Nulo;
    // Position 7 is the opening quote in "Column 'NOME' cannot be null".
    e.coluna = identificador(t, 7);
  } else if (comeca(t, "Cannot add or update a child row")) {
    e.tipo = Tipo::SemReferencia;
    // "FOREIGN KEY (`CADASTRO_ID`) REFERENCES `cadastro`" gives CADASTRO_ID and cadastro. For a
    // key of several columns the comma stops identificador, so the first column is the one kept.
    e.coluna = colunaApos(t, "FOREIGN KEY (");
    e.tabela = colunaApos(t, "REFERENCES ");
  } else if (comeca(t, "Cannot delete or update a parent row")) {
    e.tipo = Tipo::EmUso;
    // The name after the bracket is the table holding the referring rows, which is the one frase
    // tells the clerk about.
    e.tabela = colunaApos(t, "fails (");
  }
  return e;
}

std::string frase(const Erro& e, const std::string& campo, long long tamanho) {
  const std::string c = campo.empty() ? std::string() : campo + ": ";
  switch (e.tipo) {
    case Tipo::Duplicado:
      // 57 reads "o número 57 já existe"; any value that is not a whole number is put in quotes
      // instead.
      return c + (numeroInteiro(e.valor) ? "o número " + e.valor + " já existe" : "'" + e.valor + "' já existe");
    case Tipo::Data: return c + "data inválida: '" + e.valor + "'";
    case Tipo::Valor: return c + (e.valor.empty() ? "valor inválido" : "valor inválido: '" + e.valor + "'");
    case Tipo::ForaDaFaixa: return c + "valor fora da faixa que o campo aceita";
    case Tipo::TextoLongo:
      // With 60 the clerk reads "o texto passa de 60 caracteres"; zero or a negative length gives
      // the sentence without a number.
      return c + (tamanho > 0 ? "o texto passa de " + std::to_string(tamanho) + " caracteres"
                              : "o texto é mais longo do que o campo aceita");
    case Tipo::Nulo: return c + "deve ser preenchido";
    case Tipo::SemReferencia: return c + "o registro escolhido não está cadastrado";
    case Tipo::EmUso:
      // The caption is left out because the refusal concerns the whole record, not one field.
      return "O registro não pode ser excluído nem alterado: há registros de " + e.tabela + " ligados a ele";
    // These kinds are listed rather than covered by a default, so a compiler that checks enum
    // switches can point here when a Tipo is added.
    case Tipo::Trava:
    case Tipo::DiscoCheio:
    case Tipo::ArquivoTemporario:
    case Tipo::Conexao:
    case Tipo::ConexoesDemais:
    case Tipo::LimiteDaConta:
    case Tipo::SenhaRecusada:
    case Tipo::ContaBloqueada:
    case Tipo::SemPermissao:
    case Tipo::RecusaDoBanco:
    case Tipo::SomenteLeitura:
    case Tipo::TempoEsgotado:
    case Tipo::Outro: break;
  }
  return {};
}

// Holds "Mensagem Original:", one of the marks jaExplicado looks for, so a text opened with this
// constant is passed on without a second sentence.
const char* const kAberturaErroSql = "ERRO ao Executar Comando SQL\r\nMensagem Original:\r\n";

std::string fraseSemPermissao(const std::string& objeto) {
  return "O servidor recusou esta operação para o seu usuário" + (objeto.empty() ? "" : " (" + objeto + ")") + ".";
}

// fraseDoServidor uses this because it has the error's text alone to go by and does not take a
// primary's name from it.
const char* const kPrimarioDesconhecido = "outro servidor";

std::string fraseServidorReserva(const std::string& primario) {
  return "Este servidor é a reserva de " + primario +
         " e só aceita leitura. Use o servidor principal ou, se ele parou de vez, promova esta reserva "
         "(scripts/dbserver.sh promote).";
}

const char* const kMsgTempoEsgotado =
    "O servidor interrompeu a consulta: ela passou do tempo que o servidor permite. Tente de novo com um período "
    "menor ou fora do horário de movimento.";

namespace {
// A text that already carries its sentence: the server's own words come after "Detalhes:" (or the
// older "Mensagem Original:").
bool jaExplicado(const std::string& texto) {
  // "\nDetalhes: " also matches the "\r\nDetalhes: " that fraseDoServidor writes. Its result can
  // therefore be passed in again and comes back unchanged, instead of gaining another opening each
  // time.
  return platform::db::ehConexaoNaoRefeita(texto) || contem(texto, "\nDetalhes: ") ||
         contem(texto, "Mensagem Original:");
}
}  // namespace

std::string paraOperador(const std::string& texto) {
  if (jaExplicado(texto)) return texto;
  // This local hides the function frase for the rest of the body.
  const std::string frase = fraseDoServidor(texto);
  return frase.empty() ? texto : frase;
}

std::string fraseDoServidor(const std::string& texto) {
  // A connection the program could not make again is already told in full, and so is a text that
  // carries its sentence already.
  if (jaExplicado(texto)) return texto;
  const char* abertura = nullptr;
  const Erro erro = ler(texto);
  // Owns the sentences built at run time. `abertura` may point into it, so it must live outside
  // the switch and stay unchanged until the return.
  std::string propria;
  switch (erro.tipo) {
    // ler recognized the text after repairing it, so the repaired form is returned, not the raw
    // one.
    case Tipo::RecusaDoBanco: return textoDoServidor(texto);
    case Tipo::Trava: abertura = "Outro terminal está gravando; tente de novo."; break;
    case Tipo::DiscoCheio: abertura = platform::db::kMsgServidorSemDisco; break;
    case Tipo::ConexoesDemais: abertura = platform::db::kMsgConexoesDemais; break;
    case Tipo::LimiteDaConta: abertura = platform::db::kMsgLimiteDaConta; break;
    case Tipo::SenhaRecusada: abertura = platform::db::kMsgAcessoRecusado; break;
    case Tipo::ContaBloqueada: abertura = platform::db::kMsgContaBloqueada; break;
    case Tipo::SemPermissao:
      propria = fraseSemPermissao(erro.objeto);
      abertura = propria.c_str();
      break;
    case Tipo::SomenteLeitura:
      propria = fraseServidorReserva(kPrimarioDesconhecido);
      abertura = propria.c_str();
      break;
    case Tipo::TempoEsgotado: abertura = kMsgTempoEsgotado; break;
    case Tipo::ArquivoTemporario:
      abertura =
          "O servidor do banco de dados não conseguiu gravar um arquivo temporário (pasta temporária ausente ou "
          "sem permissão).";
      break;
    case Tipo::Conexao: abertura = "A conexão com o servidor do banco de dados foi perdida."; break;
    // Field errors and Outro end here; the caller must check for empty and use frase or its own
    // wording.
    default: return {};
  }
  // Each case that reaches this line has set `abertura`; a new case must do so too or return,
  // since building a string from a null pointer is undefined.
  return std::string(abertura) + "\r\nDetalhes: " + texto;
}

}  // namespace erros_banco
