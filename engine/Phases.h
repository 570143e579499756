// The six measured phases of a run, in their order, and the raw write preparation that comes
// between the copies and the raw writes.
#pragma once

#include "engine/Phase.h"

namespace korvex {

extern const Phase kStreamRead;   // the test file through the stream method
extern const Phase kBlockRead;    // the test file through the block-file method
extern const Phase kStreamCopy;   // test file to temp file, stream method
extern const Phase kBlockCopy;    // test file to temp file, block-file method
extern const Phase kStreamWrite;  // a temp file of the raw size, stream method
extern const Phase kBlockWrite;   // a temp file of the raw size, block-file method

// Reads the raw size box, fills the buffer with random bytes from 0 to 254 and adds the
// "Write Test File size: " line.
void PrepareRawWrite(Run& run);

}  // namespace korvex
