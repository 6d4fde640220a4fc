// A server that takes only reads (read_only on: a standby) met by the program's whole start and by
// the bench programs an outside checker drives: the program shows the standby's text in the
// database's dialog and ends with status 1; each bench prints it in its usual form and ends with
// status 1; nothing is written there.
#include "program/programa_vondrel.h"
#include "tests/app/servidor_reserva.h"

using namespace reserva_teste;
using testsupport::ScopedEnv;

TEST_F(ServidorReservaFixture, TheProgramAndTheBenchesRefuseAStandbyWithItsTextAndStatusOne) {
  std::vector<Estrada> estradas = {
      {"the program started on its own socket", false,
       [&](DmDb&) {
         testsupport::TempDir raiz;
         ScopedEnv r("CORVANEX_ROOT", raiz.path().c_str()), s("CORVANEX_DB_SOCKET", servidor->socket().c_str()),
             n("CORVANEX_DB_NAME", "corvanexdb");
         FechaMensagens mensagens;
         const int rc = executarVondrel(*qApp);
         return Visto{rc, mensagens.juntas()};
       },
       [](const std::string& msg) { return Visto{1, kErroAoConectarNaJanela + msg}; }},
  };
#ifdef BENCH_RECORDS
  estradas.push_back(
      {"bench_records login at a station", true,
       [&](DmDb&) {
         return bench(semVariaveis(estacao) + BENCH_RECORDS + " login --user caixa", "Caixa-1 senha\n").saida;
       },
       [](const std::string& msg) { return Visto{1, "message: " + kErroAoConectar + msg + "\n"}; }});
  estradas.push_back(
      {"bench_records users at a station", true,
       [&](DmDb&) {
         const Bench b = bench(semVariaveis(estacao) + "CORVANEX_SENHA_ARQUIVO='" + senha.string() + "' " +
                                   BENCH_RECORDS + " users --user caixa",
                               "X\tx\tx\t3\n");
         EXPECT_EQ(b.saida.texto, "");
         return Visto{b.saida.status, b.ultimoErro};
       },
       [](const std::string& msg) { return Visto{1, "bench_records: " + msg + "\n"}; }});
  estradas.push_back(
      {"bench_records notes on the program's own socket", false,
       [&](DmDb&) {
         const Bench b = bench(semVariaveis(raizes.path()) + "CORVANEX_DB_SOCKET='" + servidor->socket().string() +
                               "' " + BENCH_RECORDS + " notes --notes 1 --items 1");
         EXPECT_EQ(b.saida.texto, "");
         return Visto{b.saida.status, b.ultimoErro};
       },
       [](const std::string& msg) { return Visto{1, "bench_records: " + msg + "\n"}; }});
#endif
#ifdef BENCH_FRONTEND
  estradas.push_back(
      {"bench_frontend pos at a station", true,
       [&](DmDb&) {
         return bench(semVariaveis(estacao) + "CORVANEX_SENHA_ARQUIVO='" + senha.string() + "' " + BENCH_FRONTEND +
                      " pos --user caixa --sales 1 --item 1:1 --no-stock")
             .saida;
       },
       [](const std::string& msg) { return Visto{1, "erro: " + msg + "\n"}; }});
#endif
  percorrerComoReserva(estradas);
}
