#include "platform/db/db_session.h"

#include <gtest/gtest.h>

#include <QSqlField>
#include <QSqlRecord>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_database.h"

using platform::db::DbError;
using platform::db::DbSession;
using platform::db::Transaction;
using testsupport::TestDatabase;

class TransactionTest : public ::testing::Test {
 public:
  void SetUp() override {
    s = std::make_unique<DbSession>(TestDatabase::settingsFor(TestDatabase::programDatabase()), "transaction-test");
    ASSERT_TRUE(s->open());
    s->exec("CREATE TABLE IF NOT EXISTS guarda (id INT PRIMARY KEY) ENGINE=InnoDB");
    s->exec("DELETE FROM guarda");
  }

  std::string linhas() {
    auto q = s->query("SELECT GROUP_CONCAT(id ORDER BY id) FROM guarda");
    return q.next() ? q.value(0).toString().toStdString() : "";
  }
  void inserir(int id) { s->exec("INSERT INTO guarda VALUES (" + std::to_string(id) + ")"); }

  std::unique_ptr<DbSession> s;
};

// A routine that saves its own rows in a guard of its own and fails half-way: the caller catches
// its error and goes on.
TEST_F(TransactionTest, AnAbandonedInnerGuardMakesTheOuterCommitRefuseAndRollBack) {
  struct Caso {
    const char* nome;
    std::function<void(TransactionTest&)> dentro;  // runs inside the outer guard; may throw
  } casos[] = {
      {"inner guard fails after its first row",
       [](TransactionTest& t) {
         Transaction dentro(*t.s);
         t.inserir(2);
         t.inserir(1);  // duplicate key
         dentro.commit();
       }},
      {"innermost of two fails, the middle one commits",
       [](TransactionTest& t) {
         Transaction meio(*t.s);
         t.inserir(2);
         try {
           Transaction fundo(*t.s);
           t.inserir(3);
           throw std::runtime_error("parou");
         } catch (const std::runtime_error&) {
         }
         meio.commit();
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    s->exec("DELETE FROM guarda");
    Transaction fora(*s);
    inserir(1);
    try {
      c.dentro(*this);
    } catch (const std::exception&) {
    }
    inserir(4);  // the outer work goes on after the caught error
    try {
      fora.commit();
      FAIL() << "committed";
    } catch (const DbError& e) {
      EXPECT_EQ(std::string(e.what()), "A gravação foi desfeita: uma parte dela falhou e não foi concluída.");
    }
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ(linhas(), "");
  }

  // The session is sound afterwards: the next transaction commits.
  {
    Transaction t(*s);
    inserir(7);
    t.commit();
  }
  EXPECT_EQ(linhas(), "7");
}

TEST_F(TransactionTest, InnerGuardsThatCommitLandWithTheOuterOneOrNotAtAll) {
  for (bool foraConfirma : {true, false}) {
    SCOPED_TRACE(foraConfirma);
    s->exec("DELETE FROM guarda");
    {
      Transaction fora(*s);
      inserir(1);
      {
        Transaction dentro(*s);
        inserir(2);
        dentro.commit();
      }
      EXPECT_TRUE(s->inTransaction());  // the inner commit did not end the outer transaction
      inserir(3);
      if (foraConfirma) fora.commit();
    }
    EXPECT_EQ(linhas(), foraConfirma ? "1,2,3" : "");
  }
}

namespace {

QSqlRecord registroDe(std::initializer_list<std::pair<const char*, QVariant>> campos) {
  QSqlRecord r;
  for (const auto& [nome, valor] : campos) {
    QSqlField f(QString::fromUtf8(nome), valor.metaType());
    f.setValue(valor);
    r.append(f);
  }
  return r;
}

// A column read by name keeps answering by name whatever the row's layout: a remembered position is
// only a guess checked against the row at hand.
TEST(ValorDoCampoTest, AnswersByNameAcrossRowsOfDifferentLayoutsAndAnyCase) {
  using platform::db::valorDoCampo;
  const QSqlRecord um = registroDe({{"prod_cod", "A1"}, {"prod_qcom", 2.5}, {"emi_uf", "SP"}});
  const QSqlRecord outro = registroDe({{"emi_uf", "RJ"}, {"prod_cod", "B2"}});
  for (int vez = 0; vez < 2; ++vez) {
    EXPECT_EQ(valorDoCampo(um, "prod_cod").toString(), "A1");
    EXPECT_EQ(valorDoCampo(outro, "prod_cod").toString(), "B2");
    EXPECT_EQ(valorDoCampo(um, "emi_uf").toString(), "SP");
    EXPECT_EQ(valorDoCampo(outro, "EMI_UF").toString(), "RJ");
    EXPECT_DOUBLE_EQ(valorDoCampo(um, "PROD_QCOM").toDouble(), 2.5);
    EXPECT_FALSE(valorDoCampo(outro, "prod_qcom").isValid());
  }
}

}  // namespace

// A lost connection is tried again with the progress told; a refusal that waiting cannot mend (the
// account's password no longer accepted) gives up at once instead of waiting the whole limit.
TEST(ReconexaoDaSessao, TellsTheWaitAndGivesUpAtOnceOnARefusalWaitingCannotMend) {
  const std::string banco = TestDatabase::programDatabase();
  DbSession admin(TestDatabase::settingsFor(banco), "reconexao-admin");
  ASSERT_TRUE(admin.open());
  admin.exec("CREATE USER IF NOT EXISTS 'vt_reconexao'@'localhost' IDENTIFIED BY 'Primeira-1'");
  admin.exec("GRANT SELECT ON `" + banco + "`.* TO 'vt_reconexao'@'localhost'");
  auto s = TestDatabase::settingsFor(banco);
  s.user = "vt_reconexao";
  s.password = "Primeira-1";
  DbSession sessao(s, "reconexao-sessao");
  sessao.setReconnect(true);
  int pausas = 0;
  sessao.setPausa([&](std::chrono::milliseconds) { ++pausas; });
  std::vector<std::string> avisos;
  sessao.setAvisoReconexao([&](const std::string& t) { avisos.push_back(t); });
  ASSERT_TRUE(sessao.open());

  admin.exec("KILL " + sessao.scalar("select connection_id()").toString().toStdString());
  EXPECT_EQ(sessao.scalar("select 7").toInt(), 7);
  EXPECT_EQ(avisos, (std::vector<std::string>{"Reconectando ao servidor " + s.place() + "…", ""}));
  EXPECT_EQ(pausas, 0);

  avisos.clear();
  admin.exec("ALTER USER 'vt_reconexao'@'localhost' IDENTIFIED BY 'Outra-2'");
  admin.exec("KILL " + sessao.scalar("select connection_id()").toString().toStdString());
  try {
    sessao.scalar("select 7");
    ADD_FAILURE() << "ran with the password refused";
  } catch (const platform::db::ConexaoNaoRefeita& e) {
    const std::string texto = e.what();
    EXPECT_NE(texto.find("o servidor de banco de dados recusou a senha desta estação"), std::string::npos) << texto;
    EXPECT_EQ(e.detalhes().find("Nada desta operação"), std::string::npos) << e.detalhes();
  }
  EXPECT_EQ(pausas, 0);
  EXPECT_EQ(avisos, (std::vector<std::string>{"Reconectando ao servidor " + s.place() + "…", ""}));
  admin.exec("DROP USER 'vt_reconexao'@'localhost'");
}

namespace {
long long contador(DbSession& s, const char* nome) {
  return s.scalar(std::string("select VARIABLE_VALUE from information_schema.SESSION_STATUS where VARIABLE_NAME = '") +
                  nome + "'")
      .toLongLong();
}
}  // namespace

// A statement the session keeps runs again without a reset sent before it (a round trip of its own
// over a network): each run still gives its own rows, row counts and ids, also after a run whose
// rows were left half read and after a run the server refused.
TEST(PreparadosDaSessao, RunAgainWithoutAResetAndGiveEachRunItsOwnResult) {
  DbSession s(TestDatabase::settingsFor(TestDatabase::programDatabase()), "preparados-test");
  ASSERT_TRUE(s.open());
  s.exec("CREATE TABLE IF NOT EXISTS preparado_linha (id INT AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(20) UNIQUE)");
  s.exec("DELETE FROM preparado_linha");
  const long long resetsAntes = contador(s, "COM_STMT_RESET");
  const long long preparosAntes = contador(s, "COM_STMT_PREPARE");

  const std::string inserir = "insert into preparado_linha (nome) values (?)";
  const std::string ler = "select nome from preparado_linha where nome like ? order by nome";
  const std::string mudar = "update preparado_linha set nome = concat(nome, ?) where nome like ?";
  const auto lidos = [&](const std::string& padrao, int ate) {
    std::string r;
    s.lerPreparado(ler, {QString::fromStdString(padrao)}, [&](QSqlQuery& q) {
      for (int i = 0; i < ate && q.next(); ++i) r += (r.empty() ? "" : ",") + q.value(0).toString().toStdString();
    });
    return r;
  };
  const QVariant a = s.execPrepared(inserir, {QString("ana")});
  const QVariant b = s.execPrepared(inserir, {QString("bia")});
  EXPECT_EQ(b.toLongLong(), a.toLongLong() + 1);
  EXPECT_THROW(s.execPrepared(inserir, {QString("ana")}), DbError);  // duplicate: refused
  const QVariant c = s.execPrepared(inserir, {QString("caio")});
  EXPECT_GT(c.toLongLong(), b.toLongLong());

  struct Caso {
    const char* padrao;
    int ate;  // rows read before the rows are let go
    const char* esperado;
  } casos[] = {
      {"%", 1, "ana"},  // two rows left unread
      {"%i%", 9, "bia,caio"},
      {"c%", 9, "caio"},
      {"x%", 9, ""},
      {"%", 9, "ana,bia,caio"},
  };
  for (const Caso& caso : casos) EXPECT_EQ(lidos(caso.padrao, caso.ate), caso.esperado) << caso.padrao;

  EXPECT_EQ(s.execBound(mudar, {QString("!"), QString("b%")}).numRowsAffected(), 1);
  EXPECT_EQ(s.execBound(mudar, {QString("?"), QString("%a%")}).numRowsAffected(), 3);
  EXPECT_EQ(lidos("%", 9), "ana?,bia!?,caio?");

  EXPECT_EQ(contador(s, "COM_STMT_RESET"), resetsAntes);
  // Prepared once each; the refused insert made the session prepare its statement again.
  EXPECT_EQ(contador(s, "COM_STMT_PREPARE") - preparosAntes, 4);
  s.exec("DROP TABLE preparado_linha");
}
