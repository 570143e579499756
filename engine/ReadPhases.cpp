// The two read phases: the test file read whole, pass by pass, through each method.
#include <cstdint>

#include "engine/BlockFileScope.h"
#include "engine/Phases.h"
#include "engine/StreamEnd.h"
#include "platform/files/BlockFile.h"
#include "platform/files/FileStream.h"

namespace korvex {
namespace {

// Reads until the position reaches the size, asking both in every round.
PassResult StreamReadPass(Run& run, TempFile&) {
  const auto stream = TFileStream::OpenRead(run.test_file);
  unsigned char* buffer = run.storage.Buffer();
  const std::int32_t count = run.storage.BufferSize();
  std::int32_t got;
  do {
    got = stream->Read(buffer, count);
  } while (!ReadToTheEnd(*stream, got));
  return PassResult::Done;
}

// Reads blocks until a read gets no record.
PassResult BlockReadPass(Run& run, TempFile&) {
  FileMode = 0;
  TFile file;
  AssignFile(file, run.test_file);
  Reset(file, 1);
  if (IOResult() != 0) return PassResult::OpenFailed;
  LoopThenClose({&file}, [&] {
    unsigned char* buffer = run.storage.Buffer();
    const std::int32_t count = run.storage.BufferSize();
    std::int32_t count_read;
    do {
      BlockRead(file, buffer, count, count_read);
      InOutCheck();
    } while (count_read != 0);
  });
  return PassResult::Done;
}

}  // namespace

const Phase kStreamRead{.method = PhaseMethod::Stream,
                        .kind = PhaseKind::Read,
                        .pump_after_pass = true,
                        .work = StreamReadPass};
const Phase kBlockRead{.method = PhaseMethod::BlockFile,
                       .kind = PhaseKind::Read,
                       .pump_after_pass = false,
                       .work = BlockReadPass};

}  // namespace korvex
