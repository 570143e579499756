#include "platform/values/IntConvert.h"

#include "platform/errors/Exceptions.h"

namespace korvex {

namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the hexadecimal prefix at pos ("0x", "0X", "$", "x", "X"), 0 when there is none.
std::size_t HexPrefixLength(const std::string& text, std::size_t pos) {
  if (text.compare(pos, 2, "0x") == 0 || text.compare(pos, 2, "0X") == 0) return 2;
  if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) return 1;
  return 0;
}

}  // namespace

bool TryStrToInt(const std::string& text, std::int32_t& value) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;

  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }

  const std::size_t prefix = HexPrefixLength(text, pos);
  const bool hex = prefix != 0;
  pos += prefix;
  if (pos == text.size()) return false;  // no digits

  // Decimal digits may reach 2^31 (for "-2147483648"); hex digits may fill all 32 bits.
  const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  const std::uint64_t base = hex ? 16 : 10;
  std::uint64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos], hex);
    if (digit < 0) return false;
    magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) return false;
  }

  // Unsigned arithmetic: the 32-bit pattern, negated with wrap-around when a "-" stood before it.
  std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
  if (negative) pattern = 0u - pattern;
  value = static_cast<std::int32_t>(pattern);
  return true;
}

std::int32_t StrToInt(const std::string& text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

std::int32_t StrToIntDef(const std::string& text, std::int32_t default_value) {
  std::int32_t value = 0;
  return TryStrToInt(text, value) ? value : default_value;
}

}  // namespace korvex
