// A data buffer aligned to the system's memory pages, so reads straight into it run at full
// speed.
#pragma once

#include <cstddef>
#include <memory>

namespace korvex {

struct FreePages {
  void operator()(unsigned char* pages) const;
};
using PageBuffer = std::unique_ptr<unsigned char, FreePages>;

// At least `size` bytes, page-aligned and touched in full (zero-filled) here, so no page fault of
// the buffer falls inside a timed span. Raises EOutOfMemory "Out of memory" when the memory can't
// be had.
PageBuffer AllocatePages(std::size_t size);

}  // namespace korvex
