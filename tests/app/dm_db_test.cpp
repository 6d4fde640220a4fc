#include "app/dm_db.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSqlQuery>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/erros_banco.h"
#include "app/functions_u.h"
#include "platform/db/connect_failure.h"
#include "platform/paths.h"
#include "tests/support/pasta_montada.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::TestDatabase;
using testsupport::writeFile;
namespace fs = std::filesystem;

class DmDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestDatabase::programDatabase();
    TestDatabase::truncate({"nota", "movimento_estoque", "estoque", "arquivolog", "financeiro"});
    db = std::make_unique<DmDb>();
  }
  void TearDown() override { platform::paths::setExecutablePathForTesting({}); }

  std::string scalar(const std::string& sql) { return db->getCampoTabela(sql); }

  std::unique_ptr<DmDb> db;
};

TEST_F(DmDbTest, ExecutarSqlWrapsTheServersMessage) {
  try {
    db->executarSql("insert into tabela_que_nao_existe values (1)");
    FAIL() << "no error";
  } catch (const DmDb::DbError& e) {
    std::string msg = e.what();
    const std::string head = "ERRO ao Executar Comando SQL\r\nMensagem Original:\r\n";
    ASSERT_EQ(msg.substr(0, head.size()), head);
    EXPECT_NE(msg.find("tabela_que_nao_existe' doesn't exist"), std::string::npos) << msg;
  }
  // The trace file holds the failing statement, then the server's message.
  const std::string trace = readFile(platform::paths::installFolder() / "qry.txt");
  EXPECT_EQ(trace.substr(0, trace.find("\r\n-- ")), "insert into tabela_que_nao_existe values (1)");
  EXPECT_NE(trace.find("tabela_que_nao_existe' doesn't exist"), std::string::npos) << trace;
}

