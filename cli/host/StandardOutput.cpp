/*
 * Writes text to standard output with every failure noticed, and turns such a failure into an exit
 * code.
 */
#include "cli/host/StandardOutput.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "cli/host/ExitStatus.h"
#include "platform/os/SystemError.h"

namespace korvex {

void WriteOutput(const std::string& text) {
  // The write may only fill the buffer, so a full disk can show first at the flush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    throw OutputError(errno);
  }
}

int OutputFailed(int error_number) {
#ifdef SIGPIPE
  if (error_number == EPIPE) return kExitSignalBase + SIGPIPE;
#endif
  std::fprintf(stderr, "korvex-cli: write error: %s\n", SystemMessage(error_number).c_str());
  return kExitFailed;
}

}  // namespace korvex
