/*
 * Answers from argv, the environment and the process's limits; nothing is cached, so each call
 * sees the environment as it is then.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/os/Process.h"

namespace korvex {

const char* const kTempFolderWords = "$TMPDIR or /tmp, with a \"/\"";
const char* const kUserDataFolderWords = "$XDG_DATA_HOME";
const char* const kNoUserDataFolderWords = "neither XDG_DATA_HOME nor HOME";

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void UseByteStreams() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string SystemTempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so the result is never empty and TempFolder can look at its
  // last character.
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

std::string UserDataFolder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over, and HOME decides as if it were unset.
  if (data_home != nullptr && data_home[0] == '/') return data_home;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "";
  return std::string(home) + "/.local/share";
}

std::optional<std::int64_t> LockedMemoryLimit() {
  rlimit limit{};
  // A failed query gives the same answer as an unlimited one: none.
  if (getrlimit(RLIMIT_MEMLOCK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(limit.rlim_cur);
}

}  // namespace korvex
