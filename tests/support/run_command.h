#pragma once
// Runs an outside tool through the shell (pdfinfo, pdftotext, openssl ...) and takes what it wrote
// on standard output; standard error goes to the test's log.

#include <string>

namespace testsupport {

struct CommandResult {
  int status = -1;  // the exit status; -1 when the command could not run or was killed
  std::string output;
};

CommandResult runCommand(const std::string& command);

}  // namespace testsupport
