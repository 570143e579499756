// A file the program makes for its own data under a name that must not exist yet: created
// exclusively (never an existing file, never through a symbolic link), readable and writable by
// its owner only (mode 0600), not inherited by programs it starts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/ScopedFd.h"

namespace korvex {

class NewFile {
 public:
  // The new file, or nothing with errno set (EEXIST when the name is taken, a link included).
  static std::optional<NewFile> Create(const std::string& name);

  // Writes all `count` bytes at the end; false with errno set when the system takes fewer
  // (ENOSPC: the drive is full).
  bool WriteAll(const void* data, std::size_t count);
  // Writes the data through to the drive (fdatasync), then advises the kernel to drop the file's
  // pages from the page cache, so the next read comes from the drive. False with errno set when
  // the data can't be written through; the advice's outcome is not looked at.
  bool FlushAndDrop();
  // Closes the file; false with errno set when the system's close fails.
  bool Close() { return fd_.Close(); }

 private:
  explicit NewFile(ScopedFd fd) : fd_(std::move(fd)) {}
  ScopedFd fd_;
};

}  // namespace korvex
