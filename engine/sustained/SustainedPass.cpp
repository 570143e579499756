#include "engine/sustained/SustainedPass.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>

#include "engine/sustained/BlockWorkers.h"
#include "platform/files/IoFile.h"
#include "platform/files/IoRing.h"
#include "platform/os/Env.h"
#include "platform/os/Interruption.h"
#include "platform/os/IoBuffer.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

// The buffers the workers fill ahead of the transfers at most, but one block always.
constexpr std::uint32_t kMostAhead = 16 << 20;

unsigned WorkersFor(const PassInputs& inputs) {
  return std::min(inputs.workers, std::max(1u, kMostAhead / inputs.block_size));
}

// The transfers of a pass: qd in flight and the next blocks ready beside them. The workers make
// each block before it is written, or check it once it was read, while the transfers fly; the
// slot goes back to the kernel once that is done.
class Stream {
 public:
  enum class Work { Make, Check, None };

  Stream(const IoFile& file, const PassInputs& inputs, Work work)
      : inputs_(inputs),
        work_(work),
        blocks_(inputs.size / inputs.block_size),
        workers_count_(work == Work::None ? 0 : WorkersFor(inputs)),
        slots_(inputs.queue_depth + 1 + workers_count_),
        buffer_(slots_ * std::size_t{inputs.block_size}),
        ring_(inputs.queue_depth, file.Descriptor(), buffer_.Data(), buffer_.Size()),
        index_of_(slots_),
        work_index_(slots_),
        tallies_(slots_),
        workers_(workers_count_, slots_, [this](unsigned slot) { DoWork(slot); }) {}

  // Runs the pass; `done(index, result)` after each completion gives false to stop. A read's
  // checks are in the result's tally once it returns.
  template <class Done>
  void Run(PassResult& result, Done done) {
    for (unsigned slot = 0; slot < slots_ && next_ < blocks_; ++slot) Prepare(slot);
    // The blocks made ahead are there before the clock starts, as a user's data would be.
    for (const unsigned slot : ready_) workers_.Wait(slot);
    for (unsigned slot = 0; slot < inputs_.queue_depth && !ready_.empty(); ++slot) QueueNext();
    std::int64_t in_flight = std::min<std::int64_t>(inputs_.queue_depth, blocks_);
    const std::int64_t start = Env::Current().NowNanos();
    bool stop = false;
    while (in_flight > 0) {
      IoRing::Completion completion;
      ring_.Wait(&completion, 1);
      const std::int64_t now = Env::Current().NowNanos();
      --in_flight;
      const unsigned slot = completion.tag;
      // The next ready block goes out first, handed to the kernel at once; the freed slot is
      // made or checked while it flies.
      if (!stop && !ready_.empty()) {
        QueueNext();
        ring_.Submit();
        ++in_flight;
      }
      result.bytes += inputs_.block_size;
      result.samples.push_back({now - start, result.bytes});
      if (!done(index_of_[slot], completion.result)) stop = true;
      if (work_ == Work::Check &&
          completion.result == static_cast<std::int32_t>(inputs_.block_size)) {
        work_index_[slot] = index_of_[slot];
        workers_.Start(slot);
      }
      if (!stop && next_ < blocks_) Prepare(slot);
    }
    for (unsigned slot = 0; slot < slots_; ++slot) workers_.Wait(slot);
    for (const VerifyTally& tally : tallies_) result.tally.Add(tally);
  }

 private:
  unsigned char* Block(unsigned slot) const {
    return buffer_.Data() + std::size_t{slot} * inputs_.block_size;
  }
  // On a worker: the slot's block made, or checked into the slot's own tally.
  void DoWork(unsigned slot) {
    const std::int64_t index = work_index_[slot];
    const auto offset = static_cast<std::uint64_t>(index) * inputs_.block_size;
    if (work_ == Work::Make) {
      MakeBlock(Block(slot), inputs_.block_size, inputs_.run_id, offset,
                static_cast<std::uint64_t>(index));
    } else {
      CheckBlock(Block(slot), inputs_.block_size, inputs_.run_id, offset, tallies_[slot]);
    }
  }
  void Prepare(unsigned slot) {
    index_of_[slot] = next_++;
    if (work_ == Work::Make) {
      work_index_[slot] = index_of_[slot];
      workers_.Start(slot);
    }
    ready_.push_back(slot);
  }
  // The next ready block queued, once its slot's work is done: a wait here is the generator
  // holding the drive up, and it counts.
  void QueueNext() {
    const unsigned slot = ready_.front();
    ready_.pop_front();
    workers_.Wait(slot);
    ring_.Queue(work_ == Work::Make, Block(slot), inputs_.block_size,
                index_of_[slot] * inputs_.block_size, slot);
  }

