// The end test of the stream read and copy loops: after each round's read (and write) the
// source's size and then its position are asked, and the loop ends once the position reaches
// the size. A read that got nothing short of the end would never get there, and a size or
// position that the system can't tell would end the loop early or never: they raise instead.
#pragma once

#include <cstdint>

#include "platform/errors/Exceptions.h"
#include "platform/files/FileStream.h"

namespace korvex {

// `got` is what the round's read returned.
inline bool ReadToTheEnd(TFileStream& source, std::int32_t got) {
  const std::int64_t size = source.Size();
  const std::int64_t position = source.Position();
  if (size < 0 || position < 0 || (got == 0 && position < size)) {
    throw EReadError("Stream read error", source.Cause());
  }
  return position >= size;
}

}  // namespace korvex
