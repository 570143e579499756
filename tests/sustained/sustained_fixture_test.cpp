// korvex-cli --sustained on real file systems that misbehave as they were told to: the figures it
// finds (the cliff's position, the steps, the wrap point, the first bad offset, the slow region)
// checked against what the fixture was told, and the capacity verdict against f3write/f3read's
// on the same fixture. Root only; each fixture is mounted per test and gone after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/statvfs.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/LiveCli.h"
#include "tests/sustained/FuseDrive.h"

namespace korvex::test {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using json = nlohmann::json;

constexpr std::int64_t kMiB = 1 << 20;
constexpr double kMiBps = 1.048576;  // MB/s in a MiB/s

class SustainedFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = FuseMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
  }

  // Mounts the drive, or fails the test with the fixture's log.
  void Mount(const std::vector<std::string>& options) {
    drive_.reset();
    drive_.emplace(dir_, options);
    ASSERT_TRUE(drive_->Mounted()) << drive_->Error();
  }

  // korvex-cli --sustained on the drive with JSON output, and the document.
  json Run(const std::vector<std::string>& options, int expected_exit = 0) {
    std::vector<std::string> arguments{"--temp-path", drive_->Path(), "--format", "json"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    last_ = RunBinary(KORVEX_CLI, dir_, arguments);
    EXPECT_EQ(last_.exit_code, expected_exit) << last_.err;
    if (last_.out.empty()) return json::object();
    return json::parse(last_.out);
  }

  // The mount holds nothing: the run's file is gone. A file removed while the kernel still holds
  // it (an io_uring is released a moment after its close) shows as .fuse_hidden* until then.
  void ExpectEmpty() const {
    for (int tenth = 0; tenth < 30 && !Names(drive_->Path()).empty(); ++tenth) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(Names(drive_->Path()).empty());
  }

  TempDir dir_;
  std::optional<FuseDrive> drive_;
  BinaryResult last_;
};

TEST_F(SustainedFixture, TheCliffIsWhereTheDriveWasToldToSlowDown) {
  for (const int depth : {1, 4}) {
    SCOPED_TRACE(depth);
    // Fresh each time: the drive slows down by the bytes written since it was mounted.
    Mount({"--write-steps", "128M,64M=32M"});
    const json run = Run({"--sustained", "128M", "--margin", "0", "--slice", "0.1", "--queue-depth",
                          std::to_string(depth), "--no-verify"});
    const json& cliff = run["write"]["cliff"];
    ASSERT_TRUE(cliff["found"]);
    // One stride (1 MiB here) either way, and the transfers in flight early.
    EXPECT_GE(cliff["offset"].get<std::int64_t>(), 64 * kMiB - (1 + depth) * kMiB);
    EXPECT_LE(cliff["offset"].get<std::int64_t>(), 64 * kMiB + kMiB);
    EXPECT_NEAR(cliff["fast_mb_per_s"].get<double>(), 128 * kMiBps, 128 * kMiBps * 0.05);
    EXPECT_NEAR(cliff["after_mb_per_s"].get<double>(), 32 * kMiBps, 32 * kMiBps * 0.05);
    EXPECT_NEAR(cliff["seconds"].get<double>(), 0.5, 0.1);
    EXPECT_EQ(run["write"]["steps"].size(), 0u);
    EXPECT_THAT(last_.notes,
                testing::Contains("Note: direct I/O on fuse.fuse_drive reaches the file system's "
                                  "daemon, which may keep the data in a cache of its own."));
    ExpectEmpty();
  }
}

TEST_F(SustainedFixture, ARecoveryAndAThrottleAfterTheCliffAreSteps) {
  Mount({"--write-steps", "128M,32M=32M,64M=96M,96M=24M"});
  const json run = Run({"--sustained", "128M", "--margin", "0", "--no-verify"});
  const json& write = run["write"];
  ASSERT_EQ(write["segments"].size(), 4u) << write["segments"];
  EXPECT_NEAR(write["cliff"]["offset"].get<double>(), 32.0 * kMiB, kMiB);
  ASSERT_EQ(write["steps"].size(), 2u);
  EXPECT_EQ(write["steps"][0]["kind"], "recovery");
  EXPECT_NEAR(write["steps"][0]["offset"].get<double>(), 64.0 * kMiB, kMiB);
  EXPECT_NEAR(write["steps"][0]["mb_per_s"].get<double>(), 96 * kMiBps, 96 * kMiBps * 0.05);
  EXPECT_EQ(write["steps"][1]["kind"], "throttle");
  EXPECT_NEAR(write["steps"][1]["offset"].get<double>(), 96.0 * kMiB, kMiB);
  EXPECT_NEAR(write["cliff"]["end_mb_per_s"].get<double>(), 24 * kMiBps, 24 * kMiBps * 0.05);
}

