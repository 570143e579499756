/*
 * Works out expected results with exact whole-number arithmetic and strict text checks. To format,
 * it takes the bytes of the value apart, has Expand turn mantissa and exponent into leading
 * decimal digits by way of big powers of two or five, and rounds twice: to 18 digits, then to the
 * few that are shown. To convert a text, it strips blanks, sign and prefix itself and applies
 * separate range rules to decimal and hexadecimal.
 */
#include "tests/reliability/ReferenceNumbers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace korvex::test {
namespace {

// The byte copies below rely on this layout: eight mantissa bytes, then two of sign and exponent.
static_assert(std::numeric_limits<long double>::digits == 64, "an 80-bit extended type");

// A whole number in limbs of nine decimal digits, the least significant first.
using Big = std::vector<std::uint32_t>;
constexpr std::uint64_t kLimb = 1000000000;

// n *= factor, for a factor of at most 10^10.
void MultiplySmall(Big& n, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : n) {
    // A limb is below 10^9 and the factor at most 10^10, so x stays near 10^19 at most and fits 64
    // bits.
    const std::uint64_t x = limb * factor + carry;
    limb = static_cast<std::uint32_t>(x % kLimb);
    carry = x / kLimb;
  }
  // The carry may exceed one limb: 2500000000 is pushed as 500000000, then 2.
  for (; carry != 0; carry /= kLimb) n.push_back(static_cast<std::uint32_t>(carry % kLimb));
}

// n * m for any 64-bit m, taken as three limbs.
Big MultiplyWide(const Big& n, std::uint64_t m) {
  const std::uint64_t parts[3] = {m % kLimb, m / kLimb % kLimb, m / kLimb / kLimb};
  // Three more limbs are enough for the product. Zero limbs left at the top are stripped at the
  // end, because Expand counts digits from a non-zero top limb.
  Big result(n.size() + 4, 0);
  for (std::size_t j = 0; j < 3; ++j) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n.size(); ++i) {
      const std::uint64_t x = n[i] * parts[j] + result[i + j] + carry;
      result[i + j] = static_cast<std::uint32_t>(x % kLimb);
      carry = x / kLimb;
    }
    for (std::size_t k = n.size() + j; carry != 0; ++k) {
      const std::uint64_t x = result[k] + carry;
      result[k] = static_cast<std::uint32_t>(x % kLimb);
      carry = x / kLimb;
    }
  }
  while (!result.empty() && result.back() == 0) result.pop_back();
  return result;
}

// base^k, from a table of every `stride`th power that grows as far as it is asked.
Big Power(std::vector<Big>& table, std::uint64_t base, int stride, int k) {
  std::uint64_t step = 1;
  for (int i = 0; i < stride; ++i) step *= base;
  if (table.empty()) table.push_back(Big{1});
  while (table.size() <= static_cast<std::size_t>(k / stride)) {
    Big next = table.back();
    MultiplySmall(next, step);
    table.push_back(std::move(next));
  }
  Big power = table[k / stride];
  std::uint64_t rest = 1;
  for (int i = 0; i < k % stride; ++i) rest *= base;
  MultiplySmall(power, rest);
  return power;
}

// The table outlives the call and grows without a lock, so callers must stay on one thread at a
// time.
Big PowerOfFive(int k) {
  static std::vector<Big> table;
  return Power(table, 5, 8, k);
}

Big PowerOfTwo(int k) {
  static std::vector<Big> table;
  return Power(table, 2, 16, k);
}

// The exact value m * 2^q as its first 19 decimal digits (padded with zeros), whether any digit
// after them is not zero, and its decimal exponent E: 10^(E-1) <= value < 10^E.
struct Leading {
  std::string digits;
  bool more = false;
  int exponent = 0;
};

// m must not be zero, or n would have no limb to read. For m = 3, q = -2, n is 3 * 25 = 75; its
// two digits and q give exponent 0, which fits 0.75.
Leading Expand(std::uint64_t m, int q) {
  // m * 2^q is m * 2^q itself for q >= 0, and m * 5^-q / 10^-q below.
  const Big n = q >= 0 ? MultiplyWide(PowerOfTwo(q), m) : MultiplyWide(PowerOfFive(-q), m);
  Leading leading;
  std::string text = std::to_string(n.back());
  const int length = static_cast<int>(text.size()) + 9 * static_cast<int>(n.size() - 1);
  std::size_t limb = n.size() - 1;
  while (text.size() < 20 && limb > 0) {
    // Lower limbs need their leading zeros back: 42 stands for 000000042.
    const std::string part = std::to_string(n[--limb]);
    text += std::string(9 - part.size(), '0') + part;
  }
  // Limbs too low to be written out still decide whether a later 5 is an exact tie.
  for (std::size_t i = 0; i < limb; ++i) leading.more = leading.more || n[i] != 0;
  if (text.size() > 19) {
    leading.more = leading.more || text.find_first_not_of('0', 19) != std::string::npos;
    text.resize(19);
  }
  leading.digits = text + std::string(19 - text.size(), '0');
  leading.exponent = length + (q < 0 ? q : 0);
  return leading;
}

