#include "engine/sustained/SustainedPass.h"

#include <deque>
#include <optional>

#include "platform/files/IoFile.h"
#include "platform/files/IoRing.h"
#include "platform/os/Env.h"
#include "platform/os/Interruption.h"
#include "platform/os/IoBuffer.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

// The transfers of a pass: qd in flight, one spare buffer ready beside them.
class Stream {
 public:
  Stream(const IoFile& file, const PassInputs& inputs, bool write)
      : inputs_(inputs),
        write_(write),
        blocks_(inputs.size / inputs.block_size),
        buffer_((inputs.queue_depth + 1) * std::size_t{inputs.block_size}),
        ring_(inputs.queue_depth, file.Descriptor(), buffer_.Data(), buffer_.Size()),
        index_of_(inputs.queue_depth + 1) {}

  // Runs the pass; `done(block, index, result)` after each completion gives false to stop.
  template <class Done>
  void Run(PassResult& result, Done done) {
    for (unsigned slot = 0; slot <= inputs_.queue_depth && next_ < blocks_; ++slot) Prepare(slot);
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
      // The spare goes out first, handed to the kernel at once; the freed buffer becomes the
      // next spare while it flies.
      if (!stop && !ready_.empty()) {
        QueueNext();
        ring_.Submit();
        ++in_flight;
      }
      result.bytes += inputs_.block_size;
      result.samples.push_back({now - start, result.bytes});
      if (!done(Block(slot), index_of_[slot], completion.result)) stop = true;
      if (!stop && next_ < blocks_) Prepare(slot);
    }
  }

  unsigned char* Block(unsigned slot) const {
    return buffer_.Data() + std::size_t{slot} * inputs_.block_size;
  }

 private:
  void Prepare(unsigned slot) {
    index_of_[slot] = next_;
    if (write_) {
      const auto offset = static_cast<std::uint64_t>(next_) * inputs_.block_size;
      MakeBlock(Block(slot), inputs_.block_size, inputs_.run_id, offset,
                static_cast<std::uint64_t>(next_));
    }
    ++next_;
    ready_.push_back(slot);
  }
  void QueueNext() {
    const unsigned slot = ready_.front();
    ready_.pop_front();
    ring_.Queue(write_, Block(slot), inputs_.block_size, index_of_[slot] * inputs_.block_size,
                slot);
  }

  const PassInputs& inputs_;
  const bool write_;
  const std::int64_t blocks_;
  IoBuffer buffer_;
  IoRing ring_;
  std::vector<std::int64_t> index_of_;
  std::deque<unsigned> ready_;
  std::int64_t next_ = 0;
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
  Stream stream(file, inputs, true);
  std::optional<std::exception_ptr> interrupted;
  stream.Run(result, [&](unsigned char*, std::int64_t index, std::int32_t got) {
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
      } catch (...) {
        interrupted = std::current_exception();
        return false;
      }
    }
    if (keep_going && !keep_going(result.samples)) {
      result.stopped = true;
      return false;
    }
    return result.failed_at < 0;
  });
  if (interrupted) std::rethrow_exception(*interrupted);
  if (result.failed_at < 0) file.Flush();
  return result;
}

PassResult ReadPass(const PassInputs& inputs, bool verify) {
  const IoFile file(inputs.file, IoFile::Access::Read, inputs.direct);
  PassResult result;
  Stream stream(file, inputs, false);
  std::optional<std::exception_ptr> interrupted;
  stream.Run(result, [&](unsigned char* block, std::int64_t index, std::int32_t got) {
    const std::int64_t offset = index * inputs.block_size;
    if (got != static_cast<std::int32_t>(inputs.block_size)) {
      result.tally.unreadable += inputs.block_size;
      result.tally.MarkBad(offset, offset + inputs.block_size);
    } else if (verify) {
      CheckBlock(block, inputs.block_size, inputs.run_id, static_cast<std::uint64_t>(offset),
                 result.tally);
    }
    try {
      RaiseIfInterrupted();
    } catch (...) {
      interrupted = std::current_exception();
      return false;
    }
    return true;
  });
  if (interrupted) std::rethrow_exception(*interrupted);
  return result;
}

}  // namespace korvex
