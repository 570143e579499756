// `korvex-cli --sustained` and `--surface`: the sustained write past the cache, its cliff, the
// read surface and the capacity check, printed as text, CSV or JSON, with a chart if asked.
#pragma once

#include <string>
#include <vector>

namespace korvex {

// Runs the sustained command with the arguments after the program name and gives its exit code
// (cli/host/ExitStatus.h: 0 done, 1 failed or the drive failed the check, 64 bad options, 130 and
// the like for a signal).
int RunSustainedCli(const std::vector<std::string>& arguments);

}  // namespace korvex
