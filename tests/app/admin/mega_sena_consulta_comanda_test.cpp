// The lottery draw with a seeded source, the free query on the logged-in user's own account and
// the open tabs list.
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <deque>
#include <set>

#include "app/admin/frm_consulta.h"
#include "app/admin/frm_mega_sena.h"
#include "app/admin/frm_vis_comanda.h"
#include "platform/db/db_session.h"
#include "platform/db/conta_usuario.h"
#include "tests/app/admin/admin_fixture.h"
#include "tests/support/contas_de_teste.h"

namespace {

// A source that answers from a list, for draws whose every digit the test chooses.
FrmMegaSena::Aleatorio roteiro(std::deque<int> digitos) {
  auto d = std::make_shared<std::deque<int>>(std::move(digitos));
  return [d](int n) {
    if (d->empty()) throw std::logic_error("draw past the script");
    int v = d->front();
    d->pop_front();
    EXPECT_LT(v, n);
    return v;
  };
}

}  // namespace

TEST(MegaSenaTest, ManySeededBetsOfEightHoldEightDistinctNumbersFrom01To60) {
  bool viu60 = false, viu01 = false;
  for (uint32_t semente : {1u, 2u, 42u, 2026u}) {
    FrmMegaSena m(FrmMegaSena::gerador(semente));
    for (int aposta = 0; aposta < 500; ++aposta) {
      std::array<std::string, 8> antes = m.Edit;
      m.apostarOito();
      std::set<std::string> distintos(m.Edit.begin(), m.Edit.end());
      ASSERT_EQ(distintos.size(), 8u);
      for (size_t i = 0; i < m.Edit.size(); ++i) {
        const std::string& n = m.Edit[i];
        ASSERT_EQ(n.size(), 2u);
        ASSERT_TRUE(n >= "01" && n <= "60") << n;
        // A box also avoided the boxes after it that still held the bet before ("Apostar 6"
        // clears Edit7 and Edit8 first).
        for (size_t j = i + 1; j < 6; ++j) ASSERT_NE(n, antes[j]);
      }
      viu60 = viu60 || distintos.count("60");
      viu01 = viu01 || distintos.count("01");
    }
  }
  EXPECT_TRUE(viu60);
  EXPECT_TRUE(viu01);
}

TEST(MegaSenaTest, ZeroZeroBecomesSixty) {
  FrmMegaSena m(roteiro({0, 0}));
  EXPECT_EQ(m.sortearDezena(), "60");
}

TEST(MegaSenaTest, ARedrawAlsoAvoidsTheBoxesBeforeTheClash) {
  // 07 clashes with Edit2; the redraw 05 clashes with Edit1, an earlier box; then 09.
  FrmMegaSena m(roteiro({0, 7, 0, 5, 0, 9}));
  m.Edit[0] = "05";
  m.Edit[1] = "07";
  EXPECT_EQ(m.sortearDezena(), "09");
}

TEST(MegaSenaTest, BetsOfSixAndSevenClearTheBoxesAfterThem) {
  FrmMegaSena m(FrmMegaSena::gerador(7));
  m.apostarOito();
  m.apostarSeis();
  EXPECT_EQ(m.Edit[6], "");
  EXPECT_EQ(m.Edit[7], "");
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(m.Edit[i].empty());
  m.apostarSete();
  EXPECT_FALSE(m.Edit[6].empty());
  EXPECT_EQ(m.Edit[7], "");
  std::set<std::string> distintos(m.Edit.begin(), m.Edit.begin() + 7);
  EXPECT_EQ(distintos.size(), 7u);
}

// The free query of the seed's administrator, logged in as the login window does on the server's
// own socket.
class ConsultaTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    const DmDb::ResultadoEntrada r = db->entrar("admin", "admin");
    ASSERT_EQ(r.situacao, DmDb::Entrada::Aceito) << r.texto;
  }
  // A connection as the query's own: the logged-in account with the role that only reads.
  std::unique_ptr<platform::db::DbSession> comoAConsulta(const std::string& nome) {
    auto s = std::make_unique<platform::db::DbSession>(db->conexaoDoUsuario(), nome);
    s->setSessionStatements({"SET ROLE '" + platform::db::papelDeLeitura(db->databaseName()) + "'"});
    return s;
  }
};