TEST_F(SustainedFixture, TheSteadyStopEndsAFillOnceTheRateHoldsAfterTheCliff) {
  Mount({"--write-steps", "128M,32M=32M", "--capacity", "512M", "--beyond", "enospc"});
  const json run = Run({"--sustained", "fill", "--margin", "16M", "--slice", "0.1",
                        "--until-steady", "5:1", "--no-verify"});
  EXPECT_TRUE(run["write"]["steady_stop"]);
  EXPECT_LT(run["write"]["bytes"].get<std::int64_t>(), 128 * kMiB);
  EXPECT_NEAR(run["write"]["cliff"]["after_mb_per_s"].get<double>(), 32 * kMiBps,
              32 * kMiBps * 0.05);
  ExpectEmpty();
}

TEST_F(SustainedFixture, EachGibHasItsRateInTheJsonTheCsvAndTheChart) {
  // 512 MiB/s for the first GiB, 256 MiB/s for the second (the fixture falls behind its pace
  // when the machine is busy, so only the order and each GiB's own sum are checked).
  Mount({"--write-steps", "512M,1G=256M"});
  const std::string chart = dir_.File("gib.svg");
  const json run = Run({"--sustained", "2G", "--margin", "0", "--no-verify", "--chart", chart});
  const json& per_gib = run["write"]["per_gib"];
  EXPECT_EQ(per_gib["bytes"], 1024 * kMiB);
  ASSERT_EQ(per_gib["mb_per_s"].size(), 2u);
  // A GiB's rate is its 1024 strides' time summed: the harmonic mean of their rates.
  const json& strides = run["write"]["strides"]["mb_per_s"];
  ASSERT_EQ(strides.size(), 2048u);
  for (std::size_t gib = 0; gib < 2; ++gib) {
    double seconds_per_mb = 0;
    for (std::size_t i = gib * 1024; i < (gib + 1) * 1024; ++i) {
      seconds_per_mb += 1 / strides[i].get<double>();
    }
    EXPECT_NEAR(per_gib["mb_per_s"][gib].get<double>(), 1024 / seconds_per_mb, 1e-6 * 1024);
  }
  EXPECT_LT(per_gib["mb_per_s"][1].get<double>(), 0.8 * per_gib["mb_per_s"][0].get<double>());
  // The chart draws them as a step a GiB over the strides' curve.
  EXPECT_THAT(ReadFile(chart), MatchesRegex("(.|\n)*<polyline class=\"per-gib\"[^>]* points=\""
                                            "([0-9]+,[0-9]+ ){4}\"/>(.|\n)*"));
  ExpectEmpty();

  Mount({"--write-steps", "512M,1G=256M"});
  const BinaryResult csv = RunBinary(KORVEX_CLI, dir_,
                                     {"--sustained", "2G", "--margin", "0", "--no-verify",
                                      "--temp-path", drive_->Path(), "--format", "csv"});
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  // No read: its column is empty.
  std::smatch rows;
  ASSERT_TRUE(std::regex_search(csv.out, rows,
                                std::regex("\n\ngib,write_mb_per_s,read_mb_per_s\n"
                                           "1,([0-9.]+),\n2,([0-9.]+),\n$")))
      << csv.out;
  EXPECT_LT(std::stod(rows[2]), 0.8 * std::stod(rows[1]));
  ExpectEmpty();
}

