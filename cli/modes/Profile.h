// `korvex-cli --profile`: runs a drive profile and prints its results as a table, CSV or JSON.
#pragma once

#include <string>
#include <vector>

namespace korvex {

// Runs the profile command with the arguments after the program name and gives its exit code
// (those of cli/host/ExitStatus.h: 0 done, 1 failed, 64 bad options).
int RunProfileCli(const std::vector<std::string>& arguments);

}  // namespace korvex
