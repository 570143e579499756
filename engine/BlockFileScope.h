// Runs a block-file loop and then closes its files with the I/O check after each close, also
// when the loop raises; an error raised by a close takes the place of the loop's. A file left
// open by a failed check is closed silently by its variable.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/errors/Exceptions.h"
#include "platform/files/BlockFile.h"

namespace korvex {

template <typename Loop>
void LoopThenClose(std::initializer_list<TFile*> files, Loop&& loop) {
  const auto close_all = [&files] {
    for (TFile* file : files) {
      CloseFile(*file);
      InOutCheck();
    }
  };
  try {
    loop();
  } catch (...) {
    close_all();
    throw;
  }
  close_all();
}

// A write that moved nothing while records were asked for, without failing, would leave a loop
// that counts what it wrote running forever: it is taken as a full drive.
inline void CheckWriteMoved(std::int32_t asked, std::int32_t written) {
  if (asked > 0 && written == 0) throw EInOutError(kDiskFullCode, IoErrorMessage(kDiskFullCode));
}

}  // namespace korvex
