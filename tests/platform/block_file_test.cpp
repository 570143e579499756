/*
 * Drives block files through AssignFile, Reset, Rewrite, BlockRead, BlockWrite and CloseFile on
 * real files, and checks the tables that turn codes into messages and errno values into codes. A
 * failed operation leaves a pending code, which IOResult hands over and clears, so a test takes it
 * before judging the next call. FileMode is shared by the whole program and sets the access Reset
 * asks for, so tests choose it before opening. Failures come from real conditions, such as a
 * read-only or full file system, or from a FaultEnv that fails a chosen system call.
 */
#include "platform/files/BlockFile.h"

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
#include "platform/files/FileStream.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "tests/support/Failures.h"
#include "tests/support/TempDir.h"
#ifdef _WIN32
#include "tests/support/SmallDrive.h"
#else
#include "tests/support/Tmpfs.h"
#endif

namespace korvex {
namespace {

using test::kIoError;
using test::kIoErrorCode;
using test::OpenDescriptorCount;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using ::testing::AllOf;
using ::testing::Property;
using ::testing::Throws;

// Every test starts with no pending code and leaves the file mode as it found it.
class BlockFileTest : public ::testing::Test {
 protected:
  void SetUp() override { IOResult(); }
  // Runs after a failed ASSERT or a skip as well, so a test that stops early can't pass its mode
  // or code on to the next.
  void TearDown() override {
    FileMode = saved_mode_;
    IOResult();
  }

  // Binds a variable to the name and opens it with Reset (or Rewrite); the pending code after.
  int Open(TFile& file, const std::string& name, bool rewrite = false) {
    AssignFile(file, name);
    // The block size of 1 makes the counts of BlockRead and BlockWrite plain bytes.
    rewrite ? Rewrite(file, 1) : Reset(file, 1);
    // A code still pending from an earlier call would come back here even if this open went well,
    // so callers take theirs first.
    return IOResult();
  }

