// The sustained test's pieces: the block format's checks on hand-damaged blocks, the levels and
// cliff of synthetic rate series, the series and surface figures, the capacity verdict, and the
// passes on a real file with faults through FaultEnv.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/StopRequest.h"
#include "engine/sustained/BlockFormat.h"
#include "engine/sustained/BlockWorkers.h"
#include "engine/sustained/CapacityVerdict.h"
#include "engine/sustained/ChangePoints.h"
#include "engine/sustained/RateSeries.h"
#include "engine/sustained/SurfaceFigures.h"
#include "engine/sustained/SustainedPass.h"
#include "engine/sustained/SustainedRun.h"
#include "platform/errors/Exceptions.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "tests/support/Failures.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

constexpr std::uint64_t kRun = 0x1234'5678'9ABC'DEF0ull;
// 64 KiB is sixteen sectors of 4096 bytes. The tests below damage single sectors, so one bad
// sector leaves 65536 - 4096 = 61440 good bytes in its block.
constexpr std::size_t kBlock = 64 * 1024;
constexpr std::int64_t kMiB = 1 << 20;

// Builds a block as it should stand at this offset of the file. The offset has to be a multiple of
// kBlock, since the sequence number is the quotient: offset 196608 gives sequence 3.
std::vector<unsigned char> Block(std::uint64_t offset, std::uint64_t run = kRun) {
  std::vector<unsigned char> block(kBlock);
  MakeBlock(block.data(), kBlock, run, offset, offset / kBlock);
  return block;
}

TEST(BlockFormat, AGoodBlockPassesAndTheChecksumIsPinned) {
  const auto block = Block(0);
  VerifyTally tally;
  CheckBlock(block.data(), kBlock, kRun, 0, tally);
  EXPECT_EQ(tally.good, static_cast<std::int64_t>(kBlock));
  EXPECT_EQ(tally.Bad(), 0);
  // No bad byte is told by -1, because 0 is itself a valid offset.
  EXPECT_EQ(tally.first_bad, -1);
  // The same run id and offset give the same block on every system and build.
  EXPECT_EQ(BlockChecksum(block.data(), kBlock), 0x61e2fce80ed2f68ull);
}

// Each case spoils bytes of one sector only, and the whole sector must land in a single counter. A
// block at 3 * kBlock is used rather than the first, so that first_bad is proved to be an offset
// in the file and not in the block.
TEST(BlockFormat, EachDamageIsClassifiedWithItsFirstBadOffset) {
  const std::uint64_t at = 3 * kBlock;  // the block read back
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
    // A pointer to member picks the counter the case expects, so one loop can check every kind.
    std::int64_t VerifyTally::*kind;
    std::int64_t first_bad;
  };
  // Where a whole sector is replaced, first_bad is the sector's start. A flipped bit is located to
  // its byte: byte 5000 of the block at 196608 gives 201608, not the sector start 200704. That
  // holds for the header's bytes 25 and 47 too.
  const Case cases[] = {
      {"zeros", [](auto& b) { std::memset(b.data() + 8192, 0, 4096); }, &VerifyTally::zeros,
       static_cast<std::int64_t>(at) + 8192},
      {"erased", [](auto& b) { std::memset(b.data() + 4096, 0xFF, 4096); }, &VerifyTally::erased,
       static_cast<std::int64_t>(at) + 4096},
      {"flipped bit", [](auto& b) { b[5000] ^= 0x08; }, &VerifyTally::flipped,
       static_cast<std::int64_t>(at) + 5000},
      {"flipped bit in the first sector", [](auto& b) { b[100] ^= 0x01; }, &VerifyTally::flipped,
       static_cast<std::int64_t>(at) + 100},
      {"flipped bit in the header's sequence", [](auto& b) { b[25] ^= 0x40; },
       &VerifyTally::flipped, static_cast<std::int64_t>(at) + 25},
      {"flipped bit in the checksum", [](auto& b) { b[47] ^= 0x80; }, &VerifyTally::flipped,
       static_cast<std::int64_t>(at) + 47},
      {"moved from a later offset",
       [](auto& b) {
         // The sector is intact and of the same run, but was made for a place four blocks further
         // on. Only its position is wrong.
         const auto later = Block(7 * kBlock);
         std::memcpy(b.data() + 4096, later.data() + 4096, 4096);
       },
       &VerifyTally::moved, static_cast<std::int64_t>(at) + 4096},
      {"stale: another run's sector",
       [](auto& b) {
         // The offset is the right one and only the run id differs, which separates stale from
         // moved.
         const auto old = Block(at, 42);
         std::memcpy(b.data() + 12288, old.data() + 12288, 4096);
       },
       &VerifyTally::stale, static_cast<std::int64_t>(at) + 12288},
      {"garbage",
       [](auto& b) {
         // The fixed seed gives the same garbage in each run of the test.
         std::mt19937 random(7);
         for (int i = 0; i < 4096; ++i) b[16384 + i] = static_cast<unsigned char>(random());
       },
       &VerifyTally::garbage, static_cast<std::int64_t>(at) + 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = Block(at);
    c.damage(block);
    VerifyTally tally;
    CheckBlock(block.data(), kBlock, kRun, at, tally);
    EXPECT_EQ(tally.*c.kind, 4096);
    // Bad() equal to the one counter shows that the sector was not counted under a second kind as
    // well.
    EXPECT_EQ(tally.Bad(), 4096);
    EXPECT_EQ(tally.good, static_cast<std::int64_t>(kBlock) - 4096);
    EXPECT_EQ(tally.first_bad, c.first_bad);
  }
}

