// One sustained pass over a file: the write, sequential blocks of the block format at a queue
// depth, direct unless told otherwise, each completion timed; or the read back, timing each
// block and, when asked, checking it. The blocks are made and checked by a few worker threads
// while the transfers are in flight (queue depth + 1 + workers buffers), so neither stands
// between two transfers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/StopRequest.h"
#include "engine/sustained/BlockFormat.h"
#include "engine/sustained/BlockWorkers.h"
#include "engine/sustained/RateSeries.h"

namespace korvex {

// How far a pass is, as it is told to the one who waits for it.
struct PassProgress {
  bool reading = false;    // the read back (or a surface's read); else the write
  std::int64_t done = 0;   // bytes moved so far
  std::int64_t total = 0;  // bytes the pass moves when nothing stops it
  double rate = 0;         // bytes per second since the last time it was told
};

struct PassInputs {
  std::string file;       // an existing file (or device, for a read)
  std::int64_t size = 0;  // bytes, whole blocks
  std::uint32_t block_size = 1 << 20;
  unsigned queue_depth = 1;
  bool direct = true;
  std::uint64_t run_id = 0;
  // Threads making or checking the blocks: fewer for large blocks, so their buffers hold at
  // most 16 MiB (one block at least) beyond queue depth + 1.
  unsigned workers = BlockWorkers::DefaultThreads();
  // Looked at after each completion, beside the signals: once requested, the pass ends as on a
  // signal, with EInterrupted "Stopped". None: only a signal stops it.
  const StopRequest* stop = nullptr;
  // Told every quarter second of the pass (from the completions' own times, never per transfer)
  // and once at its end; none: not told.
  std::function<void(const PassProgress&)> progress = {};
};

struct PassResult {
  std::vector<TransferSample> samples;
  std::int64_t bytes = 0;       // moved (written, or read and counted)
  bool stopped = false;         // the writer's `keep_going` said stop
  bool full = false;            // a write was refused for want of space (ENOSPC)
  std::int64_t failed_at = -1;  // the offset of the transfer that ended the pass
  std::string error;            // its failure, as the user is told it; empty when none
  VerifyTally tally;            // the read's checks
};

// Writes the file from offset 0 until `size` bytes are written, a write fails (the result says
// where and why) or `keep_going(samples)`, asked after each completion, says stop. A signal
// raises EInterrupted once the transfers in flight are done.
PassResult WritePass(const PassInputs& inputs,
                     const std::function<bool(const std::vector<TransferSample>&)>& keep_going);

// Reads [0, size) back; with `verify`, checks each block against the run id. A block that can't
// be read is counted unreadable and the read goes on.
PassResult ReadPass(const PassInputs& inputs, bool verify);

}  // namespace korvex