std::string TwoDigits(std::uint64_t value) {
  return std::string(value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

long double ExtendedFromBits(bool negative, std::uint32_t exponent, std::uint64_t fraction) {
  std::uint64_t mantissa = fraction & 0x7FFFFFFFFFFFFFFFull;
  exponent &= 0x7FFF;
  if (exponent != 0) mantissa |= 0x8000000000000000ull;
  const std::uint16_t sign_exponent =
      static_cast<std::uint16_t>(exponent | (negative ? 0x8000 : 0));
  // The type may be larger than its ten used bytes; the padding stays zero.
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &mantissa, 8);
  std::memcpy(bytes + 8, &sign_exponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::string ReferenceFormatNumber(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t m;
  std::uint16_t sign_exponent;
  std::memcpy(&m, bytes, 8);
  std::memcpy(&sign_exponent, bytes + 8, 2);
  const bool negative = (sign_exponent & 0x8000) != 0;
  const int biased = sign_exponent & 0x7FFF;
  const std::string minus = negative ? "-" : "";
  // The shift drops the integer bit, leaving the fraction to tell infinity from not-a-number.
  if (biased == 0x7FFF) return (m << 1) == 0 ? minus + "INF" : "NAN";
  if (m == 0) return "0.00";

  // Step 3: 18 significant digits, nearest, an exact tie to the even digit.
  const Leading exact = Expand(m, (biased == 0 ? 1 : biased) - 16383 - 63);
  std::uint64_t eighteen = std::stoull(exact.digits.substr(0, 18));
  const char next = exact.digits[18];
  int e = exact.exponent;
  if (next > '5' || (next == '5' && (exact.more || eighteen % 2 == 1))) {
    // Eighteen nines rounded up become 10^18, one digit too long, so the exponent takes the extra
    // place.
    if (++eighteen == 1000000000000000000ull) {
      eighteen /= 10;
      ++e;
    }
  }
  const std::string d = std::to_string(eighteen);

  // Steps 4 to 7: keep n = E + 2 digits, at most 4; round the first dropped one half up.
  const int n = e + 2 < 4 ? e + 2 : 4;
  if (n < 0) return "0.00";
  std::uint64_t kept_value = n == 0 ? 0 : std::stoull(d.substr(0, n));
  std::uint64_t limit = 1;
  for (int i = 0; i < n; ++i) limit *= 10;
  std::string kept;
  if (d[n] >= '5') ++kept_value;
  // A carry out of the kept digits leaves a single 1 one place higher: 9999.6 ends as "1E04". With
  // n = 0 the limit is 1, so 0.007 becomes "0.01".
  if (kept_value == limit) {
    kept = "1";
    ++e;
  } else if (n > 0) {
    kept = std::to_string(kept_value);
  }
  while (!kept.empty() && kept.back() == '0') kept.pop_back();
  // A value rounded away to nothing loses its minus sign too.
  if (kept.empty()) return "0.00";

  // Steps 8 and 9.
  if (e > 4) {
    return minus + kept.substr(0, 1) + (kept.size() > 1 ? "." + kept.substr(1) : "") + "E" +
           TwoDigits(static_cast<std::uint64_t>(e - 1));
  }
  // The kept digits stand from the 10^(E-1) place on; in hundredths they need E + 2 places.
  const std::uint64_t hundredths = std::stoull(kept + std::string(e + 2 - kept.size(), '0'));
  return minus + std::to_string(hundredths / 100) + "." + TwoDigits(hundredths % 100);
}

bool ReferenceStrToInt(const std::string& text, std::int32_t& value) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  std::string rest = text.substr(start);
  const bool negative = rest[0] == '-';
  if (rest[0] == '-' || rest[0] == '+') rest.erase(0, 1);
  int base = 10;
  if (rest.rfind("0x", 0) == 0 || rest.rfind("0X", 0) == 0) {
    base = 16;
    rest.erase(0, 2);
  } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    base = 16;
    rest.erase(0, 1);
  }
  if (rest.empty()) return false;
  // strtoull would itself take blanks, a sign or another "0x", so everything but digits is refused
  // beforehand.
  for (const char c : rest) {
    const bool digit = c >= '0' && c <= '9';
    const bool hex_letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(base == 16 && hex_letter)) return false;
  }
  // strtoull sets errno on overflow but doesn't clear it on success.
  errno = 0;
  const unsigned long long number = std::strtoull(rest.c_str(), nullptr, base);
  if (errno == ERANGE) return false;
  if (base == 10) {
    if (number > (negative ? 2147483648ull : 2147483647ull)) return false;
    // Negating in 64 bits lets 2147483648 become the lowest 32-bit value.
    value = static_cast<std::int32_t>(negative ? -static_cast<long long>(number)
                                               : static_cast<long long>(number));
    return true;
  }
  // Hexadecimal is a 32-bit pattern, not a magnitude: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives
  // 1.
  if (number > 0xFFFFFFFFull) return false;
  const std::uint32_t pattern = static_cast<std::uint32_t>(number);
  value = static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
  return true;
}

}  // namespace korvex::test