// The two damages sit in different sectors, 1 and 2, so neither hides the other. The period is the
// distance between where the moved sector was made for and where it was found: 131072 - 0. The
// mask 0x81 has two bits set, hence a count of 2.
TEST(BlockFormat, AMovedSectorGivesTheWrapPeriodAndFlippedBitsAreCounted) {
  auto block = Block(0);
  const auto later = Block(2 * kBlock);
  std::memcpy(block.data() + 4096, later.data() + 4096, 4096);  // from 2 blocks on
  block[9000] ^= 0x81;                                          // two bits
  VerifyTally tally;
  CheckBlock(block.data(), kBlock, kRun, 0, tally);
  EXPECT_EQ(tally.wrap_period, static_cast<std::int64_t>(2 * kBlock));
  EXPECT_EQ(tally.flipped_bits, 2);
}

// A noisy series of levels [(count, rate)], with outliers (stalls and bursts) among them.
std::vector<double> Series(std::mt19937& random, std::vector<std::pair<int, double>> levels,
                           double noise = 0.10, double outliers = 0.05) {
  // The noise is applied as a factor exp(g), so rates stay positive and scatter in proportion to
  // their level: 0.10 means about 10 % at 1000 as well as at 300.
  std::normal_distribution<double> gauss(0, noise);
  std::uniform_real_distribution<double> uniform(0, 1);
  std::vector<double> rates;
  for (const auto& [count, level] : levels) {
    for (int i = 0; i < count; ++i) {
      double rate = level * std::exp(gauss(random));
      // An outlier is a single sample, cut to 0.3 of its rate or doubled with even odds. The low
      // ones at level 1000 look just like the level of 300 after the cliff, so one sample must not
      // be enough to place it.
      if (uniform(random) < outliers) rate *= uniform(random) < 0.5 ? 0.3 : 2.0;
      rates.push_back(rate);
    }
  }
  return rates;
}

