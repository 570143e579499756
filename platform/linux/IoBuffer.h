// Memory for direct I/O: aligned to 2 MiB and sized in whole 2 MiB steps, asking the kernel for
// transparent huge pages (MADV_HUGEPAGE). Where it gives none the memory is ordinary pages,
// still page-aligned, and HugePages() says so. Every page is touched at construction, so no page
// fault falls into a timed span.
#pragma once

#include <cstddef>

namespace korvex {

class IoBuffer {
 public:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  // At least `size` bytes (rounded up to 2 MiB), zero-filled. Raises EOutOfMemory.
  explicit IoBuffer(std::size_t size);
  ~IoBuffer();
  IoBuffer(const IoBuffer&) = delete;
  IoBuffer& operator=(const IoBuffer&) = delete;

  unsigned char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // True when the kernel backs the memory with huge pages.
  bool HugePages() const { return huge_pages_; }

 private:
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  bool huge_pages_ = false;
};

}  // namespace korvex
