// Records appended to a shared file: nothing there is lost or overwritten, writers at the same
// time never mix their records, and every failure names the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>
#include <thread>
#include <utility>

#include "platform/errors/Exceptions.h"
#include "platform/formats/AppendFile.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "tests/support/Failures.h"
#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnderWine.h"

namespace korvex {
namespace {

using test::kIoError;
using test::ReadFile;
using test::SplitLines;
using test::TempDir;
using test::TextOf;
using test::WriteFile;
using ::testing::ThrowsMessage;

TEST(AppendRecordTest, AddsAtTheEndOfWhatIsThere) {
  TempDir dir;
  const std::string file = dir.File("history.jsonl");
  AppendRecord(file, "one\n");
  WriteFile(file, ReadFile(file) + "partial");  // a record cut short by someone else
  AppendRecord(file, "two\n");
  EXPECT_EQ(ReadFile(file), "one\npartialtwo\n");
}

// Whether a file's last line lacks its line feed; what can't be looked at without waiting is
// left to the append to report.
TEST(AppendRecordTest, TellsAFileThatEndsInsideALine) {
  TempDir dir;
  const struct {
    const char* name;
    const char* bytes;  // none: not made
    bool inside;
  } cases[] = {{"missing", nullptr, false}, {"empty", "", false}, {"whole", "a\n", false},
               {"cut", "a", true},          {"long", "one\ntwo", true}};
  for (const auto& c : cases) {
    if (c.bytes != nullptr) WriteFile(dir.File(c.name), c.bytes);
    EXPECT_EQ(EndsInsideALine(dir.File(c.name)), c.inside) << c.name;
  }
  EXPECT_FALSE(EndsInsideALine(dir.Path()));
#ifndef _WIN32
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(EndsInsideALine(dir.File("fifo")));  // returns at once, without a writer
#endif
}

#ifndef _WIN32  // symbolic links and FIFOs
// Neither a symbolic link nor anything but a regular file is written as the history; a FIFO
// without a reader is refused at once, not waited on.
TEST(AppendRecordTest, RefusesALinkAndWhatIsNotARegularFile) {
  TempDir dir;
  const std::string target = dir.File("target.txt");
  WriteFile(target, "kept");
  ASSERT_EQ(symlink(target.c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  for (const auto& [name, reason] : {std::pair{std::string("link"), "It is a symbolic link"},
                                     std::pair{std::string("fifo"), "No such device or address"}}) {
    EXPECT_THAT([&] { AppendRecord(dir.File(name), "x\n"); },
                ThrowsMessage<EFOpenError>("Cannot open file \"" + dir.File(name) + "\". " + reason));
  }
  EXPECT_EQ(ReadFile(target), "kept");
}
#endif

// A failed write, a short one, a failed flush or close: each is reported with the file's name,
// what was there stays, and no descriptor is left open.
TEST(AppendRecordTest, FailuresNameTheFile) {
  TempDir dir;
  const std::string file = dir.File("history.jsonl");
  const struct {
    Call kind;
    bool shorten;
    std::string why;
  } table[] = {
      {Call::Write, false, TextOf(kDiskFull, "No space left on device")},
      {Call::Write, true, "Only 3 of 6 bytes were written"},
      {Call::Flush, false, TextOf(kIoError, "Input/output error")},
      {Call::Close, false, TextOf(kIoError, "Input/output error")},
  };
  for (const auto& row : table) {
    WriteFile(file, "old\n");
    FaultEnv env;
    if (row.shorten) {
      // 3 bytes, and the write for the rest fails.
      env.ShortenFrom(row.kind, 1, 3);
      env.FailNthOf(row.kind, 2, kDiskFull);
    } else {
      env.FailNthOf(row.kind, 1, row.kind == Call::Write ? kDiskFull : kIoError);
    }
    ScopedEnv scope(env);
    EXPECT_THAT([&] { AppendRecord(file, "new!!\n"); },
                ThrowsMessage<EWriteError>("Cannot write file \"" + file + "\". " + row.why));
    EXPECT_TRUE(env.OpenDescriptors().empty());
    EXPECT_EQ(ReadFile(file).substr(0, 4), "old\n");
  }
}

// Two writers append 300 records each of 20,000 bytes at once, each record through an open of
// its own: every line is one whole record.
TEST(AppendRecordTest, WritersAtOnceNeverMixTheirRecords) {
  if (test::UnderWine()) {
    GTEST_SKIP() << "under wine, appends of writers at once overwrite each other's records "
                    "(Windows appends in one step)";
  }
  TempDir dir;
  const std::string file = dir.File("history.jsonl");
  constexpr int kRecords = 300;
  std::thread writers[2];
  for (int writer = 0; writer < 2; ++writer) {
    writers[writer] = std::thread([&file, writer] {
      const std::string record = std::string(19999, static_cast<char>('a' + writer)) + "\n";
      for (int i = 0; i < kRecords; ++i) AppendRecord(file, record);
    });
  }
  for (std::thread& writer : writers) writer.join();
  const auto lines = SplitLines(ReadFile(file));
  ASSERT_EQ(lines.size(), 2u * kRecords);
  int per_writer[2] = {0, 0};
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), 19999u);
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos);
    ++per_writer[line[0] - 'a'];
  }
  EXPECT_EQ(per_writer[0], kRecords);
  EXPECT_EQ(per_writer[1], kRecords);
}

}  // namespace
}  // namespace korvex
