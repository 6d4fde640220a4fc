/*
 * Cuts an SQL script into statements in a single pass over its bytes and hands them to a session
 * one by one. The scanner takes quotes, comments and DELIMITER lines whole before it looks for the
 * delimiter, so a delimiter inside one of them never ends a statement. Code gathers in one buffer,
 * which each delimiter, and the end of the text, turns into a statement with its first line.
 * Running a script splits all of it before the first statement executes.
 */
#include "platform/db/sql_script.h"

#include "platform/db/db_session.h"
#include "platform/text.h"

namespace platform::db {

namespace {
bool startsWithDelimiterCommand(std::string_view s, size_t pos) {
  static constexpr std::string_view kWord = "DELIMITER";
  if (s.size() - pos < kWord.size() + 1) return false;
  return equalsIgnoreCase(s.substr(pos, kWord.size()), kWord) &&
         (s[pos + kWord.size()] == ' ' || s[pos + kWord.size()] == '\t');
}
}  // namespace

size_t endOfQuoted(std::string_view s, size_t open) {
  const char quote = s[open];
  size_t j = open + 1;
  while (j < s.size()) {
    if (s[j] == '\\' && quote != '`') {
      // A backslash as the last byte moves j to s.size() + 1, so a caller must clamp the result
      // before slicing with it.
      j += 2;
      continue;
    }
    if (s[j] == quote) {
      if (j + 1 < s.size() && s[j + 1] == quote) {  // doubled quote
        j += 2;
        continue;
      }
      break;
    }
    ++j;
  }
  return j;
}

SplitScript splitSqlScriptWithLines(std::string_view s) {
  SplitScript out;
  std::string delimiter = ";";
  std::string current;
  int line = 1, startLine = 0;
  bool atLineStart = true;
  auto flush = [&] {
    std::string t = trim(current);
    if (!t.empty()) out.statements.push_back({std::move(t), startLine});
    current.clear();
    startLine = 0;
  };
  auto countLines = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < s.size(); ++k)
      if (s[k] == '\n') ++line;
  };
  auto append = [&](std::string_view part) {
    if (startLine == 0 && part.find_first_not_of(" \t\r\n") != std::string_view::npos) {
      const size_t first = part.find_first_not_of(" \t\r\n");
      int l = line;
      for (size_t k = 0; k < first; ++k)
        if (part[k] == '\n') ++l;
      startLine = l;
    }
    current.append(part);
  };
  // Notepad starts a UTF-8 file with a byte order mark; the client skips it.
  size_t i = s.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < s.size()) {
    char c = s[i];
    if (atLineStart) {
      size_t p = i;
      while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
      // With a statement pending, the word is ordinary text of that statement and changes nothing.
      if (trim(current).empty() && startsWithDelimiterCommand(s, p)) {
        size_t eol = s.find('\n', p);
        if (eol == std::string_view::npos) eol = s.size();
        // The delimiter is the first word after the command; the rest of the line (a comment,
        // a CR) is not part of it, as the client reads it.
        std::string rest = trim(s.substr(p + 9, eol - p - 9));
        delimiter = rest.substr(0, rest.find_first_of(" \t"));
        // An empty delimiter would match at every position without moving i forward, and the loop
        // would not end.
        if (delimiter.empty()) delimiter = ";";
        current.clear();
        startLine = 0;
        if (eol < s.size()) ++line;
        // atLineStart stays true, so a DELIMITER line right after this one is recognised too.
        i = eol + 1;
        continue;
      }
    }
    atLineStart = false;
    if (c == '\'' || c == '"' || c == '`') {
      const size_t j = endOfQuoted(s, i);
      if (j >= s.size() && out.unclosedQuoteLine == 0) out.unclosedQuoteLine = line;
      size_t end = std::min(j + 1, s.size());
      append(s.substr(i, end - i));
      countLines(i, end);
      i = end;
      continue;
    }
    // Two dashes open a comment only before a blank, a line break or the end of the text, so 5--3
    // stays code. The newline is left for the branch below, which counts it and marks the line
    // start.
    if ((c == '-' && i + 2 < s.size() + 1 && s.substr(i, 2) == "--" &&
         (i + 2 == s.size() || s[i + 2] == ' ' || s[i + 2] == '\t' || s[i + 2] == '\n' || s[i + 2] == '\r')) ||
        c == '#') {
      size_t eol = s.find('\n', i);
      i = eol == std::string_view::npos ? s.size() : eol;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos && out.unclosedCommentLine == 0) out.unclosedCommentLine = line;
      end = end == std::string_view::npos ? s.size() : end + 2;
      if (i + 2 < s.size() && s[i + 2] == '!') append(s.substr(i, end - i));  // versioned code
      countLines(i, end);
      i = end;
      continue;
    }
    if (s.compare(i, delimiter.size(), delimiter) == 0) {
      flush();
      i += delimiter.size();
      continue;
    }
    if (c == '\n') {
      ++line;
      atLineStart = true;
      current.push_back(c);
    } else {
      append(std::string_view(&s[i], 1));
    }
    ++i;
  }
  // The last statement may lack a delimiter; flush drops it when only blanks remain.
  flush();
  return out;
}

std::vector<std::string> splitSqlScript(std::string_view s) {
  std::vector<std::string> out;
  for (auto& st : splitSqlScriptWithLines(s).statements) out.push_back(std::move(st.text));
  return out;
}

void runSqlScript(DbSession& session, std::string_view script,
                  const std::function<void(size_t, size_t)>& progress) {
  auto statements = splitSqlScript(script);
  for (size_t i = 0; i < statements.size(); ++i) {
    session.exec(statements[i]);
    if (progress) progress(i + 1, statements.size());
  }
}

}  // namespace platform::db
