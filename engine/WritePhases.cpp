// The raw write preparation and the two raw write phases: a new temp file of the raw size written
// from a buffer of random bytes, through each method.
#include <cstdint>

#include "engine/BlockFileScope.h"
#include "engine/Phases.h"
#include "engine/Uncached.h"
#include "helpers/HelperVarnask.h"
#include "platform/files/BlockFile.h"
#include "platform/files/FileStream.h"
#include "platform/values/IntConvert.h"
#include "platform/values/Random.h"
#include "platform/values/Units.h"

namespace korvex {
namespace {

constexpr std::uint32_t kFillBound = 255;  // bytes from 0 to 254

// Writes whole buffers until the position reaches the raw size, so the file can end up larger:
// 1048576 bytes asked with a 1000000-byte buffer take two writes and give 2000000.
PassResult StreamWritePass(Run& run, TempFile& temp) {
  const auto stream = TFileStream::Create(run.temp_file);
  // Marked only once Create has returned, so a create that raises leaves whatever stands under
  // that name in place.
  temp.Created();
  const unsigned char* buffer = run.storage.Buffer();
  const std::int32_t count = run.storage.BufferSize();
  std::int64_t position;
  do {
    if (stream->Write(buffer, count) != count) RaiseStreamWriteError(*stream);
    position = stream->Position();
    if (position < 0) RaiseStreamWriteError(*stream);  // the end could not be judged
  } while (position < run.raw_size);
  SyncIfUncached(run, *stream);
  return PassResult::Done;
}

PassResult BlockWritePass(Run& run, TempFile& temp) {
  TFile file;
  AssignFile(file, run.temp_file);
  // With a record size of 1, the counts passed to and returned by BlockWrite are bytes.
  Rewrite(file, 1);
  // A failed open is returned as a result rather than raised, and temp stays unmarked, so nothing
  // is removed.
  if (IOResult() != 0) return PassResult::OpenFailed;
  temp.Created();
  LoopThenClose({&file}, [&] {
    const unsigned char* buffer = run.storage.Buffer();
    const std::int32_t count = run.storage.BufferSize();
    std::int64_t total = 0;
    std::int32_t count_written;
    do {
      BlockWrite(file, buffer, count, count_written);
      // The system's own error is looked at before the count, so a failed write is reported by its
      // cause and not as a short one.
      InOutCheck();
      CheckWriteMoved(count, count_written);
      total += count_written;
    } while (total < run.raw_size);
    SyncIfUncached(run, file);
  });
  return PassResult::Done;
}

}  // namespace

// Has to run before either write phase: both take the raw size and the buffer's contents from
// here, and each pass writes these same bytes over and over.
void PrepareRawWrite(Run& run) {
  // Widened before the multiplication, since 4096 already gives 4294967296 bytes, past the 32-bit
  // range.
  run.raw_size = static_cast<std::int64_t>(StrToInt(run.host.RawSizeText())) * kMebibyte;
  Randomize();
  FillRandom(run.storage.Buffer(), static_cast<std::size_t>(run.storage.BufferSize()), kFillBound);
  run.host.AppendLine("Write Test File size: " + FormatSize(run.raw_size));
}

const Phase kStreamWrite{.method = PhaseMethod::Stream,
                         .kind = PhaseKind::Write,
                         .pump_after_pass = true,
                         .work = StreamWritePass};
const Phase kBlockWrite{.method = PhaseMethod::BlockFile,
                        .kind = PhaseKind::Write,
                        .pump_after_pass = false,
                        .work = BlockWritePass};

}  // namespace korvex