TEST(ChangePoints, TheCliffIsFoundNearWhereItIsAndNowhereElse) {
  // One generator runs through all the trials, so each gets different noise while the sequence as
  // a whole repeats. Adding or removing a draw changes every later trial.
  std::mt19937 random(26);
  int near = 0;
  for (int trial = 0; trial < 50; ++trial) {
    const int at = 100 + trial * 4;
    const RateLevels levels = FindLevels(Series(random, {{at, 1000}, {400 - at, 300}}));
    ASSERT_TRUE(levels.cliff) << trial;
    const auto found = static_cast<int>(levels.segments[*levels.cliff].from);
    // The comparison adds 1 for a cliff within two samples of the true place. Two of the 50 trials
    // may miss by more, but each must find some cliff.
    near += std::abs(found - at) <= 2;
  }
  EXPECT_GE(near, 48);
  for (int trial = 0; trial < 50; ++trial) {
    // The flat series is noisier than the ones with a cliff, 0.25 against 0.10 and with twice the
    // outliers, and still none of the 50 may show one.
    const RateLevels flat = FindLevels(Series(random, {{400, 800}}, 0.25, 0.10));
    EXPECT_FALSE(flat.cliff) << trial;
  }
}

TEST(ChangePoints, StepsStallsAndDeclinesAreNotTakenForCliffs) {
  std::mt19937 random(3);
  // A cliff, a recovery, then a throttle: the cliff is the first drop that never comes back.
  const RateLevels steps =
      FindLevels(Series(random, {{200, 2000}, {100, 400}, {100, 1200}, {100, 300}}));
  ASSERT_EQ(steps.segments.size(), 4u);
  ASSERT_TRUE(steps.cliff);
  EXPECT_NEAR(static_cast<double>(steps.segments[*steps.cliff].from), 200, 2);
  // A stall of 20 samples in the fast phase is a transient; the cliff is the real one.
  auto stalled = Series(random, {{300, 1000}, {100, 300}}, 0.05, 0);
  // Samples 100 to 103 drop to about 100, deeper than the lasting level of 300, so depth alone
  // would choose the wrong place. What sets them apart is that the rate returns.
  for (int i = 100; i < 104; ++i) stalled[i] *= 0.1;
  const RateLevels stall = FindLevels(stalled);
  ASSERT_TRUE(stall.cliff);
  EXPECT_NEAR(static_cast<double>(stall.segments[*stall.cliff].from), 300, 2);
  EXPECT_FALSE(stall.transients.empty());
  // A gradual decline in steps of 12 % is steps, no cliff.
  std::vector<std::pair<int, double>> decline;
  // The eight levels run from 1000 down to about 409. The whole fall is well over half, but no
  // single step is large enough to count.
  for (int k = 0; k < 8; ++k) decline.emplace_back(50, 1000 * std::pow(0.88, k));
  EXPECT_FALSE(FindLevels(Series(random, decline, 0.03, 0)).cliff);
}

TEST(RateSeries, SlicesAndStridesSpreadEachTransferOverItsTime) {
  // 1 MiB every 10 ms for 1 s, then every 40 ms.
  std::vector<TransferSample> samples;
  std::int64_t t = 0;
  for (int i = 1; i <= 150; ++i) {
    t += i <= 100 ? 10'000'000 : 40'000'000;
    // A sample holds the time of completion and the bytes done so far, not the bytes of that
    // transfer.
    samples.push_back({t, i * kMiB});
  }
  const auto slices = ByTime(samples, 250'000'000);
  // The transfers take 100 * 10 ms + 50 * 40 ms = 3 s, which is 12 slices of 250 ms. Slice 5
  // starts at 1.25 s, wholly in the slow part: 1 MiB per 40 ms is 25 MiB/s.
  ASSERT_EQ(slices.size(), 12u);
  EXPECT_NEAR(slices[0], 100.0 * kMiB, 1);
  EXPECT_NEAR(slices[5], 25.0 * kMiB, 1);
  const PositionSeries series = ByPosition(samples, 10 * kMiB);
  ASSERT_EQ(series.rates.size(), 15u);
  EXPECT_NEAR(series.rates[9], 100.0 * kMiB, 1);
  // Stride 9 ends at 100 MiB, exactly where the pace changes, so stride 10 is purely slow: 10 MiB
  // in 0.4 s.
  EXPECT_NEAR(series.rates[10], 25.0 * kMiB, 1);
  EXPECT_NEAR(series.ends[9], 1.0, 1e-9);
  // The last three readings, 100, 105 and 95, lie within 5 % of their mean. With 120 in place of
  // 105 the mean is 105 and 120 is some 14 % above it.
  EXPECT_TRUE(IsSteady({90, 100, 105, 95}, 3, 0.06));
  EXPECT_FALSE(IsSteady({90, 100, 120, 95}, 3, 0.06));
  // At 1 MiB a stride, 4096 MiB makes 4096 strides. One MiB more no longer fits that number, and
  // the stride doubles.
  EXPECT_EQ(StrideFor(4096 * kMiB, kMiB, 1), kMiB);
  EXPECT_EQ(StrideFor(4097 * kMiB, kMiB, 1), 2 * kMiB);
}

