// The console host's own test file, made when no --test-file is given: its room on the drive,
// its progress on a terminal and the lines that say where it is.
#pragma once

#include <cstdint>
#include <optional>

#include "cli/host/ConsoleHost.h"
#include "cli/options/CliOptions.h"
#include "engine/MadeTestFile.h"

namespace korvex {

// The most that the run or sweep of the options writes at once beside its test file: a copy of
// it and the raw write, one after the other; nothing without the write test.
std::int64_t WrittenBeside(const CliOptions& options);

// Makes the test file in the options' temp folder into `made`, names it as the options' test
// file, and tells the host's notices which file it is (the run's notes then say whether its drive
// keeps files in memory). Raises what MadeTestFile raises.
void MakeTestFile(std::optional<MadeTestFile>& made, CliOptions& options, ConsoleHost& host);

}  // namespace korvex
