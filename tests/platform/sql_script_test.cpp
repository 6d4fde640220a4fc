/*
 * Checks how a script's text is cut into statements and which line is reported for a statement, an
 * open quote or an open comment. A table of scripts goes through splitSqlScript and the whole list
 * is compared, so a comment kept by mistake or an extra empty statement fails as well. The second
 * test uses splitSqlScriptWithLines.
 */
#include "platform/db/sql_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::db::splitSqlScript;
using Statements = std::vector<std::string>;

struct ScriptCase {
  const char* name;
  std::string script;
  Statements expected;
};

// Update scripts are written on Windows by hand or by tools: CR LF line ends, comments of every
// kind, procedure bodies under a changed delimiter. They split as the mariadb client splits them.
TEST(SplitSqlScript, SplitsRealWorldScriptsAsTheClientDoes) {
  const ScriptCase cases[] = {
      {"escaped quotes", "insert into t values ('it\\'s; ok');\ninsert into t values ('it''s; ok');",
       {"insert into t values ('it\\'s; ok')", "insert into t values ('it''s; ok')"}},
      {"double dash without blank is no comment", "update t set a=a--1;\nselect 1;-- fim;\nselect 2;",
       {"update t set a=a--1", "select 1", "select 2"}},
      {"hash and block comments", "select 1; # um; dois\n/* x; */ select 2;\n/*!40101 SET NAMES utf8 */;",
       {"select 1", "select 2", "/*!40101 SET NAMES utf8 */"}},
      {"quotes inside comments", "-- it's here\nselect 1;\n# don't\nselect 2;",
       {"select 1", "select 2"}},
      {"CR LF delimiter lines",
       "DELIMITER $$\r\nCREATE PROCEDURE p() BEGIN select 1; END$$\r\nDELIMITER ;\r\nselect 9;\r\n",
       {"CREATE PROCEDURE p() BEGIN select 1; END", "select 9"}},
      {"no final delimiter", "select 1;\nselect 2", {"select 1", "select 2"}},
      {"delimiter line with a trailing comment",
       "DELIMITER $$ -- corpo da procedure\r\nCREATE PROCEDURE p() BEGIN select 1; select 2; END$$\r\n"
       "DELIMITER ; # de volta\r\nselect 9;\r\n",
       {"CREATE PROCEDURE p() BEGIN select 1; select 2; END", "select 9"}},
      {"byte order mark of a Notepad file", "\xEF\xBB\xBFselect 1;\r\nselect 2;\r\n",
       {"select 1", "select 2"}},
      {"byte order mark before a delimiter line",
       "\xEF\xBB\xBF" "DELIMITER $$\r\nCREATE PROCEDURE p() BEGIN select 1; END$$\r\nDELIMITER ;\r\n",
       {"CREATE PROCEDURE p() BEGIN select 1; END"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitSqlScript(c.script), c.expected) << c.name;
}

// The update script names the line of the statement that failed and of a quote it never closes.
TEST(SplitSqlScript, TellsTheLineOfEachStatementAndOfAQuoteLeftOpen) {
  // Lines count from 1. The comment and the blank line take 1 and 2, so the first update starts on
  // 3; the break inside its quotes puts the second on 4. The block comment fills 5 and 6 and
  // DELIMITER 7, which leaves 8 for the procedure.
  const auto partes = platform::db::splitSqlScriptWithLines(
      "-- cabeçalho\r\n\r\nupdate t set a = 'x;\r\ny';  update t set b = 2;\r\n/* bloco\r\n */\r\n"
      "DELIMITER //\r\ncreate procedure p() begin select 1; end //\r\nDELIMITER ;\r\nselect 9;\r\n");
  std::vector<std::pair<std::string, int>> lidas;
  for (const auto& st : partes.statements) lidas.emplace_back(st.text, st.line);
  const std::vector<std::pair<std::string, int>> esperadas = {
      {"update t set a = 'x;\r\ny'", 3},
      {"update t set b = 2", 4},
      {"create procedure p() begin select 1; end", 8},
      {"select 9", 10}};
  EXPECT_EQ(lidas, esperadas);
  // Zero means that nothing was left open.
  EXPECT_EQ(partes.unclosedQuoteLine, 0);
  EXPECT_EQ(partes.unclosedCommentLine, 0);

  // The line reported is where the quote opens, not where the text runs out.
  EXPECT_EQ(platform::db::splitSqlScriptWithLines("select 1;\nupdate t set a = 'x\nwhere id = 2;\n").unclosedQuoteLine, 2);
  EXPECT_EQ(platform::db::splitSqlScriptWithLines("select 1;\n\n/* sem fim\nselect 2;").unclosedCommentLine, 3);
}
