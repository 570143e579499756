// The buffer-size sweep: the chosen phases at every power-of-two size, a row of averages per
// size, no lines, and its failures before or during the sizes.
#include <cerrno>

#include "engine/BufferSweep.h"
#include "engine/Phases.h"
#include "platform/errors/Exceptions.h"
#include "tests/engine/EngineFixture.h"

namespace korvex::test {
namespace {

class SweepTest : public EngineTest {
 protected:
  RunEnd Sweep(std::int32_t from, std::int32_t to, bool all_methods, bool writes) {
    const SweepSettings settings{from, to, SweepPhases(all_methods, writes), {}};
    return SweepBufferSizes(host_, test_file_, temp_file_, settings,
                            [this](const SweepRow& row) { rows_.push_back(row); });
  }

  std::vector<SweepRow> rows_;
};

TEST_F(SweepTest, PhasesOfASweep) {
  using Phases = std::vector<const Phase*>;
  EXPECT_EQ(SweepPhases(false, true), (Phases{&kBlockRead, &kBlockWrite}));
  EXPECT_EQ(SweepPhases(true, true),
            (Phases{&kStreamRead, &kBlockRead, &kStreamWrite, &kBlockWrite}));
  EXPECT_EQ(SweepPhases(false, false), (Phases{&kBlockRead}));
  EXPECT_EQ(SweepPhases(true, false), (Phases{&kStreamRead, &kBlockRead}));
}

TEST_F(SweepTest, EverySizeGivesARowOfAveragesAndNoLine) {
  host_.passes = "2";
  ASSERT_EQ(Sweep(4, 16, true, true), RunEnd::Completed);
  // Every pass takes one microsecond: the reads rate the ten-byte test file, the raw writes of
  // size 0 one buffer of each size.
  ASSERT_EQ(rows_.size(), 3u);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::int32_t size = 4 << i;
    EXPECT_EQ(rows_[i].buffer_size, size);
    const double expected[] = {10, 10, static_cast<double>(size), static_cast<double>(size)};
    ASSERT_EQ(rows_[i].rates.size(), 4u);
    for (int phase = 0; phase < 4; ++phase) {
      EXPECT_NEAR(static_cast<double>(rows_[i].rates[phase]), expected[phase], 1e-9);
    }
  }
  EXPECT_TRUE(host_.Lines().empty());
  EXPECT_FALSE(host_.events.empty()) << "the host is pumped as in a run";
  EXPECT_EQ(ReadFile(test_file_), kTenBytes);
}

TEST_F(SweepTest, BadTextsAndATempFileThatIsTheTestFileFailBeforeAnyPass) {
  host_.passes = "x";
  EXPECT_THROW(Sweep(4, 8, false, true), EConvertError);
  host_.passes = "1";
  host_.raw_size = "y";
  EXPECT_THROW(Sweep(4, 8, false, true), EConvertError);
  EXPECT_EQ(env_.CallsOf(Call::Open), 0);
  EXPECT_EQ(Sweep(4, 8, false, false), RunEnd::Completed) << "the raw size is read only for writes";
  rows_.clear();
  host_.raw_size = "0";
  const SweepSettings settings{4, 8, SweepPhases(false, true), {}};
  EXPECT_THROW(SweepBufferSizes(host_, test_file_, test_file_, settings, [](const SweepRow&) {}),
               EFCreateError);
  EXPECT_EQ(ReadFile(test_file_), kTenBytes);
  EXPECT_TRUE(rows_.empty());
}

TEST_F(SweepTest, BlockOpenFailureEndsTheSweepAfterTheRowsSoFar) {
  env_.FailNthOf(Call::Open, 3, ENOENT);  // the block-file read's open at the second size
  EXPECT_EQ(Sweep(4, 16, false, true), RunEnd::BlockOpenFailed);
  ASSERT_EQ(rows_.size(), 1u);
  EXPECT_EQ(rows_[0].buffer_size, 4);
}

}  // namespace
}  // namespace korvex::test