TEST_F(SustainedFixture, CompareSetsTwoDrivesCliffsAndSteadyRatesSideBySide) {
  const std::string history = dir_.File("runs.jsonl");
  for (const char* after : {"32M", "24M"}) {
    Mount({"--write-steps", std::string("128M,32M=") + after});
    Run({"--sustained", "64M", "--margin", "0", "--slice", "0.1", "--history", history});
  }
  const BinaryResult compared =
      RunBinary(KORVEX_CLI, dir_, {"compare", history + ":1", history + ":2"});
  ASSERT_EQ(compared.exit_code, 0) << compared.err;
  // 128 MiB/s = 134.2 MB/s until 32 MiB (0.25 s) on both (less on a busy machine); then 33.6
  // and 25.2 MB/s.
  EXPECT_THAT(compared.out, testing::ContainsRegex(
                                "\nFast phase MB/s +1[0-9]{2}\\.[0-9] +1[0-9]{2}\\.[0-9] +- +- +-\n"
                                "Cliff at +3[12]\\.0 MiB, 0\\.[0-9]{2} s +3[12]\\.0 MiB, "
                                "0\\.[0-9]{2} s +- +- +-\n"
                                "Steady MB/s +3[34]\\.[0-9] \\[[0-9.]+, [0-9.]+\\] +2[45]\\.[0-9] "
                                "\\[[0-9.]+, [0-9.]+\\] +0\\.7[0-9]+ +0\\.[0-9]+\\.\\.0\\.[0-9]+ "
                                "+slower\n"
                                "Check +good, 64\\.0 MiB verified +good, 64\\.0 MiB verified"))
      << compared.out;
}

// What f3write then f3read say of the drive, as their summary's sector counts (512 bytes each).
struct F3Summary {
  std::int64_t ok = -1;
  std::int64_t lost = -1;
  std::int64_t overwritten = -1;
};

F3Summary RunF3(const TempDir& dir, const std::string& mount) {
  F3Summary summary;
  if (RunBinary("/usr/bin/f3write", dir, {mount}).exit_code != 0) return summary;
  const BinaryResult read = RunBinary("/usr/bin/f3read", dir, {mount});
  std::smatch match;
  const auto sectors = [&](const char* label) -> std::int64_t {
    const std::regex pattern(std::string(label) + ":.*\\(([0-9]+) sectors\\)");
    return std::regex_search(read.out, match, pattern) ? std::stoll(match[1]) : -1;
  };
  summary.ok = sectors("Data OK");
  summary.lost = sectors("Data LOST");
  summary.overwritten = sectors("Overwritten");
  return summary;
}

TEST_F(SustainedFixture, AWrappingDriveIsToldWithItsRealCapacityAsF3TellsIt) {
  Mount({"--capacity", "32M", "--apparent", "128M", "--beyond", "wrap"});
  const json run = Run({"--sustained", "fill", "--margin", "16M", "--queue-depth", "4"}, 1);
  const json& verify = run["verify"];
  EXPECT_EQ(verify["verdict"], "wrap");
  EXPECT_EQ(verify["real_capacity"], 32 * kMiB);
  EXPECT_EQ(verify["apparent_capacity"], 128 * kMiB);
  EXPECT_EQ(verify["first_bad_offset"], 0);
  EXPECT_EQ(verify["good"], 32 * kMiB);
  EXPECT_EQ(verify["moved"], run["write"]["bytes"].get<std::int64_t>() - 32 * kMiB);
  EXPECT_THAT(last_.err, HasSubstr("korvex-cli: The drive failed the check: the drive wraps: it "
                                   "reads back the data of later offsets, so it keeps only "
                                   "33554432 bytes (32.0 MiB).\n"));
  ExpectEmpty();
  if (!Installed("/usr/bin/f3write")) GTEST_SKIP() << "f3 is missing: no comparison";
  const F3Summary f3 = RunF3(dir_, drive_->Path());
  EXPECT_EQ(f3.ok * 512, verify["good"].get<std::int64_t>());
  EXPECT_GT(f3.overwritten, 0);
  EXPECT_EQ(f3.lost, f3.overwritten);
}

