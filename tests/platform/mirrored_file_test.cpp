#include "platform/formats/MirroredFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/errors/Exceptions.h"
#include "platform/files/FileStream.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "tests/support/Failures.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using ::testing::AllOf;
using ::testing::Property;
using ::testing::Throws;
using ::testing::ThrowsMessage;

// Puts a byte into the file in place, as another program might: the file keeps its length and
// identity, so an update that writes only what changed leaves the byte alone.
void Poke(const std::string& name, std::streamoff at, char byte) {
  std::fstream file(test::Utf8Path(name), std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(at);
  file.put(byte);
  ASSERT_TRUE(file.flush());
}

struct MirroredFileTest : ::testing::Test {
  TempDir dir;
  std::string name = dir.File("Log.txt");
  MirroredFile file{name};
};

TEST_F(MirroredFileTest, FirstUpdateReplacesTheFileThenOnlyChangesAreWritten) {
  WriteFile(name, "a previous, longer content\r\n");
  file.Update("one\r\n", 5);  // the first update writes everything, whatever it is told
  EXPECT_EQ(ReadFile(name), "one\r\n");

  // Growing appends only the new bytes: the poked byte before them stays.
  Poke(name, 0, 'X');
  file.Update("one\r\ntwo\r\n", 5);
  EXPECT_EQ(ReadFile(name), "Xne\r\ntwo\r\n");

  // Another change writes from the first changed byte on and cuts what is left over.
  file.Update("one\r\nT\r\n", 5);
  EXPECT_EQ(ReadFile(name), "Xne\r\nT\r\n");
  file.Update("one\r\nTwo and more\r\n", 6);
  EXPECT_EQ(ReadFile(name), "Xne\r\nTwo and more\r\n");
  file.Update("", 0);
  EXPECT_EQ(ReadFile(name), "");
}

TEST_F(MirroredFileTest, AnAppendMakesNoCutAndAShorterTextNoCutToZero) {
  file.Update("start\r\n", 0);
  FaultEnv env;
  {
    ScopedEnv scoped(env);
    file.Update("start\r\nline\r\n", 7);
    EXPECT_EQ(env.CallsOf(Call::Truncate), 0);
    EXPECT_EQ(env.CallsOf(Call::Write), 1);
    file.Update("st\r\n", 2);
    EXPECT_EQ(env.CallsOf(Call::Truncate), 1);
  }
  EXPECT_TRUE(env.OpenDescriptors().empty());
  EXPECT_EQ(ReadFile(name), "st\r\n");
}

TEST_F(MirroredFileTest, AFileChangedByAnotherProgramIsWrittenWhole) {
  file.Update("one\r\n", 0);
  // Replaced by a new file of the same length.
  WriteFile(name + ".new", "XXXXX");
  std::filesystem::rename(test::Utf8Path(name + ".new"), test::Utf8Path(name));
  file.Update("one\r\ntwo\r\n", 5);
  EXPECT_EQ(ReadFile(name), "one\r\ntwo\r\n");
  // Grown in place.
  WriteFile(name, "one\r\ntwo\r\nthree\r\n");
  file.Update("one\r\ntwo\r\nfour\r\n", 10);
  EXPECT_EQ(ReadFile(name), "one\r\ntwo\r\nfour\r\n");
  // Removed.
  ASSERT_TRUE(std::filesystem::remove(test::Utf8Path(name)));
  file.Update("one\r\ntwo\r\nfour\r\nfive\r\n", 16);
  EXPECT_EQ(ReadFile(name), "one\r\ntwo\r\nfour\r\nfive\r\n");
}

// A write that falls short goes on with the rest until a write moves nothing or fails; then the
// update fails with the failed call's system text as its cause, the file holds the text up to
// where the writing stopped, and the next update writes the whole text.
TEST_F(MirroredFileTest, AShortWriteGoesOnUntilAWriteMovesNothingOrFails) {
  struct Case {
    std::size_t max_bytes;  // each write from the first on moves at most these
    int second_error;       // the errno of the write for the rest, or 0
    int writes;             // the writes the update makes
    const char* left;       // the file after the update
    std::string cause;      // empty when the update succeeds or no call failed
    bool fails;
  };
  const Case cases[] = {
      {4, 0, 3, "0123456789", "", false},  // 4, 4 and the other 2
      {4, kDiskFull, 2, "0123", test::TextOf(kDiskFull, "No space left on device"), true},
      {0, 0, 1, "", "", true},  // a write that moves nothing
  };
  for (const Case& c : cases) {
    WriteFile(name, "previous content, longer than ten bytes");
    MirroredFile log(name);
    FaultEnv env;
    {
      ScopedEnv scoped(env);
      env.ShortenFrom(Call::Write, 1, c.max_bytes);
      if (c.second_error != 0) env.FailNthOf(Call::Write, 2, c.second_error);
      if (c.fails) {
        EXPECT_THAT([&log] { log.Update("0123456789", 0); },
                    Throws<EWriteError>(AllOf(Property(&Exception::Message, "Stream write error"),
                                              Property(&Exception::Cause, c.cause))));
      } else {
        log.Update("0123456789", 0);
      }
    }
    EXPECT_EQ(env.CallsOf(Call::Write), c.writes) << c.max_bytes;
    EXPECT_TRUE(env.OpenDescriptors().empty());
    EXPECT_EQ(ReadFile(name), c.left);
    log.Update("0123456789ab", 10);
    EXPECT_EQ(ReadFile(name), "0123456789ab");
  }
}

TEST_F(MirroredFileTest, FailedOpensRaiseTheCreateMessage) {
  const std::string missing = dir.File("no/Log.txt");
  MirroredFile nowhere(missing);
  EXPECT_THAT([&nowhere] { nowhere.Update("x", 0); },
              ThrowsMessage<EFCreateError>("Cannot create file \"" + missing + "\". " +
                                           SystemMessage(kPathNotFound)));

  // Held by another opener: refused, and left as it was.
  WriteFile(name, "held");
  {
    const auto holder = TFileStream::OpenRead(name);  // shared with nobody
    EXPECT_THAT([this] { file.Update("new", 0); },
                ThrowsMessage<EFCreateError>(
                    "Cannot create file \"" + name + "\". " + test::kSharingViolationText));
  }
  EXPECT_EQ(ReadFile(name), "held");
}

}  // namespace
}  // namespace korvex
