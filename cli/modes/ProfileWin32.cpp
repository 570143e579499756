// `korvex-cli --profile` on Windows: refused, as the profile runs on Linux's direct I/O and
// io_uring, which Windows lacks.
#include <cstdio>

#include "cli/host/ExitStatus.h"
#include "cli/modes/Profile.h"

namespace korvex {

int RunProfileCli(const std::vector<std::string>&) {
  std::fputs("korvex-cli: --profile is not available on Windows: it runs on Linux's direct I/O "
             "and io_uring\n",
             stderr);
  return kExitUsage;
}

}  // namespace korvex