TEST_F(SustainedFixture, AFillOfAWrappingDriveStopsSoonAfterTheWrap) {
  // It claims 2 GiB and keeps 32 MiB: the first block comes back overwritten at the first check,
  // at 64 MiB.
  Mount({"--capacity", "32M", "--apparent", "2G", "--beyond", "wrap"});
  const json run = Run({"--sustained", "fill", "--margin", "16M", "--queue-depth", "4"}, 1);
  EXPECT_TRUE(run["write"]["wrap_stop"]);
  EXPECT_GE(run["write"]["bytes"].get<std::int64_t>(), 64 * kMiB);
  EXPECT_LE(run["write"]["bytes"].get<std::int64_t>(), 64 * kMiB + 4 * kMiB);
  EXPECT_EQ(run["verify"]["real_capacity"], 32 * kMiB);
  EXPECT_EQ(run["verify"]["verdict"], "wrap");
  ExpectEmpty();
}

TEST_F(SustainedFixture, FlippedBitsAreFoundAtTheirOffsetsAsF3FindsThem) {
  // A drive of 96M, so f3write fills no more.
  Mount({"--flip", "1000000/3,20971520/0,41943100/1", "--apparent", "96M"});
  const json run = Run({"--sustained", "64M", "--margin", "0"}, 1);
  const json& verify = run["verify"];
  EXPECT_EQ(verify["verdict"], "scattered");
  EXPECT_EQ(verify["first_bad_offset"], 1000000);
  EXPECT_EQ(verify["flipped_bits"], 3);
  EXPECT_EQ(verify["flipped"], 3 * 4096);
  EXPECT_EQ(verify["good"], 64 * kMiB - 3 * 4096);
  ExpectEmpty();
  if (!Installed("/usr/bin/f3write")) GTEST_SKIP() << "f3 is missing: no comparison";
  // f3 tells bad 512-byte sectors: one a flipped bit, as Korvex tells one 4K sector a bit.
  EXPECT_EQ(RunF3(dir_, drive_->Path()).lost, 3);
}

TEST_F(SustainedFixture, DroppedWritesAreABadTailFromTheirFirstOffset) {
  for (const char* beyond : {"zeros", "garbage"}) {
    SCOPED_TRACE(beyond);
    Mount({"--capacity", "32M", "--apparent", "128M", "--beyond", beyond});
    const json run = Run({"--sustained", "64M", "--margin", "0", "--queue-depth", "4"}, 1);
    const json& verify = run["verify"];
    EXPECT_EQ(verify["verdict"], "bad tail");
    EXPECT_EQ(verify["real_capacity"], 32 * kMiB);
    EXPECT_EQ(verify["first_bad_offset"], 32 * kMiB);
    EXPECT_EQ(verify[beyond], 32 * kMiB);
    ExpectEmpty();
  }
}

TEST_F(SustainedFixture, TheSlowRegionOfTheSurfaceIsWhereReadsWereSlowed) {
  Mount({"--slow-read", "16M:32M=20M"});
  const json run = Run({"--sustained", "64M", "--margin", "0", "--stretch", "4M"});
  const json& regions = run["surface"]["slow_regions"];
  ASSERT_EQ(regions.size(), 1u) << regions;
  EXPECT_NEAR(regions[0]["from"].get<double>(), 16.0 * kMiB, kMiB);
  EXPECT_NEAR(regions[0]["to"].get<double>(), 32.0 * kMiB, kMiB);
  EXPECT_NEAR(regions[0]["mb_per_s"].get<double>(), 20 * kMiBps, 20 * kMiBps * 0.05);
  const auto slowest = run["surface"]["slowest_stretch"]["offset"].get<std::int64_t>();
  EXPECT_GE(slowest, 16 * kMiB - kMiB);
  EXPECT_LE(slowest, 28 * kMiB + kMiB);
  EXPECT_EQ(run["verify"]["verdict"], "good");
}

