// korvex-cli --sustained --device on real loop devices: a device is written only when
// --destroy-data-on names it (links followed) and nothing holds it; every refusal leaves every
// device's bytes as they were. And the case the device write is for: a stick that claims more
// than it keeps, a loop device over a FUSE file that wraps, told with its real capacity. Root
// only; every device, mount and file system is gone after each test.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/sustained/FuseDrive.h"

namespace korvex::test {
namespace {

using json = nlohmann::json;

constexpr std::int64_t kMiB = 1 << 20;
const std::string kTry = "Try 'korvex-cli --sustained --help' for more information.\n";

// 32 MiB that no run of Korvex writes: a device's bytes before any run.
std::string Kept() {
  std::string bytes(32 * kMiB, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST(SustainedDevice, ADeviceIsWrittenOnlyWhenTheFlagNamesItAndNothingHoldsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  const TempDir dir;
  LoopDevices loops(dir);
  const std::string kept = Kept();
  WriteFile(loops.Backing("a"), kept);
  WriteFile(loops.Backing("b"), kept);
  const std::string a = loops.Add("a", "32M");
  if (a.empty()) GTEST_SKIP() << "no loop device here: " << loops.Error();
  const std::string b = loops.Add("b", "32M");
  const std::string mounted = loops.Add("fs", "32M");
  const std::string parted = loops.Add("parted", "32M");
  ASSERT_FALSE(b.empty() || mounted.empty() || parted.empty()) << loops.Error();
  ASSERT_TRUE(loops.Mount("fs")) << loops.Error();
  ASSERT_TRUE(loops.Mount("parted", "part")) << loops.Error();
  WriteFile(loops.MountPoint("fs") + "/keep.txt", "kept");
  const std::string link = dir.File("stick");
  std::filesystem::create_symlink(a, link);

  const std::string refused = "Will not write \"" + a + "\": ";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--device", a},
       "korvex-cli: --device " + a + " destroys everything on it: name it with --destroy-data-on " +
           a + " as well to go on\n" + kTry},
      {{"--destroy-data-on", a, "--temp-path", dir.Path()},
       "korvex-cli: --destroy-data-on goes with --device, the device to write\n" + kTry},
      {{"--device", a, "--destroy-data-on", a, "--margin", "0"},
       "korvex-cli: --margin is for a file: leave it out with --device\n" + kTry},
      {{"--device", a, "--destroy-data-on", b},
       refused + "--destroy-data-on names \"" + b + "\", another device.\n"},
      {{"--device", link, "--destroy-data-on", loops.Backing("a")},
       refused + "--destroy-data-on names \"" + loops.Backing("a") +
           "\", a regular file, not a device.\n"},
      {{"--device", loops.Backing("a"), "--destroy-data-on", loops.Backing("a")},
       "Will not write \"" + loops.Backing("a") + "\": it is not a block device.\n"},
      {{"--device", mounted, "--destroy-data-on", mounted},
       "Will not write \"" + mounted + "\": it is mounted at " + loops.MountPoint("fs") + ".\n"},
      {{"--device", parted, "--destroy-data-on", parted},
       "Will not write \"" + parted + "\": its partition " +
           std::filesystem::path(parted).filename().string() + "p1 is mounted at " +
           loops.MountPoint("parted") + ".\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"--sustained", "fill"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const BinaryResult result = RunBinary(KORVEX_CLI, dir, arguments);
    EXPECT_EQ(result.exit_code, 64) << c.error;
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(result.out, "");
  }
  {
    // Another program holds it (as a file system or a swap area would): the run can't have it.
    const int held = open(a.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const BinaryResult result =
        RunBinary(KORVEX_CLI, dir, {"--sustained", "fill", "--device", a, "--destroy-data-on", a});
    close(held);
    EXPECT_EQ(result.exit_code, 64);
    EXPECT_EQ(result.err, refused +
                              "it is in use by a file system, a swap area or another program "
                              "(Device or resource busy)\n");
  }
  EXPECT_TRUE(ReadFile(loops.Backing("a")) == kept);
  EXPECT_TRUE(ReadFile(loops.Backing("b")) == kept);
  EXPECT_EQ(ReadFile(loops.MountPoint("fs") + "/keep.txt"), "kept");

  // Named by a link to it and by its own name: the whole device is written and checked.
  const BinaryResult result =
      RunBinary(KORVEX_CLI, dir,
                {"--sustained", "fill", "--device", link, "--destroy-data-on", a, "--queue-depth",
                 "4", "--format", "json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.err, testing::StartsWith("Sustained: direct I/O, 1.0 MiB blocks, Q4, 32.0 MiB "
                                              "written in " +
                                              a + " (block device)\n"));
  const json run = json::parse(result.out);
  EXPECT_EQ(run["inputs"]["file"], a);
  EXPECT_EQ(run["write"]["bytes"], 32 * kMiB);
  EXPECT_EQ(run["verify"]["verdict"], "good");
  EXPECT_EQ(run["verify"]["good"], 32 * kMiB);
  EXPECT_EQ(run["verify"]["apparent_capacity"], 32 * kMiB);
  EXPECT_FALSE(ReadFile(loops.Backing("a")) == kept);
  EXPECT_TRUE(ReadFile(loops.Backing("b")) == kept);
}

TEST(SustainedDevice, AStickThatKeepsLessThanItClaimsIsToldWithItsRealCapacity) {
  if (!FuseMissing().empty()) GTEST_SKIP() << FuseMissing();
  const TempDir dir;
  // The stick: a device of 128 MiB whose every address past 32 MiB lands on an earlier one, with
  // no page cache in the way (the FUSE file and the loop device both direct).
  const FuseDrive drive(dir, {"--capacity", "32M", "--apparent", "128M", "--beyond", "wrap",
                              "--linear", "--direct-io"});
  ASSERT_TRUE(drive.Mounted()) << drive.Error();
  LoopDevices loops(dir);
  const std::string stick = loops.Add("stick", "128M", drive.Path() + "/stick.img");
  if (stick.empty()) GTEST_SKIP() << "no loop device here: " << loops.Error();
  const BinaryResult result = RunBinary(KORVEX_CLI, dir,
                                        {"--sustained", "fill", "--device", stick,
                                         "--destroy-data-on", stick, "--format", "json"});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  const json run = json::parse(result.out);
  EXPECT_EQ(run["verify"]["verdict"], "wrap");
  EXPECT_EQ(run["verify"]["real_capacity"], 32 * kMiB);
  EXPECT_EQ(run["verify"]["apparent_capacity"], 128 * kMiB);
  EXPECT_EQ(run["verify"]["good"], 32 * kMiB);
  // The first block came back overwritten at the first look, at 64 MiB: no need to go on.
  EXPECT_TRUE(run["write"]["wrap_stop"]);
  EXPECT_LE(run["write"]["bytes"].get<std::int64_t>(), 65 * kMiB);
  EXPECT_THAT(result.err, testing::HasSubstr("korvex-cli: The drive failed the check: the drive "
                                             "wraps: it reads back the data of later offsets, so "
                                             "it keeps only 33554432 bytes (32.0 MiB).\n"));
}

}  // namespace
}  // namespace korvex::test
