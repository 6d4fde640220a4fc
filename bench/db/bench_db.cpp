// Times the database module's routines on a fresh database of the private server:
//   GetAutoIncremento, a 100-row insert in one transaction, ATUALIZA_VALORES over 100,000 finance rows.
// The server is found as the program finds it (CORVANEX_DB_SOCKET and the other CORVANEX_DB_*
// variables, or the private server under the root folder). The database "vondrel_bench" is
// recreated from db/ for the run and dropped afterwards.
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/dm_db.h"
#include "app/origem_lancamento.h"
#include "tests/support/test_database.h"

namespace {
using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string name = "vondrel_bench";
  try {
    testsupport::TestDatabase::create(name);
    ::setenv("CORVANEX_DB_NAME", name.c_str(), 1);
    DmDb db;

    const int reads = 1000;
    auto t0 = Clock::now();
    long long sum = 0;
    for (int i = 0; i < reads; ++i) sum += db.GetAutoIncremento(i % 2 ? "NOTA" : "financeiro");
    auto t1 = Clock::now();
    std::printf("GetAutoIncremento: %.3f ms per call (%d calls)\n", ms(t1 - t0) / reads, reads);

    t0 = Clock::now();
    {
      auto t = db.transacao();
      for (int i = 0; i < 100; ++i)
        db.inserirRegistro("movimento_estoque", {{"PRODUTO_ID", 6 + i % 10},
                                                 {"DATA", "2026-12-12"},
                                                 {"QUANTIDADE", 1.0},
                                                 {"ORIGEM", textoDaOrigem(OrigemLancamento::NotaEntrada)},
                                                 {"ORIGEM_ID", QString::number(i)}});
      t.commit();
    }
    t1 = Clock::now();
    std::printf("100-row insert in one transaction: %.2f ms\n", ms(t1 - t0));

    const int rows = 100000;
    t0 = Clock::now();
    {
      auto t = db.transacao();
      for (int start = 0; start < rows; start += 1000) {
        std::string sql =
            "insert into financeiro (FINANCEIRO_ID, DE_ID, TIPO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR, "
            "VALORJUROS, VALORMULTA, VALORACRESCIMO, VALORDESCONTO) values ";
        for (int i = start; i < start + 1000; ++i) {
          if (i > start) sql += ',';
          sql += "(" + std::to_string(i + 1) + ",1," + (i % 2 ? "1" : "-1") + ",'2026-" +
                 std::to_string(1 + i % 12) + "-10','2026-01-10'," + std::to_string(10 + i % 500) + ".25," +
                 std::to_string(i % 3) + ",0.5,0," + std::to_string(i % 5) + ")";
        }
        db.session().exec(sql);
      }
      t.commit();
    }
    t1 = Clock::now();
    std::printf("(setup: %d finance rows inserted in %.0f ms)\n", rows, ms(t1 - t0));
    t0 = Clock::now();
    db.AtualizarValores();
    t1 = Clock::now();
    std::printf("ATUALIZA_VALORES over %d finance rows: %.1f ms\n", rows, ms(t1 - t0));
    std::printf("(checksum %lld)\n", sum);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_db: %s\n", e.what());
    return 1;
  }
  testsupport::TestDatabase::drop(name);
  return 0;
}