// The server's refusals the module can name reach the clerk as a sentence that names the field
// (its caption when the window gave one, else its column); the server's English stays in the trace.
TEST_F(DmDbTest, TheServersRefusalsItCanNameBecomeSentencesNamingTheField) {
  struct Caso {
    std::string sql;
    DmDb::Legendas legendas;
    const char* mensagem;
    const char* doServidor;  // a piece of the server's text, expected in the trace only
  } casos[] = {
      {"insert into produto (produto_id, xProd) values (1, 'de novo')", {}, "produto_id: o número 1 já existe",
       "Duplicate entry '1'"},
      {"insert into produto (produto_id, xProd) values (1, 'de novo')", {{"produto.produto_id", "Código"}},
       "Código: o número 1 já existe", "Duplicate entry '1'"},
      {"insert into nota (DATA) values ('2027-02-31')", {{"DATA", "Entrada"}}, "Entrada: data inválida: '2027-02-31'",
       "Incorrect date value"},
      {"insert into nota (NUM_NOTA, DATA) values ('1', '15/12/2026')", {}, "DATA: data inválida: '15/12/2026'",
       "Incorrect date value"},
      {"insert into nota (TIPONOTA) values ('abc')", {{"nota.TIPONOTA", "Tipo"}}, "Tipo: valor inválido: 'abc'",
       "Incorrect integer value"},
      {"insert into nota (VALOR) values ('12,50')", {{"VALOR", "Total"}}, "Total: valor inválido", "Data truncated"},
      {"insert into nota (TIPONOTA) values (99999)", {}, "TIPONOTA: valor fora da faixa que o campo aceita",
       "Out of range value"},
      {"insert into nota (CAMPOC) values ('" + std::string(51, 'x') + "')",
       {{"nota.CAMPOC", "Observações"}}, "Observações: o texto passa de 50 caracteres", "Data too long"},
      {"insert into movimento (NOTA_ID, ORIGEM, ORIGEM_ID, VALOR, QUANTIDADE) values (NULL, 'x', 1, 1, 1)",
       {{"NOTA_ID", "Nota"}}, "Nota: deve ser preenchido", "cannot be null"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    DmDb::ComLegendas legendas(*db, c.legendas);
    try {
      db->executarSql(c.sql);
      FAIL() << "no error";
    } catch (const DmDb::DbError& e) {
      EXPECT_EQ(std::string(e.what()), c.mensagem);
    }
    const std::string trace = readFile(platform::paths::installFolder() / "qry.txt");
    EXPECT_EQ(trace.find(c.sql), 0u) << trace;
    EXPECT_NE(trace.find(c.doServidor), std::string::npos) << trace;
  }
  EXPECT_EQ(scalar("select count(*) from nota"), "0");
}

// The same for the rows written through the module's bound insert and update: the window's captions
// name the field; a text too long for its column is refused when the window named the box it came
// from, and cut when no box did (texts the program makes itself).
TEST_F(DmDbTest, BoundWritesNameTheFieldAndRefuseTooLongTextOnlyFromANamedBox) {
  const QString longo(51, QChar('y'));
  {
    DmDb::ComLegendas legendas(*db, {{"nota.CAMPOC", "Observações da nota"}, {"nota.DATA", "Data"}});
    try {
      db->inserirRetornandoId("nota", {{"CAMPOC", longo}});
      FAIL() << "no error";
    } catch (const DmDb::DbError& e) {
      EXPECT_EQ(std::string(e.what()), "Observações da nota: o texto passa de 50 caracteres");
    }
    try {
      db->inserirRetornandoId("nota", {{"DATA", QString("31/02/2027")}});
      FAIL() << "no error";
    } catch (const DmDb::DbError& e) {
      EXPECT_EQ(std::string(e.what()), "Data: data inválida: '31/02/2027'");
    }
    EXPECT_NE(readFile(platform::paths::installFolder() / "qry.txt").find("Incorrect date value"), std::string::npos);
    const long long id = db->inserirRetornandoId("nota", {{"CAMPOC", QString("curto")}});
    try {
      db->atualizarRegistro("nota", {{"TIPONOTA", QString("x1")}}, "NOTA_ID", id);
      FAIL() << "no error";
    } catch (const DmDb::DbError& e) {
      EXPECT_EQ(std::string(e.what()), "TIPONOTA: valor inválido: 'x1'");
    }
  }
  // Without a window's captions the text is cut to the column, as before.
  const long long id = db->inserirRetornandoId("nota", {{"CAMPOC", longo}});
  EXPECT_EQ(scalar("select char_length(CAMPOC) from nota where NOTA_ID = " + std::to_string(id)), "50");
  EXPECT_EQ(scalar("select count(*) from nota"), "2");
}

// Each statement replaces the one before whole, a shorter one leaving nothing of a longer; a trace
// file removed, moved away or replaced meanwhile is written again under its name.
TEST_F(DmDbTest, TheTraceFileHoldsOnlyTheLastStatement) {
  const fs::path pasta = platform::paths::installFolder();
  const fs::path trace = pasta / "qry.txt";
  db->executarSql("update parametros set certificadodia = 30 where certificadodia is null or certificadodia <> 30");
  db->executarSql("update parametros set certificadodia = 31");
  EXPECT_EQ(readFile(trace), "update parametros set certificadodia = 31");

  fs::remove(trace);
  db->executarSql("update parametros set certificadodia = 32");
  EXPECT_EQ(readFile(trace), "update parametros set certificadodia = 32");

  fs::rename(trace, pasta / "qry.old");
  db->executarSql("update parametros set certificadodia = 33");
  EXPECT_EQ(readFile(trace), "update parametros set certificadodia = 33");
  EXPECT_EQ(readFile(pasta / "qry.old"), "update parametros set certificadodia = 32");

  writeFile(pasta / "copia.txt", "uma copia posta no lugar");
  fs::rename(pasta / "copia.txt", trace);
  db->executarSql("update parametros set certificadodia = 34");
  EXPECT_EQ(readFile(trace), "update parametros set certificadodia = 34");
  EXPECT_EQ(readFile(pasta / "qry.old"), "update parametros set certificadodia = 32");
}

TEST_F(DmDbTest, ABoundStatementRunsWithItsValuesAndTracesThemWrittenIn) {
  db->executarSql(
      "insert into arquivolog (ACAO, CAMPOSTRING, VALOR, CAMPOID, DATA, CAMPOCHAR) values (?, '?', ?, ?, ?, ?)",
      {QString("O'Brien \\ ?"), 1234.5, 7, QDate(2026, 3, 15), QVariant(QMetaType(QMetaType::QString))});
  EXPECT_EQ(readFile(platform::paths::installFolder() / "qry.txt"),
            "insert into arquivolog (ACAO, CAMPOSTRING, VALOR, CAMPOID, DATA, CAMPOCHAR) values ('O''Brien \\\\ ?', "
            "'?', 1234.5, 7, '2026-03-15', NULL)");
  EXPECT_EQ(scalar("select concat_ws('|', ACAO, CAMPOSTRING, VALOR, CAMPOID, DATA, coalesce(CAMPOCHAR, 'null')) "
                   "from arquivolog"),
            "O'Brien \\ ?|?|1234.5|7|2026-03-15|null");
  // A failing one is wrapped as the plain statement's error.
  EXPECT_THROW(db->executarSql("update tabela_que_nao_existe set x = ?", {1}), DmDb::DbError);
}

// The trace is best effort: a folder it cannot be written in never stops a statement, and once the
// folder can be written again the trace picks up.
TEST_F(DmDbTest, StatementsRunWhenTheirTraceCannotBeWritten) {
  struct Caso {
    const char* nome;
    std::function<fs::path(const TempDir&)> raiz;  // the install folder where qry.txt goes
  };
  std::unique_ptr<testsupport::PastaMontada> montada;
  const Caso casos[] = {
      {"a folder under a file",
       [](const TempDir& d) {
         writeFile(d / "file", "x");
         return d / "file" / "sub";
       }},
      {"a missing folder", [](const TempDir& d) { return d / "nao-existe"; }},
      {"the trace's name taken by a folder",
       [](const TempDir& d) {
         fs::create_directories(d / "raiz" / "qry.txt");
         return d / "raiz";
       }},
      {"a read-only folder",
       [&](const TempDir& d) {
         montada = std::make_unique<testsupport::PastaMontada>(d / "ro", testsupport::PastaMontada::Tipo::SomenteLeitura);
         return montada->montada() ? d / "ro" : fs::path();
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TempDir dir;
    const fs::path raiz = c.raiz(dir);
    if (raiz.empty()) {
      std::cerr << "skipped '" << c.nome << "': " << montada->motivo() << "\n";
      continue;
    }
    TestDatabase::truncate({"arquivolog"});
    {
      ScopedEnv root("CORVANEX_ROOT", raiz.c_str());
      db->executarSql("insert into arquivolog (ACAO) values ('texto')");
      db->executarSql("insert into arquivolog (ACAO) values (?)", {QString("ligado")});
      db->InsArquivoLog("registro", "", "", 1, 0, 0, 0, {}, {});
      // A failing statement still says why, not that the trace failed.
      EXPECT_THROW(
          try { db->executarSql("insert into tabela_que_nao_existe values (1)"); } catch (const DmDb::DbError& e) {
            EXPECT_NE(std::string(e.what()).find("tabela_que_nao_existe' doesn't exist"), std::string::npos);
            throw;
          },
          DmDb::DbError);
      EXPECT_FALSE(fs::is_regular_file(raiz / "qry.txt"));
    }
    EXPECT_EQ(scalar("select group_concat(ACAO order by ARQUIVOLOG_ID) from arquivolog"), "texto,ligado,registro");
    db->executarSql("update parametros set certificadodia = 30");
    EXPECT_EQ(readFile(platform::paths::installFolder() / "qry.txt"), "update parametros set certificadodia = 30");
    montada.reset();
  }
}

// A password never reaches the trace: a value bound under a name that holds "senha" (any case),
// or written to a column that does, is traced '***'; the other values as they are, and the
// statement runs with the real values.
TEST_F(DmDbTest, PasswordsAreTracedAsStars) {
  const fs::path trace = platform::paths::installFolder() / "qry.txt";
  db->executarSql(
      "insert into arquivolog (ACAO, CAMPOSTRING, CAMPOCHAR, CAMPOID) "
      "values (concat(:acao, ' 10:30'), :novaSenha, :SENHA_ATUAL, :id)",
      {QString("troca"), QString("$pbkdf2-sha256$600000$c2FsdA$aGFzaA"), QString("caixa123"), 7});
  EXPECT_EQ(readFile(trace),
            "insert into arquivolog (ACAO, CAMPOSTRING, CAMPOCHAR, CAMPOID) "
            "values (concat('troca', ' 10:30'), '***', '***', 7)");
  EXPECT_EQ(scalar("select concat_ws('|', ACAO, CAMPOSTRING, CAMPOCHAR, CAMPOID) from arquivolog"),
            "troca 10:30|$pbkdf2-sha256$600000$c2FsdA$aGFzaA|caixa123|7");

  db->gravarTrace("select USUARIO_ID from usuario where LOGIN_USER = :login and SENHA_USER = :Senha", {"admin", "x"});
  EXPECT_EQ(readFile(trace), "select USUARIO_ID from usuario where LOGIN_USER = 'admin' and SENHA_USER = '***'");

  // A row write that fails traces its statement: the password column's value hidden.
  const std::string id = scalar("select USUARIO_ID from usuario where LOGIN_USER = 'admin'");
  EXPECT_THROW(db->atualizarRegistro("usuario", {{"SENHA_USER", QString("segredo")}, {"PERMISSAO", QString("abc")}},
                                     "USUARIO_ID", QString::fromStdString(id)),
               DmDb::DbError);
  const std::string falha = readFile(trace);
  EXPECT_EQ(falha.substr(0, falha.find("\r\n-- ")),
            "update `usuario` set `senha_user` = '***', `permissao` = 'abc' where `usuario_id` = '" + id + "' limit 1");
  EXPECT_EQ(falha.find("segredo"), std::string::npos) << falha;
}

TEST_F(DmDbTest, GetAutoIncrementoReadsTheCounterInEitherCase) {
  EXPECT_EQ(db->GetAutoIncremento("nota"), 1);
  EXPECT_EQ(db->GetAutoIncremento("NOTA"), 1);  // no insert between: the same value again
  db->executarSql("insert into nota (VALOR) values (10)");
  EXPECT_EQ(db->GetAutoIncremento("Nota"), 2);
  EXPECT_EQ(db->GetAutoIncremento("nota"), 2);
  EXPECT_EQ(db->GetAutoIncremento("no_such_table"), 0);
  EXPECT_EQ(db->GetAutoIncremento("x' or '1'='1"), 0);
}

TEST_F(DmDbTest, TableNamesResolveInAnyCase) {
  EXPECT_EQ(scalar("select count(*) from USUARIO"), scalar("select count(*) from usuario"));
  EXPECT_NE(scalar("select count(*) from Usuario"), "0");
}

TEST_F(DmDbTest, ReadsValuesAndParameters) {
  EXPECT_EQ(scalar("select NOME from cadastro where CADASTRO_ID = -1"), "");
  db->executarSql("update parametros set impressora = 'EPSON TM-T20', leitorcodigobarra = 'S'");
  EXPECT_EQ(db->getParametro("IMPRESSORA"), "EPSON TM-T20");
  EXPECT_EQ(db->getParametro("Impressora"), "EPSON TM-T20");
  EXPECT_EQ(db->getParametro("coluna_que_nao_existe"), "");
}

struct FlagCase {
  const char* leitor;
  const char* umnota;
  const char* tipo;
  bool LeitorCB;
  bool insereQuantidade;
  int largura;
  int larguraDialogo;
};

TEST_F(DmDbTest, DerivesTheFlagsFromParametros) {
  const FlagCase cases[] = {
      {"S", "1", "0", true, false, 280, 290},
      {"s", "0", "1", false, true, 180, 180},
      {"N", "", "", false, true, 180, 180},
  };
  for (auto& c : cases) {
    db->executarSql(std::string("update parametros set leitorcodigobarra = '") + c.leitor + "', umnota = " +
                    (*c.umnota ? c.umnota : "NULL") + ", tipoimpressora = " + (*c.tipo ? c.tipo : "NULL"));
    DmDb fresh;
    EXPECT_EQ(fresh.LeitorCB, c.LeitorCB) << c.leitor;
    EXPECT_EQ(fresh.insereQuantidade, c.insereQuantidade) << c.umnota;
    EXPECT_EQ(fresh.largbobina, c.largura) << c.tipo;
    fresh.LerParametros(true);
    EXPECT_EQ(fresh.largbobina, c.larguraDialogo) << c.tipo;
  }
}

TEST_F(DmDbTest, AnEmptyParametrosTableGivesEmptyValues) {
  db->executarSql("create temporary table parametros_salvos as select * from parametros");
  db->executarSql("delete from parametros");
  DmDb fresh;
  EXPECT_FALSE(fresh.LeitorCB);
  EXPECT_FALSE(fresh.imprimecnpj);
  EXPECT_EQ(fresh.largbobina, 180);
  EXPECT_EQ(fresh.getParametro("impressora"), "");
  db->executarSql("insert into parametros select * from parametros_salvos");
}

TEST_F(DmDbTest, ReadsTheSettingsFileAndStartsWithoutIt) {
  auto ini = platform::paths::windowsFolder() / "corvanex.ini";
  fs::remove(ini);
  {
    DmDb semArquivo;
    EXPECT_EQ(semArquivo.StrCaption, "");
    EXPECT_EQ(semArquivo.sImagens, "");
  }
  writeFile(ini, "[outra]\nCAPTION=x\n");
  {
    DmDb semSecao;
    EXPECT_EQ(semSecao.StrCaption, "");
  }
  writeFile(ini, "[Vondrel]\r\nCAPTION=Loja Modelo\r\nauxcaption= - Matriz\r\nIMAGENS=C:\\Corvanex\\Imagens\\\r\n"
                 "ENDNOTA=Rua A, 1\r\nTELNOTA=(11) 5555-0000\r\n");
  DmDb comArquivo;
  EXPECT_EQ(comArquivo.StrCaption, "Loja Modelo");
  EXPECT_EQ(comArquivo.StrAuxCaption, "- Matriz");
  EXPECT_EQ(comArquivo.sImagens, "C:\\Corvanex\\Imagens\\");
  EXPECT_EQ(comArquivo.sEndereco, "Rua A, 1");
  EXPECT_EQ(comArquivo.sTelefone, "(11) 5555-0000");
  fs::remove(ini);
}

TEST_F(DmDbTest, InsArquivoLogAppendsOneRowCuttingLongTexts) {
  std::string longa(150, 'a');
  db->InsArquivoLog(longa, "Nota 12 excluída", "c", 7, 12, 10.5, 1.25, platform::DateTime(2026, 12, 12, 10, 30),
                    platform::DateTime(2026, 12, 12, 10, 30));
  QSqlQuery q = db->session().query("select AGENTE_ID, ACAO, CAMPOSTRING, CAMPOID, VALOR, DATA from arquivolog");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 7);
  EXPECT_EQ(q.value(1).toString().size(), 100);
  EXPECT_EQ(q.value(2).toString().toStdString(), "Nota 12 excluída");
  EXPECT_EQ(q.value(3).toInt(), 12);
  EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 10.5);
  EXPECT_EQ(q.value(5).toString().toStdString(), "2026-12-12");
  EXPECT_FALSE(q.next());
}

TEST_F(DmDbTest, TranslatesIbgeCodesToCityIds) {
  int sp = db->codIBGEtoIDcidade("3550308");
  EXPECT_GT(sp, 0);
  EXPECT_EQ(scalar("select NOME_CIDADE from cidades where CIDADE_ID = " + std::to_string(sp)), "São Paulo");
  EXPECT_EQ(db->codIBGEtoIDcidade("9999999"), 0);
  EXPECT_EQ(db->codIBGEtoIDcidade(""), 0);
  EXPECT_EQ(db->codIBGEtoIDcidade("35' or 1=1"), 0);
}

TEST_F(DmDbTest, TriggersKeepTheStockInStepWithItsMovements) {
  auto mov = [&](int produto, double qtd, const char* origem) {
    db->executarSql("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values (" +
                    std::to_string(produto) + ", '2026-12-12', " + std::to_string(qtd) + ", '" + origem + "', '1')");
  };
  mov(10, 5, "NOTA_ENTRA");
  mov(10, -2, "NOTA_SAIDA");
  mov(11, 0, "PRODUTO_NO");
  mov(11, 0, "PRODUTO_NO");
  EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = 10"), "3");
  EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = 11"), "0");
  db->executarSql("delete from movimento_estoque where PRODUTO_ID = 10 and ORIGEM = 'NOTA_SAIDA'");
  EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = 10"), "5");
  db->executarSql("update movimento_estoque set QUANTIDADE = 8 where PRODUTO_ID = 10");
  EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = 10"), "8");
  db->executarSql("update movimento_estoque set PRODUTO_ID = 11 where PRODUTO_ID = 10");
  EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = 10"), "0");
  EXPECT_EQ(scalar("select qtd_estoque from estoque where PRODUTO_ID = 11"), "8");
}

TEST_F(DmDbTest, AtualizarValoresFillsTheTotals) {
  db->executarSql(
      "insert into financeiro (FINANCEIRO_ID, DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, VALORJUROS, "
      "VALORMULTA, VALORACRESCIMO, VALORDESCONTO) values (1, 1, '2026-12-12', '2026-12-12', 100, 1, 2, 3, 4)");
  db->AtualizarValores();
  // VALOR is already net of the discount (every writer stores it so); interest, fine and
  // additions come on top.
  EXPECT_EQ(scalar("select VALORTOTAL from financeiro where FINANCEIRO_ID = 1"), "106");
}

TEST_F(DmDbTest, InsertsWithAnExplicitKeySoChildRowsMatchTheirParent) {
  db->executarSql("insert into nota (VALOR) values (1)");  // the counter moves past 1
  int numero = db->GetAutoIncremento("nota");
  long long id = db->inserirRegistro(
      "nota", {{"NUM_NOTA", QString::number(numero)}, {"VALOR", 25.0}, {"TIPONOTA", -1}}, "NOTA_ID");
  EXPECT_EQ(id, numero);
  EXPECT_EQ(scalar("select NUM_NOTA from nota where NOTA_ID = " + std::to_string(id)), std::to_string(numero));
}

TEST_F(DmDbTest, InsertsCutTextAndRefuseMissingRequiredColumns) {
  long long id = db->inserirRegistro("movimento_estoque", {{"PRODUTO_ID", 9},
                                                           {"DATA", "2026-12-12"},
                                                           {"QUANTIDADE", 1.0},
                                                           {"ORIGEM", "NFE_PRODUTO_NOTA"},
                                                           {"ORIGEM_ID", "5"}});
  EXPECT_GT(id, 0);
  EXPECT_EQ(scalar("select ORIGEM from movimento_estoque where MOVIMENTO_ESTOQUE_ID = " + std::to_string(id)),
            "NFE_PRODUT");
  EXPECT_THROW(db->inserirRegistro("movimento_estoque", {{"PRODUTO_ID", 9}, {"DATA", "2026-12-12"}}),
               DmDb::DbError);
  EXPECT_THROW(db->inserirRegistro("movimento_estoque", {{"NAO_EXISTE", 1}}), DmDb::DbError);
}

TEST_F(DmDbTest, UpdatesOneRowByItsKeyWithTheInsertsRules) {
  long long a = db->inserirRegistro("movimento_estoque", {{"PRODUTO_ID", 9}, {"DATA", "2026-12-12"},
                                                          {"QUANTIDADE", 1.0}, {"ORIGEM", "A"}, {"ORIGEM_ID", "1"}});
  long long b = db->inserirRegistro("movimento_estoque", {{"PRODUTO_ID", 9}, {"DATA", "2026-12-12"},
                                                          {"QUANTIDADE", 2.0}, {"ORIGEM", "B"}, {"ORIGEM_ID", "2"}});
  db->atualizarRegistro("movimento_estoque", {{"ORIGEM", "NFE_PRODUTO_NOTA"}, {"VALORVENDA", 7.5}},
                        "MOVIMENTO_ESTOQUE_ID", QVariant(a));
  auto linha = [&](long long id) {
    return scalar("select concat(ORIGEM, ' ', QUANTIDADE, ' ', ifnull(VALORVENDA, '-')) from movimento_estoque "
                  "where MOVIMENTO_ESTOQUE_ID = " + std::to_string(id));
  };
  EXPECT_EQ(linha(a), "NFE_PRODUT 1 7.5");  // cut to the column; the columns not named stay
  EXPECT_EQ(linha(b), "B 2 -");             // the other row is untouched
  // A required column named must hold a value; nothing is written then.
  EXPECT_THROW(db->atualizarRegistro("movimento_estoque", {{"VALORVENDA", 1.0}, {"ORIGEM", ""}},
                                     "MOVIMENTO_ESTOQUE_ID", QVariant(a)),
               DmDb::DbError);
  EXPECT_EQ(linha(a), "NFE_PRODUT 1 7.5");
  EXPECT_THROW(db->atualizarRegistro("movimento_estoque", {{"NAO_EXISTE", 1}}, "MOVIMENTO_ESTOQUE_ID", QVariant(a)),
               DmDb::DbError);
}

// Column lengths count characters, as the server does; a character outside the basic plane (an
// emoji in a shop's name) is one character, though Qt holds it as two UTF-16 units.
TEST_F(DmDbTest, TextIsCutByCharactersEvenOutsideTheBasicPlane) {
  const QString pao = QString::fromUtf8("\xF0\x9F\x8D\x9E");  // one character, two UTF-16 units
  struct Caso {
    QString dado, gravado;
  } casos[] = {
      {QString(99, 'a') + pao, QString(99, 'a') + pao},  // 100 characters: fits whole
      {pao.repeated(101), pao.repeated(100)},             // 101 characters: the last one goes
      {QString(98, 'a') + pao + "bc", QString(98, 'a') + pao + "b"},
  };
  for (const Caso& c : casos) {
    TestDatabase::truncate({"arquivolog"});
    db->inserirRegistro("arquivolog", {{"ACAO", c.dado}});
    QSqlQuery q = db->session().query("select ACAO from arquivolog");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().toStdString(), c.gravado.toStdString());
  }
}

