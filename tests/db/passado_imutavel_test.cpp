// What no program account may rewrite, run as the users' own accounts of each level: an authorised
// or cancelled note's fiscal columns, state, items, payments, freight and invoice; the archive of
// fiscal documents; the schema's version. The server's administrator (root) passes, and a note
// still being written ('N', 'E') changes freely.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/conta_usuario.h"
#include "tests/db/banco_de_teste.h"
#include "tests/support/test_database.h"

using namespace dbtest;
using platform::db::ConnectionSettings;
using platform::db::DbSession;

namespace {

const std::string& banco() {
  static const std::string nome = [] {
    const std::string n = "vt_passado_imutavel";
    testsupport::TestDatabase::create(n);
    return n;
  }();
  return nome;
}

std::unique_ptr<DbSession> root() { return abrir(testsupport::TestDatabase::settingsFor(banco())); }

std::string aspas(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The users of these tests, one per level, made through the users' routine; their sessions.
std::unique_ptr<DbSession> comoNivel(int nivel) {
  static const std::map<int, std::string> logins = [] {
    std::map<int, std::string> m;
    auto r = root();
    for (int n : {1, 2, 3}) {
      const std::string login = "Passado " + std::to_string(n);
      r->exec("CALL vondrel_criar_usuario(" + aspas("Usuário " + login) + ", " + aspas(login) + ", " +
              aspas(platform::db::hashNativo("Senha-" + std::to_string(n))) + ", " + std::to_string(n) + ", 'S', @id)");
      m[n] = login;
    }
    return m;
  }();
  ConnectionSettings s = testsupport::TestDatabase::settingsFor(banco());
  s.user = platform::db::contaDoLogin(banco(), logins.at(nivel)).conta;
  s.password = "Senha-" + std::to_string(nivel);
  static int n = 0;
  auto sessao = std::make_unique<DbSession>(s, "passado-" + std::to_string(n++));
  std::string erro;
  if (!sessao->open(&erro)) throw std::runtime_error("nivel " + std::to_string(nivel) + ": " + erro);
  return sessao;
}

// 0: root (the server's administrator); 1 to 3: the level's user.
std::unique_ptr<DbSession> como(int nivel) { return nivel == 0 ? root() : comoNivel(nivel); }

// What the server says to `sql`: empty when it ran.
std::string recusaDe(DbSession& s, const std::string& sql) {
  try {
    s.exec(sql);
    return "";
  } catch (const platform::db::DbError& e) {
    return e.what();
  }
}

// Every column of every row `sql` reads, as text, read by root.
std::string linhas(const std::string& sql) {
  auto r = root();
  QSqlQuery q = r->query(sql);
  std::string out;
  while (q.next()) {
    for (int i = 0; i < q.record().count(); ++i)
      out += (q.value(i).isNull() ? std::string("NULL") : q.value(i).toString().toStdString()) + "|";
    out += "\n";
  }
  return out;
}

// A note of state `emitida` (id `id`) with an item, a payment, freight, an invoice and an
// installment (invoice id = note id), made by root.
void notaCom(int id, const char* emitida) {
  auto r = root();
  const std::string i = std::to_string(id);
  for (const char* t : {"nfe_produto_nota", "nfe_pagamento", "nfe_frete", "nfe_fatura"})
    r->exec(std::string("DELETE FROM ") + t + " WHERE NFE_DADOS_ID = " + i);
  r->exec("DELETE FROM nfe_duplicata WHERE NFE_FATURA_ID = " + i);
  r->exec("DELETE FROM nfe_dados WHERE NFE_DADOS_ID = " + i);
  r->exec("INSERT INTO nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, NATOP, MODELO, SERIE, DATA_EMI, "
          "DATA_SAIDA, TIPONF, FINNFE, TIPOIMPRESSAO, VALOR_PRODUTOS, VALOR_ICMS, VALOR_NF, IA_INFCPL, EMITIDA, "
          "CHAVENFE, PROTOCOLO, CANCELADA, LOCALARQUIVO) VALUES (" +
          i + ", 1, 1, " + i + ", 'Venda', 55, 1, '2026-03-02', '2026-03-02', 1, 1, 1, 10, 1.8, 10, 'Obs', '" + emitida +
          "', '3526030000000000000055001000000" + std::to_string(100000000 + id) + "', '135260000000001', 'N', 'a.xml')");
  r->exec("INSERT INTO nfe_produto_nota (NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_TRIBUT, VALOR_UND_TRIBUT) VALUES (" + i +
          ", 2, 4, 2.5)");
  r->exec("INSERT INTO nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) VALUES (" + i + ", 1, 10)");
  r->exec("INSERT INTO nfe_frete (NFE_DADOS_ID, QTD_VOL) VALUES (" + i + ", 1)");
  r->exec("INSERT INTO nfe_fatura (NFE_FATURA_ID, NFE_DADOS_ID, NUM_FATURA, VALOR_ORIG) VALUES (" + i + ", " + i +
          ", '001', 10)");
  r->exec("INSERT INTO nfe_duplicata (NFE_FATURA_ID, NUM_DUPLICATA, VALOR_DUPLICATA) VALUES (" + i + ", '001', 10)");
}

std::string notaInteira(int id) {
  const std::string i = std::to_string(id);
  return linhas("SELECT * FROM nfe_dados WHERE NFE_DADOS_ID = " + i) +
         linhas("SELECT * FROM nfe_produto_nota WHERE NFE_DADOS_ID = " + i) +
         linhas("SELECT * FROM nfe_pagamento WHERE NFE_DADOS_ID = " + i) +
         linhas("SELECT * FROM nfe_frete WHERE NFE_DADOS_ID = " + i) +
         linhas("SELECT * FROM nfe_fatura WHERE NFE_DADOS_ID = " + i) +
         linhas("SELECT * FROM nfe_duplicata WHERE NFE_FATURA_ID = " + i);
}

const char* const kDadosFiscais = "Nota autorizada: os dados fiscais não podem ser alterados.";
const char* const kSituacao = "Nota autorizada: só o cancelamento muda a situação.";
const char* const kSoNivel1 = "Nota autorizada: só um usuário de nível 1 a cancela.";
const char* const kExcluir = "Nota autorizada ou cancelada: não pode ser excluída.";
const char* const kFilhas = "Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.";
const char* const kArquivo = "O arquivo de documentos fiscais não pode ser alterado nem apagado.";

}  // namespace

// Each fiscal column of an authorised or cancelled note, changed by a user of any level, is
// refused and the row stays as it was; written again with the value it holds, or a free column
// (cancellation flag, file's place) changed, it passes. A note still being written changes freely.
TEST(PassadoImutavel, AnAuthorisedNotesFiscalColumnsStayWhateverTheLevel) {
  const std::vector<std::string> mudancas = {
      "NUMERO = NUMERO + 1",     "SERIE = 2",           "MODELO = 65",          "NFE_EMITENTE_ID = 2",
      "CHAVENFE = 'x'",          "PROTOCOLO = NULL",    "DATA_EMI = '2026-03-03'", "DATA_SAIDA = NULL",
      "CADASTRO_ID = 2",         "VALOR_NF = 1",        "VALOR_PRODUTOS = 10.01", "VALOR_ICMS = 0",
      "VALOR_DESCONTO = 1",      "NATOP = 'VENDA'",     "NATOP = 'Venda '",     "TIPONF = 0",
      "FINNFE = 4",              "IA_INFCPL = 'Outra'", "TIPOAMB = 1",          "NFE_DADOS_ID = 9901",
  };
  for (const char* emitida : {"S", "C"}) {
    notaCom(901, emitida);
    const std::string antes = notaInteira(901);
    for (int nivel : {1, 2, 3}) {
      auto s = como(nivel);
      for (const auto& m : mudancas) {
        SCOPED_TRACE(std::string(emitida) + " nivel " + std::to_string(nivel) + ": " + m);
        EXPECT_EQ(recusaDe(*s, "UPDATE nfe_dados SET " + m + " WHERE NFE_DADOS_ID = 901"), kDadosFiscais);
      }
      EXPECT_EQ(recusaDe(*s, "UPDATE nfe_dados SET VALOR_NF = VALOR_NF, NATOP = NATOP, EMITIDA = EMITIDA "
                             "WHERE NFE_DADOS_ID = 901"),
                "");
      EXPECT_EQ(notaInteira(901), antes) << "nivel " << nivel;
    }
    auto caixa = como(3);
    EXPECT_EQ(recusaDe(*caixa, "UPDATE nfe_dados SET CANCELADA = 'S', LOCALARQUIVO = 'b.xml' WHERE NFE_DADOS_ID = 901"),
              "");
    EXPECT_EQ(linhas("SELECT CANCELADA, LOCALARQUIVO FROM nfe_dados WHERE NFE_DADOS_ID = 901"), "S|b.xml|\n");
  }
  // Being written, or refused: the till records what the authority says, state and all.
  for (const char* emitida : {"N", "E"}) {
    SCOPED_TRACE(emitida);
    notaCom(902, emitida);
    auto caixa = como(3);
    EXPECT_EQ(recusaDe(*caixa, "UPDATE nfe_dados SET VALOR_NF = 12, NUMERO = 77, CHAVENFE = 'k', PROTOCOLO = 'p' "
                               "WHERE NFE_DADOS_ID = 902"),
              "");
    EXPECT_EQ(recusaDe(*caixa, "UPDATE nfe_dados SET EMITIDA = 'S' WHERE NFE_DADOS_ID = 902"), "");
    EXPECT_EQ(linhas("SELECT VALOR_NF, NUMERO, CHAVENFE, PROTOCOLO, EMITIDA FROM nfe_dados WHERE NFE_DADOS_ID = 902"),
              "12|77|k|p|S|\n");
  }
  // The server's administrator repairs what must be repaired.
  notaCom(903, "S");
  auto r = root();
  EXPECT_EQ(recusaDe(*r, "UPDATE nfe_dados SET VALOR_NF = 11, EMITIDA = 'N' WHERE NFE_DADOS_ID = 903"), "");
  EXPECT_EQ(linhas("SELECT VALOR_NF, EMITIDA FROM nfe_dados WHERE NFE_DADOS_ID = 903"), "11|N|\n");
}

// An authorised note's state changes only to cancelled, and only by a level-1 user (or the
// server's administrator); a cancelled one never changes state; neither is deleted.
TEST(PassadoImutavel, OnlyTheCancellationOfALevel1UserChangesAnIssuedNotesStateAndNoneIsDeleted) {
  struct Caso {
    const char* de;
    const char* para;
    int nivel;
    const char* recusa;  // nullptr: passes
  };
  const std::vector<Caso> casos = {
      {"S", "C", 1, nullptr},   {"S", "C", 2, kSoNivel1},  {"S", "C", 3, kSoNivel1},  {"S", "N", 1, kSituacao},
      {"S", "E", 3, kSituacao}, {"S", "I", 1, kSituacao},  {"C", "S", 1, kSituacao},  {"C", "N", 3, kSituacao},
      {"C", "E", 1, kSituacao}, {"S", "C", 0, nullptr},    {"C", "S", 0, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.de) + " -> " + c.para + " nivel " + std::to_string(c.nivel));
    notaCom(911, c.de);
    const std::string antes = notaInteira(911);
    auto s = como(c.nivel);
    const std::string erro = recusaDe(*s, std::string("UPDATE nfe_dados SET EMITIDA = '") + c.para +
                                              "', CANCELADA = 'S' WHERE NFE_DADOS_ID = 911");
    if (c.recusa) {
      EXPECT_EQ(erro, c.recusa);
      EXPECT_EQ(notaInteira(911), antes);
    } else {
      EXPECT_EQ(erro, "");
      EXPECT_EQ(linhas("SELECT EMITIDA, CANCELADA FROM nfe_dados WHERE NFE_DADOS_ID = 911"),
                std::string(c.para) + "|S|\n");
    }
  }
  // An account that is no active user's, even one holding every right on the database (as the
  // stations' shared account of earlier versions did), cancels nothing.
  {
    auto r = root();
    const std::string conta = "vt_passado_cancela";
    r->exec("DROP USER IF EXISTS '" + conta + "'@'localhost'");
    r->exec("CREATE USER '" + conta + "'@'localhost' IDENTIFIED BY 'Cancela-1'");
    r->exec("GRANT ALL PRIVILEGES ON `" + banco() + "`.* TO '" + conta + "'@'localhost'");
    ConnectionSettings ss = testsupport::TestDatabase::settingsFor(banco());
    ss.user = conta;
    ss.password = "Cancela-1";
    DbSession ninguem(ss, "passado-cancela");
    ASSERT_TRUE(ninguem.open());
    notaCom(911, "S");
    const std::string antes = notaInteira(911);
    EXPECT_EQ(recusaDe(ninguem, "UPDATE nfe_dados SET EMITIDA = 'C', CANCELADA = 'S' WHERE NFE_DADOS_ID = 911"),
              kSoNivel1);
    EXPECT_EQ(notaInteira(911), antes);
    ninguem.close();
    r->exec("DROP USER '" + conta + "'@'localhost'");
  }
  // "Excluir": level 1 deletes a note never authorised, never an authorised or cancelled one.
  for (const char* emitida : {"S", "C"}) {
    SCOPED_TRACE(emitida);
    notaCom(912, emitida);
    const std::string antes = notaInteira(912);
    EXPECT_EQ(recusaDe(*como(1), "DELETE FROM nfe_dados WHERE NFE_DADOS_ID = 912"), kExcluir);
    EXPECT_EQ(notaInteira(912), antes);
  }
  notaCom(913, "E");
  EXPECT_EQ(recusaDe(*como(1), "DELETE FROM nfe_dados WHERE NFE_DADOS_ID = 913"), "");
  EXPECT_EQ(linhas("SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID = 913"), "");
  notaCom(914, "C");
  EXPECT_EQ(recusaDe(*root(), "DELETE FROM nfe_dados WHERE NFE_DADOS_ID = 914"), "");
}

