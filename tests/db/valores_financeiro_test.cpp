// financeiro.VALORTOTAL kept by the table's triggers: a database brought up by the migration holds
// the totals the older whole-table routine left, every write stores the routine's total at once,
// and ATUALIZA_VALORES, still there for its callers, rewrites only the rows whose total differs,
// found through their index.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include "app/dm_db.h"
#include "app/finance/dm_financeiro.h"
#include "platform/db/schema_migrations.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_proprio.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

using namespace dbtest;
using platform::db::DbSession;

namespace {

// The databases live on the test program's own server, which dbserver.sh migrates.
platform::db::ConnectionSettings servidorDeTeste(const std::string& banco = "") {
  return ServidorProprio::instancia().banco(banco);
}

// Brings `banco` to the program's version, as a start of the server script does.
void migrarTudo(const std::string& banco) {
  const Saida r = ServidorProprio::instancia().start(banco);
  ASSERT_EQ(r.status, 0) << r.texto;
}

// The version before the triggers: its ATUALIZA_VALORES rewrote the whole table.
constexpr int kVersaoSemGatilhos = 5;

// Finance rows as the program stored them before the triggers: the note's instalments without a
// total, totals left behind by interest typed later, rows already right, empty values.
const char* const kLinhasAntigas =
    "INSERT INTO financeiro (FINANCEIRO_ID, TIPO, DE_ID, CADASTRO_ID, ORIGEM, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, "
    "VALOR, VALORJUROS, VALORMULTA, VALORACRESCIMO, VALORDESCONTO, VALORTOTAL) VALUES "
    "(101, 1, 1, 1, 'NOTA_SAIDA', '2026-02-03', '2026-02-03', 33.33, 0, 0, 0, 5, NULL), "
    "(102, 1, 1, 1, 'NOTA_SAIDA', '2026-03-03', '2026-03-03', 100, 1.5, 2, 0.25, 5, 100), "
    "(103, 1, 0, 0, 'CAIXA', '2026-01-12', '2026-01-12', 50, 0, 0, 0, 0, 50), "
    "(104, -1, 0, 0, 'CAIXA', '2026-01-12', '2026-01-12', -20, 0, 0, 0, 0, -20), "
    "(105, 1, 1, 1, 'NNF', '2026-04-01', '2026-04-01', NULL, NULL, NULL, NULL, NULL, NULL), "
    "(106, 1, 1, 1, 'NNF', '2026-04-02', '2026-04-02', 0.1, 0.2, NULL, NULL, NULL, 0.3), "
    "(107, -1, 1, 1, 'NNF', '2026-04-03', '2026-04-03', NULL, 3, NULL, NULL, NULL, 99)";

// What the older routine left in each of them (0.1 + 0.2 as the server adds doubles).
const char* const kTotaisEsperados = "101 33.33|102 103.75|103 50|104 -20|105 0|106 0.30000000000000004|107 3";

std::string totais(DbSession& s, const std::string& onde = "FINANCEIRO_ID > 100") {
  QSqlQuery q = s.query("SELECT FINANCEIRO_ID, CAST(VALORTOTAL AS CHAR) FROM financeiro WHERE " + onde +
                        " ORDER BY FINANCEIRO_ID");
  std::string out;
  while (q.next())
    out += (out.empty() ? "" : "|") + q.value(0).toString().toStdString() + " " + q.value(1).toString().toStdString();
  return out;
}

// Rows whose total is not the routine's sum, counted by the older routine's own condition.
long long fora(DbSession& s) {
  return s
      .scalar("SELECT COUNT(*) FROM financeiro WHERE NOT (VALORTOTAL <=> COALESCE(VALOR, 0) + COALESCE(VALORJUROS, 0) "
              "+ COALESCE(VALORMULTA, 0) + COALESCE(VALORACRESCIMO, 0))")
      .toLongLong();
}

class ValoresDoFinanceiro : public ::testing::Test {
 protected:
  // A database of the kept schema with a shop's rows, brought to the version before the triggers,
  // holding kLinhasAntigas.
  std::unique_ptr<DbSession> bancoSemGatilhos(const std::string& banco) {
    auto arquivos = esquemaAntigo("760c495");
    arquivos.push_back(linhasAntigas());
    const ServidorProprio& servidor = ServidorProprio::instancia();
    servidor.criarComoDoScript(banco, arquivos);
    bancos_.push_back(banco);
    // The script of a program of that version.
    CopiaDoProjeto semGatilhos(kVersaoSemGatilhos);
    const Saida r = servidor.start(banco, {}, semGatilhos.script());
    EXPECT_EQ(r.status, 0) << r.texto;
    auto s = abrir(servidorDeTeste(banco));
    s->exec(kLinhasAntigas);
    return s;
  }
  void TearDown() override {
    for (const auto& b : bancos_) apagar(servidorDeTeste(), b);
  }