TEST_F(DmDbTest, TextWithQuotesAndBackslashesReachesTheDatabaseIntact) {
  db->executarSql("insert into nota (CAMPOC) values (" + FunctionsU::Aspas("O'Brien \\ d'Ávila") + ")");
  EXPECT_EQ(scalar("select CAMPOC from nota"), "O'Brien \\ d'Ávila");
}

TEST_F(DmDbTest, AFailedMultiTableSaveLeavesNothing) {
  try {
    auto t = db->transacao();
    db->executarSql("insert into nota (NOTA_ID, VALOR) values (500, 1)");
    db->executarSql("insert into financeiro (FINANCEIRO_ID) values (1)");  // required columns missing
    t.commit();
    FAIL() << "no error";
  } catch (const DmDb::DbError&) {
  }
  EXPECT_EQ(scalar("select count(*) from nota where NOTA_ID = 500"), "0");
  {
    auto t = db->transacao();
    db->executarSql("insert into nota (NOTA_ID, VALOR) values (501, 1)");
    t.commit();
  }
  EXPECT_EQ(scalar("select count(*) from nota where NOTA_ID = 501"), "1");
}

TEST_F(DmDbTest, ANestedSaveJoinsTheOuterTransaction) {
  try {
    auto fora = db->transacao();
    db->executarSql("insert into nota (NOTA_ID, VALOR) values (600, 1)");
    {
      auto dentro = db->transacao();  // e.g. a routine that saves its own rows
      db->executarSql("insert into nota (NOTA_ID, VALOR) values (601, 1)");
      dentro.commit();
    }
    db->executarSql("insert into tabela_que_nao_existe values (1)");
    fora.commit();
    FAIL() << "no error";
  } catch (const DmDb::DbError&) {
  }
  EXPECT_EQ(scalar("select count(*) from nota where NOTA_ID in (600, 601)"), "0");
}

