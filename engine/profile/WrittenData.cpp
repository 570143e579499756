/*
 * Converts a data kind to and from its option text, and fills write buffers with it. Random and
 * zero data each cover the whole buffer in one call, while compressible data is laid out chunk by
 * chunk, so that every full chunk has the same share of zeros.
 */
#include "engine/profile/WrittenData.h"

#include <algorithm>
#include <cstring>

namespace korvex {
namespace {

constexpr std::size_t kChunk = 4096;

}  // namespace

std::string WrittenData::Name() const {
  switch (kind) {
    case Kind::Random: return "random";
    case Kind::Zeros: return "zeros";
    case Kind::Compressible: break;
  }
  return "compressible:" + std::to_string(compressible_percent);
}

std::optional<WrittenData> ParseWrittenData(const std::string& text) {
  if (text == "random") return WrittenData{};
  if (text == "zeros") return WrittenData{WrittenData::Kind::Zeros};
  const std::string prefix = "compressible:";
  if (text.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string digits = text.substr(prefix.size());
  // At most three digits keeps std::stoi from overflowing, and the digit check turns away signs
  // and spaces it would accept. Leading zeros pass: "007" is 7.
  if (digits.empty() || digits.size() > 3 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int percent = std::stoi(digits);
  if (percent > 100) return std::nullopt;
  return WrittenData{WrittenData::Kind::Compressible, static_cast<unsigned>(percent)};
}

void FillWrittenData(const WrittenData& data, RandomBytes& random, unsigned char* buffer,
                     std::size_t size) {
  switch (data.kind) {
    case WrittenData::Kind::Random: return random.Fill(buffer, size);
    case WrittenData::Kind::Zeros: std::memset(buffer, 0, size); return;
    case WrittenData::Kind::Compressible: break;
  }
  // Integer division rounds down: 25 percent gives 1024 zeros after 3072 random bytes, 33 percent
  // gives 1351 zeros.
  const std::size_t zeros = kChunk * data.compressible_percent / 100;
  for (std::size_t at = 0; at < size; at += kChunk) {
    const std::size_t chunk = std::min(kChunk, size - at);
    // The inner min keeps this unsigned subtraction from wrapping when the last chunk is shorter
    // than the zeros.
    const std::size_t noise = chunk - std::min(zeros, chunk);
    random.Fill(buffer + at, noise);
    std::memset(buffer + at + noise, 0, chunk - noise);
  }
}

}  // namespace korvex
