// The narrow seam between the program and the operating system: every system call that touches
// a file, and the clock, go through the current Env. The system's own Env (POSIX or Windows) is
// the real one; tests put a FaultEnv in its place to fail a chosen call or to freeze the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/FileId.h"
#include "platform/os/IoQueue.h"

namespace korvex {

// What an open is for.
enum class FileAccess { Read, Write, ReadWrite };

// Whom a file is shared with while it is open. The stream method shares it with nobody; block
// files share reading and writing with other block files, and not with a stream. Other opens
// (the settings file, the history, the page cache's) take no part in the sharing.
enum class FileSharing { Nobody, BlockFiles, Any };

// An existing file only, a new one only (failing with kFileExists when the name is taken), or
// the existing one or else a new one.
enum class FileCreation { Existing, New, ExistingOrNew };

struct OpenRequest {
  FileAccess access;
  FileSharing sharing;
  FileCreation creation = FileCreation::Existing;
  bool append = false;     // every write goes to the end of the file
  bool no_follow = false;  // a symbolic link (on Windows, any reparse point) as the name is refused
  bool owner_only = false;  // a file this open makes is for its owner only (POSIX: mode 0600)
  // Opening a FIFO or a device doesn't wait for its other end (POSIX: O_NONBLOCK, which Linux
  // ignores for the regular files and block devices it reads and writes).
  bool no_wait = false;
  // Transfers bypass the system's cache (Linux: O_DIRECT; Windows: FILE_FLAG_NO_BUFFERING and
  // FILE_FLAG_WRITE_THROUGH, each write on the drive before it completes).
  bool direct = false;
  // Transfers are positioned only, ReadAt, WriteAt and OpenQueue's queues, and may run at once
  // from several threads (Windows: FILE_FLAG_OVERLAPPED; POSIX needs nothing for it).
  bool queued = false;
  // A block device opens only when nothing holds it: no file system of it or of its partitions
  // is mounted, it is no swap, and no other exclusive open has it (Linux: O_EXCL, failing with
  // EBUSY); for as long as this open lasts, nothing else can. Not asked for on Windows.
  bool exclusive = false;
};

enum class FileKind { Regular, Folder, BlockDevice, SymbolicLink, Other };

// What a name or an open file is.
struct FileInfo {
  FileKind kind = FileKind::Regular;
  std::int64_t size = 0;  // 0 for a block device: its size is DeviceSize's
  FileId id;
  std::uint64_t links = 1;  // the names the file has
  bool own = true;          // the effective user owns it (always so on Windows)
};

class Env {
 public:
  virtual ~Env() = default;

  // Every call but the clock gives -1 on failure (a negative Seek result too) and leaves the
  // system's own code for the failure in LastSystemError() (SystemCodes.h).

  // A new handle (a small non-negative number) for the name. A file that a holder of a conflicting
  // sharing has open fails with kSharingViolation, also when the sharing can only be had after
  // the open (POSIX: flock); a file system without such locks is used unshared. A file made by a
  // New or ExistingOrNew open gets mode 0666 (0600 when owner_only) less the umask on POSIX.
  virtual int Open(const char* path, const OpenRequest& request) = 0;
  virtual std::int64_t Read(int fd, void* buffer, std::size_t count) = 0;
  virtual std::int64_t Write(int fd, const void* buffer, std::size_t count) = 0;
  // One transfer at `offset`, the file's position left where it is (POSIX: pread and pwrite);
  // the bytes moved. On Windows, for a file opened `queued` only (an overlapped ReadFile or
  // WriteFile, waited for).
  virtual std::int64_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) = 0;
  virtual std::int64_t WriteAt(int fd, const void* buffer, std::size_t count,
                               std::int64_t offset) = 0;
  // SEEK_SET, SEEK_CUR or SEEK_END; the new position.
  virtual std::int64_t Seek(int fd, std::int64_t offset, int whence) = 0;
  // Sets the length; the position stays where it is.
  virtual int Truncate(int fd, std::int64_t length) = 0;
  virtual int Describe(int fd, FileInfo& info) = 0;
  virtual int Close(int fd) = 0;
  // What the name denotes, following links.
  virtual int Lookup(const char* path, FileInfo& info) = 0;
  // What the name itself is: a symbolic link (on Windows, a reparse point) is not followed.
  virtual int LookupLink(const char* path, FileInfo& info) = 0;
  virtual int Remove(const char* path) = 0;
  // Gives the file `from` the name `to`, in one step, replacing what stands at `to` (POSIX:
  // rename; Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING).
  virtual int Rename(const char* from, const char* to) = 0;
  // Writes the file's data through to the drive (POSIX: fdatasync; Windows: FlushFileBuffers).
  virtual int Flush(int fd) = 0;
  // Has the system forget the open file's cached data, so the next read of it comes from the
  // drive (POSIX: posix_fadvise DONTNEED; Windows: an open without buffering, which purges it).
  virtual int DropFromCache(int fd) = 0;
  // The fraction of the named file's pages that the system's cache holds now, from 0 to 1 (POSIX:
  // mincore over a read-only mapping, which reads nothing and brings nothing in; the file is
  // opened without waiting, so a FIFO can't hold the caller up). A file that is empty or isn't a
  // regular file fails with kInvalidArgument. Not supported on Windows, which doesn't tell.
  virtual int Residency(const char* path, double& fraction) = 0;
  virtual int MakeFolder(const char* path) = 0;  // mode 0777 less the umask on POSIX
  // The name of every entry but "." and "..", in the folder's order, into `names` (emptied first).
  virtual int ReadFolder(const char* path, std::vector<std::string>& names) = 0;
  // The size in bytes of the block device open on fd (POSIX: ioctl BLKGETSIZE64; Windows, where
  // no file is described as a block device: not supported).
  virtual int DeviceSize(int fd, std::uint64_t& size) = 0;
  // Holds the name `key` for this process until the handle is closed or the process ends, with
  // nothing made on disk (POSIX: a unix socket bound to the abstract name; Windows: a named
  // mutex). A name that another process holds fails with kNameTaken.
  virtual int ReserveName(const std::string& key) = 0;
  // A queue for up to `depth` transfers at a time on the descriptor, into and out of
  // [buffer, buffer + size), set up as `options` ask (POSIX: an io_uring, the file and the buffer
  // registered with the kernel where it allows, IoQueue::Facts saying what it refused; Windows:
  // overlapped transfers on a handle of the queue's own to the file, opened `queued`, and an I/O
  // completion port, which has none of the options); null when the system gives none, or none
  // with a polled path or a submission thread that was asked for.
  virtual std::unique_ptr<IoQueue> OpenQueue(unsigned depth, int fd, unsigned char* buffer,
                                             std::size_t size, const QueueOptions& options) = 0;

  // A monotonic clock in nanoseconds.
  virtual std::int64_t NowNanos() = 0;

  // The Env every part of the program uses; the system's own unless a ScopedEnv says otherwise.
  // Inline, as every measured system call asks for it.
  static Env& Current() { return *current_; }
  // The operating system's Env: PosixEnv or Win32Env, whichever the program was built for.
  static Env& System();

 private:
  friend class ScopedEnv;
  static Env* current_;
};

// Puts another Env in place for its lifetime (tests only); restores the previous one after.
class ScopedEnv {
 public:
  explicit ScopedEnv(Env& env) : previous_(Env::current_) { Env::current_ = &env; }
  ~ScopedEnv() { Env::current_ = previous_; }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* previous_;
};

}  // namespace korvex