TEST(RateSeries, CompletionsInBunchesAtQueueDepthEightReadAsTheirRate) {
  // 8 blocks in flight at a time, done 1 µs apart every 8 ms: 1 MiB a ms, 1048.576 MB/s.
  std::vector<TransferSample> samples;
  for (int burst = 1; burst <= 64; ++burst) {
    for (int i = 0; i < 8; ++i) {
      samples.push_back({burst * 8'000'000 + i * 1'000, (8 * (burst - 1) + i + 1) * kMiB});
    }
  }
  // The stride must span a whole bunch. With strides of one block, seven of eight would seem to
  // take 1 µs and the eighth nearly 8 ms, and none would show the true rate.
  const std::int64_t stride = StrideFor(512 * kMiB, kMiB, 8);
  EXPECT_EQ(stride, 8 * kMiB);
  EXPECT_EQ(StrideFor(8192 * kMiB, kMiB, 8), 8 * kMiB);
  // Strides of 8 MiB would number 5000 here; at 16 MiB there are 2500.
  EXPECT_EQ(StrideFor(40000 * kMiB, kMiB, 8), 16 * kMiB);
  const PositionSeries series = ByPosition(samples, stride);
  ASSERT_EQ(series.rates.size(), 64u);
  for (std::size_t i = 1; i < series.rates.size(); ++i) {
    EXPECT_NEAR(series.rates[i], 1000.0 * kMiB, 0.01 * 1000 * kMiB) << i;
  }
}

TEST(SurfaceFigures, TheSlowRegionAndTheSlowestStretchLieWhereTheRateDrops) {
  PositionSeries series;
  series.stride = kMiB;
  for (int i = 0; i < 256; ++i) series.rates.push_back(i >= 64 && i < 96 ? 20.0 : 100.0 + i % 3);
  const SurfaceFigures figures = DescribeSurface(series, 8 * kMiB, 0.5);
  ASSERT_EQ(figures.slow_regions.size(), 1u);
  EXPECT_EQ(figures.slow_regions[0].from, 64 * kMiB);
  // The end is exclusive: the last slow stride is number 95, and 96 MiB is the offset just past
  // it.
  EXPECT_EQ(figures.slow_regions[0].to, 96 * kMiB);
  EXPECT_DOUBLE_EQ(figures.slow_regions[0].rate, 20);
  EXPECT_DOUBLE_EQ(figures.min, 20);
  EXPECT_EQ(figures.slowest_offset, 64 * kMiB);
  EXPECT_DOUBLE_EQ(figures.slowest_rate, 20);
  // Too short to be a region: a dip of 4 MiB.
  for (int i = 64; i < 96; ++i) series.rates[i] = i < 68 ? 20.0 : 100.0;
  EXPECT_TRUE(DescribeSurface(series, 8 * kMiB, 0.5).slow_regions.empty());
}

TEST(CapacityVerdict, WrapTailScatteredAndFullEarly) {
  VerifyTally wrap;
  wrap.good = 128 * kMiB;
  wrap.moved = 384 * kMiB;
  wrap.wrap_period = 128 * kMiB;
  // MarkBad is not called on this tally, so the verdict has to come from the moved bytes and the
  // wrap period, not from a bad range.
  EXPECT_EQ(JudgeCapacity(wrap, 512 * kMiB, 512 * kMiB, -1).kind, VerdictKind::Wrap);
  EXPECT_EQ(JudgeCapacity(wrap, 512 * kMiB, 512 * kMiB, -1).real, 128 * kMiB);
  VerifyTally tail;
  tail.good = 128 * kMiB;
  tail.zeros = 384 * kMiB;
  tail.MarkBad(128 * kMiB, 512 * kMiB);
  const CapacityVerdict bad_tail = JudgeCapacity(tail, 512 * kMiB, -1, -1);
  EXPECT_EQ(bad_tail.kind, VerdictKind::BadTail);
  EXPECT_EQ(bad_tail.real, 128 * kMiB);
  EXPECT_EQ(bad_tail.verified, 512 * kMiB);
  VerifyTally scattered;
  scattered.good = 512 * kMiB - 4096;
  scattered.flipped = 4096;
  // The range runs from a byte inside a sector to that sector's end, 245 * 4096 = 1003520. Good
  // data follows it, which is what keeps this from being a bad tail.
  scattered.MarkBad(1000000, 1003520);
  EXPECT_EQ(JudgeCapacity(scattered, 512 * kMiB, -1, -1).kind, VerdictKind::Scattered);
  VerifyTally fine;
  fine.good = 128 * kMiB;
  // This tally has no bad byte at all, so the verdict can only come from the sizes passed beside
  // it.
  const CapacityVerdict early = JudgeCapacity(fine, 128 * kMiB, 256 * kMiB, 128 * kMiB);
  EXPECT_EQ(early.kind, VerdictKind::FullEarly);
  EXPECT_EQ(early.real, 128 * kMiB);
  EXPECT_STREQ(VerdictName(early.kind), "full early");
}

SustainedInputs Small(const TempDir& folder) {
  SustainedInputs inputs;
  inputs.folder = folder.Path();
  // 4 MiB in blocks of 64 KiB makes 64 transfers a pass. The tests below derive their fault
  // offsets and sample counts from this.
  inputs.size = 4 * kMiB;
  inputs.block_size = kBlock;
  inputs.direct = false;  // the temp folder may be tmpfs
  inputs.slice_nanos = 1'000'000;
  inputs.margin = 0;
  return inputs;
}

TEST(SustainedRun, WritesChecksAndRemovesItsFile) {
  const TempDir folder;
  for (const unsigned depth : {1u, 4u}) {
    SustainedInputs inputs = Small(folder);
    inputs.queue_depth = depth;
    SustainedPlace told;
    const SustainedResults results =
        RunSustained(inputs, [&](const SustainedPlace& place) { told = place; });
    EXPECT_EQ(told.size, 4 * kMiB);
    EXPECT_EQ(results.write->bytes, 4 * kMiB);
    EXPECT_EQ(results.write->samples.size(), 64u);
    EXPECT_EQ(results.read->tally.good, 4 * kMiB);
    EXPECT_EQ(results.verdict->kind, VerdictKind::Good);
    EXPECT_TRUE(Names(folder.Path()).empty());
  }
}

TEST(SustainedRun, AFailedWriteEndsTheWriteWithItsOffsetAndWhatWasWrittenIsChecked) {
  const TempDir folder;
  for (const int code : {kIoError, kDiskFull}) {
    FaultEnv env;
    // Declared after env, so it is destroyed first and the fault environment outlives its use.
    const ScopedEnv scoped(env);
    // Calls are counted from 1, so the 11th write is block 10, at offset 655360, and ten whole
    // blocks precede it.
    env.FailNthOf(Call::QueuedWrite, 11, code);
    const SustainedResults results = RunSustained(Small(folder), [](const SustainedPlace&) {});
    EXPECT_EQ(results.write->failed_at, 10 * static_cast<std::int64_t>(kBlock));
    EXPECT_EQ(results.write->full, code == kDiskFull);
    EXPECT_THAT(results.write->error,
                testing::MatchesRegex("Cannot write file \".*korvex-sustained.bin\" at offset "
                                      "655360\\. .*"));
    EXPECT_EQ(results.read->tally.good, 10 * static_cast<std::int64_t>(kBlock));
    // The ten blocks that were written read back well in both cases. Only a full disk says
    // something about capacity; an I/O error leaves the verdict on the checked part as good.
    EXPECT_EQ(results.verdict->kind,
              code == kDiskFull ? VerdictKind::FullEarly : VerdictKind::Good);
    EXPECT_TRUE(Names(folder.Path()).empty());
  }
}

TEST(SustainedRun, AnUnreadableBlockIsCountedAndTheReadGoesOn) {
  const TempDir folder;
  FaultEnv env;
  const ScopedEnv scoped(env);
  // The fifth read is block 4. The other 63 blocks must still be checked, and because good ones
  // follow the gap, the verdict is scattered.
  env.FailNthOf(Call::QueuedRead, 5, kIoError);
  const SustainedResults results = RunSustained(Small(folder), [](const SustainedPlace&) {});
  EXPECT_EQ(results.read->tally.unreadable, static_cast<std::int64_t>(kBlock));
  EXPECT_EQ(results.read->tally.first_bad, 4 * static_cast<std::int64_t>(kBlock));
  EXPECT_EQ(results.read->tally.good, 4 * kMiB - static_cast<std::int64_t>(kBlock));
  EXPECT_EQ(results.verdict->kind, VerdictKind::Scattered);
}

TEST(SustainedRun, ProgressIsToldByPhaseUpToEachPassTotal) {
  const TempDir folder;
  SustainedInputs inputs = Small(folder);
  std::vector<PassProgress> told;
  inputs.progress = [&](const PassProgress& progress) { told.push_back(progress); };
  RunSustained(inputs, [](const SustainedPlace&) {});
  ASSERT_GE(told.size(), 2u);
  EXPECT_FALSE(told.front().reading);
  EXPECT_TRUE(told.back().reading);
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].total, 4 * kMiB);
    EXPECT_GT(told[i].done, 0);
    EXPECT_GE(told[i].rate, 0);
    // A phase ends at the last report or where the next one switches from writing to reading.
    // There the count must have reached the total; elsewhere it must strictly grow, so repeated
    // reports fail the test.
    const bool ends_phase = i + 1 == told.size() || told[i + 1].reading != told[i].reading;
    if (ends_phase) {
      EXPECT_EQ(told[i].done, 4 * kMiB) << i;
    } else {
      EXPECT_LT(told[i].done, told[i + 1].done) << i;
    }
  }
}

