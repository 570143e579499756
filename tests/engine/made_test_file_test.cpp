// The test file a run makes for itself: its size, bytes that don't compress, its mode, its
// removal on every path, and the space check before anything is written.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/MadeTestFile.h"
#include "platform/errors/Exceptions.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "tests/support/Failures.h"
#include "tests/support/Pattern.h"
#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

using ::testing::Contains;
using ::testing::ThrowsMessage;

class MadeTestFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  const std::string temp_path_ = dir_.File("");
  // The made file's name as a pattern.
  const std::string made_name_ = Literal(temp_path_) + "korvex-testfile-[0-9a-f]{12}\\.bin";
};

TEST_F(MadeTestFileTest, IsRandomBytesOfTheSizeForItsOwnerOnly) {
  constexpr std::int64_t kSize = (std::int64_t{9} << 20) + 123;  // more than two pieces, and a part
  std::vector<std::int64_t> written;
  std::string name;
  {
    const MadeTestFile made(temp_path_, kSize, 0, [&](std::int64_t done, std::int64_t size) {
      EXPECT_EQ(size, kSize);
      written.push_back(done);
    });
    name = made.Name();
    EXPECT_THAT(name, MatchesPattern(made_name_));
    EXPECT_EQ(std::filesystem::file_size(Utf8Path(name)), kSize);
#ifndef _WIN32  // the mode, and the host's gzip
    struct stat info;
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // A compressor gets less than 1% out of it: no run of zeros, no repeated piece.
    const BinaryResult packed = RunBinary("/bin/gzip", dir_, {"-9", "-c", name});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_GT(static_cast<double>(packed.out.size()), 0.99 * kSize);
#endif
  }
  EXPECT_EQ(written, (std::vector<std::int64_t>{4 << 20, 8 << 20, kSize}));
  EXPECT_FALSE(Exists(name));
#ifndef _WIN32
  EXPECT_THAT(Names(dir_.Path()), Contains("stdout.txt"));  // gzip's output; nothing of ours is left
  EXPECT_EQ(Names(dir_.Path()).size(), 2u);             // stdout.txt and stderr.txt
#else
  EXPECT_TRUE(Names(dir_.Path()).empty());
#endif
}

TEST_F(MadeTestFileTest, TwoFilesDiffer) {
  const MadeTestFile first(temp_path_, 4096, 0, {});
  const MadeTestFile second(temp_path_, 4096, 0, {});
  EXPECT_NE(first.Name(), second.Name());
  EXPECT_NE(ReadFile(first.Name()), ReadFile(second.Name()));
}

#ifndef _WIN32  // the file system's free space, which Windows runs don't ask
// The check counts the file, what the run writes beside it and a tenth of both, before anything
// is written.
TEST_F(MadeTestFileTest, RefusesADriveWithoutRoomBeforeWriting) {
  constexpr std::int64_t kHuge = std::int64_t{1} << 60;  // 1 EiB: more than any test machine has
  EXPECT_THAT([&] { MadeTestFile(temp_path_, 4096, kHuge, {}); },
              ThrowsMessage<EFCreateError>(MatchesPattern(
                  "Not enough free space in \"" + Literal(dir_.Path()) + "\" for the run: it needs "
                  "1.181E09 GB \\(a 4.00 KB test file, 1.074E09 GB written beside it and 10% to "
                  "spare\\), and .* GB is free")));
  EXPECT_TRUE(Names(dir_.Path()).empty());
}
#endif

// A failed write (a full drive), flush or close removes the file before the error leaves.
TEST_F(MadeTestFileTest, FailuresRemoveTheFile) {
  struct Case {
    Call call;
    int error_number;
    std::string text;
  } cases[] = {
      {Call::Write, kDiskFull, TextOf(kDiskFull, "No space left on device")},
      {Call::Flush, kIoError, TextOf(kIoError, "Input/output error")},
      {Call::Close, kIoError, TextOf(kIoError, "Input/output error")},
  };
  std::int64_t closes = 0;  // the file's own close is the last of a making
  {
    FaultEnv counting;
    const ScopedEnv scoped(counting);
    MadeTestFile(temp_path_, 6 << 20, 0, {});
    closes = counting.CallsOf(Call::Close);
  }
  for (const Case& c : cases) {
    FaultEnv env;
    const ScopedEnv scoped(env);
    env.FailNthOf(c.call, c.call == Call::Write ? 2 : c.call == Call::Close ? closes : 1,
                  c.error_number);
    EXPECT_THAT([&] { MadeTestFile(temp_path_, 6 << 20, 0, {}); },
                ThrowsMessage<EWriteError>(MatchesPattern(
                    "Cannot write the test file \"" + made_name_ + "\". " + Literal(c.text))))
        << c.text;
    EXPECT_TRUE(Names(dir_.Path()).empty()) << c.text;
    EXPECT_TRUE(env.OpenDescriptors().empty()) << c.text;
  }
}

TEST_F(MadeTestFileTest, ACreateThatFailsNamesTheFile) {
  EXPECT_THAT([&] { MadeTestFile(dir_.File("no/such/"), 4096, 0, {}); },
              ThrowsMessage<EFCreateError>(MatchesPattern(
                  "Cannot create file \"" + Literal(dir_.File("no/such/")) +
                  "korvex-testfile-[0-9a-f]{12}\\.bin\". " +
                  Literal(TextOf(kPathNotFound, "No such file or directory")))));
}

}  // namespace
}  // namespace korvex::test