// --- The update script --------------------------------------------------------------------------

// The statements the server commits on its own refuse a whole update script; the rows' own
// statements run inside its transaction.
TEST(UpdateScript, TellsTheStatementsTheServerCommitsOnTheirOwn) {
  const std::pair<const char*, const char*> casos[] = {
      {"ALTER TABLE produto ADD x INT", "ALTER TABLE"},
      {"  create or replace view v as select 1", "CREATE OR REPLACE"},
      {"Create Temporary Table t (x int)", "CREATE TEMPORARY TABLE"},
      {"DROP INDEX idx ON produto", "DROP INDEX"},
      {"truncate table nota", "TRUNCATE TABLE"},
      {"rename table a to b", "RENAME TABLE"},
      {"GRANT ALL ON *.* TO x", "GRANT"},
      {"LOCK TABLES produto WRITE", "LOCK TABLES"},
      {"/*!40000 ALTER TABLE `produto` DISABLE KEYS */", "ALTER TABLE"},
      {"/* comentário */ DROP TABLE x", "DROP TABLE"},
      {"commit", "COMMIT"},
      {"START TRANSACTION", "START TRANSACTION"},
      {"set autocommit = 1", "SET AUTOCOMMIT"},
      {"use outro_banco", "USE"},
      {"update produto set PRECO = PRECO * 1.1", ""},
      {"insert into nota (NOTA_ID) values (1)", ""},
      {"delete from itemnota where NOTA_ID = 1", ""},
      {"/*!40101 SET NAMES utf8 */", ""},
      {"call ATUALIZA_VALORES()", ""},
      {"set @x = 1", ""},
  };
  for (const auto& [sql, comando] : casos) EXPECT_EQ(DmDb::comandoQueConfirmaSozinho(sql), comando) << sql;
}

