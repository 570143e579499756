// The narrow seam between the program and the operating system: every system call that touches
// a file, and the clock, go through the current Env. The system's own Env (POSIX or Windows) is
// the real one; tests put a FaultEnv in its place to fail a chosen call or to freeze the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileId.h"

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
};

// What a name or an open file is.
struct FileInfo {
  bool folder = false;
  std::int64_t size = 0;
  FileId id;
};

class Env {
 public:
  virtual ~Env() = default;

  // Every call but the clock gives -1 on failure (a negative Seek result too) and leaves the
  // system's own code for the failure in LastSystemError() (SystemError.h).

  // A new handle (a small non-negative number) for the name. A file that a holder of a conflicting
  // sharing has open fails with kSharingViolation, also when the sharing can only be had after
  // the open (POSIX: flock); a file system without such locks is used unshared. A file made by a
  // New or ExistingOrNew open gets mode 0666 less the umask on POSIX.
  virtual int Open(const char* path, const OpenRequest& request) = 0;
  virtual std::int64_t Read(int fd, void* buffer, std::size_t count) = 0;
  virtual std::int64_t Write(int fd, const void* buffer, std::size_t count) = 0;
  // SEEK_SET, SEEK_CUR or SEEK_END; the new position.
  virtual std::int64_t Seek(int fd, std::int64_t offset, int whence) = 0;
  // Sets the length; the position stays where it is.
  virtual int Truncate(int fd, std::int64_t length) = 0;
  virtual int Describe(int fd, FileInfo& info) = 0;
  virtual int Close(int fd) = 0;
  // What the name denotes, following links.
  virtual int Lookup(const char* path, FileInfo& info) = 0;
  virtual int Remove(const char* path) = 0;
  // Writes the file's data through to the drive (POSIX: fdatasync; Windows: FlushFileBuffers).
  virtual int Flush(int fd) = 0;
  // Has the system forget the open file's cached data, so the next read of it comes from the
  // drive (POSIX: posix_fadvise DONTNEED; Windows: an open without buffering, which purges it).
  virtual int DropFromCache(int fd) = 0;
  virtual int MakeFolder(const char* path) = 0;  // mode 0777 less the umask on POSIX
  // The name of every entry but "." and "..", in the folder's order, into `names` (emptied first).
  virtual int ReadFolder(const char* path, std::vector<std::string>& names) = 0;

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
