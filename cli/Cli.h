// korvex-cli's whole behaviour, apart from main(): options, the run, its output and exit code.
#pragma once

#include <string>
#include <vector>

namespace korvex {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;           // the error's text is on standard error
constexpr int kExitBlockOpenFailed = 2;  // the run ended with "AssignFile(): IOError."
constexpr int kExitUsage = 64;

// Runs korvex-cli with the arguments after the program name and returns its exit code.
int RunCli(const std::vector<std::string>& arguments);

}  // namespace korvex