// --- A database that is down -------------------------------------------------------------------

TEST(DmDbDown, ReportsTheServersMessageInsteadOfCrashing) {
  auto settings = platform::db::ConnectionSettings::fromEnvironment();
  settings.socket = "/nonexistent/mysql.sock";
  try {
    DmDb db(settings);
    FAIL() << "connected";
  } catch (const DmDb::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("Can't connect"), std::string::npos) << e.what();
  }
}

TEST(DmDbDown, AStoppedPrivateServerIsReportedWithHowToStartIt) {
  TestDatabase::programDatabase();
  const std::string servidorDeTeste = std::getenv("CORVANEX_DB_SOCKET");
  ScopedEnv semSocket("CORVANEX_DB_SOCKET", nullptr);
  ScopedEnv semHost("CORVANEX_DB_HOST", nullptr);
  ScopedEnv semPorta("CORVANEX_DB_PORT", nullptr);
  TempDir raiz;
  ScopedEnv root("CORVANEX_ROOT", raiz.path().c_str());
  fs::create_directories(raiz / "mysql");
  const fs::path socket = raiz / "mysql" / "mysql.sock";
  const std::string parado = "O servidor de banco de dados do programa não está em execução (" + socket.string() +
                             ").\r\nInicie-o com \"scripts/dbserver.sh start\" ou abra o programa por \"./run.sh\".";
  auto erroAoAbrir = [] {
    try {
      DmDb db;
      return std::string("connected to ") + db.SqlConnection().connectOptions().toStdString();
    } catch (const DmDb::DbError& e) {
      return std::string(e.what());
    }
  };

  // Stopped: no socket at all.
  EXPECT_EQ(erroAoAbrir(), parado);

  // Killed: the socket file is left behind, nothing listens on it.
  {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socket.string().size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, socket.c_str(), socket.string().size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    ::close(fd);
  }
  ASSERT_TRUE(fs::exists(socket));
  EXPECT_EQ(erroAoAbrir(), parado);

  // Running: the program connects through it, and a refusal of the server keeps the server's words.
  fs::remove(socket);
  fs::create_symlink(servidorDeTeste, socket);
  EXPECT_EQ(erroAoAbrir().rfind("connected to ", 0), 0u);
  {
    ScopedEnv senhaErrada("CORVANEX_DB_PASSWORD", "nao-e-esta");
    EXPECT_NE(erroAoAbrir().find("Access denied"), std::string::npos);
  }

  // Stopped after the start: the login's reconnection says the same.
  DmDb db;
  fs::remove(socket);
  std::string erro;
  EXPECT_FALSE(db.Conectar(erro));
  EXPECT_EQ(erro, parado);
}