// The query is the logged-in user's own: the account the login checked, with the role that only
// reads in place of its level's. Whatever reaches the server past the window's own check, the
// server refuses to write or to run a routine (NOVACHAVE() would advance a sequence), and nothing
// changes.
TEST_F(ConsultaTest, ItRunsAsTheLoggedInUsersOwnAccountWithTheRoleThatOnlyReads) {
  const std::string banco = db->databaseName();
  FrmConsulta c(*ctx, op);
  c.Memo1 = "select current_user(), current_role()";
  c.executarConsulta();
  EXPECT_TRUE(op.messages().empty()) << op.messages()[0];
  ASSERT_EQ(c.minhaqry.rowCount(), 1);
  EXPECT_EQ(c.minhaqry.data(c.minhaqry.index(0, 0)).toString().toStdString(), banco + ".admin@localhost");
  EXPECT_EQ(c.minhaqry.data(c.minhaqry.index(0, 1)).toString().toStdString(), banco + "#leitura");

  const std::string chaveAntes = scalar("select next_not_cached_value from novachave_seq");
  op.shown.clear();
  c.Memo1 = "select NOVACHAVE()";
  c.executarConsulta();
  EXPECT_EQ(op.messages().size(), 1u);
  EXPECT_EQ(op.shown.back().icon, Ui::Icon::Error);
  EXPECT_EQ(c.minhaqry.rowCount(), 0);
  EXPECT_EQ(scalar("select next_not_cached_value from novachave_seq"), chaveAntes);
}

// Only level 1 opens the window; a level-2 or level-3 person whose level the window were somehow
// told wrong still reads nothing: the server does not let that account take the reading role.
TEST_F(ConsultaTest, ALevelTwoOrThreePersonCannotOpenItNorReadThroughItsAccount) {
  for (int nivel : {2, 3}) {
    SCOPED_TRACE(nivel);
    testsupport::recriarUsuario(db->session(), "Outro", "outro", "Outro-1", nivel);
    const DmDb::ResultadoEntrada r = db->entrar("outro", "Outro-1");
    ASSERT_EQ(r.situacao, DmDb::Entrada::Aceito) << r.texto;
    usuario.sPermiID = r.nivel;
    op.shown.clear();
    FrmConsulta c(*ctx, op);
    EXPECT_FALSE(c.FormCreate());
    EXPECT_EQ(op.messages(), std::vector<std::string>{FrmConsulta::kMsgAcesso});

    op.shown.clear();
    usuario.sPermiID = "1";
    FrmConsulta forcada(*ctx, op);
    forcada.Memo1 = "select DESCRICAO from tipopag";
    forcada.executarConsulta();
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_EQ(op.messages()[0].rfind(FrmConsulta::kPrefixoErro, 0), 0u) << op.messages()[0];
    EXPECT_EQ(forcada.minhaqry.rowCount(), 0);
  }
  recomecarUsuarios();
}

TEST_F(ConsultaTest, ASelectFillsTheGrid) {
  FrmConsulta c(*ctx, op);
  EXPECT_EQ(c.lblCaptionForm, "Consulta  ao banco de dados");
  c.Memo1 = "select TIPOPAG_ID, DESCRICAO\nfrom tipopag\nwhere TIPOPAG_ID in (2, 17) order by 1";
  c.executarConsulta();
  EXPECT_TRUE(op.messages().empty());
  ASSERT_EQ(c.minhaqry.rowCount(), 2);
  EXPECT_EQ(c.minhaqry.columnCount(), 2);
  EXPECT_EQ(c.minhaqry.data(c.minhaqry.index(1, 1)).toString().toStdString(), "Pagamento Instantâneo (PIX)");
  ModalResult r = ModalResult::Cancel;
  c.FormClose(r);
  EXPECT_EQ(c.minhaqry.rowCount(), 0);
}

// The free query's own connection waits for a held row or table as briefly as the program's others.
TEST_F(ConsultaTest, ItsConnectionWaitsForAHeldRowOrTableAsBrieflyAsTheProgramsOthers) {
  FrmConsulta c(*ctx, op);
  c.Memo1 = "select @@session.lock_wait_timeout, @@session.innodb_lock_wait_timeout";
  c.executarConsulta();
  EXPECT_TRUE(op.messages().empty());
  ASSERT_EQ(c.minhaqry.rowCount(), 1);
  for (int coluna : {0, 1})
    EXPECT_EQ(c.minhaqry.data(c.minhaqry.index(0, coluna)).toString().toStdString(),
              std::to_string(DmDb::kEsperaTravaSegundos));
}

