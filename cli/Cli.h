// korvex-cli's entry, apart from main(): the command line handed to its mode (cli/modes), and the
// close of standard output.
#pragma once

#include <string>
#include <vector>

namespace korvex {

// Runs korvex-cli with the arguments after the program name and returns its exit code (those of
// cli/host/ExitStatus.h). Every write to standard output is checked: a failure ends the run with
// "korvex-cli: write error: <system text>" on standard error and exit 1 (a closed output:
// quietly, 141), with the temp file removed. A signal caught (platform/os/Interruption.h; the
// program main catches them) ends the run between passes: the temp file removed, the results so
// far given (in JSON the document with "error": "Interrupted by SIGINT" or the like), and exit
// 128 + the signal's number.
int RunCli(const std::vector<std::string>& arguments);

// Closes standard output, the last write of the program: gives `exit_code`, or the exit of a
// write error when the close fails, as above.
int CloseOutput(int exit_code);

}  // namespace korvex