 private:
  std::vector<std::string> bancos_;
};

}  // namespace

TEST_F(ValoresDoFinanceiro, TheMigrationLeavesEveryRowAsTheOlderRoutineLeftIt) {
  // Before: the older program opens the finance list, its routine rewrites the whole table.
  auto antes = bancoSemGatilhos("vt_fin_antes");
  antes->exec("CALL ATUALIZA_VALORES()");
  const Colunas colunas{{"financeiro", colunasDe(*antes).at("financeiro")}};
  const auto linhasAntes = linhas(*antes, colunas).at("financeiro");
  ASSERT_EQ(totais(*antes), kTotaisEsperados);

  // After: the same rows brought up by the migrations, which change no row, then the routine as
  // a finance window runs it.
  auto depois = bancoSemGatilhos("vt_fin_depois");
  const auto linhasSemRotina = linhas(*depois, colunas).at("financeiro");
  const long long desatualizadas = fora(*depois);
  ASSERT_GE(desatualizadas, 5);  // five of the cases, and the kept rows' instalment
  migrarTudo("vt_fin_depois");
  EXPECT_EQ(linhas(*depois, colunas).at("financeiro"), linhasSemRotina);
  EXPECT_EQ(depois->scalar("SELECT COUNT(*) FROM financeiro WHERE VALORTOTAL_PENDENTE = 1").toLongLong(),
            desatualizadas);
  depois->exec("CALL ATUALIZA_VALORES()");
  EXPECT_EQ(totais(*depois), kTotaisEsperados);
  EXPECT_EQ(linhas(*depois, colunas).at("financeiro"), linhasAntes);
  EXPECT_EQ(fora(*depois), 0);
  // A second run finds nothing more to change.
  depois->exec("CALL ATUALIZA_VALORES()");
  EXPECT_EQ(linhas(*depois, colunas).at("financeiro"), linhasAntes);
  // The person's accounts and the cash box read the same sums.
  const std::string somas =
      "SELECT CONCAT(COALESCE(CADASTRO_ID, '-'), ' ', TIPO, ' ', CAST(SUM(VALORTOTAL) AS CHAR)) FROM financeiro "
      "GROUP BY CADASTRO_ID, TIPO ORDER BY CADASTRO_ID, TIPO";
  auto ler = [&](DbSession& s) {
    std::string out;
    QSqlQuery q = s.query(somas);
    while (q.next()) out += q.value(0).toString().toStdString() + "\n";
    return out;
  };
  EXPECT_EQ(ler(*depois), ler(*antes));
}