// The items, payments, freight, invoice and installments of an authorised or cancelled note are
// neither changed, moved away, moved onto it, nor deleted, at any level; new ones still go in (a
// note recorded from its authorised document writes its header first). Those of a note being
// written change freely; root passes.
TEST(PassadoImutavel, AnIssuedNotesItemsPaymentsFreightAndInvoiceAreNeitherChangedNorDeleted) {
  struct Filha {
    const char* tabela;
    const char* muda;  // SET clause
    const char* daNota;  // WHERE clause of the note's rows ("@" = the note's id)
    const char* nova;  // INSERT of a new row ("@" = the note's id)
    const char* levaPara;  // SET clause moving the rows to note "@"
  };
  const std::vector<Filha> filhas = {
      {"nfe_produto_nota", "QUANT_TRIBUT = 5", "NFE_DADOS_ID = @",
       "INSERT INTO nfe_produto_nota (NFE_DADOS_ID, QUANT_TRIBUT) VALUES (@, 1)", "NFE_DADOS_ID = @"},
      {"nfe_pagamento", "VALOR = 9", "NFE_DADOS_ID = @", "INSERT INTO nfe_pagamento (NFE_DADOS_ID, VALOR) VALUES (@, 1)",
       "NFE_DADOS_ID = @"},
      {"nfe_frete", "QTD_VOL = 2", "NFE_DADOS_ID = @", "INSERT INTO nfe_frete (NFE_DADOS_ID, QTD_VOL) VALUES (@, 3)",
       "NFE_DADOS_ID = @"},
      {"nfe_fatura", "VALOR_ORIG = 9", "NFE_DADOS_ID = @",
       "INSERT INTO nfe_fatura (NFE_DADOS_ID, NUM_FATURA) VALUES (@, '002')", "NFE_DADOS_ID = @"},
      {"nfe_duplicata", "VALOR_DUPLICATA = 9", "NFE_FATURA_ID = @",
       "INSERT INTO nfe_duplicata (NFE_FATURA_ID, NUM_DUPLICATA) VALUES (@, '002')", "NFE_FATURA_ID = @"},
  };
  const auto com = [](std::string s, int id) {
    for (size_t p; (p = s.find('@')) != std::string::npos;) s.replace(p, 1, std::to_string(id));
    return s;
  };
  for (const char* emitida : {"S", "C"}) {
    for (int nivel : {1, 3}) {
      notaCom(921, emitida);
      notaCom(922, "N");
      auto s = como(nivel);
      for (const auto& f : filhas) {
        SCOPED_TRACE(std::string(f.tabela) + " of " + emitida + " at level " + std::to_string(nivel));
        const std::string antes = notaInteira(921) + notaInteira(922);
        const std::string onde = com(f.daNota, 921);
        EXPECT_EQ(recusaDe(*s, std::string("UPDATE ") + f.tabela + " SET " + f.muda + " WHERE " + onde), kFilhas);
        EXPECT_EQ(recusaDe(*s, std::string("DELETE FROM ") + f.tabela + " WHERE " + onde), kFilhas);
        // Moved away from it, or a working note's row moved onto it.
        EXPECT_EQ(recusaDe(*s, std::string("UPDATE ") + f.tabela + " SET " + com(f.levaPara, 922) + " WHERE " + onde),
                  kFilhas);
        EXPECT_EQ(recusaDe(*s, std::string("UPDATE ") + f.tabela + " SET " + com(f.levaPara, 921) + " WHERE " +
                                   com(f.daNota, 922)),
                  kFilhas);
        EXPECT_EQ(notaInteira(921) + notaInteira(922), antes);
        EXPECT_EQ(recusaDe(*s, com(f.nova, 921)), "");
      }
    }
  }
  // A note being written: everything of it changes and goes.
  for (const char* emitida : {"N", "E"}) {
    notaCom(923, emitida);
    auto s = como(3);
    for (const auto& f : filhas) {
      SCOPED_TRACE(std::string(f.tabela) + " of " + emitida);
      const std::string onde = com(f.daNota, 923);
      EXPECT_EQ(recusaDe(*s, std::string("UPDATE ") + f.tabela + " SET " + f.muda + " WHERE " + onde), "");
      EXPECT_EQ(recusaDe(*s, com(f.nova, 923)), "");
    }
    for (const char* t : {"nfe_duplicata", "nfe_produto_nota", "nfe_pagamento", "nfe_frete", "nfe_fatura"}) {
      const std::string onde = std::string(t) == "nfe_duplicata" ? "NFE_FATURA_ID = 923" : "NFE_DADOS_ID = 923";
      EXPECT_EQ(recusaDe(*s, std::string("DELETE FROM ") + t + " WHERE " + onde), "") << t;
    }
    EXPECT_EQ(notaInteira(923), linhas("SELECT * FROM nfe_dados WHERE NFE_DADOS_ID = 923"));
  }
  notaCom(924, "S");
  auto r = root();
  for (const auto& f : filhas)
    EXPECT_EQ(recusaDe(*r, std::string("DELETE FROM ") + f.tabela + " WHERE " + com(f.daNota, 924)), "") << f.tabela;
}

