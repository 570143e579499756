// korvex-cli's entry, apart from main(): the command line handed to its mode (cli/modes), the exit
// codes they share, and the close of standard output.
#pragma once

#include <string>
#include <vector>

namespace korvex {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;           // the error's text is on standard error
constexpr int kExitBlockOpenFailed = 2;  // the run ended with "AssignFile(): IOError."
constexpr int kExitUsage = 64;
// A run ended by a signal exits with 128 + its number (130 for SIGINT); a closed standard output
// exits quietly with 128 + SIGPIPE's, 141.
constexpr int kExitSignalBase = 128;

// Runs korvex-cli with the arguments after the program name and returns its exit code. Every
// write to standard output is checked: a failure ends the run with "korvex-cli: write error:
// <system text>" on standard error and exit 1 (a closed output: quietly, 141), with the temp file
// removed. A signal caught (platform/Interruption.h; the program main catches them) ends the run
// between passes: the temp file removed, the results so far given (in JSON the document with
// "error": "Interrupted by SIGINT" or the like), and exit 128 + the signal's number.
int RunCli(const std::vector<std::string>& arguments);

// Closes standard output, the last write of the program: gives `exit_code`, or the exit of a
// write error when the close fails, as above.
int CloseOutput(int exit_code);

}  // namespace korvex