TEST_F(ValoresDoFinanceiro, EveryWriteStoresTheRoutinesTotalAtOnce) {
  auto s = bancoSemGatilhos("vt_fin_escritas");
  migrarTudo("vt_fin_escritas");
  s->exec("CALL ATUALIZA_VALORES()");
  DmDb db(servidorDeTeste("vt_fin_escritas"));
  DmFinanceiro financeiro(db);

  struct Caso {
    const char* oque;
    std::string sql;  // empty: the quick cash entry below
    const char* onde;
    const char* esperado;
  };
  const Caso casos[] = {
      {"an insert with a wrong total",
       "INSERT INTO financeiro (FINANCEIRO_ID, DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, VALORJUROS, "
       "VALORTOTAL) VALUES (201, 1, '2026-05-01', '2026-05-01', 10, 1, 999)",
       "FINANCEIRO_ID = 201", "201 11"},
      {"an insert without a total, as the note's instalments are written",
       "INSERT INTO financeiro (FINANCEIRO_ID, DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, VALORDESCONTO) "
       "VALUES (202, 1, '2026-05-01', '2026-05-01', 45.5, 3)",
       "FINANCEIRO_ID = 202", "202 45.5"},
      {"interest and a fine typed later", "UPDATE financeiro SET VALORJUROS = 2, VALORMULTA = 0.5 WHERE FINANCEIRO_ID = 202",
       "FINANCEIRO_ID = 202", "202 48"},
      {"a total typed by hand", "UPDATE financeiro SET VALORTOTAL = 0 WHERE FINANCEIRO_ID = 103",
       "FINANCEIRO_ID = 103", "103 50"},
      {"a value emptied", "UPDATE financeiro SET VALOR = NULL WHERE FINANCEIRO_ID = 102", "FINANCEIRO_ID = 102",
       "102 3.75"},
      {"several rows at once", "UPDATE financeiro SET VALORACRESCIMO = 1 WHERE FINANCEIRO_ID IN (101, 104)",
       "FINANCEIRO_ID IN (101, 104)", "101 34.33|104 -19"},
      {"the quick cash entry", "", "ORIGEM = 'Teste'", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.oque);
    if (c.sql.empty()) {
      const long long id = financeiro.inserirMovimentoCaixa(-1, "Teste", "Troco", 12.25, 1, {2026, 1, 12});
      financeiro.pagarParcela(id, 12.25, {2026, 1, 12});
      EXPECT_EQ(totais(*s, c.onde), std::to_string(id) + " 12.25");
    } else {
      s->exec(c.sql);
      EXPECT_EQ(totais(*s, c.onde), c.esperado);
    }
    EXPECT_EQ(fora(*s), 0);
  }
}

TEST_F(ValoresDoFinanceiro, TheRoutineRewritesOnlyTheRowsWhoseTotalDiffersFoundThroughItsIndex) {
  auto s = bancoSemGatilhos("vt_fin_rotina");
  migrarTudo("vt_fin_rotina");
  s->exec("CALL ATUALIZA_VALORES()");
  // Enough rows that reading the whole table costs the server more than the index.
  s->exec(
      "INSERT INTO financeiro (TIPO, DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, VALORJUROS) "
      "SELECT 1, 1, '2026-01-01' + INTERVAL (seq MOD 700) DAY, '2026-01-01', seq / 4, seq MOD 3 FROM seq_1_to_3000");
  s->exec("ANALYZE TABLE financeiro");
  // Rows a writer left wrong: possible only with the update trigger gone.
  s->exec("DROP TRIGGER financeiro_bu");
  s->exec("UPDATE financeiro SET VALORTOTAL = 1 WHERE FINANCEIRO_ID IN (102, 106)");
  const Colunas colunas{{"financeiro", colunasDe(*s).at("financeiro")}};
  auto esperado = linhas(*s, colunas).at("financeiro");
  ASSERT_EQ(fora(*s), 2);
  EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM financeiro WHERE VALORTOTAL_PENDENTE = 1").toLongLong(), 2);

  // The routine's statement, as the server stores it, reads the two rows through the index.
  const std::string corpo =
      s->scalar("SELECT ROUTINE_DEFINITION FROM information_schema.routines WHERE ROUTINE_SCHEMA = DATABASE() "
                "AND ROUTINE_NAME = 'ATUALIZA_VALORES'")
          .toString()
          .toStdString();
  const auto inicio = corpo.find("UPDATE"), fim = corpo.rfind(';');
  ASSERT_NE(inicio, std::string::npos) << corpo;
  QSqlQuery plano = s->query("EXPLAIN " + corpo.substr(inicio, fim - inicio));
  ASSERT_TRUE(plano.next());
  EXPECT_EQ(plano.value("key").toString().toStdString(), "idx_financeiro_valortotal_pendente");
  EXPECT_EQ(plano.value("type").toString().toStdString(), "range");

  s->exec("CALL ATUALIZA_VALORES()");
  EXPECT_EQ(fora(*s), 0);
  EXPECT_EQ(totais(*s, "FINANCEIRO_ID IN (102, 106)"), "102 103.75|106 0.30000000000000004");
  // Every other row as it was.
  auto depois = linhas(*s, colunas).at("financeiro");
  std::erase_if(esperado, [](const std::string& l) { return l.rfind("102 |", 0) == 0 || l.rfind("106 |", 0) == 0; });
  std::erase_if(depois, [](const std::string& l) { return l.rfind("102 |", 0) == 0 || l.rfind("106 |", 0) == 0; });
  EXPECT_EQ(depois, esperado);
  EXPECT_EQ(esperado.size() + 2, linhas(*s, colunas).at("financeiro").size());
}
