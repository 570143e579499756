// `korvex-cli [options]`: one run of the test file's phases, or with --sweep a sweep of buffer
// sizes (modes/Sweep.h), with the test file made when none is given, the notes on where the data
// lives, and the results in the format asked for.
#pragma once

#include <string>
#include <vector>

namespace korvex {

// Runs with the arguments after the program name and gives the exit code, as RunCli says.
int RunBenchmarkCli(const std::vector<std::string>& arguments);

}  // namespace korvex
