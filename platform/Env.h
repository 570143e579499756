// The narrow seam between the program and the operating system: every system call that touches
// a file, and the clock, go through the current Env. PosixEnv is the real one; tests put a
// FaultEnv in its place to fail a chosen call or to freeze the clock.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

class Env {
 public:
  virtual ~Env() = default;

  // Each call behaves as the POSIX call of the same name: -1 and errno set on failure.
  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t Write(int fd, const void* buffer, std::size_t count) = 0;
  virtual off_t Seek(int fd, off_t offset, int whence) = 0;
  virtual int Truncate(int fd, off_t length) = 0;  // ftruncate
  virtual int Lock(int fd, int operation) = 0;     // flock
  virtual int Fstat(int fd, struct stat* result) = 0;
  virtual int Close(int fd) = 0;
  virtual int Stat(const char* path, struct stat* result) = 0;
  virtual int Lstat(const char* path, struct stat* result) = 0;
  virtual int Unlink(const char* path) = 0;
  virtual int Sync(int fd) = 0;  // fdatasync
  // posix_fadvise, which gives 0 or the error number itself and leaves errno alone.
  virtual int Advise(int fd, off_t offset, off_t length, int advice) = 0;
  virtual int MakeFolder(const char* path, mode_t mode) = 0;  // mkdir
  // opendir, readdir and closedir: the name of every entry but "." and "..", in the folder's
  // order, into `names` (emptied first).
  virtual int ReadFolder(const char* path, std::vector<std::string>& names) = 0;
  // ioctl BLKGETSIZE64: the size in bytes of the block device open on fd.
  virtual int DeviceSize(int fd, std::uint64_t* size) = 0;
  // A unix socket bound to the abstract name `key` (no file is made; the name goes when the
  // socket is closed or the process ends): the socket's descriptor, or -1 with errno set
  // (EADDRINUSE: another socket holds the name).
  virtual int BindName(const std::string& key) = 0;

  // A monotonic clock in nanoseconds.
  virtual std::int64_t NowNanos() = 0;

  // The Env every part of the program uses; the POSIX one unless a ScopedEnv says otherwise.
  // Inline, as every measured system call asks for it.
  static Env& Current() { return *current_; }
  static Env& Posix();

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
