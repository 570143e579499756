#include "engine/sustained/SustainedRun.h"

#include <algorithm>
#include <bit>
#include <random>

#include "platform/errors/Exceptions.h"
#include "platform/files/IoFile.h"
#include "platform/files/NewFile.h"
#include "platform/os/BlockDevice.h"
#include "platform/os/DeviceClaim.h"
#include "platform/os/Env.h"
#include "platform/os/FileName.h"
#include "platform/os/IoBuffer.h"
#include "platform/os/Storage.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kGiB = 1024 * kMiB;
// How often the writer looks for the cliff while running, for the steady stop (slices).
constexpr std::size_t kLevelsEvery = 10;
// The first look for a wrap, in bytes written.
constexpr std::int64_t kFirstWrapCheck = 64 * kMiB;

// The made file's name, removed when it goes unless kept.
struct MadeFile {
  std::string name;
  bool keep = false;
  ~MadeFile() {
    if (!name.empty() && !keep) Env::Current().Remove(name.c_str());
  }
};

std::uint64_t NewRunId() {
  std::random_device entropy;
  return (std::uint64_t{entropy()} << 32) ^ entropy();
}

std::int64_t DefaultStretch(std::int64_t stride) { return std::max(64 * kMiB, 8 * stride); }

// The steady stop: once the cliff lies a window back, the last window's slices within the band.
class SteadyStop {
 public:
  explicit SteadyStop(const SustainedInputs& inputs) : inputs_(inputs) {}

  bool KeepGoing(const std::vector<TransferSample>& samples) {
    const std::int64_t now = samples.back().nanos;
    const std::int64_t slice = now / inputs_.slice_nanos;
    if (slice == last_slice_) return true;
    last_slice_ = slice;
    if (!cliff_nanos_ && slice % kLevelsEvery == 0) {
      const PositionSeries series = ByPosition(
          samples, StrideFor(samples.back().bytes, inputs_.block_size, inputs_.queue_depth));
      const RateLevels levels = FindLevels(series.rates);
      if (levels.cliff) {
        const std::size_t at = levels.segments[*levels.cliff].from;
        cliff_nanos_ = static_cast<std::int64_t>(series.ends[at == 0 ? 0 : at - 1] * 1e9);
      }
    }
    if (!cliff_nanos_ || now - *cliff_nanos_ < inputs_.steady_window_nanos) return true;
    const auto window = static_cast<std::size_t>(inputs_.steady_window_nanos / inputs_.slice_nanos);
    return !IsSteady(ByTime(samples, inputs_.slice_nanos), window, inputs_.steady_band);
  }

 private:
  const SustainedInputs& inputs_;
  std::int64_t last_slice_ = 0;
  std::optional<std::int64_t> cliff_nanos_;
};

// The watch for a drive that wraps while it is written: every GiB and at every power of two of
// the bytes written from 64 MiB on (a read more often would show in the fast phase's rate), the
// first block is read back (direct, between two completions); once it
// holds a later block's sectors, the drive has wrapped and writing on would only overwrite it
// again (a fake 1 TB stick would be written for hours), so the write stops.
class WrapWatch {
 public:
  explicit WrapWatch(const PassInputs& pass)
      : pass_(pass),
        file_(pass.file, IoFile::Access::Read, pass.direct),
        buffer_(pass.block_size),
        next_(std::max(kFirstWrapCheck, 2 * std::int64_t{pass.block_size})) {}

  bool Wrapped() const { return wrapped_; }

  bool KeepGoing(const std::vector<TransferSample>& samples) {
    const std::int64_t written = samples.back().bytes;
    if (written < next_) return true;
    const std::int64_t power = std::int64_t{1}
                               << (63 - std::countl_zero(static_cast<std::uint64_t>(written)));
    next_ = std::min(power * 2, (written / kGiB + 1) * kGiB);
    file_.ReadAt(buffer_.Data(), pass_.block_size, 0);
    VerifyTally tally;
    CheckBlock(buffer_.Data(), pass_.block_size, pass_.run_id, 0, tally);
    wrapped_ = tally.wrap_period > 0;
    return !wrapped_;
  }

 private:
  const PassInputs& pass_;
  IoFile file_;
  IoBuffer buffer_;
  std::int64_t next_;
  bool wrapped_ = false;
};

void ReadSurface(const SustainedInputs& inputs, const PassInputs& pass, bool verify,
                 SustainedResults& results) {
  results.read = ReadPass(pass, verify);
  results.read_series = ByPosition(
      results.read->samples, StrideFor(results.read->bytes, inputs.block_size, inputs.queue_depth));
  results.read_per_gib = ByPosition(results.read->samples, kGiB);
  const std::int64_t stretch = inputs.stretch > 0 ? inputs.stretch
                                                  : DefaultStretch(results.read_series.stride);
  results.surface = DescribeSurface(results.read_series, stretch, inputs.slow_below);
}

// The passes' inputs for the place: the run's way to move blocks, its stop and its progress.
PassInputs PassFor(const SustainedInputs& inputs, const SustainedPlace& place,
                   std::uint64_t run_id) {
  PassInputs pass{place.file,         place.size,    inputs.block_size,
                  inputs.queue_depth, inputs.direct, run_id};
  pass.stop = inputs.stop;
  pass.progress = inputs.progress;
  return pass;
}

SustainedResults SurfaceOnly(const SustainedInputs& inputs,
                             const std::function<void(const SustainedPlace&)>& starting) {
  SustainedResults results;
  SustainedPlace& place = results.place;
  place.file = AbsolutePath(inputs.surface_of);
  place.file_system = FileSystemType(place.file);
  std::int64_t size = BlockDeviceSize(place.file);
  if (size < 0) size = IoFile(place.file, IoFile::Access::Read, inputs.direct).Size();
  place.size = size / inputs.block_size * inputs.block_size;
  starting(place);
  const PassInputs pass = PassFor(inputs, place, 0);
  ReadSurface(inputs, pass, false, results);
  return results;
}

