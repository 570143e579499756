/*
 * Forces written data to the drive in uncached runs; otherwise both overloads return without
 * touching the file.
 */
#include "engine/Uncached.h"

namespace korvex {

void SyncIfUncached(const Run& run, TFileStream& stream) {
  if (run.options.uncached && !stream.Sync()) RaiseStreamWriteError(stream);
}

void SyncIfUncached(const Run& run, TFile& file) {
  if (!run.options.uncached) return;
  SyncFile(file);
  InOutCheck();
}

}  // namespace korvex
