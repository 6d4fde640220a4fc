#pragma once
// The rules a hot statement's plan must keep on a database filled like a busy shop's, in one
// place: the plans tests (tests/support/planos.h) and `bench_records plans` judge by them.
//
// A statement fails when
// - its plan reads a watched table whole: an access of type ALL, or a full scan of an index
//   (type index) that is not a page read in the index's order and cut by the statement's LIMIT;
// - it asks for a page or a look-up (LIMIT n, or LIMIT m, n at its outer level) and reads more than
//   10 × (m + n) + 1000 rows of a watched table (all its reads of that table added up).
// A SELECT is run under ANALYZE FORMAT=JSON, so the rows are those read (r_loops × r_rows of each
// table, in every nested subquery, union branch and derived table), not the optimizer's guess: a
// ref over a whole kind, a range over a whole period and a sort of either are seen. An UPDATE or a
// DELETE is only explained (it must not change the rows it would be measured on), and fails on a
// whole-table read alone.
//
// The person search's "Parecido" (a text anywhere inside a column, LIKE '%…', which no index
// serves) is the one statement allowed to read `cadastro` whole.

#include <optional>
#include <string>
#include <vector>

class QSqlDatabase;

namespace planos::regras {

// The tables no hot statement may read whole or past its page.
const std::vector<std::string>& tabelasVigiadas();

// One offending read of a watched table.
struct Leitura {
  std::string tabela;  // the table's own name (not its alias)
  std::string tipo;    // the access type: ALL, index, range, ref, …
  std::string chave;   // the index used ("NULL" when none)
  double lidas = 0;    // rows read (measured), or the optimizer's estimate for UPDATE and DELETE
  std::string motivo;  // "varredura" (read whole) or "acima_de_<bound>" (past the page's bound)
};

struct Avaliacao {
  bool verificado = false;       // a SELECT, WITH, UPDATE or DELETE (other statements are not judged)
  std::string erro;              // the server's text when it could not run or explain the statement
  std::vector<Leitura> leituras;  // the offending reads
  bool falhou() const { return !erro.empty() || !leituras.empty(); }
};

// Whether the statement is one the rules judge (SELECT, WITH, UPDATE, DELETE).
bool verificavel(const std::string& sql);

// The most rows of a watched table the statement may read: 10 × (m + n) + 1000 for a LIMIT n or
// LIMIT m, n (LIMIT n OFFSET m) at its outer level; nothing without one.
std::optional<long long> limiteDeLeitura(const std::string& sql);

// Whether the statement is the person search's "Parecido": it reads cadastro and asks for a text
// inside a column (a LIKE whose pattern starts with %, or LOCATE, INSTR or POSITION of the text).
bool buscaParecida(const std::string& sql);

// Judges `sql` on `db` (a SELECT is run; nothing is changed).
Avaliacao avaliar(const QSqlDatabase& db, const std::string& sql);

// "table=<table> type=<type> key=<key> lidas=<rows> motivo=<why>".
std::string descrever(const Leitura& l);

}  // namespace planos::regras
