// The two copy phases: the test file copied to the temp file, buffer by buffer, through each
// method.
#include <cstdint>
#include <memory>

#include "engine/BlockFileScope.h"
#include "engine/Phases.h"
#include "engine/SameFileCheck.h"
#include "engine/StreamEnd.h"
#include "engine/Uncached.h"
#include "platform/files/BlockFile.h"
#include "platform/files/FileStream.h"

namespace korvex {
namespace {

// Every round writes the whole buffer, so the copy is the source rounded up to whole buffers.
PassResult StreamCopyPass(Run& run, TempFile& temp) {
  std::unique_ptr<TFileStream> copy;  // declared first, so the source is freed first
  const auto source = TFileStream::OpenRead(run.test_file);
  copy = TFileStream::Create(run.temp_file);
  temp.Created();
  RefuseCreatedTestFile(run, source->Identity(), copy->Identity());
  unsigned char* buffer = run.storage.Buffer();
  const std::int32_t count = run.storage.BufferSize();
  std::int32_t got;
  do {
    got = source->Read(buffer, count);
    if (copy->Write(buffer, count) != count) RaiseStreamWriteError(*copy);
  } while (!ReadToTheEnd(*source, got));
  SyncIfUncached(run, *copy);
  return PassResult::Done;
}

// Writes exactly what each read got; ends at the first short read.
PassResult BlockCopyPass(Run& run, TempFile& temp) {
  FileMode = 0;
  TFile source;
  TFile copy;
  AssignFile(source, run.test_file);
  AssignFile(copy, run.temp_file);
  Reset(source, 1);
  Rewrite(copy, 1);
  if (copy.state != FileState::Closed) temp.Created();
  if (IOResult() != 0) return PassResult::OpenFailed;
  RefuseCreatedTestFile(run, source.identity, copy.identity);
  LoopThenClose({&source, &copy}, [&] {
    unsigned char* buffer = run.storage.Buffer();
    const std::int32_t count = run.storage.BufferSize();
    std::int32_t count_read = 0;
    std::int32_t count_written;
    do {
      BlockRead(source, buffer, count, count_read);
      InOutCheck();
      BlockWrite(copy, buffer, count_read, count_written);
      InOutCheck();
      CheckWriteMoved(count_read, count_written);
    } while (count_read >= count);
    SyncIfUncached(run, copy);
  });
  return PassResult::Done;
}

}  // namespace

const Phase kStreamCopy{.method = PhaseMethod::Stream,
                        .kind = PhaseKind::Copy,
                        .pump_after_pass = true,
                        .work = StreamCopyPass};
const Phase kBlockCopy{.method = PhaseMethod::BlockFile,
                       .kind = PhaseKind::Copy,
                       .pump_after_pass = false,
                       .work = BlockCopyPass};

}  // namespace korvex