TEST_F(SustainedFixture, AFullDriveAFailedWriteAndAReadOnlyOneAreClearFailures) {
  Mount({"--capacity", "32M", "--apparent", "64M", "--beyond", "enospc"});
  const json full = Run({"--sustained", "fill", "--margin", "8M"}, 1);
  EXPECT_EQ(full["verify"]["verdict"], "full early");
  EXPECT_EQ(full["verify"]["real_capacity"], 32 * kMiB);
  EXPECT_THAT(full["error"].get<std::string>(),
              MatchesRegex("Cannot write file \".*/korvex-sustained.bin\" at offset 33554432\\. "
                           "No space left on device"));
  EXPECT_THAT(last_.err, HasSubstr("The drive was full before the size asked for.\n"));
  ExpectEmpty();

  Mount({"--eio-write", "8M:9M"});
  const json eio = Run({"--sustained", "16M", "--margin", "0"}, 1);
  EXPECT_THAT(eio["error"].get<std::string>(),
              MatchesRegex("Cannot write file \".*/korvex-sustained.bin\" at offset 8388608\\. "
                           "Input/output error"));
  EXPECT_EQ(eio["write"]["bytes"], 8 * kMiB);
  EXPECT_EQ(eio["verify"]["good"], 8 * kMiB);
  ExpectEmpty();

  Mount({"--ro"});
  const json read_only = Run({"--sustained", "16M", "--margin", "0"}, 1);
  EXPECT_THAT(read_only["error"].get<std::string>(),
              MatchesRegex("Cannot create file \".*/korvex-sustained.bin\"\\. Read-only file "
                           "system\\.?"));
  ExpectEmpty();
}

TEST_F(SustainedFixture, CtrlCInAFillRemovesTheFile) {
  Mount({"--write-steps", "16M", "--capacity", "256M", "--beyond", "enospc"});
  LiveCli cli({"--sustained", "fill", "--margin", "16M", "--temp-path", drive_->Path()},
              dir_.File("err.txt"));
  ASSERT_TRUE(cli.WaitFor("Sustained: "));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Wait(), 130);
  EXPECT_THAT(ReadFile(dir_.File("err.txt")), HasSubstr("Interrupted by SIGINT"));
  ExpectEmpty();
}

// The free bytes of the file system that holds `folder`, or -1.
std::int64_t FreeBytes(const std::string& folder) {
  struct statvfs space;
  if (statvfs(folder.c_str(), &space) != 0) return -1;
  return static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
}

// FreeBytes once the kernel has let go of a removed file (an io_uring gives its files back a
// moment after the process ends): `before` again, or what it is after five seconds.
std::int64_t FreeBytesBackTo(const std::string& folder, std::int64_t before) {
  std::int64_t now = FreeBytes(folder);
  for (int tenth = 0; tenth < 50 && now != before; ++tenth) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    now = FreeBytes(folder);
  }
  return now;
}

TEST(SustainedLoop, OnARealExt4AFillLeavesNoFullDriveAndRefusalsMakeNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  const TempDir dir;
  LoopDevices loops(dir);
  if (loops.Add("rw", "128M").empty()) GTEST_SKIP() << "no loop device here: " << loops.Error();
  ASSERT_TRUE(loops.Mount("rw")) << loops.Error();
  ASSERT_FALSE(loops.Add("ro", "32M").empty()) << loops.Error();
  ASSERT_TRUE(loops.Mount("ro", "ro")) << loops.Error();
  const std::string rw = loops.MountPoint("rw");
  const std::string ro = loops.MountPoint("ro");
  const std::int64_t free = FreeBytes(rw);

  // A read-only file system refuses the file: nothing is made.
  const BinaryResult read_only =
      RunBinary(KORVEX_CLI, dir, {"--sustained", "8M", "--margin", "0", "--temp-path", ro});
  EXPECT_EQ(read_only.exit_code, 1);
  EXPECT_THAT(read_only.err, HasSubstr("Cannot create file \"" + ro +
                                       "/korvex-sustained.bin\". Read-only file system.\n"));
  EXPECT_EQ(Names(ro), std::vector<std::string>{"lost+found"});

  // A size one MiB more than the free space is refused before anything is made.
  const std::string too_much = std::to_string(free / kMiB + 1) + "M";
  const BinaryResult refused =
      RunBinary(KORVEX_CLI, dir, {"--sustained", too_much, "--margin", "0", "--temp-path", rw});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "Cannot write " + std::to_string(free / kMiB + 1) + " MiB in \"" + rw +
                             "\": " + std::to_string(free / kMiB) +
                             " MiB free and 0 MiB kept free. Use fill, a smaller size or another "
                             "folder.\n");
  EXPECT_EQ(Names(rw), std::vector<std::string>{"lost+found"});

  // A fill to the last whole block: checked, removed, and the free space back as it was.
  const BinaryResult fill = RunBinary(
      KORVEX_CLI, dir, {"--sustained", "fill", "--margin", "0", "--temp-path", rw, "--format",
                        "json"});
  ASSERT_EQ(fill.exit_code, 0) << fill.err;
  const json run = json::parse(fill.out);
  EXPECT_EQ(run["write"]["bytes"], free / kMiB * kMiB);
  EXPECT_EQ(run["verify"]["verdict"], "good");
  EXPECT_EQ(Names(rw), std::vector<std::string>{"lost+found"});
  EXPECT_EQ(FreeBytesBackTo(rw, free), free);

  // Ctrl-C as the fill begins (the throttled FUSE drive's test sends it in the middle): the same.
  LiveCli cli({"--sustained", "fill", "--margin", "0", "--temp-path", rw}, dir.File("err.txt"));
  ASSERT_TRUE(cli.WaitFor("Sustained: "));
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Wait(), 130);
  EXPECT_THAT(ReadFile(dir.File("err.txt")), HasSubstr("Interrupted by SIGINT"));
  EXPECT_EQ(Names(rw), std::vector<std::string>{"lost+found"});
  EXPECT_EQ(FreeBytesBackTo(rw, free), free);
}

