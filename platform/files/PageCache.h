// Dropping a file's pages from the page cache, so the next read of it comes from the drive, and
// asking how much of a file the cache holds.
#pragma once

#include <optional>
#include <string>

namespace korvex {

// Writes the file's dirty pages out (they can't be dropped otherwise), then has the system drop
// its cached pages (POSIX: the advice POSIX_FADV_DONTNEED; Windows: an open without buffering),
// which needs no root or administrator. The advice is all a program can do on POSIX: a file
// system that keeps file data only in memory (tmpfs) drops nothing.
// A file that can't be opened, flushed or advised is left as it is: the caller's own open reports
// a missing or unreadable file.
void DropFromPageCache(const std::string& name);

// The fraction of the file's pages that are in the page cache now (the Env's Residency: mincore
// over a read-only mapping, which reads nothing and brings nothing in), from 0 to 1; none for a
// file that is empty, isn't a regular file or can't be opened or mapped. One Env call of its own
// kind, so it moves no count of the calls a pass makes. Always none on Windows, which doesn't
// tell.
std::optional<double> CachedFraction(const std::string& name);

}  // namespace korvex