  TempDir dir_;
  // Initialized when the fixture is built, before the test body can change the mode.
  const int saved_mode_ = FileMode;
};

TEST_F(BlockFileTest, FailedOpensSetTheSystemsCodeAndLeaveNothingOpen) {
  WriteFile(dir_.File("file"), "x");
  ASSERT_TRUE(std::filesystem::create_directory(test::Utf8Path(dir_.File("folder"))));
  struct Case {
    std::string name;
    bool rewrite;
    int code;
  };
  // Windows gives a missing folder on the way its own code.
#ifdef _WIN32
  const int no_folder = 3;
#else
  // POSIX reports ENOENT both for a missing file and for a missing folder on the way.
  const int no_folder = 2;
#endif
  std::vector<Case> cases = {
      {"missing", false, 2},
      {"no/such/folder/f", false, no_folder},
      {"no/such/folder/f", true, no_folder},
      {"file/f", true, 3},  // a file where a folder should be
      {"folder", false, 5},
      {"folder", true, 5},
  };
#ifndef _WIN32  // wine takes the name as a missing file, Windows refuses it as too long
  cases.push_back({std::string(300, 'n'), true, 3});  // a name part longer than the system allows
#endif
  // Counted after the setup, so a difference at the end can come only from the opens in the loop.
  const int open_before = OpenDescriptorCount();
  for (const Case& c : cases) {
    // Mode 0 asks for reading, 2 for reading and writing; the codes must be the same. POSIX lets a
    // folder be opened for reading, so its 5 under mode 0 takes more than a plain open.
    for (const int mode : {0, 2}) {
      FileMode = mode;
      TFile file;
      EXPECT_EQ(Open(file, dir_.File(c.name), c.rewrite), c.code) << c.name << " mode " << mode;
      EXPECT_EQ(file.state, FileState::Closed);
      EXPECT_EQ(file.handle, -1);
    }
  }
  EXPECT_EQ(OpenDescriptorCount(), open_before);
  EXPECT_EQ(IOResult(), 0);
}

// Root passes every permission check, so as root a read-only tmpfs stands in for the file
// without write permission. On Windows a read-only file, which can't be removed either.
TEST_F(BlockFileTest, AFileThatCannotBeWrittenGivesCode5) {
  TFile file;
#ifdef _WIN32
  const std::filesystem::path locked = test::Utf8Path(dir_.File("locked"));
  WriteFile(dir_.File("locked"), "keep");
  // Without write permission Windows marks the file read-only.
  std::filesystem::permissions(locked, std::filesystem::perms::all,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(Open(file, dir_.File("locked"), true), 5);  // it can't be removed
  // Reset under mode 2 would ask for writing too and be refused.
  FileMode = 0;
  EXPECT_EQ(Open(file, dir_.File("locked")), 0);
  CloseFile(file);
  EXPECT_EQ(ReadFile(dir_.File("locked")), "keep");
  // Gives write permission back, as the read-only mark would block a later removal.
  std::filesystem::permissions(locked, std::filesystem::perms::all,
                               std::filesystem::perm_options::add);
#else
  if (geteuid() != 0) {
    WriteFile(dir_.File("locked"), "keep");
    ASSERT_EQ(chmod(dir_.File("locked").c_str(), 0444), 0);
    // On POSIX the folder's permissions, not the file's, decide whether a file can be removed, so
    // this 5 shows that the file's own write permission counts for Rewrite.
    EXPECT_EQ(Open(file, dir_.File("locked"), true), 5);
    FileMode = 0;
    EXPECT_EQ(Open(file, dir_.File("locked")), 0);  // reading is allowed
    CloseFile(file);
    return;
  }
  test::Tmpfs fs(dir_.File("ro"), "64k");
  if (!fs.Mounted()) GTEST_SKIP() << fs.Reason();
  // Written before the mount turns read-only; afterwards the file could not be made.
  WriteFile(dir_.File("ro/f"), "keep");
  ASSERT_TRUE(fs.MakeReadOnly());
  EXPECT_EQ(Open(file, dir_.File("ro/f"), true), 5);
  EXPECT_EQ(Open(file, dir_.File("ro/f")), 5);  // FileMode 2 asks for writing too
  FileMode = 0;
  EXPECT_EQ(Open(file, dir_.File("ro/f")), 0);
  CloseFile(file);
  EXPECT_EQ(ReadFile(dir_.File("ro/f")), "keep");
#endif
}

TEST_F(BlockFileTest, BlockFilesShareAFileWithEachOtherButNotWithAStream) {
  const std::string name = dir_.File("shared");
  WriteFile(name, "contents");
  FileMode = 0;
  {
    TFile first;
    TFile second;
    EXPECT_EQ(Open(first, name), 0);
    EXPECT_EQ(Open(second, name), 0);
    // The stream wants the file to itself, so block files that only read are enough to keep it
    // out.
    EXPECT_THROW(TFileStream::OpenRead(name), EFOpenError);
  }
  {
    const auto stream = TFileStream::OpenRead(name);
    TFile file;
    // 32 is Windows' sharing violation; on POSIX EWOULDBLOCK is turned into the same code.
    EXPECT_EQ(Open(file, name), 32);
    EXPECT_EQ(Open(file, name, true), 32);
    EXPECT_EQ(IoErrorMessage(32), "I/O error 32");
  }
  // The refused Rewrite must fail before it empties or removes anything.
  EXPECT_EQ(ReadFile(name), "contents");
}

TEST_F(BlockFileTest, TenBytesInBlocksOfFourReadAs4_4_2_0) {
  WriteFile(dir_.File("ten"), "0123456789");
  FileMode = 0;
  TFile file;
  ASSERT_EQ(Open(file, dir_.File("ten")), 0);
  EXPECT_EQ(file.state, FileState::Input);
  std::string got;
  std::vector<std::int32_t> counts;
  // Starts at a value no read gives, so a count left unset would show.
  std::int32_t count_read = -1;
  do {
    char buffer[4];
    BlockRead(file, buffer, 4, count_read);
    // Has to stop the test: a failed read keeps the old count, so the loop might never see the 0
    // that ends it.
    ASSERT_EQ(IOResult(), 0);
    counts.push_back(count_read);
    // Only the bytes counted are taken: the third read fills 2 of the 4, and the rest of the
    // buffer is not data.
    got.append(buffer, count_read);
  } while (count_read != 0);
  EXPECT_EQ(counts, (std::vector<std::int32_t>{4, 4, 2, 0}));
  EXPECT_EQ(got, "0123456789");
  CloseFile(file);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(file.state, FileState::Closed);
}

TEST_F(BlockFileTest, RewriteEmptiesAndWritesWhateverTheFileMode) {
  WriteFile(dir_.File("out"), "old contents");
  // Reading only, as far as Reset goes; Rewrite must still open for both reading and writing.
  FileMode = 0;
  TFile file;
  ASSERT_EQ(Open(file, dir_.File("out"), true), 0);
  EXPECT_EQ(file.state, FileState::InOut);
  std::int32_t written = -1;
  BlockWrite(file, "abcdef", 6, written);
  EXPECT_EQ(written, 6);
  // An empty write is no error, and it sets the count from 6 to 0 rather than leaving it.
  BlockWrite(file, "ghi", 0, written);
  EXPECT_EQ(written, 0);
  CloseFile(file);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(dir_.File("out")), "abcdef");
}

TEST_F(BlockFileTest, OperationsTheVariableIsNotOpenForGiveCode103) {
  WriteFile(dir_.File("f"), "data");
  char buffer[4];
  // A marker that no transfer of 4 bytes can give: still 7 at the end, it shows that refused calls
  // leave the count alone.
  std::int32_t count = 7;
  TFile file;
  AssignFile(file, dir_.File("f"));
  BlockRead(file, buffer, 4, count);
  EXPECT_EQ(IOResult(), kNotOpenCode);
  BlockWrite(file, buffer, 4, count);
  EXPECT_EQ(IOResult(), kNotOpenCode);
  CloseFile(file);
  EXPECT_EQ(IOResult(), kNotOpenCode);
  EXPECT_EQ(count, 7);

  FileMode = 0;
  // Mode 0 opens for input, so the write is refused although the file is open.
  ASSERT_EQ(Open(file, dir_.File("f")), 0);
  BlockWrite(file, buffer, 4, count);
  EXPECT_EQ(IOResult(), kNotOpenCode);
  FileMode = 1;
  // The variable is still open from the read-only case; binding it again in Open closes that
  // first.
  ASSERT_EQ(Open(file, dir_.File("f")), 0);
  EXPECT_EQ(file.state, FileState::Output);
  BlockRead(file, buffer, 4, count);
  EXPECT_EQ(IOResult(), kNotOpenCode);
  EXPECT_EQ(count, 7);
  CloseFile(file);
  CloseFile(file);  // a second close finds it closed
  EXPECT_EQ(IOResult(), kNotOpenCode);
}

TEST_F(BlockFileTest, ALaterSuccessKeepsTheCodeUntilItIsTaken) {
  WriteFile(dir_.File("f"), "data");
  TFile missing;
  TFile present;
  AssignFile(missing, dir_.File("missing"));
  AssignFile(present, dir_.File("f"));
  Reset(missing, 1);
  Reset(present, 1);
  // The pending 2 doesn't stop the second Reset from opening its file.
  EXPECT_EQ(present.state, FileState::InOut);
  EXPECT_EQ(IOResult(), 2);
  EXPECT_EQ(IOResult(), 0);
  Reset(missing, 1);
  // InOutCheck throws for the pending code and takes it, so the IOResult after it gives 0.
  EXPECT_THAT([] { InOutCheck(); },
              Throws<EInOutError>(AllOf(Property(&EInOutError::Code, 2),
                                        Property(&EInOutError::Message, "File not found"))));
  EXPECT_EQ(IOResult(), 0);
  EXPECT_NO_THROW(InOutCheck());
}

TEST_F(BlockFileTest, NoDescriptorOutlivesTheVariableOrItsBinding) {
  WriteFile(dir_.File("f"), "data");
  const int open_before = OpenDescriptorCount();
  {
    TFile file;
    ASSERT_EQ(Open(file, dir_.File("f")), 0);
    Reset(file, 1);  // opened again: the first descriptor is let go
    // One more than before, not two, though the file was opened twice.
    EXPECT_EQ(OpenDescriptorCount(), open_before + 1);
    AssignFile(file, dir_.File("f"));  // bound anew while open
    EXPECT_EQ(file.state, FileState::Closed);
    EXPECT_EQ(OpenDescriptorCount(), open_before);
    // Left open on purpose, so that the end of the scope has a descriptor to close.
    ASSERT_EQ(Open(file, dir_.File("f")), 0);
  }
  EXPECT_EQ(OpenDescriptorCount(), open_before);
}

TEST_F(BlockFileTest, NamesAreStoredWhole) {
  std::string folder = dir_.Path();
  // Each round adds 61 characters and makes one level. The full name has at least 400 + 1 + 100 =
  // 501 characters, while the parts added stay short enough for the file system.
  while (folder.size() < 400) {
    folder += "/" + std::string(60, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(test::Utf8Path(folder)));
  }
  const std::string name = folder + "/" + std::string(100, 'f');
  TFile file;
  ASSERT_EQ(Open(file, name, true), 0);
  EXPECT_EQ(file.name, name);
  std::int32_t written;
  BlockWrite(file, "xyz", 3, written);
  CloseFile(file);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(name), "xyz");
}

TEST_F(BlockFileTest, InjectedFailures) {
  WriteFile(dir_.File("f"), "data");
  FaultEnv env;
  ScopedEnv scoped(env);
  // Declared after the ScopedEnv, so it is destroyed first, while the FaultEnv is still in place.
  TFile file;
  ASSERT_EQ(Open(file, dir_.File("f")), 0);
  char buffer[4];
  std::int32_t count_read = 9;
  env.FailNthOf(Call::Read, 1, kInterrupted);  // made again
  env.FailNthOf(Call::Read, 3, kIoError);
  // Read 1 is interrupted and read 2 repeats it, so the next BlockRead makes read 3, the one that
  // fails.
  BlockRead(file, buffer, 2, count_read);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(count_read, 2);
  BlockRead(file, buffer, 2, count_read);
  EXPECT_EQ(IOResult(), kIoErrorCode);
  EXPECT_EQ(count_read, 2);  // kept
  env.FailNthOf(Call::Close, 1, kIoError);
  CloseFile(file);
  // A failed close has a code of its own, unlike a failed read, and the variable still ends up
  // closed with its descriptor released.
  EXPECT_EQ(IOResult(), kCloseFailedCode);
  EXPECT_EQ(file.state, FileState::Closed);
  EXPECT_TRUE(env.OpenDescriptors().empty());

  env.FailNthOf(Call::Remove, 1, kIoError);  // the old file can't be removed: it stays as it was
  EXPECT_EQ(Open(file, dir_.File("f"), true), kIoErrorCode);
  EXPECT_TRUE(env.OpenDescriptors().empty());
  EXPECT_EQ(ReadFile(dir_.File("f")), "data");
}

// 112 is Windows' own code for a full drive, and the one ENOSPC is given on POSIX.
TEST_F(BlockFileTest, AFullDriveGivesIOError112) {
#ifdef _WIN32
  const std::string drive = test::SmallDrive();
  if (drive.empty()) GTEST_SKIP() << test::kNoSmallDrive;
#else
  test::Tmpfs fs(dir_.File("small"), "64k");
  if (!fs.Mounted()) GTEST_SKIP() << fs.Reason();
  const std::string drive = dir_.File("small");
#endif
  const std::string fill = drive + "/fill";
  TFile file;
  ASSERT_EQ(Open(file, fill, true), 0);
  const std::vector<char> block(4096, 'x');
  std::int32_t written = 0;
  int code = 0;
  // At most 100 × 4096 = 409600 bytes, well over the 65536 of the tmpfs; the bound ends the loop
  // if the drive never fills.
  for (int i = 0; i < 100 && code == 0; ++i) {
    BlockWrite(file, block.data(), static_cast<std::int32_t>(block.size()), written);
    code = IOResult();
  }
  EXPECT_EQ(code, 112);
  // The text "Disk full" belongs to 101, so 112 is shown by its number.
  EXPECT_EQ(IoErrorMessage(code), "I/O error 112");
  CloseFile(file);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(std::filesystem::remove(test::Utf8Path(fill)));
}

// Seven codes have a text; the others, 0 and negative ones included, fall back to the number.
TEST(BlockFileMessages, EveryCode) {
  const std::vector<std::pair<int, std::string>> cases = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {1, "I/O error 1"},
      {32, "I/O error 32"},
      {103, "I/O error 103"},
      {112, "I/O error 112"},
      {10005, "I/O error 10005"},
      {0, "I/O error 0"},
      {-1, "I/O error -1"},
  };
  for (const auto& [code, message] : cases) EXPECT_EQ(IoErrorMessage(code), message) << code;
}

