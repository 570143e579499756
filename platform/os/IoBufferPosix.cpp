#include "platform/os/IoBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/errors/Exceptions.h"

namespace korvex {
namespace {

// Whether the mapping that starts at `start` holds any anonymous huge pages, from the
// "AnonHugePages:" line of its entry in /proc/self/smaps.
bool MappedWithHugePages(const void* start) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%lx-", reinterpret_cast<unsigned long>(start));
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    if (line.rfind(prefix, 0) == 0) {
      inside = true;
    } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
      return std::stoul(line.substr(std::strlen("AnonHugePages:"))) > 0;
    }
  }
  return false;
}

}  // namespace

const char* const IoBuffer::kHugePagesText = "huge pages (as fio's --mem=mmaphuge)";
const char* const IoBuffer::kOrdinaryPagesReason = "the kernel gave no huge pages";

// Maps one huge page more than needed, so that a 2 MiB-aligned span lies inside, and gives back
// the ends around it.
IoBuffer::IoBuffer(std::size_t size) {
  size_ = (size + kHugePage - 1) / kHugePage * kHugePage;
  if (size_ == 0) size_ = kHugePage;
  const std::size_t mapped = size_ + kHugePage;
  void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw EOutOfMemory("Out of memory");
  const auto begin = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > begin) munmap(area, aligned - begin);
  const std::uintptr_t tail = aligned + size_;
  if (begin + mapped > tail) munmap(reinterpret_cast<void*>(tail), begin + mapped - tail);
  data_ = reinterpret_cast<unsigned char*>(aligned);
  const bool advised = madvise(data_, size_, MADV_HUGEPAGE) == 0;
  std::memset(data_, 0, size_);
  huge_pages_ = advised && MappedWithHugePages(data_);
}

IoBuffer::~IoBuffer() { munmap(data_, size_); }

}  // namespace korvex
