// What an uncached run adds to its passes: the test file's pages dropped from the page cache
// before a pass reads it (DropFromPageCache), and a copy or write pass's data written through to
// the drive before its close, so neither a read nor a write is served by memory.
#pragma once

#include "engine/Run.h"
#include "platform/files/BlockFile.h"
#include "platform/files/FileStream.h"
#include "platform/files/PageCache.h"

namespace korvex {

// In an uncached run, writes the pass's temp file through to the drive. A stream that can't
// raises EWriteError "Stream write error"; a block file gets the I/O check of its system error
// ("I/O error 112" for a full drive).
void SyncIfUncached(const Run& run, TFileStream& stream);
void SyncIfUncached(const Run& run, TFile& file);

}  // namespace korvex
