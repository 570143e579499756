// What an uncached run adds to its passes: the test file's pages dropped from the page cache
// before a pass reads it, and a copy or write pass's data written through to the drive before its
// close, so neither a read nor a write is served by memory.
#pragma once

#include <string>

#include "engine/Run.h"
#include "platform/BlockFile.h"
#include "platform/FileStream.h"

namespace korvex {

// Writes the file's dirty pages out (they can't be dropped otherwise), then advises the kernel
// that its cached pages are not needed (POSIX_FADV_DONTNEED), which needs no root. The advice is
// all a program can do: a file system that keeps file data only in memory (tmpfs) drops nothing.
// A file that can't be opened, flushed or advised is left as it is: the pass's own open reports
// a missing or unreadable file.
void DropFromPageCache(const std::string& name);

// In an uncached run, writes the pass's temp file through to the drive. A stream that can't
// raises EWriteError "Stream write error"; a block file gets the I/O check of its system error
// ("I/O error 112" for a full drive).
void SyncIfUncached(const Run& run, TFileStream& stream);
void SyncIfUncached(const Run& run, TFile& file);

}  // namespace korvex