TEST_F(ConsultaTest, ADatabaseErrorShowsTheServersTextInPortugueseAndLeavesTheGridEmpty) {
  struct Caso {
    const char* texto;
    const char* trecho;  // part of the server's message
  };
  const Caso casos[] = {
      {"select * from tipopag where", "You have an error in your SQL syntax"},
      {"select * from tabela_que_nao_existe", "tabela_que_nao_existe' doesn't exist"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    op.shown.clear();
    FrmConsulta c(*ctx, op);
    c.Memo1 = "select * from tipopag";
    c.executarConsulta();
    ASSERT_GT(c.minhaqry.rowCount(), 0);
    c.Memo1 = caso.texto;
    c.executarConsulta();
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_EQ(op.messages()[0].rfind("Erro na consulta: ", 0), 0u) << op.messages()[0];
    EXPECT_NE(op.messages()[0].find(caso.trecho), std::string::npos) << op.messages()[0];
    EXPECT_EQ(op.shown.back().icon, Ui::Icon::Error);
    EXPECT_EQ(c.minhaqry.rowCount(), 0);
    EXPECT_EQ(c.minhaqry.columnCount(), 0);
    EXPECT_FALSE(db->session().inTransaction());
  }
}

TEST_F(ConsultaTest, AnythingButOnePlainSelectIsRefusedAndNothingRuns) {
  const std::string antes = scalar("select count(*) from tipopag");
  const std::string tracoAntes = "select 'nada'";
  for (const char* texto : {
           "", "  -- nada\n", "delete from tipopag where TIPOPAG_ID = 2", "delete from venda_temp where 1=0",
           "update tipopag set PARCELAS = 0", "insert into tipopag (TIPOPAG_ID, DESCRICAO) values (77, 'x')",
           "select * from tipopag into outfile '/tmp/tipopag.txt'",
           "SELECT *\nFROM tipopag INTO   DUMPFILE '/tmp/t'", "select 1 into @x",
           "select * from tipopag; delete from tipopag", "select 1; select 2",
           "select * from tipopag for update", "select * from tipopag lock in share mode",
           "/* comentário */ drop table tipopag", "select /*! 1; delete from tipopag */ 1",
           "selectx from tipopag", "call ATUALIZA_VALORES()", "(select 1)", "with t as (select 1) delete from tipopag",
       }) {
    SCOPED_TRACE(texto);
    op.shown.clear();
    db->gravarTrace(tracoAntes, {});
    FrmConsulta c(*ctx, op);
    c.Memo1 = texto;
    c.executarConsulta();
    EXPECT_EQ(op.messages(), std::vector<std::string>{"Somente consultas (SELECT) aos dados da loja são permitidas."});
    EXPECT_EQ(c.minhaqry.rowCount(), 0);
    EXPECT_EQ(trace(), tracoAntes);  // nothing reached the database
  }
  EXPECT_EQ(scalar("select count(*) from tipopag"), antes);
  EXPECT_FALSE(std::filesystem::exists("/tmp/tipopag.txt"));
}

TEST_F(ConsultaTest, ASelectWithCommentsAndWordsInTextsRunsReadOnlyAndIsTraced) {
  FrmConsulta c(*ctx, op);
  const std::string texto =
      "  -- os tipos\n/* dois */ SELECT DESCRICAO, 'for update; into outfile' nota from tipopag where TIPOPAG_ID = 2;";
  c.Memo1 = texto;
  c.executarConsulta();
  EXPECT_TRUE(op.messages().empty()) << op.messages()[0];
  ASSERT_EQ(c.minhaqry.rowCount(), 1);
  EXPECT_EQ(c.minhaqry.data(c.minhaqry.index(0, 0)).toString().toStdString(), "Cheque");
  EXPECT_EQ(trace(), texto);
  EXPECT_FALSE(db->session().inTransaction());
  // The connection goes on writing as before.
  db->executarSql("update tipopag set PARCELAS = PARCELAS where TIPOPAG_ID = 2");
  c.Memo1 = "select * from tipopag where TIPOPAG_ID = -1";
  c.executarConsulta();
  EXPECT_EQ(op.messages(), std::vector<std::string>{"A consulta não retornou registros."});
  EXPECT_EQ(c.minhaqry.rowCount(), 0);
}

// The escapes from the query's box, on the test server as scripts/dbserver.sh starts it: each is
// refused by the window, and the query account would not let it through anyway.
TEST_F(ConsultaTest, NoQueryWritesOrReadsAServerFileOrReadsTheServersTables) {
  const char* socket = std::getenv("CORVANEX_DB_SOCKET");
  ASSERT_NE(socket, nullptr);
  // The one folder the server's file statements may reach (--secure-file-priv).
  const std::filesystem::path arquivos = std::filesystem::path(socket).parent_path() / "files";
  const std::string somente = "Somente consultas (SELECT) aos dados da loja são permitidas.";
  const std::string destino = (arquivos / "saida.txt").string();
  struct Caso {
    std::string texto;
  } casos[] = {
      {"select DESCRICAO from tipopag into outfile'" + destino + "'"},
      {"select DESCRICAO from tipopag INTO\n\tOUTFILE \"" + destino + "\""},
      {"select DESCRICAO from tipopag into/**/dumpfile'" + destino + "'"},
      {"select DESCRICAO from tipopag into -- x\n dumpfile '" + destino + "'"},
      {"select DESCRICAO from tipopag into@v"},
      {"select DESCRICAO from tipopag into @`v`"},
      {"select DESCRICAO into @v from tipopag"},
      {"select load_file('/etc/hostname')"},
      {"select LOAD_FILE /* x */ ('/etc/hostname')"},
      {"select User, Password from mysql.user"},
      {"select * from mysql.global_priv"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    op.shown.clear();
    FrmConsulta j(*ctx, op);
    j.Memo1 = c.texto;
    j.executarConsulta();
    EXPECT_EQ(op.messages(), std::vector<std::string>{somente});
    EXPECT_EQ(j.minhaqry.rowCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(destino));
  }

  // The account with its reading role, whatever a text might slip past the window: no file, no
  // server table, no write, no routine.
  auto sessao = comoAConsulta("consulta-conta");
  platform::db::DbSession& conta = *sessao;
  ASSERT_TRUE(conta.open());
  const auto recusa = [&](const std::string& sql) {
    try {
      conta.exec(sql);
      return std::string();
    } catch (const platform::db::DbError& e) {
      return std::string(e.what());
    }
  };
  EXPECT_NE(recusa("select DESCRICAO from tipopag into outfile '" + destino + "'").find("FILE"), std::string::npos);
  EXPECT_NE(recusa("select 'x' into dumpfile '" + destino + "'").find("FILE"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(destino));
  EXPECT_TRUE(conta.scalar("select load_file('/etc/hostname')").isNull());
  EXPECT_NE(recusa("select * from mysql.user").find("denied"), std::string::npos);
  EXPECT_NE(recusa("update tipopag set PARCELAS = PARCELAS").find("denied"), std::string::npos);
  EXPECT_NE(recusa("insert into arquivolog (ACAO) values ('x')").find("denied"), std::string::npos);
  EXPECT_NE(recusa("call ATUALIZA_VALORES()").find("denied"), std::string::npos);
  EXPECT_NE(recusa("select NOVACHAVE()").find("denied"), std::string::npos);
  // The shop's data it reads.
  EXPECT_EQ(conta.scalar("select DESCRICAO from tipopag where TIPOPAG_ID = 2").toString().toStdString(), "Cheque");
}

// A query that would run for a very long time: a cross join of three copies of the server's list of
// columns (thousands of rows each).
constexpr const char* kConsultaLonga =
    "select count(*) from information_schema.COLUMNS a, information_schema.COLUMNS b, information_schema.COLUMNS c";

// The statements of the logged-in account still running on the server, seen from a connection of
// its own.
int consultasEmCurso(DmDb& db) {
  platform::db::DbSession conta(db.conexaoDoUsuario(), "consulta-processos");
  if (!conta.open()) return -1;
  return conta
      .scalar("select count(*) from information_schema.PROCESSLIST where COMMAND = 'Query' and ID <> CONNECTION_ID()")
      .toInt();
}

// The limit is the server's: the query's own connection carries it (so a statement whose program
// died still ends by it), and a statement past it is stopped with the window's text. The limit is
// shortened here; the program's is 30 seconds.
TEST_F(ConsultaTest, AQueryPastItsLimitIsStoppedByTheServerWithTheWindowsText) {
  FrmConsulta c(*ctx, op);
  EXPECT_EQ(c.limiteSegundos, 30);
  c.Memo1 = "select @@max_statement_time";
  c.executarConsulta();
  ASSERT_EQ(c.minhaqry.rowCount(), 1);
  EXPECT_EQ(c.minhaqry.data(c.minhaqry.index(0, 0)).toDouble(), 30.0);

  c.limiteSegundos = 0.5;
  c.Memo1 = kConsultaLonga;
  const auto inicio = std::chrono::steady_clock::now();
  c.executarConsulta();
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
  EXPECT_EQ(op.messages(), std::vector<std::string>{"A consulta passou de 30 segundos e foi interrompida."});
  EXPECT_EQ(op.shown.back().icon, Ui::Icon::Error);
  EXPECT_EQ(c.minhaqry.rowCount(), 0);
  EXPECT_EQ(c.minhaqry.columnCount(), 0);
  EXPECT_EQ(consultasEmCurso(*db), 0);

  // The window goes on answering.
  op.shown.clear();
  c.Memo1 = "select DESCRICAO from tipopag where TIPOPAG_ID = 2";
  c.executarConsulta();
  EXPECT_TRUE(op.messages().empty());
  ASSERT_EQ(c.minhaqry.rowCount(), 1);
  EXPECT_EQ(c.minhaqry.headerData(0, Qt::Horizontal).toString().toStdString(), "DESCRICAO");
}

// The operator closes the window while a long query runs (the window keeps answering while it
// waits): the server stops the statement at once, nothing is shown, nothing keeps running.
TEST_F(ConsultaTest, ClosingTheWindowStopsItsRunningQuery) {
  FrmConsulta c(*ctx, op);
  c.Memo1 = kConsultaLonga;
  bool executava = false;
  ModalResult fim = ModalResult::None;
  QTimer::singleShot(300, [&] {
    executava = c.executando();
    fim = c.fechar();
  });
  const auto inicio = std::chrono::steady_clock::now();
  c.executarConsulta();
  // Well under the 30 seconds of the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
  EXPECT_TRUE(executava);
  EXPECT_EQ(fim, ModalResult::Cancel);
  EXPECT_FALSE(c.executando());
  EXPECT_TRUE(op.messages().empty());
  EXPECT_EQ(c.minhaqry.rowCount(), 0);
  EXPECT_EQ(consultasEmCurso(*db), 0);
}

TEST_F(ConsultaTest, OnlyAUserOfLevelOneOrBelowMayOpenIt) {
  for (const char* nivel : {"0", "1", "2", "3", "", "x"}) {
    SCOPED_TRACE(nivel);
    op.shown.clear();
    usuario.sPermiID = nivel;
    FrmConsulta c(*ctx, op);
    const bool podeAbrir = std::string(nivel) == "0" || std::string(nivel) == "1";
    EXPECT_EQ(c.FormCreate(), podeAbrir);
    EXPECT_EQ(op.messages(), podeAbrir ? std::vector<std::string>{}
                                       : std::vector<std::string>{
                                             "Consulta ao banco de dados: acesso permitido somente ao nível 1."});
  }
}

class ComandaTest : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    testsupport::TestDatabase::truncate({"nota"});
    db->executarSql(
        "insert into nota (NOTA_ID, CADASTRO_ID, VALOR, DATA, TIPONOTA, NUM_NOTA, ABERTO, PAGO) values "
        "(2, 1, 10.5, '2026-01-10', -1, '2', 'S', 'N'),"
        "(3, 1, 1234.5, '2026-01-12', -1, '3', 'S', 'N'),"
        "(4, 1, 7, '2026-01-12', -1, '4', 'S', 'S'),"
        "(5, 1, 8, '2026-01-12', -1, '5', 'N', 'N'),"
        "(6, 1, 9, '2026-01-12', -1, '6', NULL, NULL),"
        "(7, 1, 3, '2026-01-12', -1, '7', 'S', 'N'),"
        "(8, 1, 4, '2026-01-11', -1, '8', 's', 'n')");
  }
};

TEST_F(ComandaTest, TheOpenTabsAreTheOpenUnpaidNotesNewestFirst) {
  FrmVisComanda l(*ctx, op);
  l.FormCreate();
  std::vector<std::string> notas;
  for (int i = 0; i < l.DtsModelo.rowCount(); ++i) {
    l.linhaAtual = i;
    notas.push_back(l.campo("NUM_NOTA").toString().toStdString());
  }
  // The server compares flags without regard to case, as it does names.
  EXPECT_EQ(notas, (std::vector<std::string>{"7", "3", "8", "2"}));
  l.linhaAtual = 1;
  EXPECT_EQ(l.campo("NOME").toString().toStdString(), "CONSUMIDOR FINAL");
  EXPECT_EQ(l.colunas[2].formato, "#,##0.00");
  std::vector<std::string> menu(FrmVisComanda::menuPesquisar().begin(), FrmVisComanda::menuPesquisar().end());
  EXPECT_EQ(menu, (std::vector<std::string>{"Abertas", "Concluidas", "Todas", "Dia", "Mes", "Ano"}));
}
