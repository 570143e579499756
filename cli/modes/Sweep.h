// `korvex-cli --sweep FROM..TO`: the block-file phases at every power-of-two buffer size, a
// table row per size as it is done, and with --chart an SVG chart at the end.
#pragma once

#include "cli/host/ConsoleHost.h"
#include "cli/options/CliOptions.h"
#include "engine/BenchmarkRun.h"

namespace korvex {

// Sweeps the options' test file: the table's header with its first row, a row per size, then the
// chart (WriteNewFile: it replaces only a chart of Korvex's; RefuseOutputNames checked its name
// before the run). Gives how
// the sweep ended; a block-file open that failed ends it with its line.
RunEnd RunSweep(ConsoleHost& host, const CliOptions& options, const RunOptions& run_options);

}  // namespace korvex