  const PassInputs& inputs_;
  const Work work_;
  const std::int64_t blocks_;
  const unsigned workers_count_;
  const unsigned slots_;
  IoBuffer buffer_;
  IoRing ring_;
  std::vector<std::int64_t> index_of_;    // the block a slot's transfer moves
  std::vector<std::int64_t> work_index_;  // the block a slot's work makes or checks
  std::vector<VerifyTally> tallies_;      // each slot's checks
  std::deque<unsigned> ready_;
  std::int64_t next_ = 0;
  BlockWorkers workers_;  // last: joined before the buffer goes
};

// The pass's progress for PassInputs::progress: one compare a completion, the call itself only
// when a quarter second of the pass has gone since the last one.
class ProgressTeller {
 public:
  ProgressTeller(const PassInputs& inputs, bool reading)
      : inputs_(inputs),
        reading_(reading),
        next_nanos_(inputs.progress ? 0 : std::numeric_limits<std::int64_t>::max()) {}

  // After a completion that moved its block.
  void Tick(const PassResult& result) {
    if (result.samples.back().nanos >= next_nanos_) Tell(result);
  }
  // Once the pass is done.
  void End(const PassResult& result) {
    if (inputs_.progress && (told_bytes_ != result.bytes || result.samples.empty())) Tell(result);
  }

 private:
  static constexpr std::int64_t kEvery = 250'000'000;

  void Tell(const PassResult& result) {
    const std::int64_t nanos = result.samples.empty() ? told_nanos_ : result.samples.back().nanos;
    const double rate = nanos > told_nanos_ ? static_cast<double>(result.bytes - told_bytes_) *
                                                  1e9 / static_cast<double>(nanos - told_nanos_)
                                            : 0;
    inputs_.progress({reading_, result.bytes, inputs_.size, rate});
    told_bytes_ = result.bytes;
    told_nanos_ = nanos;
    next_nanos_ = nanos + kEvery;
  }

  const PassInputs& inputs_;
  const bool reading_;
  std::int64_t next_nanos_;
  std::int64_t told_bytes_ = 0;
  std::int64_t told_nanos_ = 0;
};

// "Cannot write file "<name>" at offset N. <system text>" ("Short write" for the text of one
// that moved fewer bytes).
std::string WriteFailure(const std::string& name, std::int64_t offset, std::int32_t result) {
  const std::string text = result < 0 ? SystemMessage(-result) : "Short write";
  return "Cannot write file \"" + AbsolutePath(name) + "\" at offset " + std::to_string(offset) +
         ". " + text;
}

}  // namespace

PassResult WritePass(const PassInputs& inputs,
                     const std::function<bool(const std::vector<TransferSample>&)>& keep_going) {
  const IoFile file(inputs.file, IoFile::Access::ReadWrite, inputs.direct);
  PassResult result;
  Stream stream(file, inputs, Stream::Work::Make);
  ProgressTeller teller(inputs, false);
  std::optional<std::exception_ptr> interrupted;
  stream.Run(result, [&](std::int64_t index, std::int32_t got) {
    if (got != static_cast<std::int32_t>(inputs.block_size)) {
      result.bytes -= inputs.block_size;
      result.samples.pop_back();
      if (result.failed_at < 0) {
        result.failed_at = index * inputs.block_size;
        result.full = got == -kDiskFull;
        result.error = WriteFailure(inputs.file, result.failed_at, got);
      }
      return false;
    }
    if (!interrupted) {
      try {
        RaiseIfInterrupted();
        if (inputs.stop != nullptr) inputs.stop->RaiseIfRequested();
      } catch (...) {
        interrupted = std::current_exception();
        return false;
      }
    }
    teller.Tick(result);
    if (keep_going && !keep_going(result.samples)) {
      result.stopped = true;
      return false;
    }
    return result.failed_at < 0;
  });
  if (interrupted) std::rethrow_exception(*interrupted);
  if (result.failed_at < 0) file.Flush();
  teller.End(result);
  return result;
}

PassResult ReadPass(const PassInputs& inputs, bool verify) {
  const IoFile file(inputs.file, IoFile::Access::Read, inputs.direct);
  PassResult result;
  Stream stream(file, inputs, verify ? Stream::Work::Check : Stream::Work::None);
  ProgressTeller teller(inputs, true);
  std::optional<std::exception_ptr> interrupted;
  stream.Run(result, [&](std::int64_t index, std::int32_t got) {
    const std::int64_t offset = index * inputs.block_size;
    if (got != static_cast<std::int32_t>(inputs.block_size)) {
      result.tally.unreadable += inputs.block_size;
      result.tally.MarkBad(offset, offset + inputs.block_size);
    }
    try {
      RaiseIfInterrupted();
      if (inputs.stop != nullptr) inputs.stop->RaiseIfRequested();
    } catch (...) {
      interrupted = std::current_exception();
      return false;
    }
    teller.Tick(result);
    return true;
  });
  if (interrupted) std::rethrow_exception(*interrupted);
  teller.End(result);
  return result;
}

}  // namespace korvex
