// One measured phase: its method and kind, which name it and decide what its passes rate, whether
// they pump, and the pass's own file work. RunPhase measures every pass, adds the pass and average
// lines and pumps.
#pragma once

#include <string>

#include "engine/Run.h"
#include "engine/TempFile.h"

namespace korvex {

enum class PassResult {
  Done,
  OpenFailed,  // a block-file open failed; the run ends with "AssignFile(): IOError."
};

// How a phase does its file work: through a file stream or block-file I/O.
enum class PhaseMethod { Stream, BlockFile };

// What a phase does: reads the test file, copies it to the temp file, or writes a temp file of the
// raw size.
enum class PhaseKind { Read, Copy, Write };

struct Phase {
  PhaseMethod method;
  PhaseKind kind;
  bool pump_after_pass;
  // Opens, loops and closes: everything inside the pass's timed span. Tells `temp` once it has
  // created the temp file.
  PassResult (*work)(Run& run, TempFile& temp);
};

// Every pass of the phase, then its average. False when a block-file open ended the run. Before
// each pass and before the average, outside every timed span, a caught signal raises
// EInterrupted (platform/Interruption.h); the pass's temp file is gone by then.
bool RunPhase(Run& run, const Phase& phase);

// Read and copy phases read the test file (an uncached run drops it from the page cache before
// each of their passes).
inline bool ReadsTestFile(const Phase& phase) { return phase.kind != PhaseKind::Write; }
// Copy and write phases rate the temp file and remove it after each pass; read phases rate the
// test file.
inline bool WritesTempFile(const Phase& phase) { return phase.kind != PhaseKind::Read; }

// The phase's name, such as "TFileStream read" or "AssignFile() read-write": the method's, then
// the kind's.
std::string PhaseName(const Phase& phase);
// The label of its pass lines, such as "TFileStream read ".
std::string PassLabel(const Phase& phase);
// The label of its average line, such as "TFileStream read average: ".
std::string AverageLabel(const Phase& phase);

}  // namespace korvex
