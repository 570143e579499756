// The system-call sequences that the platform's file writers and readers share: opening a file
// locked before anything else is done to it, the message for a failed open, and single reads and
// writes. Internal to the platform.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/Env.h"
#include "platform/ScopedFd.h"
#include "platform/SystemError.h"

namespace korvex {

// Opens the name with `flags` (O_CREAT makes it with mode 0666), takes the flock `lock`
// (LOCK_SH or LOCK_EX) without waiting, refuses a folder and, when `empty` is set, truncates
// the file to 0, in that order, so a file that someone else holds is never emptied. A file
// system without flock is used unlocked. Gives the descriptor, or none with errno set
// (EWOULDBLOCK: another opener holds a conflicting lock; EISDIR: a folder) and nothing open.
// A create first tries to make the file anew, so that when a later step fails, a file that it
// made is removed again and one that was there already is left as it was. A file it made is
// empty already and is not truncated: on ext4 a truncation to 0 marks the file to be written
// back at its close, which would put the drive's writeback into a cached write pass.
inline ScopedFd OpenLocked(const std::string& name, int flags, int lock, bool empty) {
  Env& env = Env::Current();
  const bool create = (flags & O_CREAT) != 0;
  ScopedFd fd(env.Open(name.c_str(), create ? flags | O_EXCL : flags, 0666));
  const bool made = create && fd;
  if (create && !fd && errno == EEXIST) fd = ScopedFd(env.Open(name.c_str(), flags, 0666));
  if (!fd) return fd;
  int error = 0;
  struct stat info;
  if (env.Lock(fd.get(), lock | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP &&
      errno != EINVAL) {
    error = errno;
  } else if (env.Fstat(fd.get(), &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (empty && !made && env.Truncate(fd.get(), 0) != 0) {
    error = errno;
  }
  if (error == 0) return fd;
  fd.Close();
  if (made) env.Unlink(name.c_str());
  errno = error;
  return ScopedFd();
}

// "<what> file "<absolute name>". <system text>" for the errno that a failed OpenLocked left; a
// lock held by another opener reads as a sharing violation.
inline std::string OpenFailure(const char* what, const std::string& name) {
  const int error_number = errno;
  const std::string text =
      error_number == EWOULDBLOCK
          ? "The process cannot access the file because it is being used by another process"
          : SystemMessage(error_number);
  return std::string(what) + " file \"" + AbsolutePath(name) + "\". " + text;
}

// One system read or write, made again only when a signal interrupted it before it moved
// anything. The bytes moved, or -1 with errno set.
inline ssize_t ReadOnce(int fd, void* buffer, std::size_t count) {
  ssize_t done;
  do {
    done = Env::Current().Read(fd, buffer, count);
  } while (done < 0 && errno == EINTR);
  return done;
}

inline ssize_t WriteOnce(int fd, const void* buffer, std::size_t count) {
  ssize_t done;
  do {
    done = Env::Current().Write(fd, buffer, count);
  } while (done < 0 && errno == EINTR);
  return done;
}

}  // namespace korvex
