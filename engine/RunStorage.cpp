/*
 * Checks every size before allocating for it, and takes the page buffer first and the two tables
 * after it, so a refused count or a failed allocation leaves the constructor by exception with the
 * members already built released.
 */
#include "engine/RunStorage.h"

#include <limits>
#include <new>
#include <string>

#include "platform/errors/Exceptions.h"

namespace korvex {
namespace {

// An 80-bit extended real takes 10 bytes; a table of them must stay within the 32-bit range.
constexpr std::int64_t kExtendedBytes = 10;
constexpr std::int64_t kLargestTableBytes = std::numeric_limits<std::int32_t>::max();

void CheckCount(std::int64_t count, std::int64_t element_bytes) {
  // The product is taken in 64 bits, so it can't wrap for a 32-bit count: 214748364 passes at 10
  // bytes give 2147483640 and are let through, one more raises.
  if (count < 0 || count * element_bytes > kLargestTableBytes) throw ERangeError("Range check error");
}

std::vector<long double> AllocateTable(std::int32_t count) {
  CheckCount(count, kExtendedBytes);
  try {
    return std::vector<long double>(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
}

}  // namespace

RunStorage::RunStorage(std::int32_t buffer_size, std::int32_t passes)
    : buffer_size_(buffer_size), passes_(passes) {
  CheckCount(buffer_size, 1);
  if (buffer_size == 0) {
    throw ERangeError("Buffer size 0 is too small: every read and write needs at least 1 byte");
  }
  buffer_ = AllocatePages(static_cast<std::size_t>(buffer_size));
  times_ = AllocateTable(passes);
  rates_ = AllocateTable(passes);
}

}  // namespace korvex
