// Profile tests on real files in a temporary folder, through the page cache so that any file
// system serves: the figures add up, a write test changes only its own file and never its size,
// a read test changes nothing, and the file a profile makes is private, never one that was
// there, and gone afterwards.
#include "engine/profile/ProfileRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "engine/profile/MadeTestFile.h"
#include "engine/profile/ProfileRun.h"
#include "platform/Exceptions.h"
#include "platform/FaultEnv.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

constexpr std::int64_t kMiB = 1 << 20;

ProfileSettings Short() { return {20'000'000, 2}; }

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  return bytes;
}

TEST(ProfileRunner, FiguresOfEveryShapeAddUp) {
  TempDir dir;
  const std::string name = dir.File("data");
  WriteFile(name, Pattern(2 * kMiB));
  const IoFile file(name, IoFile::Access::ReadWrite, false);
  for (const ProfileTest test : {ProfileTest{4096, 1, 1, true}, ProfileTest{4096, 8, 1, true},
                                 ProfileTest{4096, 4, 3, true}, ProfileTest{65536, 4, 1, false}}) {
    for (const Direction direction : {Direction::Read, Direction::Write}) {
      const TestFigures figures = RunProfileTest(file, test, direction, Short());
      ASSERT_EQ(figures.passes.size(), 2u) << TestName(test);
      std::uint64_t transfers = 0;
      for (const PassFigures& pass : figures.passes) {
        EXPECT_GT(pass.transfers, 0) << TestName(test);
        EXPECT_EQ(pass.bytes, pass.transfers * test.block_size);
        EXPECT_EQ(pass.latency.Count(), static_cast<std::uint64_t>(pass.transfers));
        // A pass lasts its duration and ends with the transfers in flight.
        EXPECT_GE(pass.nanoseconds, Short().duration_nanos);
        EXPECT_GT(pass.MegabytesPerSecond(), 0);
        EXPECT_NEAR(pass.Iops() * test.block_size, pass.MegabytesPerSecond() * 1e6,
                    pass.MegabytesPerSecond());
        transfers += pass.transfers;
      }
      EXPECT_EQ(figures.latency.Count(), transfers);
    }
  }
  EXPECT_EQ(file.Size(), 2 * kMiB);
}

TEST(ProfileRunner, ReadsLeaveTheFileAsItWasAndWritesPutNewBytes) {
  TempDir dir;
  const std::string name = dir.File("data");
  const std::string before = Pattern(kMiB);
  WriteFile(name, before);
  {
    const IoFile file(name, IoFile::Access::Read, false);
    RunProfileTest(file, {4096, 4, 2, true}, Direction::Read, Short());
  }
  EXPECT_EQ(ReadFile(name), before);
  {
    const IoFile file(name, IoFile::Access::ReadWrite, false);
    RunProfileTest(file, {4096, 1, 1, false}, Direction::Write, Short());
  }
  const std::string after = ReadFile(name);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(after.substr(0, 4096), before.substr(0, 4096));
}

TEST(ProfileRunner, AFileSmallerThanOneBlockIsAnError) {
  TempDir dir;
  WriteFile(dir.File("small"), "abc");
  const IoFile file(dir.File("small"), IoFile::Access::Read, false);
  EXPECT_THAT([&] { RunProfileTest(file, {4096, 1, 1, true}, Direction::Read, Short()); },
              ThrowsMessage<EReadError>("Cannot read file \"" + dir.File("small") +
                                        "\". It is smaller than one block of 4096 bytes"));
}

TEST(MadeTestFile, PrivateFullSizeAndRemoved) {
  TempDir dir;
  std::string name;
  {
    MadeTestFile made(dir.Path(), 3 * kMiB, false);
    name = made.File().Name();
    struct stat info;
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 3 * kMiB);
    EXPECT_EQ(name.rfind(dir.Path() + "/korvex-profile-", 0), 0u);
  }
  EXPECT_FALSE(Exists(name));
}

// A link or another user's file under the name is left exactly as it was.
TEST(MadeTestFile, NeverTakesAnExistingName) {
  TempDir dir;
  const std::string name = dir.File("korvex-profile-" + std::to_string(getpid()) + ".tmp");
  WriteFile(dir.File("target"), "keep");
  ASSERT_EQ(symlink(dir.File("target").c_str(), name.c_str()), 0);
  EXPECT_THROW(MadeTestFile(dir.Path(), kMiB, false), EFCreateError);
  EXPECT_TRUE(Exists(name));
  EXPECT_EQ(ReadFile(dir.File("target")), "keep");
}

// A failure while making the file (here its flush) leaves nothing behind and no descriptor open.
TEST(MadeTestFile, AFailedFlushLeavesNothing) {
  TempDir dir;
  FaultEnv env;
  env.FailNthOf(Call::Sync, 1, EIO);
  {
    ScopedEnv scoped(env);
    EXPECT_THAT([&] { MadeTestFile made(dir.Path(), kMiB, false); },
                ThrowsMessage<EWriteError>(AllOf(StartsWith("Cannot write file \"" + dir.Path()),
                                                 HasSubstr("Input/output error"))));
  }
  EXPECT_TRUE(env.OpenDescriptors().empty());
  EXPECT_FALSE(Exists(dir.File("korvex-profile-" + std::to_string(getpid()) + ".tmp")));
}

TEST(ProfileRun, AUsersFileIsOnlyRead) {
  TempDir dir;
  const std::string before = Pattern(2 * kMiB);
  WriteFile(dir.File("mine"), before);
  ProfileRunInputs inputs{FindProfile("real"), dir.File("mine"), dir.Path(), kMiB, false,
                          {10'000'000, 1}};
  std::vector<std::string> seen;
  RunProfile(inputs, [&](const TestFigures& figures) {
    seen.push_back(TestName(figures.test) +
                   (figures.direction == Direction::Read ? " read" : " write"));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"SEQ1M Q1T1 read", "RND4K Q1T1 read"}));
  EXPECT_EQ(ReadFile(dir.File("mine")), before);
}

TEST(ProfileRun, AMadeFileIsReadThenWrittenPerTest) {
  TempDir dir;
  ProfileRunInputs inputs{FindProfile("real"), "", dir.Path(), 2 * kMiB, false, {10'000'000, 1}};
  std::vector<std::string> seen;
  RunProfile(inputs, [&](const TestFigures& figures) {
    seen.push_back(TestName(figures.test) +
                   (figures.direction == Direction::Read ? " read" : " write"));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"SEQ1M Q1T1 read", "SEQ1M Q1T1 write",
                                            "RND4K Q1T1 read", "RND4K Q1T1 write"}));
  EXPECT_FALSE(Exists(dir.File("korvex-profile-" + std::to_string(getpid()) + ".tmp")));
}

}  // namespace
}  // namespace korvex
