// What a profile's writes put in the file: random bytes that nothing can compress (the default),
// zeros, or blocks of a set compressibility, since compressing and deduplicating drives and file
// systems report very different rates for each.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/values/RandomBytes.h"

namespace korvex {

struct WrittenData {
  enum class Kind { Random, Zeros, Compressible };
  Kind kind = Kind::Random;
  unsigned compressible_percent = 0;  // of each 4 KiB, for Compressible

  // "random", "zeros", "compressible:50", as --data takes them.
  std::string Name() const;
};

// The data of that name, or nothing: "random", "zeros", or "compressible:N" with N from 0 to 100.
std::optional<WrittenData> ParseWrittenData(const std::string& text);

// Fills the buffer with the next data of the kind: for Compressible, each 4 KiB is random bytes
// followed by zeros, the zeros N percent of it (as fio's buffer_compress_percentage).
void FillWrittenData(const WrittenData& data, RandomBytes& random, unsigned char* buffer,
                     std::size_t size);

}  // namespace korvex