TEST(SustainedRun, AStopRequestEndsTheWriteAsASignalDoesAndRemovesTheFile) {
  const TempDir folder;
  SustainedInputs inputs = Small(folder);
  // Sixteen times the usual size, so that the write is still under way when the first progress
  // report asks for the stop.
  inputs.size = 64 * kMiB;
  StopRequest stop;
  inputs.stop = &stop;
  std::int64_t told = 0;
  inputs.progress = [&](const PassProgress& progress) {
    EXPECT_FALSE(progress.reading);
    told = progress.done;
    stop.Request();
  };
  EXPECT_THAT([&] { RunSustained(inputs, [](const SustainedPlace&) {}); },
              testing::ThrowsMessage<EInterrupted>("Stopped"));
  EXPECT_GT(told, 0);
  EXPECT_LT(told, 64 * kMiB);
  EXPECT_TRUE(Names(folder.Path()).empty());
}

// Every figure of a tally, to compare two.
std::vector<std::int64_t> Figures(const VerifyTally& t) {
  // A field added to VerifyTally must be added here too, or the comparison of the passes below
  // will not notice it.
  return {t.good,  t.moved,   t.zeros,      t.erased,    t.flipped,      t.flipped_bits,
          t.stale, t.garbage, t.unreadable, t.first_bad, t.last_bad_end, t.wrap_period};
}

