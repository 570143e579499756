// Dropping a file's pages from the page cache, so the next read of it comes from the drive.
#pragma once

#include <string>

namespace korvex {

// Writes the file's dirty pages out (they can't be dropped otherwise), then advises the kernel
// that its cached pages are not needed (POSIX_FADV_DONTNEED), which needs no root. The advice is
// all a program can do: a file system that keeps file data only in memory (tmpfs) drops nothing.
// A file that can't be opened, flushed or advised is left as it is: the caller's own open reports
// a missing or unreadable file.
void DropFromPageCache(const std::string& name);

}  // namespace korvex
