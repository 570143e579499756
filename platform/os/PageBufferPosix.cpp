/*
 * Gets zeroed, page-aligned memory from the C allocator, owned by a deleter that returns it with
 * free.
 */
#include "platform/os/PageBuffer.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/errors/Exceptions.h"

namespace korvex {

void FreePages::operator()(unsigned char* pages) const { std::free(pages); }

PageBuffer AllocatePages(std::size_t size) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages, as aligned_alloc wants a multiple of the alignment: with 4096-byte
  // pages, 5000 becomes 8192.
  const std::size_t rounded = (size + page - 1) / page * page;
  void* pages = std::aligned_alloc(page, rounded);
  if (pages == nullptr) throw EOutOfMemory("Out of memory");
  std::memset(pages, 0, rounded);
  return PageBuffer(static_cast<unsigned char*>(pages));
}

}  // namespace korvex
