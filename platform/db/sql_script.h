#pragma once
// SQL scripts: the update script and the schema are files of several statements, which the Qt
// driver runs one at a time. The splitter reads them as the mariadb client does: statements end at
// the current delimiter (";" unless a DELIMITER line changes it) outside quotes and comments.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

class DbSession;

std::vector<std::string> splitSqlScript(std::string_view script);

// One statement of a script and the line (from 1) where it begins.
struct ScriptStatement {
  std::string text;
  int line = 0;
};
struct SplitScript {
  std::vector<ScriptStatement> statements;
  // The line where a quote or a /* comment opens that the file never closes (0 when none): the
  // statements after it cannot be told apart, and a script that holds one must not run.
  int unclosedQuoteLine = 0;
  int unclosedCommentLine = 0;
};
// The same reading as splitSqlScript, with the lines.
SplitScript splitSqlScriptWithLines(std::string_view script);

// Where the string literal or quoted name opening at `open` (a ', " or ` in `s`) ends, as the server
// reads it: the position of its closing quote, a doubled quote and (outside backquotes) a backslash
// each taking the next character with them; at least s.size() when it is never closed.
size_t endOfQuoted(std::string_view s, size_t open);

// Runs the statements in order; the first failing one throws DbError (earlier ones stay applied).
// `progress`, when given, is called after each statement with (done, total).
void runSqlScript(DbSession& session, std::string_view script,
                  const std::function<void(size_t, size_t)>& progress = {});

}  // namespace platform::db
