/*
 * Commits pages straight from the system, writes to them and hands them to an owner that releases
 * them.
 */
#include <windows.h>

#include <cstring>

#include "platform/errors/Exceptions.h"
#include "platform/os/PageBuffer.h"

namespace korvex {

// MEM_RELEASE takes a size of 0 and the very address VirtualAlloc returned.
void FreePages::operator()(unsigned char* pages) const { VirtualFree(pages, 0, MEM_RELEASE); }

// VirtualAlloc gives whole pages, aligned to the allocation granularity (64 KiB).
PageBuffer AllocatePages(std::size_t size) {
  // VirtualAlloc fails for a size of 0, so an empty buffer asks for 1 byte.
  void* pages = VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_COMMIT | MEM_RESERVE,
                             PAGE_READWRITE);
  if (pages == nullptr) throw EOutOfMemory("Out of memory");
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  std::memset(pages, 0, (size + page - 1) / page * page);
  return PageBuffer(static_cast<unsigned char*>(pages));
}

}  // namespace korvex
