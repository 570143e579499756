// One measured phase: its labels, what its passes rate and whether they pump, and the pass's own
// file work. RunPhase measures every pass, adds the pass and average lines and pumps.
#pragma once

#include <string>

#include "engine/Run.h"
#include "engine/TempFile.h"

namespace korvex {

enum class PassResult {
  Done,
  OpenFailed,  // a block-file open failed; the run ends with "AssignFile(): IOError."
};

struct Phase {
  const char* pass_label;
  const char* average_label;
  // Read and copy phases read the test file (an uncached run drops it from the page cache
  // before each of their passes).
  bool reads_test_file;
  // Copy and write phases rate the temp file and remove it after each pass; read phases rate
  // the test file.
  bool writes_temp_file;
  bool pump_after_pass;
  // Opens, loops and closes: everything inside the pass's timed span. Tells `temp` once it has
  // created the temp file.
  PassResult (*work)(Run& run, TempFile& temp);
};

// Every pass of the phase, then its average. False when a block-file open ended the run.
bool RunPhase(Run& run, const Phase& phase);

// The phase's name in reports: its pass line label without the trailing blank.
std::string PhaseName(const char* pass_label);

}  // namespace korvex
