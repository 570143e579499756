// The files a run writes for the user besides its temp file, the history and the sweep chart,
// checked before the run starts, so that neither lands on a file the run reads or makes, and a
// chart that can't be written is known before a long sweep rather than after it.
#pragma once

#include "cli/options/CliOptions.h"

namespace korvex {

// Raises, before anything is measured:
// - EFOpenError "Cannot open file "<history>". It is the test file "<test file>", which is only
//   read" or "... It is the temp file "<temp file>", which runs make and remove", for a history
//   that denotes either (under any name); the history is then cleared from the options, so the
//   failed run adds nothing to it;
// - for a sweep's chart, EFCreateError "Cannot create file "<chart>". " with the test file's text
//   (RefuseTestFileName), "It is the history file "<history>", which runs add to" (the history
//   cleared too), the temp file's text, or CheckNewFileName's refusal (a file Korvex did not
//   write, a folder that is missing or can't be written).
void RefuseOutputNames(CliOptions& options);

}  // namespace korvex
