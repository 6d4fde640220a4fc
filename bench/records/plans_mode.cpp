// The plans check's rules (planos_regras.h) applied to statements on the database the bench
// connects to, as the program connects:
//
//   bench_records plans [--sql TEXT]... [--file FILE]
//
// FILE holds one statement a line (blank lines skipped). Per statement "plano: ok <statement>" or
// "plano: falha <statement>", the latter followed by one line per offending read
// ("  leitura: table=… type=… key=… lidas=… motivo=…") or by the server's text when it could not
// run or explain it ("  erro: …"); last "planos: <n> comandos, <f> falhas". Exit 0 when none
// fails, 1 when one does, 2 with no statement or a wrong command line.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/dm_db.h"
#include "bench/common/login_bench.h"
#include "bench/records/modes.h"
#include "bench/records/planos_regras.h"

int modoPlans(const std::vector<std::string>& args) {
  std::vector<std::string> comandos;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size() || (args[i] != "--sql" && args[i] != "--file")) {
      std::fprintf(stderr, "usage: bench_records plans [--sql TEXT]... [--file FILE]\n");
      return 2;
    }
    if (args[i] == "--sql") {
      comandos.push_back(args[i + 1]);
      continue;
    }
    std::ifstream in(args[i + 1]);
    if (!in) {
      std::fprintf(stderr, "plans: não foi possível ler %s\n", args[i + 1].c_str());
      return 2;
    }
    for (std::string linha; std::getline(in, linha);) {
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      if (linha.find_first_not_of(" \t") != std::string::npos) comandos.push_back(linha);
    }
  }
  if (comandos.empty()) {
    std::fprintf(stderr, "usage: bench_records plans [--sql TEXT]... [--file FILE]\n");
    return 2;
  }
  DmDb db;
  // At a station the plans are read on the administrator's own session.
  if (login_bench::naEstacao(db)) login_bench::entrarOuFalhar(db);
  int falhas = 0;
  for (const std::string& sql : comandos) {
    const planos::regras::Avaliacao a = planos::regras::avaliar(db.SqlConnection(), sql);
    if (!a.falhou()) {
      std::printf("plano: ok %s\n", sql.c_str());
      continue;
    }
    ++falhas;
    std::printf("plano: falha %s\n", sql.c_str());
    if (!a.erro.empty()) std::printf("  erro: %s\n", a.erro.c_str());
    for (const auto& l : a.leituras) std::printf("  leitura: %s\n", planos::regras::descrever(l).c_str());
  }
  std::printf("planos: %zu comandos, %d falhas\n", comandos.size(), falhas);
  return falhas == 0 ? 0 : 1;
}