// The texts of servers that name a column as `db`.`table`.`column` or as 'column', a key as
// 'index' or 'table.index', and the foreign-key refusals (the program's tables have none today,
// but a site may add them).
TEST(ErrosBanco, ReadsTheServersWordingsOfEachRefusal) {
  struct Caso {
    const char* texto;
    const char* frase;  // with the field "F"
  } casos[] = {
      {"Duplicate entry '13' for key 'PRIMARY'", "F: o número 13 já existe"},
      {"Duplicate entry 'ab'c' for key 'produto.idx_cean'", "F: 'ab'c' já existe"},
      {"Incorrect date value: '2027-02-31' for column `corvanexdb`.`nota`.`DATA` at row 1",
       "F: data inválida: '2027-02-31'"},
      {"Incorrect datetime value: 'x' for column 'DH' at row 1", "F: data inválida: 'x'"},
      {"Incorrect integer value: 'abc' for column `d`.`t`.`N` at row 1", "F: valor inválido: 'abc'"},
      {"Out of range value for column 'VALOR' at row 1", "F: valor fora da faixa que o campo aceita"},
      {"Data too long for column 'CAMPOC' at row 1", "F: o texto passa de 50 caracteres"},
      {"Column 'NOTA_ID' cannot be null", "F: deve ser preenchido"},
      {"Cannot add or update a child row: a foreign key constraint fails (`d`.`nota`, CONSTRAINT `fk` FOREIGN KEY "
       "(`CADASTRO_ID`) REFERENCES `cadastro` (`CADASTRO_ID`))",
       "F: o registro escolhido não está cadastrado"},
      {"Cannot delete or update a parent row: a foreign key constraint fails (`d`.`nota`, CONSTRAINT `fk` FOREIGN KEY "
       "(`CADASTRO_ID`) REFERENCES `cadastro` (`CADASTRO_ID`))",
       "O registro não pode ser excluído nem alterado: há registros de nota ligados a ele"},
      {"Table 'd.x' doesn't exist", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(erros_banco::frase(erros_banco::ler(c.texto), "F", 50), c.frase);
  }
  EXPECT_EQ(erros_banco::ler("Incorrect date value: '2027-02-31' for column `corvanexdb`.`nota`.`DATA` at row 1").coluna,
            "DATA");
  EXPECT_EQ(erros_banco::fraseDoServidor("Duplicate entry '13' for key 'PRIMARY'"), "");
  EXPECT_EQ(erros_banco::ler("Duplicate entry '1' for key 'produto.PRIMARY'").indice, "PRIMARY");
  EXPECT_EQ(erros_banco::ler("Cannot add or update a child row: a foreign key constraint fails (`d`.`nota`, "
                             "CONSTRAINT `fk` FOREIGN KEY (`CADASTRO_ID`) REFERENCES `cadastro` (`CADASTRO_ID`))")
                .coluna,
            "CADASTRO_ID");
}

// The server's refusals and troubles that name no field: too many connections, a full disk, a password
// refused, another station's lock, a temporary file it could not write, a connection lost. The
// operator reads a Portuguese sentence, then "Detalhes: " and the server's own text on the next line.
TEST(ErrosBanco, TheServersRefusalsAreToldInTheOperatorsWordsWithTheServersTextAsDetails) {
  const std::string trava = "Outro terminal está gravando; tente de novo.\r\nDetalhes: ";
  const std::string conexoes =
      "O servidor de banco de dados recusou a conexão: há conexões demais abertas. Feche o programa nos computadores "
      "parados e tente de novo.\r\nDetalhes: ";
  const std::string disco =
      "O servidor de banco de dados está sem espaço em disco: libere espaço no computador do servidor e tente de "
      "novo.\r\nDetalhes: ";
  // Refused after the login: the user's account, not the station's file (the station's own refusal at
  // the connect is told by the connect, see estacao_tls_test).
  const std::string senha =
      "O servidor de banco de dados recusou o acesso deste usuário: o usuário foi desativado ou a senha foi trocada. "
      "Entre de novo no programa com o seu login e a sua senha atual.\r\nDetalhes: ";
  const std::string limite =
      "O servidor de banco de dados recusou a conexão: este login já está aberto em computadores demais. Feche o "
      "programa em um dos outros computadores onde ele está aberto e tente de novo.\r\nDetalhes: ";
  const std::string bloqueada =
      "O servidor de banco de dados recusou o acesso deste usuário: a conta dele está bloqueada porque o usuário foi "
      "desativado. Um usuário de nível 1 pode marcá-lo de novo como Ativo em Usuários.\r\nDetalhes: ";
  // A right the account lacks names what the server refused, never the user's level.
  const auto recusou = [](const std::string& objeto) {
    return "O servidor recusou esta operação para o seu usuário (" + objeto + ").\r\nDetalhes: ";
  };
  const std::string reserva =
      "Este servidor é a reserva de outro servidor e só aceita leitura. Use o servidor principal ou, se ele parou "
      "de vez, promova esta reserva (scripts/dbserver.sh promote).\r\nDetalhes: ";
  const std::string tempo =
      "O servidor interrompeu a consulta: ela passou do tempo que o servidor permite. Tente de novo com um período "
      "menor ou fora do horário de movimento.\r\nDetalhes: ";
  const std::string arquivo =
      "O servidor do banco de dados não conseguiu gravar um arquivo temporário (pasta temporária ausente ou sem "
      "permissão).\r\nDetalhes: ";
  const std::string conexao = "A conexão com o servidor do banco de dados foi perdida.\r\nDetalhes: ";
  const std::pair<std::string, std::string> casos[] = {
      {"Too many connections", conexoes},
      {"Disk full (/tmp/#sql_1f_0.MAI); waiting for someone to free some space... (errno: 28 \"No space left on "
       "device\")",
       disco},
      {"Disk got full writing 'information_schema.(temporary)' (Errcode: 28 \"No space left on device\")", disco},
      {"Error writing file '/tmp/MYfd=43' (Errcode: 28 \"No space left on device\")", disco},
      {"Access denied for user 'vondrel_estacao'@'localhost' (using password: YES)", senha},
      {"Access denied, this account is locked", bloqueada},
      {"Deadlock found when trying to get lock; try restarting transaction", trava},
      {"Lock wait timeout exceeded; try restarting transaction", trava},
      {"Can't create/write to file '/var/lib/mysql/tmp/#sql_1f_0.MAI' (Errcode: 2 \"No such file or directory\")",
       arquivo},
      {"The table '#sql-temptable-1f-4-2' is full", arquivo},
      {"Incorrect key file for table '/tmp/#sql_1f_0.MAI'; try to repair it", arquivo},
      {"MySQL server has gone away", conexao},
      {"Lost connection to server during query", conexao},
      {"TLS/SSL error: unexpected eof while reading", conexao},
      {"User 'caixa' has exceeded the 'max_user_connections' resource (current value: 4)", limite},
      {"User caixa already has more than 'max_user_connections' active connections", limite},
      // 1142 (a table), 1143 (a column), 1370 (a routine), 1227 and 1044.
      {"UPDATE command denied to user 'caixa'@'localhost' for table `corvanexdb`.`usuario`", recusou("tabela usuario")},
      {"INSERT command denied to user 'corvanexdb.caixa'@'%' for table `corvanexdb`.`nfe_xml`",
       recusou("tabela nfe_xml")},
      {"UPDATE command denied to user 'caixa'@'192.168.0.7' for column 'PRECO' in table 'produto'",
       recusou("coluna PRECO da tabela produto")},
      {"INSERT, UPDATE command denied to user 'caixa'@'localhost' for table `corvanexdb`.`emitente`",
       recusou("tabela emitente")},
      {"execute command denied to user 'caixa'@'localhost' for routine 'corvanexdb.avancar'", recusou("rotina avancar")},
      {"execute command denied to user 'corvanexdb.caixa'@'%' for routine 'corvanexdb.vondrel_tomar_numero'",
       recusou("rotina vondrel_tomar_numero")},
      {"Access denied; you need (at least one of) the SUPER privilege(s) for this operation",
       recusou("privilégio SUPER")},
      // LOCK TABLES without its grant, and a database the account may not reach.
      {"Access denied for user 'vondrel_estacao'@'localhost' to database 'mysql'", recusou("banco mysql")},
      // 1290: a standby takes only reads; 1969: the account's statement time bound.
      {"The MariaDB server is running with the --read-only option so it cannot execute this statement", reserva},
      {"Query execution was interrupted (max_statement_time exceeded)", tempo},
      {"Table 'd.x' doesn't exist", ""},
      // A value that only quotes the server's words is no refusal of the server.
      {"Duplicate entry 'x UPDATE command denied to user 'y'' for key 'PRIMARY'", ""},
  };
  for (const auto& [texto, abertura] : casos) {
    SCOPED_TRACE(texto);
    EXPECT_EQ(erros_banco::fraseDoServidor(texto), abertura.empty() ? "" : abertura + texto);
    EXPECT_EQ(DmDb::textoParaOperador(texto),
              abertura.empty() ? "ERRO ao Executar Comando SQL\r\nMensagem Original:\r\n" + texto : abertura + texto);
    // Every road that shows an error shows the sentence; a text it cannot name stays as it is.
    EXPECT_EQ(erros_banco::paraOperador(texto), abertura.empty() ? texto : abertura + texto);
    // Told once: a text that has its sentence is not wrapped again.
    EXPECT_EQ(erros_banco::paraOperador(erros_banco::paraOperador(texto)), erros_banco::paraOperador(texto));
    // A lock is still told apart from the sentence, so the save retries it.
    EXPECT_EQ(DmDb::conflitoDeTrava(erros_banco::fraseDoServidor(texto)), abertura == trava);
  }
  // A connection the program could not make again after its wait is told once, not wrapped in
  // another sentence.
  const std::string caiu = platform::db::msgConexaoNaoRefeita("o servidor não respondeu", "MySQL server has gone away");
  EXPECT_EQ(erros_banco::fraseDoServidor(caiu), caiu);
  EXPECT_EQ(DmDb::textoParaOperador(caiu), caiu);
  EXPECT_EQ(erros_banco::paraOperador(caiu), caiu);
}

// A save that meets another station's lock waits a few seconds, not the server's 50: every session
// the module opens (and opens again at the login) sets it.
TEST_F(DmDbTest, TheProgramsSessionsWaitFourSecondsForARowOrATableAnotherConnectionHolds) {
  DmDb novo;
  const std::string ambas = "select concat(@@session.lock_wait_timeout, ' ', @@session.innodb_lock_wait_timeout)";
  EXPECT_EQ(novo.getCampoTabela(ambas), "4 4");
  std::string erro;
  ASSERT_TRUE(novo.Conectar(erro)) << erro;
  EXPECT_EQ(novo.getCampoTabela(ambas), "4 4");
}

namespace {
// Another connection holding a table whole (LOCK TABLES ... WRITE, as the server's administrator
// may) on a thread of its own, until the test lets it go or a minute has passed.
class TabelaPresa {
 public:
  TabelaPresa(platform::db::ConnectionSettings s, const std::string& tabela) {
    std::promise<std::string> pronta;
    auto presa = pronta.get_future();
    t_ = std::thread([this, s, tabela, &pronta] {
      std::string erro;
      {
        platform::db::DbSession dono(s, "tabela-presa");
        try {
          if (!dono.open(&erro)) throw platform::db::DbError(erro);
          dono.exec("LOCK TABLES " + tabela + " WRITE");
          pronta.set_value({});
        } catch (const std::exception& e) {
          pronta.set_value(e.what());
          return;
        }
        std::unique_lock<std::mutex> l(m_);
        cv_.wait_for(l, std::chrono::seconds(60), [this] { return solta_; });
        dono.exec("UNLOCK TABLES");
      }
    });
    erro_ = presa.get();
  }
  ~TabelaPresa() {
    {
      std::lock_guard<std::mutex> l(m_);
      solta_ = true;
    }
    cv_.notify_all();
    t_.join();
  }
  const std::string& erro() const { return erro_; }

 private:
  std::thread t_;
  std::mutex m_;
  std::condition_variable cv_;
  bool solta_ = false;
  std::string erro_;
};

std::string falhaDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<gravou>";
}
}  // namespace

