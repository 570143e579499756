// A buffer-size sweep: chosen phases of the run measured at every power-of-two buffer size in a
// range, each size with storage of its own, each size's phase averages gathered into one row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/BenchmarkRun.h"
#include "engine/Phase.h"
#include "engine/RunHost.h"
#include "engine/RunOptions.h"

namespace korvex {

struct SweepRow {
  std::int32_t buffer_size;
  std::vector<long double> rates;  // each phase's average MB/s, in the order of the phases
};

struct SweepSettings {
  std::int32_t from = 1;  // powers of two, from no larger than to
  std::int32_t to = 1;
  std::vector<const Phase*> phases;  // from SweepPhases
  RunOptions options;
};

// The block-file read, with all methods the stream read before it; with writes, then the
// block-file write, with all methods the stream write before it.
std::vector<const Phase*> SweepPhases(bool all_methods, bool writes);

// Measures the phases at each size from `from` to `to`, calling `row_done` after each size.
// The pass count and, when a phase writes, the raw size come from the host's boxes, both read
// and strictly converted at the start, so a bad text fails before any pass; a temp file that is
// the test file is refused there too, and the temp file's name is reserved for the whole sweep,
// as in a run. The raw writes of each size write its own buffer, filled
// anew with random bytes. The host is told of every pass and average and pumped as in a run, but
// sees no line. A block-file open that fails ends the sweep with RunEnd::BlockOpenFailed; any
// other failure leaves as an error, as a run's does.
RunEnd SweepBufferSizes(RunHost& host, const std::string& test_file_name,
                        const std::string& temp_file_name, const SweepSettings& settings,
                        const std::function<void(const SweepRow&)>& row_done);

}  // namespace korvex
