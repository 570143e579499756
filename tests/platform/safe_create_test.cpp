// The creates make only new files: whatever stands at the name is left exactly as it was unless
// it is an old file of one's own, and the opens for reading refuse what can't be read safely.
// Real links, FIFOs, sockets, devices, another user's file and other processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors/Exceptions.h"
#include "platform/files/BlockFile.h"
#include "platform/files/FileCalls.h"
#include "platform/files/FileStream.h"
#include "platform/files/NameReservation.h"
#include "platform/files/SameFile.h"
#include "platform/formats/IniFile.h"
#include "platform/formats/MirroredFile.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "tests/support/Failures.h"
#include "tests/support/HoldingChild.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

using test::Exists;
using test::OpenDescriptorCount;
using test::ReadFile;
using test::TempDir;
using test::TextOf;
using test::Utf8Path;
using test::WriteFile;
using ::testing::ThrowsMessage;

// A file's bytes and status as they were, to see that nothing touched it.
struct Snapshot {
  explicit Snapshot(const std::string& name) : name(name), before(State()), bytes(Bytes()) {}
  // What the name itself is (not what a link leads to): its identity, kind, size and time.
#ifdef _WIN32
  struct Status {
    std::filesystem::file_type type;
    FileId id;
    std::uintmax_t size;
    std::filesystem::file_time_type time;
    bool operator==(const Status&) const = default;
  };
  Status State() const {
    std::error_code ignored;
    const std::filesystem::path path = Utf8Path(name);
    Status status{std::filesystem::symlink_status(path, ignored).type(), {},
                  std::filesystem::file_size(path, ignored),
                  std::filesystem::last_write_time(path, ignored)};
    IdentityByName(name, status.id);
    return status;
  }
#else
  struct Status {
    bool found;
    ino_t inode;
    mode_t mode;
    off_t size;
    time_t seconds;
    long nanoseconds;
    bool operator==(const Status&) const = default;
  };
  Status State() const {
    struct stat now {};
    const bool found = lstat(name.c_str(), &now) == 0;
    return {found, now.st_ino, now.st_mode, now.st_size, now.st_mtim.tv_sec, now.st_mtim.tv_nsec};
  }
#endif
  // A regular file's bytes; nothing else is read.
  std::string Bytes() const {
    std::error_code ignored;
    return std::filesystem::symlink_status(Utf8Path(name), ignored).type() ==
                   std::filesystem::file_type::regular
               ? ReadFile(name)
               : "";
  }
  // True when the name still holds the same thing, with the same bytes and times.
  bool Unchanged() const { return State() == before && Bytes() == bytes; }
  std::string name;
  Status before;
  std::string bytes;
};

std::string Refused(const std::string& name, const std::string& reason) {
  return "Cannot create file \"" + name + "\". " + reason;
}

// The block-file create of the name: its pending code.
int Rewritten(const std::string& name) {
  TFile file;
  AssignFile(file, name);
  Rewrite(file, 1);
  return IOResult();
}

class SafeCreateTest : public ::testing::Test {
 protected:
  SafeCreateTest() { WriteFile(victim_, "another's data"); }

  // Both methods' creates and the chart's refuse the name with the reason, and leave it as it was
  // (and the victim file with it), opening nothing.
  void ExpectRefused(const std::string& reason, int code = 5) {
    const Snapshot name(name_);
    const Snapshot victim(victim_);
    const int open_before = OpenDescriptorCount();
    EXPECT_THAT([&] { TFileStream::Create(name_); },
                ThrowsMessage<EFCreateError>(Refused(name_, reason)));
    EXPECT_THAT([&] { WriteNewFile(name_, "chart"); },
                ThrowsMessage<EFCreateError>(Refused(name_, reason)));
    EXPECT_EQ(Rewritten(name_), code);
    EXPECT_EQ(OpenDescriptorCount(), open_before);
    EXPECT_TRUE(name.Unchanged());
    EXPECT_TRUE(victim.Unchanged());
  }

  TempDir dir_;
  const std::string name_ = dir_.File("write_test.tmp");
  const std::string victim_ = dir_.File("victim");
};

#ifndef _WIN32  // symbolic links
TEST_F(SafeCreateTest, ALinkAtTheNameIsNeverFollowed) {
  ASSERT_EQ(symlink(victim_.c_str(), name_.c_str()), 0);
  ExpectRefused("It is a symbolic link");
  ASSERT_EQ(unlink(name_.c_str()), 0);
  // A dangling link: nothing is made where it points.
  ASSERT_EQ(symlink(dir_.File("nowhere").c_str(), name_.c_str()), 0);
  ExpectRefused("It is a symbolic link");
  EXPECT_FALSE(Exists(dir_.File("nowhere")));
}
#endif

TEST_F(SafeCreateTest, AFileWithOtherHardLinksIsLeftAlone) {
  std::filesystem::create_hard_link(Utf8Path(victim_), Utf8Path(name_));
  ExpectRefused("It is a file with other hard links");
}

