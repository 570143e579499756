// The working storage of one run: the data buffer that every read and write uses, and the pass
// times and pass rates of the current phase. Sized once at the start of the run, released at its
// end on every path.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os/PageBuffer.h"

namespace korvex {

class RunStorage {
 public:
  // Sizes the buffer (page-aligned, zero-filled), then the pass times, then the pass rates.
  // Raises ERangeError "Range check error" for a negative size or count, or a table whose size
  // in bytes leaves the signed 32-bit range; ERangeError naming the size for a buffer of 0 bytes,
  // which no phase could ever finish with; EOutOfMemory "Out of memory" when the memory can't be
  // had.
  RunStorage(std::int32_t buffer_size, std::int32_t passes);

  unsigned char* Buffer() { return buffer_.get(); }
  std::int32_t BufferSize() const { return buffer_size_; }
  std::int32_t Passes() const { return passes_; }
  std::vector<long double>& Times() { return times_; }
  std::vector<long double>& Rates() { return rates_; }

 private:
  std::int32_t buffer_size_;
  std::int32_t passes_;
  PageBuffer buffer_;
  std::vector<long double> times_;
  std::vector<long double> rates_;
};

}  // namespace korvex
