#include "platform/files/FileStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors/Exceptions.h"
#include "platform/files/BlockFile.h"
#include "platform/files/SameFile.h"
#include "platform/os/FaultEnv.h"
#include "tests/support/Failures.h"
#include "tests/support/HoldingChild.h"
#include "tests/support/InFolder.h"
#include "tests/support/TempDir.h"
#ifndef _WIN32
#include "tests/support/Tmpfs.h"
#endif

namespace korvex {
namespace {

using test::OpenDescriptorCount;
using test::kIoError;
using test::ReadFile;
using test::TempDir;
using test::TextOf;
using test::WriteFile;
using ::testing::ThrowsMessage;

using test::kInUseRefusal;
using test::kSharingViolationText;

// Opening and creating the file, as actions for ThrowsMessage.
auto Opening(const std::string& name) {
  return [name] { TFileStream::OpenRead(name); };
}

auto Creating(const std::string& name) {
  return [name] { TFileStream::Create(name); };
}

TEST(FileStreamTest, FailedOpensNameTheAbsoluteFileAndLeaveNothingOpen) {
  TempDir dir;
  WriteFile(dir.File("file"), "x");
  ASSERT_TRUE(std::filesystem::create_directory(test::Utf8Path(dir.File("folder"))));
  struct Case {
    bool create;
    std::string name;
    std::string message;
  };
  const std::vector<Case> cases = {
      {false, dir.File("missing"),
       "Cannot open file \"" + dir.File("missing") + "\". " +
           TextOf(kNotFound, "No such file or directory")},
      {false, dir.File("folder"),
       "Cannot open file \"" + dir.File("folder") + "\". " + TextOf(kIsFolder, "Is a directory")},
      {true, dir.File("folder"),
       "Cannot create file \"" + dir.File("folder") + "\". It is not a regular file"},
      {true, dir.File("no/such/folder/f"),
       "Cannot create file \"" + dir.File("no/such/folder/f") + "\". " +
           TextOf(kPathNotFound, "No such file or directory")},
      {true, dir.File("file/f"),
       "Cannot create file \"" + dir.File("file/f") + "\". " +
           TextOf(kPathNotFound, "Not a directory")},
  };
  const int open_before = OpenDescriptorCount();
  for (const Case& c : cases) {
    if (c.create) {
      EXPECT_THAT(Creating(c.name), ThrowsMessage<EFCreateError>(c.message));
    } else {
      EXPECT_THAT(Opening(c.name), ThrowsMessage<EFOpenError>(c.message));
    }
  }
  EXPECT_EQ(OpenDescriptorCount(), open_before);
}

TEST(FileStreamTest, RelativeNameIsShownAbsolute) {
  TempDir dir;
  const test::InFolder in(dir.Path());
  ASSERT_TRUE(in.Entered());
  EXPECT_THAT(Opening("missing.bin"),
              ThrowsMessage<EFOpenError>("Cannot open file \"" + dir.File("missing.bin") + "\". " +
                                         TextOf(kNotFound, "No such file or directory")));
}

#ifndef _WIN32  // permission bits and mounts
// Root passes every permission check, so as root a read-only tmpfs stands in for the file
// without write permission.
TEST(FileStreamTest, CreateRefusesAFileThatCannotBeWritten) {
  TempDir dir;
  if (geteuid() != 0) {
    WriteFile(dir.File("locked"), "keep");
    ASSERT_EQ(chmod(dir.File("locked").c_str(), 0444), 0);
    EXPECT_THAT(Creating(dir.File("locked")),
                ThrowsMessage<EFCreateError>("Cannot create file \"" + dir.File("locked") +
                                             "\". Permission denied"));
    ASSERT_EQ(chmod(dir.File("locked").c_str(), 0), 0);
    EXPECT_THAT(Opening(dir.File("locked")),
                ThrowsMessage<EFOpenError>("Cannot open file \"" + dir.File("locked") +
                                           "\". Permission denied"));
    return;
  }
  test::Tmpfs fs(dir.File("ro"), "64k");
  if (!fs.Mounted()) GTEST_SKIP() << fs.Reason();
  WriteFile(dir.File("ro/f"), "keep");
  ASSERT_TRUE(fs.MakeReadOnly());
  EXPECT_THAT(Creating(dir.File("ro/f")),
              ThrowsMessage<EFCreateError>("Cannot create file \"" + dir.File("ro/f") +
                                           "\". Read-only file system"));
  EXPECT_EQ(ReadFile(dir.File("ro/f")), "keep");
}
#endif

TEST(FileStreamTest, AFileHeldByAStreamOrBlockFileIsNeitherOpenedNorEmptied) {
  TempDir dir;
  const std::string name = dir.File("held");
  WriteFile(name, "contents");
  {
    const auto holder = TFileStream::OpenRead(name);
    EXPECT_THAT(Creating(name), ThrowsMessage<EFCreateError>("Cannot create file \"" + name +
                                                             "\". " + kInUseRefusal));
    EXPECT_THAT(Opening(name),
                ThrowsMessage<EFOpenError>("Cannot open file \"" + name + "\". " + kSharingViolationText));
  }
  {
    TFile holder;
    AssignFile(holder, name);
    Reset(holder, 1);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_THAT(Creating(name), ThrowsMessage<EFCreateError>("Cannot create file \"" + name +
                                                             "\". " + kInUseRefusal));
  }
  EXPECT_EQ(ReadFile(name), "contents");
  TFileStream::Create(name);  // free again: made anew
  EXPECT_EQ(ReadFile(name), "");
}

#ifndef _WIN32  // a forked child; Windows share modes belong to the handle, as the test above shows
TEST(FileStreamTest, AFileHeldByAnotherProcessIsNeitherOpenedNorEmptied) {
  TempDir dir;
  const std::string name = dir.File("held");
  WriteFile(name, "contents");
  // The child's stream holds the file open: never closed there.
  test::HoldingChild child([&] { return TFileStream::OpenRead(name).release() != nullptr; });
  ASSERT_TRUE(child.Holding()) << "the child could not open the file";
  EXPECT_THAT(Creating(name), ThrowsMessage<EFCreateError>("Cannot create file \"" + name +
                                                           "\". " + kInUseRefusal));
  EXPECT_THAT(Opening(name),
              ThrowsMessage<EFOpenError>("Cannot open file \"" + name + "\". " + kSharingViolationText));
  EXPECT_EQ(ReadFile(name), "contents");
  EXPECT_TRUE(child.Release());
  EXPECT_NO_THROW(TFileStream::OpenRead(name));
}
#endif

TEST(FileStreamTest, ReadSizeAndPositionOnARealFile) {
  TempDir dir;
  WriteFile(dir.File("ten"), "0123456789");
  const auto stream = TFileStream::OpenRead(dir.File("ten"));
  char buffer[16] = {};
  EXPECT_EQ(stream->Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(stream->Size(), 10);
  EXPECT_EQ(stream->Position(), 4);  // the size query moved back
  EXPECT_EQ(stream->Read(buffer, -5), 0);
  EXPECT_EQ(stream->Read(buffer, 16), 6);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(stream->Read(buffer, 16), 0);
  EXPECT_EQ(stream->Position(), 10);
  EXPECT_EQ(stream->Write(buffer, 1), 0);  // opened for reading only: the write fails
}

// An old file of one's own at the name is removed and the file made anew, for the owner alone.
TEST(FileStreamTest, CreateReplacesAnOldFileOfOnesOwnAndWrites) {
  TempDir dir;
  WriteFile(dir.File("out"), "old contents");
  {
    const auto stream = TFileStream::Create(dir.File("out"));
    EXPECT_EQ(stream->Size(), 0);
    EXPECT_EQ(stream->Write("abcde", 5), 5);
    EXPECT_EQ(stream->Position(), 5);
    EXPECT_EQ(stream->Size(), 5);
    char buffer[4];
    EXPECT_EQ(stream->Read(buffer, 4), 0);  // at the end
#ifdef _WIN32
    FileId made;
    ASSERT_TRUE(IdentityByName(dir.File("out"), made));
    EXPECT_EQ(stream->Identity(), made);
#else
    struct stat made;
    ASSERT_EQ(stat(dir.File("out").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0600u);
    EXPECT_EQ(stream->Identity().index, made.st_ino);
    EXPECT_EQ(stream->Identity().volume, made.st_dev);
#endif
  }
  EXPECT_EQ(ReadFile(dir.File("out")), "abcde");
}

// The order of the system calls is what keeps another's file whole: the name's reservation is
// asked first (the folder's look-up, then a probe of the name, closed again), an old file is
// looked at and its sharing tested (an open shared with nobody) before it is removed, and the
// create never opens a file it didn't make; the open of a create takes the sharing. The size
// query is three seeks.
TEST(FileStreamTest, CallsGoThroughTheEnvInOrder) {
  TempDir dir;
  WriteFile(dir.File("old"), "data");
  FaultEnv env;
  {
    ScopedEnv scoped(env);
    const auto stream = TFileStream::Create(dir.File("old"));
    stream->Size();
  }
  EXPECT_EQ(env.Log(),
            (std::vector<Call>{Call::Lookup, Call::ReserveName, Call::Close, Call::Open,
                               Call::LookupLink, Call::Open, Call::Describe, Call::Close,
                               Call::Remove, Call::Open, Call::Describe, Call::Seek, Call::Seek,
                               Call::Seek, Call::Close}));
  FaultEnv fresh;
  {
    ScopedEnv scoped(fresh);
    const auto stream = TFileStream::Create(dir.File("new"));
  }
  EXPECT_EQ(fresh.Log(), (std::vector<Call>{Call::Lookup, Call::ReserveName, Call::Close,
                                            Call::Open, Call::Describe, Call::Close}));
  EXPECT_TRUE(env.OpenDescriptors().empty());
  EXPECT_TRUE(fresh.OpenDescriptors().empty());
}

TEST(FileStreamTest, InjectedFailures) {
  TempDir dir;
  WriteFile(dir.File("f"), "data");
  {
    FaultEnv env;
    ScopedEnv scoped(env);
    env.FailNthOf(Call::Remove, 1, kIoError);  // the old file can't be removed: it stays as it was
    EXPECT_THAT(Creating(dir.File("f")),
                ThrowsMessage<EFCreateError>("Cannot create file \"" + dir.File("f") +
                                             "\". " + TextOf(kIoError, "Input/output error")));
    EXPECT_TRUE(env.OpenDescriptors().empty());
  }
  EXPECT_EQ(ReadFile(dir.File("f")), "data");
  {
    FaultEnv env;
    ScopedEnv scoped(env);
    env.FailNthOf(Call::Describe, 1, kIoError);  // the new file's look: it is removed again
    EXPECT_THAT(Creating(dir.File("new")),
                ThrowsMessage<EFCreateError>("Cannot create file \"" + dir.File("new") +
                                             "\". " + TextOf(kIoError, "Input/output error")));
    EXPECT_TRUE(env.OpenDescriptors().empty());
  }
  EXPECT_FALSE(test::Exists(dir.File("new")));
  {
    FaultEnv env;
    ScopedEnv scoped(env);
    env.FailNthOf(Call::Read, 1, kInterrupted);  // made again
    env.FailNthOf(Call::Read, 3, kIoError);    // reported as 0 bytes
    const auto stream = TFileStream::OpenRead(dir.File("f"));
    char buffer[8];
    EXPECT_EQ(stream->Read(buffer, 2), 2);
    EXPECT_EQ(stream->Read(buffer, 2), 0);
    EXPECT_EQ(stream->Position(), 2);
  }
  {
    FaultEnv env;
    ScopedEnv scoped(env);
    env.FailNthOf(Call::Write, 1, kDiskFull);
    const auto stream = TFileStream::Create(dir.File("f"));
    EXPECT_EQ(stream->Write("abc", 3), 0);
    EXPECT_EQ(stream->Write("abc", 3), 3);
  }
  EXPECT_EQ(ReadFile(dir.File("f")), "abc");
}

// The whole file in one text, however many reads it takes; a read that fails midway is an error,
// not a shorter text.
TEST(FileStreamTest, ReadWholeFile) {
  TempDir dir;
  const std::string bytes(200000, 'w');
  WriteFile(dir.File("f"), bytes);
  EXPECT_EQ(ReadWholeFile(dir.File("f")), bytes);
  WriteFile(dir.File("empty"), "");
  EXPECT_EQ(ReadWholeFile(dir.File("empty")), "");
  FaultEnv env;
  env.FailNthOf(Call::Read, 2, kIoError);
  ScopedEnv scope(env);
  EXPECT_THAT([&] { ReadWholeFile(dir.File("f")); },
              ThrowsMessage<EReadError>("Stream read error"));
  EXPECT_TRUE(env.OpenDescriptors().empty());
}

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

// A write that falls short writes the rest once more; a failure of that one is the stream's
// cause, the system's text for it.
TEST(FileStreamTest, AShortWriteWritesTheRestOnceAndKeepsItsFailure) {
  TempDir dir;
  const std::string name = dir.File("short.bin");
  const std::string bytes(8, 'w');
  FaultEnv env;
  ScopedEnv scoped(env);
  {
    const auto stream = TFileStream::Create(name);
    env.ShortenFrom(Call::Write, 1, 5);
    EXPECT_EQ(stream->Write(bytes.data(), 8), 8);  // 5, then the other 3
    EXPECT_EQ(stream->Cause(), "");
    env.FailNthOf(Call::Write, 4, kDiskFull);
    EXPECT_EQ(stream->Write(bytes.data(), 8), 5);
    EXPECT_EQ(stream->Cause(), TextOf(kDiskFull, "No space left on device"));
    EXPECT_THAT([&] { RaiseStreamWriteError(*stream); },
                ThrowsMessage<EWriteError>("Stream write error"));
  }
  EXPECT_EQ(env.CallsOf(Call::Write), 4);
  EXPECT_EQ(ReadFile(name), std::string(13, 'w'));
}

// Lines counted as sed counts them, read piece by piece with only the one asked for kept, and
// nothing past the limit held.
TEST(FileStreamTest, ALineOrAFileUpToALimit) {
  TempDir dir;
  const std::string file = dir.File("lines");
  const std::string long_line(150000, 'x');  // over two pieces
  const std::string whole = "one\r\n\n" + long_line + "\nlast";
  WriteFile(file, whole);
  const struct {
    std::int64_t number;
    std::optional<std::string> text;
    std::int64_t count;
  } cases[] = {{1, "one", 0},       {2, "", 0},  {3, long_line, 0}, {4, "last", 0},
               {-1, "last", 0},     {-4, "one", 0}, {5, std::nullopt, 4}, {-5, std::nullopt, 4},
               {0, std::nullopt, 4}};
  for (const auto& c : cases) {
    const FileLine line = ReadLineOf(file, c.number, 200000);
    EXPECT_TRUE(line.text == c.text) << c.number;
    EXPECT_EQ(line.count, c.count) << c.number;
    EXPECT_FALSE(line.too_long) << c.number;
  }
  EXPECT_TRUE(ReadLineOf(file, 3, 149999).too_long);
  EXPECT_EQ(ReadLineOf(file, 4, 4).text, "last");
  WriteFile(dir.File("empty"), "");
  EXPECT_EQ(ReadLineOf(dir.File("empty"), -1, 10).count, 0);
  WriteFile(dir.File("ended"), "a\nb\n");
  EXPECT_EQ(ReadLineOf(dir.File("ended"), 3, 10).count, 2);

  EXPECT_TRUE(ReadFileUpTo(file, whole.size()) == whole);
  EXPECT_FALSE(ReadFileUpTo(file, whole.size() - 1).has_value());
  FaultEnv env;
  env.FailNthOf(Call::Read, 2, kIoError);
  ScopedEnv scope(env);
  EXPECT_THAT([&] { ReadLineOf(file, 5, 200000); },
              ThrowsMessage<EReadError>("Stream read error"));
  EXPECT_TRUE(env.OpenDescriptors().empty());
}

// A document is replaced whole or not at all: a write, flush, close or rename that fails leaves
// the old document as it was and no other file; a document the caller doesn't own is refused.
TEST(WriteNewFileTest, AFailedStepLeavesTheOldDocumentAndNoOtherFile) {
  TempDir dir;
  const std::string name = dir.File("c.svg");
  WriteFile(name, "<svg old/>");
  const OwnDocument ours = [](const std::string& start) { return start == "<svg old/>"; };
  // The calls of a write that goes well, so that each case fails the last of its kind: the one
  // on the new file.
  FaultEnv good;
  {
    TempDir other;
    WriteFile(other.File("c.svg"), "<svg old/>");
    ScopedEnv scope(good);
    WriteNewFile(other.File("c.svg"), "<svg new/>", ours);
  }
  const struct {
    Call kind;
    int code;
    std::string cause;  // of the write error; empty for the rename's create error
  } cases[] = {
      {Call::Write, kDiskFull, SystemMessage(kDiskFull)},
      {Call::Flush, test::kIoError, SystemMessage(test::kIoError)},
      {Call::Close, test::kIoError, SystemMessage(test::kIoError)},
      {Call::Rename, test::kAccessDenied, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    FaultEnv env;
    env.FailNthOf(c.kind, good.CallsOf(c.kind), c.code);
    ScopedEnv scope(env);
    if (c.cause.empty()) {
      EXPECT_THAT([&] { WriteNewFile(name, "<svg new/>", ours); },
                  ThrowsMessage<EFCreateError>("Cannot create file \"" + name + "\". " +
                                               SystemMessage(c.code)));
    } else {
      try {
        WriteNewFile(name, "<svg new/>", ours);
        ADD_FAILURE() << "no error";
      } catch (const EWriteError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
        EXPECT_EQ(error.Cause(), c.cause);
      }
    }
    EXPECT_EQ(ReadFile(name), "<svg old/>");
    EXPECT_EQ(test::Names(dir.Path()), std::vector<std::string>{"c.svg"});
    EXPECT_TRUE(env.OpenDescriptors().empty());
  }
  EXPECT_THAT([&] { WriteNewFile(name, "<svg new/>", [](const std::string&) { return false; }); },
              ThrowsMessage<EFCreateError>("Cannot create file \"" + name +
                                           "\". It is a file that Korvex did not write"));
  EXPECT_EQ(ReadFile(name), "<svg old/>");
  WriteNewFile(name, "<svg new/>", ours);
  EXPECT_EQ(ReadFile(name), "<svg new/>");
  EXPECT_EQ(test::Names(dir.Path()), std::vector<std::string>{"c.svg"});
}

}  // namespace
}  // namespace korvex
