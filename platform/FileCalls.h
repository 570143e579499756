// The system-call sequences that the stream and block-file methods share: opening a file shared
// as its method shares it, before anything else is done to it, and single reads and writes.
// Internal to the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Env.h"
#include "platform/ScopedFd.h"
#include "platform/SystemCodes.h"

namespace korvex {

// Opens the name for `access` with `sharing` (made when missing if `create` is set), refuses a
// folder and, when `empty` is set, truncates the file to 0, in that order, so a file that someone
// else holds is never emptied. Gives the descriptor, or none with LastSystemError() set
// (kSharingViolation: another opener holds the file; kIsFolder: a folder) and nothing open.
// A create first tries to make the file anew, so that when a later step fails, a file that it
// made is removed again and one that was there already is left as it was. A file it made is
// empty already and is not truncated: on ext4 a truncation to 0 marks the file to be written
// back at its close, which would put the drive's writeback into a cached write pass.
inline ScopedFd OpenShared(const std::string& name, FileAccess access, FileSharing sharing,
                           bool create, bool empty) {
  Env& env = Env::Current();
  OpenRequest request{access, sharing, create ? FileCreation::New : FileCreation::Existing};
  ScopedFd fd(env.Open(name.c_str(), request));
  const bool made = create && fd;
  if (create && !fd && LastSystemError() == kFileExists) {
    request.creation = FileCreation::Existing;
    fd = ScopedFd(env.Open(name.c_str(), request));
  }
  if (!fd) return fd;
  int error = 0;
  FileInfo info;
  if (env.Describe(fd.get(), info) != 0) {
    error = LastSystemError();
  } else if (info.folder) {
    error = kIsFolder;
  } else if (empty && !made && env.Truncate(fd.get(), 0) != 0) {
    error = LastSystemError();
  }
  if (error == 0) return fd;
  fd.Close();
  if (made) env.Remove(name.c_str());
  SetLastSystemError(error);
  return ScopedFd();
}

// One system read or write, made again only when a signal interrupted it before it moved
// anything. The bytes moved, or -1 with LastSystemError() set.
inline std::int64_t ReadOnce(int fd, void* buffer, std::size_t count) {
  std::int64_t done;
  do {
    done = Env::Current().Read(fd, buffer, count);
  } while (done < 0 && LastSystemError() == kInterrupted);
  return done;
}

inline std::int64_t WriteOnce(int fd, const void* buffer, std::size_t count) {
  std::int64_t done;
  do {
    done = Env::Current().Write(fd, buffer, count);
  } while (done < 0 && LastSystemError() == kInterrupted);
  return done;
}

}  // namespace korvex
