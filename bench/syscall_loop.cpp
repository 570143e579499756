// korvex-cli's six phases as bare loops of system calls (bench/BareLoops.h), for
// bench/compare.sh, which sets their rates beside korvex-cli's.
//
//   korvex_syscall_loop TEST_FILE TEMP_FILE BUFFER_BYTES PASSES RAW_MIB
//
// prints, for each phase in the run's order, "<phase> <mean of the pass rates in MB/s>". The
// buffer is a run's (page-aligned, touched in full) and the raw writes write it after the run's
// random fill, both outside every pass. As in korvex-cli, the signals are caught from the start
// and the temp file's name is reserved from the first copy on, so the descriptors are the same.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "bench/BareLoops.h"
#include "bench/LoopArguments.h"
#include "engine/RunStorage.h"
#include "platform/files/NameReservation.h"
#include "platform/os/Interruption.h"
#include "platform/values/Random.h"

int main(int argc, char** argv) {
  using namespace korvex;
  const auto arguments = bare::ParseLoopArguments(argc, argv, "korvex_syscall_loop", "PASSES");
  if (!arguments) return 64;
  const std::int32_t count = arguments->count;
  const int passes = arguments->n;
  CatchInterruptions();
  RunStorage storage(count, passes);
  const bare::Job job{arguments->test_file, arguments->temp_file, storage.Buffer(),
                      static_cast<std::size_t>(count), std::atoll(arguments->raw_mib) * 1048576};
  std::optional<NameReservation> reservation;
  for (const bare::Phase& phase : bare::kPhases) {
    if (phase.pass == bare::StreamCopy) reservation.emplace(job.temp_file);
    if (phase.pass == bare::StreamWrite) {
      Randomize();
      FillRandom(storage.Buffer(), static_cast<std::size_t>(count), 255);
    }
    double rate_sum = 0;
    for (int pass = 0; pass < passes; ++pass) rate_sum += bare::TimedPass(job, phase);
    std::printf("%s %.3f\n", phase.name, rate_sum / passes);
  }
  reservation.reset();
  // korvex-cli closes its output last, and checks it.
  return std::fclose(stdout) == 0 ? 0 : 1;
}
