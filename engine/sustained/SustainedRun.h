// A whole sustained test: a new file written sequentially far past any cache (to a size, or to
// the free space less a margin), its rate's levels and cliff found, then read back as a surface
// and checked block by block for the capacity it really holds; the file is removed at the end
// and on every failure or signal, unless it is to be kept. Or only the surface of an existing
// file or device, read and never written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/sustained/CapacityVerdict.h"
#include "engine/sustained/ChangePoints.h"
#include "engine/sustained/RateSeries.h"
#include "engine/sustained/SurfaceFigures.h"
#include "engine/sustained/SustainedPass.h"

namespace korvex {

struct SustainedInputs {
  std::string folder;                // where the file is made
  std::optional<std::int64_t> size;  // bytes to write; none fills the free space
  std::int64_t margin = -1;          // kept free by a fill; -1: max(1 GiB, 2 % of the free)
  std::uint32_t block_size = 1 << 20;
  unsigned queue_depth = 1;
  bool direct = true;
  std::int64_t slice_nanos = 1'000'000'000;
  double steady_band = 0;  // fio's ss=bw band, a fraction; 0: no steady stop
  std::int64_t steady_window_nanos = 0;
  bool verify = true;  // read back and check; false: the write only
  bool keep_file = false;
  std::string surface_of;     // an existing file or device: its surface only
  // A block device written whole instead of a file, everything on it destroyed; only when
  // `destroy_named` (the destructive flag's value) names the same device.
  std::string device;
  std::string destroy_named;
  double slow_below = 0.5;    // a slow region's points are below this share of the median
  std::int64_t stretch = -1;  // a slow region's least length; -1: max(64 MiB, 8 strides)
  // A run the window started: its stop request and its passes' progress (PassInputs'). None for
  // korvex-cli, which only a signal stops.
  const StopRequest* stop = nullptr;
  std::function<void(const PassProgress&)> progress = {};
};

struct SustainedPlace {
  std::string file;               // the file written (or read, for a surface)
  std::string file_system;        // its type, "ext4"
  std::int64_t free_bytes = -1;   // before the run
  std::int64_t size = 0;          // the bytes to write (or read)
  std::int64_t margin = 0;        // what a fill keeps free
  std::int64_t device_size = -1;  // a device written whole: its size
};

struct SustainedResults {
  SustainedPlace place;
  std::uint64_t run_id = 0;
  std::optional<PassResult> write;
  PositionSeries write_series;
  PositionSeries write_per_gib;  // the write's rate over each whole GiB
  std::vector<double> slices;  // bytes per second over each time slice of the write
  RateLevels levels;
  bool steady = false;   // the steady stop ended the write
  bool wrapped = false;  // the write stopped as the first block came back overwritten
  std::optional<PassResult> read;
  PositionSeries read_series;
  PositionSeries read_per_gib;
  SurfaceFigures surface;
  std::optional<CapacityVerdict> verdict;
  std::vector<std::string> notes;
};

// The bytes a fill writes: the free space less the margin, in whole blocks (never below 0).
std::int64_t FillSize(std::int64_t free_bytes, std::int64_t margin, std::uint32_t block_size);
// The margin a fill keeps by default: max(1 GiB, 2 % of the free space).
std::int64_t DefaultMargin(std::int64_t free_bytes);

// Runs the test; `starting` is told the place before anything is written. The platform's
// errors raise (the open, EInterrupted for a signal or the stop request, EDeviceRefused for a
// device not to be written), the file gone by then; a write that fails midway ends the write with
// the failure in the write's result, and what was written is still checked.
SustainedResults RunSustained(const SustainedInputs& inputs,
                              const std::function<void(const SustainedPlace&)>& starting);

}  // namespace korvex
