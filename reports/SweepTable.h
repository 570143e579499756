// The text table of a buffer-size sweep: a header naming the phases, then one row per buffer
// size with each phase's average in MB/s, in columns that line up.
#pragma once

#include <string>
#include <vector>

#include "engine/BufferSweep.h"

namespace korvex {

// "Buffer size", then "<phase name> MB/s" for each phase.
std::string SweepTableHeader(const std::vector<const Phase*>& phases);
// The size text of the buffer size (FormatSize), then the number text of each rate.
std::string SweepTableRow(const std::vector<const Phase*>& phases, const SweepRow& row);

}  // namespace korvex
