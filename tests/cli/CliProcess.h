// korvex-cli in tests: the real binary run as scripts run it, or RunCli in this process with its
// standard output caught, for runs that need an injected fault.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"

namespace korvex::testing {

inline BinaryResult RunCliBinary(const TempDir& dir, const std::vector<std::string>& arguments) {
  return RunBinary(KORVEX_CLI, dir, arguments);
}

// Standard output goes through a file of `dir`; standard error is left alone.
inline BinaryResult RunCliHere(const TempDir& dir, const std::vector<std::string>& arguments) {
  const std::string out = dir.File("stdout-here.txt");
  std::fflush(stdout);
  const int saved = dup(1);
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out_fd, 1);
  close(out_fd);
  const int exit_code = RunCli(arguments);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  return {exit_code, ReadFile(out), ""};
}

}  // namespace korvex::testing
