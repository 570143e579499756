// korvex's own phases (the engine's code, as korvex-cli runs it) and the bare loops of
// bench/BareLoops.h, pass by pass in one process, taking turns, on the same buffer. The two
// passes of a pair lie well under a second apart, so drift of the machine hardly enters their
// ratio, which is what bench/compare.sh takes from here.
//
//   korvex_phase_pairs TEST_FILE TEMP_FILE BUFFER_BYTES ROUNDS RAW_MIB
//
// prints "<phase> <round> <korvex MB/s> <loop MB/s>" for every pair, phase by phase in the run's
// order, after a first pair that only warms up; the raw write preparation comes before the first
// raw write, as in a run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BareLoops.h"
#include "bench/LoopArguments.h"
#include "engine/Phases.h"
#include "engine/Run.h"
#include "engine/RunOptions.h"
#include "engine/RunStorage.h"
#include "platform/files/NameReservation.h"
#include "platform/os/Interruption.h"

namespace korvex {
namespace {

// Takes the rate of each pass; the lines themselves go nowhere.
class PairHost : public RunHost {
 public:
  explicit PairHost(std::string raw_size) : raw_size_(std::move(raw_size)) {}

  std::string BufferSizeText() override { return ""; }
  std::string PassesText() override { return ""; }
  bool WriteTestChecked() override { return true; }
  std::string RawSizeText() override { return raw_size_; }
  void AppendLine(const std::string&) override {}
  void ProcessMessages() override {}
  void PassMeasured(const PassMeasurement& measurement) override { rate_ = measurement.rate; }

  double Rate() const { return static_cast<double>(rate_); }

 private:
  std::string raw_size_;
  long double rate_ = 0;
};

}  // namespace
}  // namespace korvex

int main(int argc, char** argv) {
  using namespace korvex;
  const auto arguments = bare::ParseLoopArguments(argc, argv, "korvex_phase_pairs", "ROUNDS");
  if (!arguments) return 64;
  const std::string& test_file = arguments->test_file;
  const std::string& temp_file = arguments->temp_file;
  const std::int32_t count = arguments->count;
  const int rounds = arguments->n;
  // As in korvex-cli's run: the signals caught, the temp file's name reserved.
  CatchInterruptions();
  const NameReservation reservation(temp_file);
  PairHost host(arguments->raw_mib);
  RunStorage storage(count, 1);
  const RunOptions options;
  Run run{.host = host,
          .test_file = test_file,
          .temp_file = temp_file,
          .storage = storage,
          .options = options};
  bare::Job job{test_file, temp_file, storage.Buffer(), static_cast<std::size_t>(count), 0};

  const Phase* const phases[] = {&kStreamRead,  &kBlockRead,  &kStreamCopy,
                                 &kBlockCopy, &kStreamWrite, &kBlockWrite};
  for (int i = 0; i < 6; ++i) {
    if (phases[i] == &kStreamWrite) {
      PrepareRawWrite(run);
      job.raw_size = run.raw_size;
    }
    // Round 0 warms both sides up and is not shown.
    for (int round = 0; round <= rounds; ++round) {
      double korvex = 0;
      double loop = 0;
      for (int turn = 0; turn < 2; ++turn) {
        if ((turn + round) % 2 == 0) {
          loop = bare::TimedPass(job, bare::kPhases[i]);
        } else if (RunPhase(run, *phases[i])) {
          korvex = host.Rate();
        } else {
          bare::Die("block-file open of", test_file + " or " + temp_file);
        }
      }
      if (round > 0) std::printf("%s %d %.3f %.3f\n", bare::kPhases[i].name, round, korvex, loop);
    }
  }
  return 0;
}
