// A file the program makes for its own data, through the one safe create (CreateNew of
// platform/FileCalls.h: never through a symbolic link, never another's file), readable and
// writable by its owner only (mode 0600 on POSIX), shared as a stream's file is, and not inherited by
// programs it starts.
#pragma once

#include <cstddef>
#include <string>

#include "platform/os/ScopedFd.h"

namespace korvex {

class NewFile {
 public:
  // The new file. Raises EFCreateError "Cannot create file "<absolute name>". <reason>" when it
  // can't be made.
  static NewFile Create(const std::string& name);

  // Writes all `count` bytes at the end; false with LastSystemError() set when the system takes
  // fewer (kDiskFull: the drive is full).
  bool WriteAll(const void* data, std::size_t count);
  // Writes the data through to the drive (Env::Flush), then has the system drop the file's pages
  // from its cache (Env::DropFromCache), so the next read comes from the drive. False with
  // LastSystemError() set when the data can't be written through; the drop's outcome is not
  // looked at.
  bool FlushAndDrop();
  // Closes the file; false with LastSystemError() set when the system's close fails.
  bool Close() { return fd_.Close(); }

 private:
  explicit NewFile(ScopedFd fd) : fd_(std::move(fd)) {}
  ScopedFd fd_;
};

}  // namespace korvex
