// A run's results as the recorder builds them: every phase with its passes and average in the
// reports' units, one phase per phase and buffer size, the facts of the run's files as they are
// when asked, and the failure that ended it in the texts the user sees.
#include "engine/results/RunRecorder.h"

#include <regex>
#include <stdexcept>

#include "engine/BufferSweep.h"
#include "engine/Phases.h"
#include "platform/errors/Exceptions.h"
#include "platform/os/Storage.h"
#include "tests/engine/EngineFixture.h"

namespace korvex::test {
namespace {

// The recording host, handing every measurement to a recorder as a front end's host does.
class RecorderHost : public RecordingHost {
 public:
  // The host keeps only a reference, so the recorder must outlive it; the tests declare the
  // recorder first for that reason.
  explicit RecorderHost(RunRecorder& recorder) : recorder_(recorder) {}
  // Both overrides hand their figures straight on and don't call the base class's versions.
  void PassMeasured(const PassMeasurement& measurement) override { recorder_.AddPass(measurement); }
  void PhaseAveraged(const PhaseAverage& average) override { recorder_.AddAverage(average); }

 private:
  RunRecorder& recorder_;
};

class RecorderTest : public EngineTest {
 protected:
  // Sets only the two paths and leaves the other fields at their defaults. The paths are the
  // fixture's own, so they match the ones the tests pass to the run.
  RunInputs Inputs() const {
    RunInputs inputs;
    inputs.test_file = test_file_;
    inputs.temp_file = temp_file_;
    return inputs;
  }
};

// Turns MB/s into MiB/s by multiplication: 10 MB/s times 0.95367 is about 9.5367 MiB/s.
constexpr double kMegabytesPerMebibyte = 1e6 / 1048576;

TEST_F(RecorderTest, EveryPhaseOfARunWithItsPassesAndAverage) {
  RunRecorder recorder(Inputs());
  RecorderHost host(recorder);
  host.buffer_size = "4";
  host.passes = "2";
  host.raw_size = "0";
  ASSERT_EQ(TestFile(host, test_file_, temp_file_), RunEnd::Completed);
  // The run only returns how it ended, so its caller has to pass that on to the recorder.
  recorder.Ended(RunEnd::Completed);

  // Every pass takes one microsecond, so its MB/s is its byte count.
  const struct {
    // The rows stand in the order the run performs its phases, because they are compared with the
    // results by index.
    const char* label;
    std::int64_t bytes;
  } expected[] = {
      {"TFileStream read", 10},        {"AssignFile() read", 10}, {"TFileStream read-write", 12},
      {"AssignFile() read-write", 10}, {"TFileStream write", 4},  {"AssignFile() write", 4},
  };
  const RunResults& results = recorder.Results();
  EXPECT_EQ(results.error, "");
  // This has to be an ASSERT: the loop below indexes six phases and would read past the end of a
  // shorter vector.
  ASSERT_EQ(results.phases.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const PhaseResults& phase = results.phases[i];
    const double rate = static_cast<double>(expected[i].bytes);
    SCOPED_TRACE(phase.label);
    EXPECT_EQ(phase.label, expected[i].label);
    EXPECT_EQ(phase.buffer_size, 4);
    ASSERT_EQ(phase.passes.size(), 2u);
    for (int n = 0; n < 2; ++n) {
      const PhaseResults::Pass& pass = phase.passes[n];
      // Passes are numbered from 1, while the vector's index starts at 0.
      EXPECT_EQ(pass.pass, n + 1);
      EXPECT_EQ(pass.bytes, expected[i].bytes);
      EXPECT_EQ(pass.nanoseconds, 1000);
      EXPECT_DOUBLE_EQ(pass.mb_per_s, rate);
      EXPECT_DOUBLE_EQ(pass.mib_per_s, rate * kMegabytesPerMebibyte);
      EXPECT_EQ(pass.test_file_cached, std::nullopt) << "a plain run doesn't measure it";
    }
    ASSERT_TRUE(phase.average);
    // The average is in milliseconds and the passes are in nanoseconds: 1000 ns is 0.001 ms.
    EXPECT_DOUBLE_EQ(phase.average->milliseconds, 0.001);
    EXPECT_DOUBLE_EQ(phase.average->mb_per_s, rate);
    EXPECT_DOUBLE_EQ(phase.average->mib_per_s, rate * kMegabytesPerMebibyte);
    // Computed from the recorded passes; the two have the same rate, so their mean is that rate
    // too.
    const auto statistics = phase.Statistics();
    ASSERT_TRUE(statistics);
    EXPECT_EQ(statistics->passes, 2u);
    EXPECT_DOUBLE_EQ(statistics->mean, rate);
  }
}

TEST_F(RecorderTest, TheTestFilesCacheStateWhereTheRunMeasuresIt) {
#ifdef _WIN32
  // The skip returns from the test body, so on Windows the rest is compiled but not run.
  GTEST_SKIP() << "Windows doesn't tell what the page cache holds";
#endif
  RunRecorder recorder(Inputs());
  RecorderHost host(recorder);
  host.buffer_size = "4";
  host.write_test = false;
  // Unlike the plain run above, this one is given options that make it measure the cache, so each
  // pass must carry a value.
  ASSERT_EQ(TestFile(host, test_file_, temp_file_, RunOptions{false, true}), RunEnd::Completed);
  for (const PhaseResults& phase : recorder.Results().phases) {
    ASSERT_EQ(phase.passes.size(), 1u);
    ASSERT_TRUE(phase.passes[0].test_file_cached) << phase.label;
    // Only the range from 0 to 1 is checked, since how much of a file stays in the page cache is
    // up to the system.
    EXPECT_GE(*phase.passes[0].test_file_cached, 0);
    EXPECT_LE(*phase.passes[0].test_file_cached, 1);
  }
}

// A sweep gives a phase per phase and size; a pass after an average, or of another phase or
// size, begins a new one; an average with no pass before it still stands as a phase.
TEST_F(RecorderTest, APhasePerPhaseAndBufferSize) {
  RunRecorder recorder(Inputs());
  RecorderHost host(recorder);
  host.passes = "2";
  // Sizes 4 and 8 with the two read phases give the first four expected entries, each with two
  // passes and an average.
  const SweepSettings settings{4, 8, SweepPhases(true, false), {}};
  ASSERT_EQ(SweepBufferSizes(host, test_file_, temp_file_, settings, [](const SweepRow&) {}),
            RunEnd::Completed);
  // The measurement holds a pointer to the phase, so the phase is taken by reference: a copy would
  // be gone when the lambda returns.
  const auto pass = [](const Phase& phase, std::int32_t size, int n) {
    return PassMeasurement{&phase, size, n, 10, 1000, 1000000000, 0.001L, 10, std::nullopt};
  };
  recorder.AddPass(pass(kBlockRead, 8, 1));  // after the average of the same phase and size
  // Here only the size changes, and on the next line only the phase, so each begins an entry. The
  // second kStreamRead pass matches the entry just begun and joins it, giving that one two passes.
  recorder.AddPass(pass(kBlockRead, 16, 1));
  recorder.AddPass(pass(kStreamRead, 16, 1));
  recorder.AddPass(pass(kStreamRead, 16, 2));
  // The latest entry is kStreamRead at 16, which this average doesn't match. It gets an entry of
  // its own with no passes, and the kStreamRead entry stays without an average.
  recorder.AddAverage({&kBlockWrite, 16, 0.001L, 10});

  const struct {
    const char* label;
    std::int64_t buffer_size;
    std::size_t passes;
    bool averaged;
  } expected[] = {
      {"TFileStream read", 4, 2, true},   {"AssignFile() read", 4, 2, true},
      {"TFileStream read", 8, 2, true},   {"AssignFile() read", 8, 2, true},
      {"AssignFile() read", 8, 1, false}, {"AssignFile() read", 16, 1, false},
      {"TFileStream read", 16, 2, false}, {"AssignFile() write", 16, 0, true},
  };
  const std::vector<PhaseResults>& phases = recorder.Results().phases;
  ASSERT_EQ(phases.size(), std::size(expected));
  for (std::size_t i = 0; i < phases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(phases[i].label, expected[i].label);
    EXPECT_EQ(phases[i].buffer_size, expected[i].buffer_size);
    EXPECT_EQ(phases[i].passes.size(), expected[i].passes);
    EXPECT_EQ(phases[i].average.has_value(), expected[i].averaged);
  }
  // The last entry has an average but no passes, and statistics come from passes alone.
  EXPECT_EQ(phases.back().Statistics(), std::nullopt);
}

TEST_F(RecorderTest, HowTheRunEndedInTheTextsTheUserSees) {
  const EReadError read("Cannot read \"t\"", "No data");
  const ERangeError range("Range check error");
  const EInterrupted interruption(2, "Interrupted by SIGINT");
  const std::runtime_error odd("odd");
  const struct {
    // The pointer is to the base class, so DescribeFailure has to tell the kinds apart by the
    // object's dynamic type. A read error keeps its message and cause apart; the range error and
    // the plain exception gain a full stop, the interruption doesn't.
    const std::exception* failure;
    const char* error;
    const char* cause;
  } cases[] = {
      {&read, "Cannot read \"t\"", "No data"},
      {&range, "Range check error.", ""},
      {&interruption, "Interrupted by SIGINT", ""},
      {&odd, "odd.", ""},
  };
  for (const auto& c : cases) {
    // Each case gets a new recorder, so no text is left over from the case before.
    RunRecorder recorder(Inputs());
    recorder.Failed(DescribeFailure(*c.failure));
    EXPECT_EQ(recorder.Results().error, c.error);
    EXPECT_EQ(recorder.Results().cause, c.cause);
  }
  for (const RunEnd end : {RunEnd::Completed, RunEnd::BlockOpenFailed}) {
    RunRecorder recorder(Inputs());
    recorder.Ended(end);
    // This end comes as a return value with no exception to describe, so the recorder supplies the
    // text itself.
    EXPECT_EQ(recorder.Results().error, end == RunEnd::Completed ? "" : "AssignFile(): IOError.");
    EXPECT_EQ(recorder.Results().cause, "");
  }
}

TEST_F(RecorderTest, FactsOfTheFilesAsTheyAreWhenAsked) {
  RunInputs inputs = Inputs();
  inputs.test_file = dir_.File("made.bin");  // not there yet
  RunRecorder recorder(inputs);
  // A copy, which keeps the facts as they were at this call; the later call assigns new ones.
  RunFacts facts = recorder.Results().facts;
  EXPECT_TRUE(std::regex_match(facts.started, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
      << facts.started;
  EXPECT_EQ(facts.host, HostName());
  EXPECT_EQ(facts.kernel, KernelName());
  EXPECT_EQ(facts.test_file.path, dir_.File("made.bin"));
  // The path is reported even though the file doesn't exist, but its file system can't be told
  // yet.
  EXPECT_EQ(facts.test_file.file_system, std::nullopt);
  EXPECT_EQ(facts.temp_folder.path, dir_.Path());

  // The file must exist before the facts are asked for again, or its file system would still be
  // missing.
  WriteFile(dir_.File("made.bin"), "x");
  recorder.TestFileIs(dir_.File("made.bin"));
  EXPECT_EQ(recorder.Results().inputs.test_file, dir_.File("made.bin"));
  facts = recorder.Results().facts;
  EXPECT_EQ(facts.test_file.path, dir_.File("made.bin"));
#ifdef _WIN32
  // The skip stands this far down so that the checks of paths, host and time above still run on
  // Windows.
  GTEST_SKIP() << "Windows tells nothing of file systems";
#endif
  ASSERT_TRUE(facts.test_file.file_system);
  EXPECT_FALSE(facts.test_file.file_system->type.empty());
  // Zero is allowed, as a full disk has no free bytes.
  EXPECT_GE(facts.test_file.file_system->free_bytes, 0);
  ASSERT_TRUE(facts.temp_folder.file_system);
  // The made file lies in the temporary folder itself, so both must report the same mount point.
  EXPECT_EQ(facts.temp_folder.file_system->mount_point, facts.test_file.file_system->mount_point);
}

}  // namespace
}  // namespace korvex::test
