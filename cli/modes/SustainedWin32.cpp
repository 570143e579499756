// `korvex-cli --sustained` on Windows: refused for now, as the sustained test runs on Linux's
// direct I/O and io_uring.
#include <cstdio>

#include "cli/host/ExitStatus.h"
#include "cli/modes/Sustained.h"

namespace korvex {

int RunSustainedCli(const std::vector<std::string>&) {
  std::fputs(
      "korvex-cli: --sustained is not available on Windows: it runs on Linux's direct I/O "
      "and io_uring\n",
      stderr);
  return kExitUsage;
}

}  // namespace korvex