// A table held whole by another connection stops the program's write for its few seconds of wait
// (once more on the retry), not the server's day: the clerk reads the Portuguese sentence and
// nothing is written.
TEST_F(DmDbTest, ATableHeldByAnotherConnectionStopsAWriteWithinItsWaitAndNothingIsWritten) {
  const std::string numeros = "select coalesce(group_concat(concat(NFE_INFO_ID, ':', coalesce(NUMERO, '')) "
                              "order by NFE_INFO_ID), '') from nfe_info";
  const std::string antes = scalar(numeros);
  std::string falha;
  {
    TabelaPresa presa(TestDatabase::settingsFor(TestDatabase::programDatabase()), "nfe_info");
    ASSERT_EQ(presa.erro(), "");
    falha = falhaDe([&] { db->gravarEmTransacao([&] { db->executarSql("update nfe_info set NUMERO = NUMERO + 1"); }); });
  }
  // Met on the save's second attempt too: the sentence, then the server's text after "Detalhes:".
  EXPECT_EQ(falha, "Outro terminal está gravando; tente de novo.\r\nDetalhes: Lock wait timeout exceeded; try "
                   "restarting transaction");
  // A single statement outside a save is told with the server's text after the sentence.
  {
    TabelaPresa presa(TestDatabase::settingsFor(TestDatabase::programDatabase()), "nfe_info");
    ASSERT_EQ(presa.erro(), "");
    falha = falhaDe([&] { db->executarSql("update nfe_info set NUMERO = NUMERO + 1"); });
  }
  EXPECT_EQ(falha, "Outro terminal está gravando; tente de novo.\r\nDetalhes: Lock wait timeout exceeded; try "
                   "restarting transaction");
  EXPECT_EQ(scalar(numeros), antes);
}

