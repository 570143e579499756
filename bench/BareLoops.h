// The six phases of a run as bare loops of system calls: each pass makes exactly the calls that
// korvex-cli's pass makes, in the same order, straight to the kernel, timed the same way (the
// monotonic clock read before the opens and after the closes) and rated the same way (the size of
// the rate basis file by name, after the closes), so what our own layer costs shows on its own.
// bench/compare.sh checks with strace that the calls are still the same.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace korvex::bare {

[[noreturn]] inline void Die(const char* what, const std::string& name) {
  std::fprintf(stderr, "%s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

inline std::int64_t Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

inline std::int64_t SizeByName(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 ? info.st_size : -1;
}

// The opens as the platform makes them: open (without waiting), a non-blocking flock and fstat.
// The stream method locks exclusively, the block-file method shared.
inline int OpenRead(const std::string& name, int lock) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat info;
  if (fd < 0 || ::flock(fd, lock | LOCK_NB) != 0 || ::fstat(fd, &info) != 0) Die("open", name);
  return fd;
}

// A create makes the file anew, never opening one that is there (each pass removed its own):
// the look-up of the folder that checks the name's reservation, then open, flock and fstat.
inline int Create(const std::string& name, int lock) {
  struct stat info;
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  if (::stat(folder.c_str(), &info) != 0) Die("stat", folder);
  const int fd =
      ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, lock | LOCK_NB) != 0 || ::fstat(fd, &info) != 0) Die("create", name);
  return fd;
}

inline void Close(int fd, const std::string& name) {
  if (::close(fd) != 0) Die("close", name);
}

// The stream's size query: to the end and back to the position.
inline std::int64_t StreamSize(int fd) {
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, position, SEEK_SET);
  return size;
}

struct Job {
  std::string test_file;
  std::string temp_file;
  unsigned char* buffer;
  std::size_t count;
  std::int64_t raw_size;
};

inline void StreamRead(const Job& job) {
  const int fd = OpenRead(job.test_file, LOCK_EX);
  std::int64_t position;
  std::int64_t size;
  do {
    ::read(fd, job.buffer, job.count);
    size = StreamSize(fd);
    position = ::lseek(fd, 0, SEEK_CUR);
  } while (position < size);
  Close(fd, job.test_file);
}

inline void BlockRead(const Job& job) {
  const int fd = OpenRead(job.test_file, LOCK_SH);
  ssize_t got;
  do {
    got = ::read(fd, job.buffer, job.count);
    if (got < 0) Die("read", job.test_file);
  } while (got != 0);
  Close(fd, job.test_file);
}

inline void StreamCopy(const Job& job) {
  const int source = OpenRead(job.test_file, LOCK_EX);
  const int copy = Create(job.temp_file, LOCK_EX);
  std::int64_t position;
  std::int64_t size;
  do {
    ::read(source, job.buffer, job.count);
    if (::write(copy, job.buffer, job.count) != static_cast<ssize_t>(job.count)) {
      Die("write", job.temp_file);
    }
    size = StreamSize(source);
    position = ::lseek(source, 0, SEEK_CUR);
  } while (position < size);
  Close(source, job.test_file);
  Close(copy, job.temp_file);
}

inline void BlockCopy(const Job& job) {
  const int source = OpenRead(job.test_file, LOCK_SH);
  const int copy = Create(job.temp_file, LOCK_SH);
  ssize_t got;
  do {
    got = ::read(source, job.buffer, job.count);
    if (got < 0 || ::write(copy, job.buffer, static_cast<std::size_t>(got)) != got) {
      Die("copy to", job.temp_file);
    }
  } while (static_cast<std::size_t>(got) >= job.count);
  Close(source, job.test_file);
  Close(copy, job.temp_file);
}

inline void StreamWrite(const Job& job) {
  const int fd = Create(job.temp_file, LOCK_EX);
  do {
    if (::write(fd, job.buffer, job.count) != static_cast<ssize_t>(job.count)) {
      Die("write", job.temp_file);
    }
  } while (::lseek(fd, 0, SEEK_CUR) < job.raw_size);
  Close(fd, job.temp_file);
}

inline void BlockWrite(const Job& job) {
  const int fd = Create(job.temp_file, LOCK_SH);
  std::int64_t total = 0;
  do {
    const ssize_t done = ::write(fd, job.buffer, job.count);
    if (done <= 0) Die("write", job.temp_file);
    total += done;
  } while (total < job.raw_size);
  Close(fd, job.temp_file);
}

struct Phase {
  const char* name;
  void (*pass)(const Job&);
  bool writes_temp_file;
};

// In the run's order; the last two write the buffer that the raw write preparation filled.
inline constexpr Phase kPhases[] = {
    {"stream-read", StreamRead, false},  {"block-read", BlockRead, false},
    {"stream-copy", StreamCopy, true},   {"block-copy", BlockCopy, true},
    {"stream-write", StreamWrite, true}, {"block-write", BlockWrite, true},
};

// One timed pass and its rate in MB/s; the temp file is removed after it.
inline double TimedPass(const Job& job, const Phase& phase) {
  const std::int64_t start = Now();
  phase.pass(job);
  const std::int64_t stop = Now();
  const double milliseconds = static_cast<double>(stop - start) / 1e6;
  const std::string& basis = phase.writes_temp_file ? job.temp_file : job.test_file;
  const double rate = static_cast<double>(SizeByName(basis)) / milliseconds / 1000;
  if (phase.writes_temp_file) ::unlink(job.temp_file.c_str());
  return rate;
}

}  // namespace korvex::bare