#ifndef _WIN32  // errno; Windows codes are the block-file codes themselves
TEST(BlockFileMessages, CodeForEveryErrno) {
  // An errno without a code of its own is moved up by 10000. On Linux EIO is 5, which unmoved
  // would read as "File access denied"; it becomes 10005.
  const std::vector<std::pair<int, int>> cases = {
      {ENOENT, 2},
      {ENAMETOOLONG, 3},
      {EINVAL, 3},
      {ENOTDIR, 3},
      {ELOOP, 3},
      {EMFILE, 4},
      {ENFILE, 4},
      {EACCES, 5},
      {EPERM, 5},
      {EROFS, 5},
      {EISDIR, 5},
      {ETXTBSY, 5},
      {EWOULDBLOCK, 32},
      {ENOSPC, 112},
      {EDQUOT, 112},
      {EIO, 10000 + EIO},
      {EBADF, 10000 + EBADF},
  };
  for (const auto& [error_number, code] : cases) {
    EXPECT_EQ(IoCodeForError(error_number), code) << error_number;
  }
  // No errno lands on a code that has a message of its own, or on the method's own codes.
  for (int error_number = 1; error_number < 200; ++error_number) {
    const int code = IoCodeForError(error_number);
    // These codes are shared by design, as ENOENT gives 2, so they are left out of the check.
    const bool named = code == 2 || code == 3 || code == 4 || code == 5;
    if (!named) {
      EXPECT_EQ(IoErrorMessage(code), "I/O error " + std::to_string(code));
      EXPECT_TRUE(code != 1 && code != 103) << error_number;
    }
  }
}
#endif

}  // namespace
}  // namespace korvex