TEST_F(SafeCreateTest, WhatIsNotARegularFileIsLeftAlone) {
#ifndef _WIN32
  ASSERT_EQ(mkfifo(name_.c_str(), 0600), 0);
  ExpectRefused("It is not a regular file");
  ASSERT_EQ(unlink(name_.c_str()), 0);
#endif
  ASSERT_TRUE(std::filesystem::create_directory(Utf8Path(name_)));
  ExpectRefused("It is not a regular file");
}

#ifndef _WIN32  // owners, locks of other processes, modes, links, FIFOs and sockets
TEST_F(SafeCreateTest, AnotherUsersFileIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  WriteFile(name_, "theirs");
  ASSERT_EQ(chown(name_.c_str(), 65534, 65534), 0);
  ExpectRefused("It is another user's file");
}

// Held by a stream or block file of another process (a lock), or reserved by its run.
TEST_F(SafeCreateTest, ANameAnotherProcessUsesIsLeftAlone) {
  WriteFile(name_, "in use");
  for (const int lock : {LOCK_EX, LOCK_SH}) {
    test::HoldingChild locker([this, lock] {
      const int fd = open(name_.c_str(), O_RDONLY);
      return fd >= 0 && flock(fd, lock) == 0;
    });
    ASSERT_TRUE(locker.Holding());
    ExpectRefused(test::kInUseRefusal, 32);
    EXPECT_TRUE(locker.Release());
  }
  test::HoldingChild reserver([this] { return new NameReservation(name_) != nullptr; });
  ASSERT_TRUE(reserver.Holding());
  ExpectRefused(test::kInUseRefusal, 32);
  EXPECT_THAT([&] { NameReservation reservation(name_); },
              ThrowsMessage<EFCreateError>(Refused(name_, test::kInUseRefusal)));
  EXPECT_TRUE(reserver.Release());
  // Reserved here, by a run of this process: free to use, also in a nested run.
  const NameReservation outer(name_);
  const NameReservation nested(name_);
  EXPECT_NO_THROW(TFileStream::Create(name_));
}

// An old file of one's own (a temp file a killed run left) is removed and the file made anew,
// readable by nobody else, whatever the umask; the chart gets a document's usual mode.
TEST_F(SafeCreateTest, AnOldFileOfOnesOwnIsReplaced) {
  WriteFile(name_, "left over");
  ASSERT_EQ(chmod(name_.c_str(), 0666), 0);
  struct stat old_file;
  ASSERT_EQ(stat(name_.c_str(), &old_file), 0);
  const mode_t umask_before = umask(0);
  {
    const auto stream = TFileStream::Create(name_);
    struct stat made;
    ASSERT_EQ(stat(name_.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0600u);
    EXPECT_EQ(made.st_size, 0);
  }
  EXPECT_EQ(Rewritten(name_), 0);
  struct stat block_made;
  ASSERT_EQ(stat(name_.c_str(), &block_made), 0);
  EXPECT_EQ(block_made.st_mode & 07777, 0600u);
  umask(022);
  WriteNewFile(dir_.File("chart.svg"), "<svg/>");
  struct stat chart;
  ASSERT_EQ(stat(dir_.File("chart.svg").c_str(), &chart), 0);
  EXPECT_EQ(chart.st_mode & 07777, 0644u);
  EXPECT_EQ(ReadFile(dir_.File("chart.svg")), "<svg/>");
  umask(umask_before);
}

#endif

// The results log is rewritten in place.
TEST_F(SafeCreateTest, TheLogIsRewrittenInPlace) {
  const std::string log = dir_.File("Log.txt");
  WriteFile(log, "old log, longer than the new");
  FileId before;
  ASSERT_TRUE(IdentityByName(log, before));
  MirroredFile(log).Update("new", 0);
  FileId after;
  ASSERT_TRUE(IdentityByName(log, after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadFile(log), "new");
}

#ifndef _WIN32  // symbolic links, FIFOs, sockets and devices
// The results log and the settings file are never used through a link and only when they are
// regular files; a settings file that isn't counts as missing.
TEST_F(SafeCreateTest, FilesBesideTheProgramAreUsedOnlyWhenRegular) {
  const std::string log = dir_.File("Log.txt");
  const std::string ini = dir_.File("korvex.ini");

  WriteFile(victim_, "[Settings]\r\nPasses=3\r\n");
  for (const auto& make : std::vector<std::function<int(const std::string&)>>{
           [this](const std::string& name) { return symlink(victim_.c_str(), name.c_str()); },
           [](const std::string& name) { return mkfifo(name.c_str(), 0600); }}) {
    ASSERT_EQ(make(log), 0);
    ASSERT_EQ(make(ini), 0);
    const Snapshot victim(victim_);
    EXPECT_THROW(MirroredFile(log).Update("log", 0), EFCreateError);
    EXPECT_EQ(GetPrivateProfileString("Settings", "Passes", "10", ini), "10");
    EXPECT_FALSE(WritePrivateProfileString("Settings", "Passes", "4", ini));
    EXPECT_TRUE(victim.Unchanged());
    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_EQ(unlink(ini.c_str()), 0);
  }
  ASSERT_EQ(symlink(victim_.c_str(), log.c_str()), 0);
  EXPECT_THAT([&] { MirroredFile(log).Update("log", 0); },
              ThrowsMessage<EFCreateError>(Refused(log, "It is a symbolic link")));
}

// A FIFO (no writer: an open that waited would never return), a socket and a character device
// are refused at once, by both methods; the settings reader takes them for a missing file.
TEST(SafeOpenTest, WhatCantBeReadSafelyIsRefusedWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, dir.File("socket").c_str());
  ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const std::string& name : {dir.File("fifo"), dir.File("socket"), std::string("/dev/zero")}) {
    SCOPED_TRACE(name);
    const int open_before = OpenDescriptorCount();
    const std::string message = "Cannot open file \"" + name + "\". " +
                                (name == dir.File("socket")
                                     ? "No such device or address"
                                     : "It is not a regular file or a block device");
    EXPECT_THAT([&] { TFileStream::OpenRead(name); }, ThrowsMessage<EFOpenError>(message));
    FileMode = 0;
    TFile file;
    AssignFile(file, name);
    Reset(file, 1);
    EXPECT_NE(IOResult(), 0);
    EXPECT_EQ(GetPrivateProfileString("Settings", "Passes", "10", name), "10");
    EXPECT_EQ(OpenDescriptorCount(), open_before);
  }
  close(socket_fd);
}
#endif

