// The Windows platform under its own rules: share modes between the two file-access methods,
// file identity across the spellings of a name, names outside ASCII, a full drive, the console
// host's line ends, and the profile and the sustained test on completion ports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/errors/Exceptions.h"
#include "platform/files/BlockFile.h"
#include "platform/files/FileStream.h"
#include "platform/files/SameFile.h"
#include "platform/os/Env.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "tests/support/Failures.h"
#include "tests/support/RunBinary.h"
#include "tests/support/SmallDrive.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnderWine.h"

namespace korvex::test {
namespace {

using ::testing::ThrowsMessage;

// A stream shares its file with nobody; block files share theirs with each other and not with a
// stream, whichever of the two opened first.
TEST(WindowsShareModes, StreamsAndBlockFiles) {
  TempDir dir;
  const std::string name = dir.File("f.bin");
  WriteFile(name, "data");
  {
    const auto stream = TFileStream::OpenRead(name);
    EXPECT_THAT([&] { TFileStream::OpenRead(name); },
                ThrowsMessage<EFOpenError>("Cannot open file \"" + name + "\". " +
                                           kSharingViolationText));
    TFile file;
    AssignFile(file, name);
    Reset(file, 1);
    EXPECT_EQ(IOResult(), 32);
  }
  TFile first;
  TFile second;
  AssignFile(first, name);
  AssignFile(second, name);
  Reset(first, 1);
  Reset(second, 1);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_THROW(TFileStream::Create(name), EFCreateError);
  CloseFile(first);
  CloseFile(second);
  EXPECT_EQ(ReadFile(name), "data");  // the refused create emptied nothing
}

// The safe create: an old file at the name that another opener holds (here a block file, which
// shares with block files only) is refused as in use and left whole; once nobody holds it, it is
// replaced. A name's reservation is a named mutex, which a second holder can't take.
TEST(WindowsSafeCreate, HeldFilesAndReservedNames) {
  TempDir dir;
  const std::string name = dir.File("old.bin");
  WriteFile(name, "data");
  TFile holder;
  AssignFile(holder, name);
  Reset(holder, 1);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_THAT([&] { TFileStream::Create(name); },
              ThrowsMessage<EFCreateError>("Cannot create file \"" + name + "\". " +
                                           kInUseRefusal));
  CloseFile(holder);
  EXPECT_EQ(ReadFile(name), "data");
  EXPECT_EQ(TFileStream::Create(name)->Size(), 0);

  Env& env = Env::System();
  const int held = env.ReserveName("korvex-test/reservation");
  ASSERT_GE(held, 0);
  EXPECT_EQ(env.ReserveName("korvex-test/reservation"), -1);
  EXPECT_EQ(LastSystemError(), kNameTaken);
  env.Close(held);
  const int again = env.ReserveName("korvex-test/reservation");
  EXPECT_GE(again, 0);
  env.Close(again);
}

// One file whatever the letter case and separators of its name; another file is another.
TEST(WindowsSameFile, ByFileIdAcrossSpellings) {
  TempDir dir;
  WriteFile(dir.File("Test.bin"), "x");
  WriteFile(dir.File("other.bin"), "y");
  std::string slashed = dir.File("TEST.BIN");
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  FileId test_file;
  ASSERT_TRUE(IdentityByName(dir.File("Test.bin"), test_file));
  for (const std::string& name : {dir.File("test.bin"), slashed, dir.File(".\\Test.bin")}) {
    FileId same;
    EXPECT_TRUE(IdentityByName(name, same) && same == test_file) << name;
  }
  FileId other;
  ASSERT_TRUE(IdentityByName(dir.File("other.bin"), other));
  EXPECT_NE(other, test_file);
  EXPECT_FALSE(IdentityByName(dir.File("missing.bin"), other));
}

// UTF-8 names reach the system as the names they spell, through both methods and the messages.
TEST(WindowsNames, OutsideAscii) {
  TempDir dir;
  const std::string name = dir.File("Prüfdatei-測試.bin");
  WriteNewFile(name, "über");
  EXPECT_EQ(ReadWholeFile(name), "über");
  EXPECT_TRUE(Exists(name));
  TFile file;
  AssignFile(file, name);
  Reset(file, 1);
  EXPECT_EQ(IOResult(), 0);
  CloseFile(file);
  const std::string missing = dir.File("ürün.bin");
  EXPECT_THAT([&] { TFileStream::OpenRead(missing); },
              ThrowsMessage<EFOpenError>("Cannot open file \"" + missing + "\". " +
                                         SystemMessage(2)));
}

// The system's own texts in English, without the full stop, and the block-file codes as Windows
// gives them. Wine words the texts its own way ("File not found"), so the exact ones are checked
// on Windows only.
TEST(WindowsCodes, TextsAndBlockFileCodes) {
  for (const int code : {2, 3, 5, 32, 112}) {
    const std::string text = SystemMessage(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_NE(text.back(), '.') << code;
  }
  if (!UnderWine()) {
    EXPECT_EQ(SystemMessage(2), "The system cannot find the file specified");
    EXPECT_EQ(SystemMessage(32), kSharingViolationText);
    EXPECT_EQ(SystemMessage(112), "There is not enough space on the disk");
  }
  for (const int code : {2, 3, 4, 5, 32, 112}) EXPECT_EQ(IoCodeForError(code), code);
  TempDir dir;
  TFile folder;
  AssignFile(folder, dir.Path());
  Reset(folder, 1);
  EXPECT_EQ(IOResult(), 5);
}

// The console host's stream copy on a full drive fails with the system's text for Windows' code
// 112 as the cause (the block-file code itself is the platform tests').
TEST(WindowsFullDrive, TheStreamsCause) {
  const std::string drive = SmallDrive();
  if (drive.empty()) GTEST_SKIP() << kNoSmallDrive;
  TempDir dir;
  WriteFile(dir.File("t.bin"), std::string(131072, 't'));
  const BinaryResult run = RunBinary(
      KORVEX_CLI, dir, {"--test-file", dir.File("t.bin"), "--temp-path", drive + "\\",
                        "--buffer-size", "4096", "--passes", "1", "--raw-size", "1"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "Stream write error.\nCause: " + SystemMessage(kDiskFull) + "\n");
  EXPECT_FALSE(Exists(drive + "\\write_test.tmp"));
}

// The console host writes "\n" alone at a line's end, as on POSIX (a Windows console starts a new
// line at it); only CSV's rows end in "\r\n", as RFC 4180 has them.
TEST(WindowsConsole, LineEnds) {
  TempDir dir;
  WriteFile(dir.File("t.bin"), std::string(10000, 'w'));
  const std::vector<std::string> run = {"--test-file", dir.File("t.bin"), "--temp-path",
                                        dir.File(""), "--passes", "1", "--raw-size", "0"};
  const BinaryResult text = RunBinary(KORVEX_CLI, dir, run);
  EXPECT_EQ(text.exit_code, 0) << text.err;
  EXPECT_EQ(text.out.find('\r'), std::string::npos);
  EXPECT_EQ(text.out.rfind("Test File size: 9.77 KB\n", 0), 0u) << text.out;
  std::vector<std::string> csv = run;
  csv.insert(csv.end(), {"--format", "csv"});
  const BinaryResult rows = RunBinary(KORVEX_CLI, dir, csv);
  EXPECT_EQ(rows.exit_code, 0) << rows.err;
  EXPECT_EQ(Count(rows.out, "\r\n"), 1u + 6);
  EXPECT_EQ(Count(rows.out, "\n"), 1u + 6);
}

// The profile and the sustained test run on Windows too, unbuffered on completion ports: a
// queued row on two threads and a mixed one, the buffers' pages said plainly, a sustained write
// at depth 4 read back and checked, and nothing left in the folder.
TEST(WindowsConsole, TheProfileAndTheSustainedTestRun) {
  TempDir dir;
  const std::string work = dir.File("work");
  ASSERT_TRUE(CreateDirectoryW(Utf8Path(work).c_str(), nullptr));
  const BinaryResult profile =
      RunBinary(KORVEX_CLI, dir,
                {"--profile", "--row", "RND4K:Q8T2", "--row", "SEQ64K:Q1T1:mix", "--duration",
                 "0.05", "--passes", "1", "--test-size", "2M", "--temp-path", work});
  ASSERT_EQ(profile.exit_code, 0) << profile.err;
  const std::vector<std::string> lines = SplitLines(profile.out);
  ASSERT_EQ(lines.size(), 7u) << profile.out;
  EXPECT_EQ(lines[0].rfind("Profile custom (RND4K Q8T2, SEQ64K Q1T1 mix70): direct I/O on a "
                           "2.00 MB file made in " + work + " (",
                           0),
            0u)
      << lines[0];
  const std::string ordinary =
      "Windows gave no large pages, which need the Lock pages in memory right, "
      "SeLockMemoryPrivilege";
  const bool large = lines[0].find("; buffers in large pages; ") != std::string::npos;
  if (!large) {
    EXPECT_NE(lines[0].find("; buffers in ordinary pages (" + ordinary + "); "),
              std::string::npos)
        << lines[0];
  }
  EXPECT_EQ(profile.err, "");
  EXPECT_EQ(profile.notes,
            large ? std::vector<std::string>{}
                  : std::vector<std::string>{"Note: " + ordinary +
                                             "; the buffers are in ordinary pages."});
  const char* labels[] = {"RND4K Q8T2 read ", "RND4K Q8T2 write ", "SEQ64K Q1T1 mix70 ",
                          "SEQ64K Q1T1 mix70 read ", "SEQ64K Q1T1 mix70 write "};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[2 + i].rfind(labels[i], 0), 0u) << lines[2 + i];
  EXPECT_TRUE(Names(work).empty());

  const BinaryResult sustained =
      RunBinary(KORVEX_CLI, dir,
                {"--sustained", "8M", "--block", "256K", "--queue-depth", "4", "--margin", "0",
                 "--temp-path", work});
  ASSERT_EQ(sustained.exit_code, 0) << sustained.err;
  EXPECT_EQ(sustained.out.rfind("Sustained: direct I/O, 0.2 MiB blocks, Q4, 8.0 MiB written in " +
                                    work + "\\korvex-sustained.bin (",
                                0),
            0u)
      << sustained.out;
  EXPECT_NE(sustained.out.find("\nVerified: 8.0 MiB, good 8.0 MiB\n"
                               "Verdict: every byte read back as written\n"),
            std::string::npos)
      << sustained.out;
  EXPECT_TRUE(Names(work).empty());
}

}  // namespace
}  // namespace korvex::test
