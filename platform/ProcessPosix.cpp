/*
 * Answers what the program asks of its POSIX process: arguments, terminal, temporary folder.
 */
#include <unistd.h>

#include <cstdlib>

#include "platform/Process.h"

namespace korvex {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // Skips argv[0], so argc must be at least 1.
  return std::vector<std::string>(argv + 1, argv + argc);
}

void UseByteStreams() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string TempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so back() has a character to look at.
  std::string path = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace korvex