// A NUL would end the name the system sees early, so another file would be used: such a name is
// refused before any system call is made.
TEST(SafeOpenTest, ANameWithANulIsRefusedBeforeAnySystemCall) {
  TempDir dir;
  WriteFile(dir.File("a"), "keep");
  const std::string name = dir.File("a") + std::string(1, '\0') + "b";
  const std::string shown = dir.File("a") + "\\0b";
  const std::string invalid = TextOf(kInvalidArgument, "Invalid argument");
  FaultEnv env;
  {
    ScopedEnv scoped(env);
    EXPECT_THAT([&] { TFileStream::OpenRead(name); },
                ThrowsMessage<EFOpenError>("Cannot open file \"" + shown + "\". " + invalid));
    EXPECT_THAT([&] { TFileStream::Create(name); },
                ThrowsMessage<EFCreateError>(Refused(shown, invalid)));
    EXPECT_EQ(Rewritten(name), IoCodeForError(kInvalidArgument));  // 3 on POSIX
    EXPECT_EQ(GetPrivateProfileString("S", "K", "default", name), "default");
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", name));
    EXPECT_NO_THROW(NameReservation reservation(name));
  }
  EXPECT_EQ(env.Calls(), 0);
  EXPECT_EQ(ReadFile(dir.File("a")), "keep");
}

// Linux moves at most kMaxTransfer bytes in one read or write: a larger transfer is made in
// pieces until it is whole, the end is reached (a short read) or a call moves nothing.
class PieceEnv : public FaultEnv {
 public:
  std::vector<std::size_t> asked;
  std::size_t file_left = 0;  // what reads can still get
  ssize_t Read(int, void*, std::size_t count) override {
    asked.push_back(count);
    const std::size_t got = std::min({count, kMaxTransfer, file_left});
    file_left -= got;
    return static_cast<ssize_t>(got);
  }
  ssize_t Write(int, const void*, std::size_t count) override {
    asked.push_back(count);
    return static_cast<ssize_t>(std::min(count, kMaxTransfer));
  }
};

TEST(TransferTest, TransfersLargerThanOneCallGoOnUntilWhole) {
  PieceEnv env;
  ScopedEnv scoped(env);
  unsigned char byte = 0;  // never touched: the Env moves nothing
  const std::size_t count = kMaxTransfer + 5;
  EXPECT_EQ(WriteOnce(3, &byte, count).bytes, static_cast<ssize_t>(count));
  EXPECT_EQ(env.asked, (std::vector<std::size_t>{kMaxTransfer, 5}));
  env.asked.clear();
  env.file_left = count;
  EXPECT_EQ(ReadOnce(3, &byte, count).bytes, static_cast<ssize_t>(count));
  EXPECT_EQ(env.asked, (std::vector<std::size_t>{kMaxTransfer, 5}));
  // The end of the file: a read that gets less than it asked ends the transfer.
  env.asked.clear();
  env.file_left = kMaxTransfer - 1;
  EXPECT_EQ(ReadOnce(3, &byte, count).bytes, static_cast<ssize_t>(kMaxTransfer - 1));
  EXPECT_EQ(env.asked, (std::vector<std::size_t>{kMaxTransfer}));
}

}  // namespace
}  // namespace korvex