// An account whose rights stop short of a statement, and one whose own connection limit is reached:
// the server refuses, the clerk reads what to do in Portuguese before the server's text, and the
// target is unchanged.
TEST_F(DmDbTest, TheServersRefusalsOfAnAccountsRightsAndLimitAreToldInPortugueseAndChangeNothing) {
  const std::string banco = TestDatabase::programDatabase();
  const std::string recusou = "O servidor recusou esta operação para o seu usuário (";
  for (const char* host : {"localhost", "%"}) {
    const std::string conta = std::string("'vt_nivel_restrito'@'") + host + "'";
    db->executarSql("DROP USER IF EXISTS " + conta);
    db->executarSql("CREATE USER " + conta + " IDENTIFIED BY 'Restrito-1' WITH MAX_USER_CONNECTIONS 1");
    db->executarSql("GRANT SELECT ON `" + banco + "`.* TO " + conta);
    db->executarSql("GRANT UPDATE (xProd) ON `" + banco + "`.produto TO " + conta);
  }
  struct Desfaz {
    DmDb& db;
    ~Desfaz() {
      for (const char* host : {"localhost", "%"})
        db.executarSql(std::string("DROP USER IF EXISTS 'vt_nivel_restrito'@'") + host + "'");
    }
  } desfaz{*db};
  db->executarSql("delete from produto where produto_id = 901");
  db->executarSql("insert into produto (produto_id, xProd, NCM) values (901, 'Cafe', '09012100')");
  auto s = TestDatabase::settingsFor(banco);
  s.user = "vt_nivel_restrito";
  s.password = "Restrito-1";
  auto restrito = std::make_unique<DmDb>(s);
  const std::string usuarios = "select group_concat(concat(USUARIO_ID, NOME_USER) order by USUARIO_ID) from usuario";
  const std::string produto = "select concat(xProd, ' ', NCM) from produto where produto_id = 901";
  const std::string antesUsuarios = scalar(usuarios);
  struct Caso {
    const char* sql;
    std::string objeto;
    const char* doServidor;
  } casos[] = {
      {"update usuario set NOME_USER = 'Outro' where USUARIO_ID = 2", "tabela usuario",
       "UPDATE command denied to user 'vt_nivel_restrito'@"},
      {"update produto set NCM = '22030000' where produto_id = 901", "coluna NCM da tabela produto",
       "UPDATE command denied to user 'vt_nivel_restrito'@"},
      {"LOCK TABLES nfe_info WRITE", "banco " + banco, "Access denied for user 'vt_nivel_restrito'@"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    const std::string falha = falhaDe([&] { restrito->executarSql(c.sql); });
    const std::string esperado = recusou + c.objeto + ").\r\nDetalhes: ";
    EXPECT_EQ(falha.substr(0, esperado.size()), esperado) << falha;
    EXPECT_NE(falha.find(c.doServidor), std::string::npos) << falha;
  }
  // A statement run on the session inside a save (as F9's numbering routine runs its CALL) is told
  // the same way, the routine named.
  {
    const std::string falha = falhaDe([&] {
      restrito->gravarEmTransacao([&] { restrito->session().exec("CALL vondrel_tomar_numero(1, 4, 65, 1, 0, @n)"); });
    });
    const std::string esperado = recusou + "rotina vondrel_tomar_numero).\r\nDetalhes: execute command denied";
    EXPECT_EQ(falha.substr(0, esperado.size()), esperado) << falha;
  }
  EXPECT_EQ(scalar(usuarios), antesUsuarios);
  EXPECT_EQ(scalar(produto), "Cafe 09012100");
  // What the grant allows still goes through.
  restrito->executarSql("update produto set xProd = 'Cafe moido' where produto_id = 901");
  EXPECT_EQ(scalar(produto), "Cafe moido 09012100");

  // The account's own limit of one connection: a second computer under the same login is refused.
  const std::string falha = falhaDe([&] { DmDb outra(s); });
  EXPECT_EQ(falha, std::string(platform::db::kMsgLimiteDaConta) +
                       "\r\nDetalhes: User 'vt_nivel_restrito' has exceeded the 'max_user_connections' resource "
                       "(current value: 1)");
  EXPECT_EQ(erros_banco::paraOperador(falha), falha);
  db->executarSql("delete from produto where produto_id = 901");
}
