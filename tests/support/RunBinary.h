// Runs a program of the build as scripts run it: standard input from /dev/null, standard output
// and standard error caught in files of a test folder, the C locale, and the exit code.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace korvex::test {

struct BinaryResult {
  int exit_code;  // -1 when the program did not exit normally (a signal, a crash)
  std::string out;
  std::string err;  // standard error without its notes
  // The lines of standard error that begin with "Note: ", which tell where the data of a run
  // lives (freshly written test files are in the page cache), apart from the rest.
  std::vector<std::string> notes;
};

// Runs `program` with the arguments, the C locale plus the given "NAME=value" settings, and
// `in_child` (when given) called in the new process just before the program starts, e.g. to
// change folder or lower a limit (POSIX only). Both outputs go through files in `dir`.
BinaryResult RunBinary(const std::string& program, const TempDir& dir,
                       const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {},
                       const std::function<void()>& in_child = {});

// RunBinary with `folder` as the program's current folder.
BinaryResult RunBinaryIn(const std::string& folder, const std::string& program, const TempDir& dir,
                         const std::vector<std::string>& arguments);

// Standard error's text without the lines of its notes, which go to `notes` when given.
std::string WithoutNotes(const std::string& err, std::vector<std::string>* notes = nullptr);

// The text split at its line breaks, without them.
std::vector<std::string> SplitLines(const std::string& text);

// How often `part` stands in the text, overlapping places counted.
std::size_t Count(const std::string& text, const std::string& part);

}  // namespace korvex::test