// The archive of fiscal documents is appended only, and the schema's version is nobody's to
// write: refused for every level (by the roles' grants), and for an account holding every right
// on the database (such as the shared station account of earlier versions) by the database
// itself; root passes.
TEST(PassadoImutavel, TheArchiveAndTheSchemasVersionAreReadOnlyForEveryProgramAccount) {
  auto r = root();
  r->exec("DELETE FROM nfe_xml WHERE CHAVE = '35260300000000000000550010000009311000009310'");
  r->exec("INSERT INTO nfe_xml (NFE_DADOS_ID, CHAVE, TIPO, SHA256, TAMANHO, XML, DATA_HORA, CHAVE_UNICA) VALUES "
          "(931, '35260300000000000000550010000009311000009310', 'autorizada', REPEAT('a', 64), 5, '<NFe>', "
          "NOW(), 'vt-passado-931')");
  const std::string conta = "vt_passado_sobra";
  r->exec("DROP USER IF EXISTS '" + conta + "'@'localhost'");
  r->exec("CREATE USER '" + conta + "'@'localhost' IDENTIFIED BY 'Sobra-1'");
  r->exec("GRANT ALL PRIVILEGES ON `" + banco() + "`.* TO '" + conta + "'@'localhost'");
  ConnectionSettings ss = testsupport::TestDatabase::settingsFor(banco());
  ss.user = conta;
  ss.password = "Sobra-1";
  DbSession sobra(ss, "passado-sobra");
  ASSERT_TRUE(sobra.open());

  const std::string arquivo = linhas("SELECT * FROM nfe_xml WHERE NFE_DADOS_ID = 931");
  const std::string versoes = linhas("SELECT * FROM schema_versao") + linhas("SELECT * FROM schema_versao_log");
  const std::vector<std::string> arquivoSql = {
      "UPDATE nfe_xml SET XML = '<NFe><vNF>1.00</vNF>', TAMANHO = 20 WHERE NFE_DADOS_ID = 931",
      "UPDATE nfe_xml SET SHA256 = REPEAT('b', 64) WHERE NFE_DADOS_ID = 931",
      "DELETE FROM nfe_xml WHERE NFE_DADOS_ID = 931",
      "DELETE FROM nfe_xml",
  };
  const std::vector<std::string> versaoSql = {
      "INSERT INTO schema_versao (VERSAO, ARQUIVO) VALUES (99, '099_x.sql')",
      "UPDATE schema_versao SET VERSAO = 99 WHERE VERSAO = 20",
      "DELETE FROM schema_versao WHERE VERSAO = 20",
      "INSERT INTO schema_versao_log (VERSAO, TEXTO) VALUES (99, 'x')",
      "DELETE FROM schema_versao_log",
  };
  for (int nivel : {1, 2, 3}) {
    auto s = como(nivel);
    for (const auto& sql : arquivoSql) {
      SCOPED_TRACE(sql + " at level " + std::to_string(nivel));
      EXPECT_NE(recusaDe(*s, sql).find("command denied"), std::string::npos);
    }
    for (const auto& sql : versaoSql) {
      SCOPED_TRACE(sql + " at level " + std::to_string(nivel));
      EXPECT_NE(recusaDe(*s, sql).find("command denied"), std::string::npos);
    }
  }
  for (const auto& sql : arquivoSql) EXPECT_EQ(recusaDe(sobra, sql), kArquivo) << sql;
  EXPECT_EQ(linhas("SELECT * FROM nfe_xml WHERE NFE_DADOS_ID = 931"), arquivo);
  EXPECT_EQ(linhas("SELECT * FROM schema_versao") + linhas("SELECT * FROM schema_versao_log"), versoes);
  // A new document goes in only through the server's routines (arquivo_pelas_rotinas_test.cpp):
  // no level inserts one by a statement of its own.
  for (int nivel : {1, 3})
    EXPECT_NE(recusaDe(*como(nivel), "INSERT INTO nfe_xml (NFE_DADOS_ID, CHAVE, TIPO, SHA256, TAMANHO, XML, DATA_HORA, "
                                     "CHAVE_UNICA) VALUES (932, 'k', 'autorizada', REPEAT('c', 64), 1, 'x', NOW(), "
                                     "'vt-passado-932-" + std::to_string(nivel) + "')")
                  .find("command denied"),
              std::string::npos)
        << nivel;
  EXPECT_EQ(recusaDe(*r, "DELETE FROM nfe_xml WHERE NFE_DADOS_ID IN (931, 932)"), "");
  sobra.close();
  r->exec("DROP USER '" + conta + "'@'localhost'");
}