std::string MiBText(std::int64_t bytes) { return std::to_string(bytes / kMiB) + " MiB"; }

// Refuses, before anything is made, a size that would leave less than the margin free, and a
// fill with no room at all.
void CheckRoom(const std::string& folder, const SustainedPlace& place, bool sized) {
  if (place.free_bytes < 0) return;
  if (place.size > 0 && place.size <= place.free_bytes - place.margin) return;
  throw EFCreateError("Cannot write " + (sized ? MiBText(place.size) : std::string("a fill")) +
                      " in \"" + folder + "\": " + MiBText(place.free_bytes) + " free and " +
                      MiBText(place.margin) + " kept free. Use " +
                      (sized ? "fill, a smaller size" : "a smaller --margin") +
                      " or another folder");
}

// The new file in the folder: a fill's size from the free space, a size refused when it won't fit.
void PlaceFile(const SustainedInputs& inputs, SustainedPlace& place) {
  const std::string folder = AbsolutePath(inputs.folder);
  const bool parted = !folder.empty() && IsPathSeparator(folder.back());
  place.file = folder + (parted ? "" : std::string(1, kPathSeparator)) + "korvex-sustained.bin";
  place.file_system = FileSystemType(folder);
  place.free_bytes = FreeBytes(folder);
  place.margin = inputs.margin >= 0 ? inputs.margin : DefaultMargin(place.free_bytes);
  place.size = inputs.size ? *inputs.size / inputs.block_size * inputs.block_size
                           : FillSize(place.free_bytes, place.margin, inputs.block_size);
  CheckRoom(folder, place, inputs.size.has_value());
}

// The device itself, claimed: a fill is all of it, a size larger than it is refused.
void PlaceDevice(const SustainedInputs& inputs, const std::string& device, SustainedPlace& place) {
  place.file = device;
  place.file_system = FileSystemType(device);
  place.device_size = BlockDeviceSize(device);
  if (place.device_size < 0) {
    throw EFOpenError(FileErrorText("Cannot open", device, "Its size can't be read"));
  }
  const std::int64_t size = inputs.size.value_or(place.device_size);
  if (size > place.device_size) {
    throw EFCreateError("Cannot write " + MiBText(size) + " on \"" + device + "\": it holds " +
                        MiBText(place.device_size) + ". Use fill or a smaller size");
  }
  place.size = size / inputs.block_size * inputs.block_size;
}

// A drive that refused a write for want of space while its file system still claims room for
// another block keeps less than it claims. One whose file system is full by now was filled (by
// another program while the test ran) and tells the truth. A device has no file system to ask.
bool RefusedWithRoom(const SustainedPlace& place, const PassResult& write, std::uint32_t block,
                     bool device) {
  if (!write.full || device) return write.full;
  const std::int64_t free_bytes = FreeBytes(FolderOf(place.file));
  return free_bytes < 0 || free_bytes >= std::int64_t{block};
}

}  // namespace

std::int64_t DefaultMargin(std::int64_t free_bytes) {
  return std::max(1024 * kMiB, free_bytes / 50);
}

std::int64_t FillSize(std::int64_t free_bytes, std::int64_t margin, std::uint32_t block_size) {
  return std::max<std::int64_t>(0, (free_bytes - margin) / block_size * block_size);
}

SustainedResults RunSustained(const SustainedInputs& inputs,
                              const std::function<void(const SustainedPlace&)>& starting) {
  if (!inputs.surface_of.empty()) return SurfaceOnly(inputs, starting);
  SustainedResults results;
  SustainedPlace& place = results.place;
  // Held from before the first write to after the last read: nothing mounts the device meanwhile.
  std::optional<DeviceClaim> claim;
  if (!inputs.device.empty()) {
    claim.emplace(inputs.device, inputs.destroy_named);
    PlaceDevice(inputs, claim->Name(), place);
  } else {
    PlaceFile(inputs, place);
  }
  starting(place);
  results.run_id = NewRunId();
  MadeFile made;
  if (!claim) {
    NewFile::Create(place.file).Close();
    made.name = place.file;
    made.keep = inputs.keep_file;
  }
  PassInputs pass = PassFor(inputs, place, results.run_id);
  SteadyStop steady(inputs);
  WrapWatch wrap(pass);
  results.write = WritePass(pass, [&](const std::vector<TransferSample>& samples) {
    return wrap.KeepGoing(samples) && (inputs.steady_band <= 0 || steady.KeepGoing(samples));
  });
  const PassResult& write = *results.write;
  const bool refused_with_room =
      RefusedWithRoom(place, write, inputs.block_size, claim.has_value());
  results.wrapped = wrap.Wrapped();
  results.steady = write.stopped && !results.wrapped;
  results.write_series =
      ByPosition(write.samples, StrideFor(write.bytes, inputs.block_size, inputs.queue_depth));
  results.write_per_gib = ByPosition(write.samples, kGiB);
  results.slices = ByTime(write.samples, inputs.slice_nanos);
  results.levels = FindLevels(results.write_series.rates);
  if (!inputs.verify) return results;
  // What was written in one piece from the start is read back: up to the failed write.
  pass.size = write.failed_at >= 0 ? write.failed_at : write.bytes;
  ReadSurface(inputs, pass, true, results);
  results.verdict = JudgeCapacity(results.read->tally, pass.size,
                                  claim ? place.device_size : place.free_bytes,
                                  refused_with_room ? write.failed_at : -1);
  return results;
}

}  // namespace korvex
