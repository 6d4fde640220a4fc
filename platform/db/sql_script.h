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

// Runs the statements in order; the first failing one throws DbError (earlier ones stay applied).
// `progress`, when given, is called after each statement with (done, total).
void runSqlScript(DbSession& session, std::string_view script,
                  const std::function<void(size_t, size_t)>& progress = {});

}  // namespace platform::db
