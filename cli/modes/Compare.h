// korvex-cli compare A B [--force]: whether two runs differ by more than their noise, phase by
// phase, and how their inputs and metadata differ.
#pragma once

#include <string>
#include <vector>

namespace korvex {

// The command's synopsis, as the usages show it.
inline constexpr char kCompareSynopsis[] = "korvex-cli compare A B [--force]";

// Runs the comparison with the arguments after "compare" and gives the exit code: 0 whatever
// the verdicts, 1 when a run can't be read or the buffer sizes differ without --force (the
// reason on standard error), 64 for bad arguments.
int RunCompare(const std::vector<std::string>& arguments);

}  // namespace korvex
