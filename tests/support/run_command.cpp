/*
 * Collects a shell command's standard output through a pipe, then its exit status.
 */
#include "tests/support/run_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace testsupport {

CommandResult runCommand(const std::string& command) {
  CommandResult r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  // Only after end of output: closing the pipe earlier could kill a command still writing.
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace testsupport
