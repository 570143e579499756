// Memory for direct I/O, sized in whole 2 MiB steps and in huge pages where the system gives them
// (HugePages() says so). Linux: aligned to 2 MiB, transparent huge pages asked for with
// MADV_HUGEPAGE; Windows: VirtualAlloc's memory, in large pages (aligned to their size) when the
// user holds the Lock pages in memory right, else ordinary pages aligned to the allocation
// granularity (64 KiB), either far above any drive's sector. Every page is touched at
// construction, so no page fault falls into a timed span.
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
  // True when the system backs the memory with huge pages.
  bool HugePages() const { return huge_pages_; }

  // The reports' name for huge-page buffers ("huge pages (as fio's --mem=mmaphuge)"; Windows:
  // "large pages"), and why buffers are in ordinary pages when the system gave none ("the kernel
  // gave no huge pages").
  static const char* const kHugePagesText;
  static const char* const kOrdinaryPagesReason;

 private:
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  bool huge_pages_ = false;
};

}  // namespace korvex