TEST(SustainedPass, TheWorkersWriteAndCheckWhatOneThreadWould) {
  const TempDir folder;
  const std::string file = folder.File("pass.bin");
  constexpr std::int64_t kSize = 4 * kMiB;
  std::string written;
  for (std::int64_t at = 0; at < kSize; at += kBlock) {
    const auto block = Block(static_cast<std::uint64_t>(at));
    written.append(block.begin(), block.end());
  }
  // A flipped bit, a zeroed sector, a sector from later on, in three different blocks.
  std::string damaged = written;
  // The blocks hit are 1, 9 and 20. The moved sector is taken from the undamaged copy. Its kind
  // need not be spelled out, as the expected tally comes from CheckBlock itself, run over the same
  // bytes in file order.
  damaged[kBlock + 5000] ^= 0x10;
  std::fill_n(damaged.begin() + 9 * kBlock + 8192, 4096, '\0');
  std::copy_n(written.begin() + 40 * kBlock, 4096, damaged.begin() + 20 * kBlock + 4096);
  VerifyTally expected;
  for (std::int64_t at = 0; at < kSize; at += kBlock) {
    CheckBlock(reinterpret_cast<const unsigned char*>(damaged.data()) + at, kBlock, kRun,
               static_cast<std::uint64_t>(at), expected);
  }
  ASSERT_EQ(expected.Bad(), 3 * 4096);
  for (const unsigned workers : {0u, 1u, 3u}) {
    for (const unsigned depth : {1u, 4u}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, Q" + std::to_string(depth));
      // Emptied for each combination, since the round before left the damaged bytes, and a block
      // the write pass skipped could otherwise go unnoticed.
      WriteFile(file, "");
      const PassInputs pass{file, kSize, kBlock, depth, false, kRun, workers};
      EXPECT_EQ(WritePass(pass, {}).bytes, kSize);
      EXPECT_EQ(ReadFile(file), written);
      WriteFile(file, damaged);
      const PassResult read = ReadPass(pass, true);
      EXPECT_EQ(read.bytes, kSize);
      // With several workers blocks may finish out of order, yet figures that depend on order,
      // such as first_bad, must equal those of the single loop.
      EXPECT_EQ(Figures(read.tally), Figures(expected));
    }
  }
}

TEST(BlockWorkers, AFailedJobRaisesAtItsWaitAndWorkLeftDoesNotHoldTheEnd) {
  for (const unsigned threads : {0u, 2u}) {
    SCOPED_TRACE(threads);
    // Declared before the workers because their jobs write to it by reference, so it must outlive
    // them. Each job touches only its own element.
    std::vector<int> done(8);
    BlockWorkers workers(threads, 8, [&](unsigned slot) {
      if (slot == 3) throw std::runtime_error("slot 3");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++done[slot];
    });
    // Start has to return normally even for slot 3, with no threads as well as with two: the
    // failure may surface only at the wait for that slot.
    for (unsigned slot = 0; slot < 8; ++slot) workers.Start(slot);
    EXPECT_THROW(workers.Wait(3), std::runtime_error);
    workers.Wait(3);  // raised once
    // The wait has to precede the look at done[0], as with two threads the job runs on another
    // thread and sleeps first.
    workers.Wait(0);
    EXPECT_EQ(done[0], 1);
    // The rest is left queued: the workers end without doing it all.
  }
}

}  // namespace
}  // namespace korvex::test