TEST(SustainedLoop, AFileSystemFilledByAnotherProgramIsNoFakeDrive) {
  if (geteuid() != 0) GTEST_SKIP() << "the loop device needs root";
  const TempDir dir;
  const ThrottledLoop loop(dir, "128M", 20 * kMiB);
  if (!loop.Ready()) GTEST_SKIP() << "no loop device or blkio throttle here: " << loop.Error();
  // A second from the start (20 MiB written of 64), another program takes all but 8 MiB of what
  // is free: the write runs out of space, and the file system says so.
  BinaryResult filled{};
  std::thread other([&] {
    const TempDir own;  // RunBinary's output files apart from the run's
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::int64_t free = FreeBytes(loop.Path());
    filled = RunBinary("/usr/bin/fallocate", own,
                       {"-l", std::to_string(free - 8 * kMiB), loop.Path() + "/other.bin"});
  });
  const BinaryResult result =
      loop.Run(KORVEX_CLI, {"--sustained", "64M", "--margin", "0", "--temp-path", loop.Path(),
                            "--format", "json"});
  other.join();
  ASSERT_EQ(filled.exit_code, 0) << filled.err;
  EXPECT_EQ(result.exit_code, 1);
  const json run = json::parse(result.out);
  EXPECT_TRUE(run["write"]["full"]);
  EXPECT_LT(run["write"]["bytes"].get<std::int64_t>(), 64 * kMiB);
  EXPECT_THAT(run["error"].get<std::string>(), HasSubstr("No space left on device"));
  EXPECT_THAT(result.err, HasSubstr("The drive was full before the size asked for.\n"));
  // What was written reads back whole: the drive kept all it took, so it failed no check.
  EXPECT_EQ(run["verify"]["verdict"], "good");
  EXPECT_THAT(result.err, testing::Not(HasSubstr("failed the check")));
  EXPECT_EQ(Names(loop.Path()), (std::vector<std::string>{"lost+found", "other.bin"}));
}

TEST(SustainedLoop, AThrottledLoopDeviceWritesDirectAtItsThrottle) {
  if (geteuid() != 0) GTEST_SKIP() << "the loop device needs root";
  const TempDir dir;
  const ThrottledLoop loop(dir, "256M", 20 * kMiB);
  if (!loop.Ready()) GTEST_SKIP() << "no loop device or blkio throttle here: " << loop.Error();
  const BinaryResult result =
      loop.Run(KORVEX_CLI, {"--sustained", "32M", "--margin", "0", "--temp-path", loop.Path(),
                            "--format", "json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr("Sustained: direct I/O"));
  const json run = json::parse(result.out);
  EXPECT_NEAR(run["write"]["mb_per_s"].get<double>(), 20 * kMiBps, 20 * kMiBps * 0.10);
  EXPECT_EQ(run["verify"]["verdict"], "good");
  EXPECT_TRUE(Names(loop.Path()).size() <= 1u);  // lost+found alone
}

}  // namespace
}  // namespace korvex::test
