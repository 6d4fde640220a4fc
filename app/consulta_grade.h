#pragma once
// The query behind a list or search grid: a QSqlQueryModel opened on the module's connection, its
// columns as the grid shows them, and the row operations the windows need (the current row's
// fields, locating a row by a key column).

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QVariant>

#include <string>
#include <vector>

#include "app/indices_sql.h"  // the indexes a list's or a look-up's statement may name
#include "app/window_args.h"

// One grid column: its title and the query field it shows. `checkBox` draws a flag column
// ('S'/'N') as a check box; `formato` writes a number by a pt-BR pattern ("#,##0.00").
struct ColunaGrade {
  std::string titulo;
  std::string campo;
  bool checkBox = false;
  std::string formato = {};
};

namespace consulta_grade {

// Runs `sql` into `modelo` and fetches every row, so locating and counting see the whole result.
// Throws platform::db::DbError with the server's message when the query fails.
void abrir(QSqlQueryModel& modelo, const QSqlDatabase& conexao, const std::string& sql);
// The same with `valores` bound in order to the `?` marks of `sql`: typed text travels beside the
// query, never inside it.
void abrir(QSqlQueryModel& modelo, const QSqlDatabase& conexao, const std::string& sql,
           const std::vector<QVariant>& valores);
// The pattern that makes LIKE find `texto` anywhere. The typed text goes in as it stands, so an
// operator's "%" and "_" work as wildcards ("caf%500" finds "CAFE TORRADO 500G"); only a backslash
// is escaped, so it matches itself. It still travels as a bound value, never as SQL.
std::string padraoContem(const std::string& texto);
// `texto` for a LIKE pattern where each character matches only itself (the escape character, "%"
// and "_" escaped): the note window's look-ups, which match what was typed or scanned literally.
std::string escaparLike(const std::string& texto);
// Index of the column named `campo` (any case); -1 when there is none.
int coluna(const QSqlQueryModel& modelo, const std::string& campo);
// The row whose column `campo` holds `valor`; -1 when none does.
int localizar(const QSqlQueryModel& modelo, const std::string& campo, const QVariant& valor);
// A field of a row; an invalid QVariant when the row or the column does not exist.
QVariant valor(const QSqlQueryModel& modelo, int linha, const std::string& campo);
// Every field of a row as text, by the query's column names (empty when there is no such row).
WindowArgs campos(const QSqlQueryModel& modelo, int linha);

}  // namespace consulta_grade
