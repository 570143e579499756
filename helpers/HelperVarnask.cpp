#include "helpers/HelperVarnask.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/os/BlockDevice.h"
#include "platform/os/Env.h"
#include "platform/os/FileName.h"
#include "platform/os/Locale.h"

namespace korvex {
namespace {

std::atomic<char>& Separator() {
  static std::atomic<char> separator{LocaleDecimalSeparator()};
  return separator;
}

// A finite, non-zero magnitude written to 18 significant digits, and its decimal exponent E with
// 10^(E-1) <= the 18-digit value < 10^E.
struct Digits {
  char digit[18];
  int exponent;
};

Digits EighteenDigits(long double magnitude) {
  // "%.17Le" rounds exactly to 18 digits, nearest with ties to even. Its radix character follows
  // the C locale, so only the digits and the exponent are taken from the text.
  char text[64];
  std::snprintf(text, sizeof text, "%.17Le", magnitude);
  Digits result{};
  int count = 0;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && count < 18) result.digit[count++] = *p;
  }
  ++p;
  const bool negative = *p == '-';
  int exponent = 0;
  for (++p; *p != '\0'; ++p) exponent = exponent * 10 + (*p - '0');
  result.exponent = (negative ? -exponent : exponent) + 1;
  return result;
}

// Writes the value in decimal with at least two digits; returns the end of what was written.
char* WriteField(char* out, std::uint64_t value) {
  if (value < 10) *out++ = '0';
  return std::to_chars(out, out + 20, value).ptr;
}

}  // namespace

char DecimalSeparator() { return Separator().load(std::memory_order_relaxed); }

void SetDecimalSeparator(char separator) {
  Separator().store(separator, std::memory_order_relaxed);
}

std::string FormatNumber(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const char separator = DecimalSeparator();
  const std::string zero{'0', separator, '0', '0'};
  if (value == 0) return zero;

  const Digits digits = EighteenDigits(std::fabs(value));
  int exponent = digits.exponent;
  // Four significant digits at most, and none past the second decimal.
  int kept = std::min(exponent + 2, 4);
  if (kept < 0) return zero;
  char kept_digits[4];
  std::copy(digits.digit, digits.digit + kept, kept_digits);
  if (digits.digit[kept] >= '5') {
    int i = kept - 1;
    for (; i >= 0 && kept_digits[i] == '9'; --i) kept_digits[i] = '0';
    if (i >= 0) {
      ++kept_digits[i];
    } else {
      kept_digits[0] = '1';
      kept = 1;
      ++exponent;
    }
  }
  while (kept > 0 && kept_digits[kept - 1] == '0') --kept;
  if (kept == 0) return zero;

  char text[16];
  char* out = text;
  if (value < 0) *out++ = '-';
  if (exponent > 4) {
    *out++ = kept_digits[0];
    if (kept > 1) {
      *out++ = separator;
      out = std::copy(kept_digits + 1, kept_digits + kept, out);
    }
    *out++ = 'E';
    out = WriteField(out, static_cast<std::uint64_t>(exponent - 1));
  } else {
    // Digit i counts from the first significant one, which stands E places before the point.
    const auto digit_at = [&](int i) { return i >= 0 && i < kept ? kept_digits[i] : '0'; };
    if (exponent <= 0) *out++ = '0';
    for (int i = 0; i < exponent; ++i) *out++ = digit_at(i);
    *out++ = separator;
    *out++ = digit_at(exponent);
    *out++ = digit_at(exponent + 1);
  }
  return std::string(text, out);
}

std::string FormatSize(std::int64_t count) {
  if (count < 1024) return std::to_string(count) + " Bytes";
  const long double bytes = static_cast<long double>(count);
  if (count <= 1048576) return FormatNumber(bytes / 1024) + " KB";
  if (count <= 1073741824) return FormatNumber(bytes / 1048576) + " MB";
  return FormatNumber(bytes / 1073741824) + " GB";
}

std::string FormatDuration(std::int64_t milliseconds) {
  if (milliseconds == 4294967295) milliseconds = 0;
  const bool negative = milliseconds < 0;
  const std::uint64_t count = negative ? 0 - static_cast<std::uint64_t>(milliseconds)
                                       : static_cast<std::uint64_t>(milliseconds);
  const std::uint64_t whole_seconds = count / 1000;
  const std::uint64_t hours = whole_seconds / 3600;
  const std::uint64_t minutes = (whole_seconds - 3600 * hours) / 60;
  const std::uint64_t seconds = whole_seconds - 3600 * hours - 60 * minutes;
  const std::uint64_t hundredths = (count - 1000 * whole_seconds) / 10;

  char text[40];
  char* out = text;
  if (negative) *out++ = '-';
  out = WriteField(out, hours);
  *out++ = '.';
  out = WriteField(out, minutes);
  *out++ = ':';
  out = WriteField(out, seconds);
  *out++ = '.';
  out = WriteField(out, hundredths);
  return std::string(text, out);
}

std::int64_t FileSizeByName(const std::string& name) {
  FileInfo info;
  if (!NameFits(name) || Env::Current().Lookup(name.c_str(), info) != 0 ||
      info.kind == FileKind::Folder) {
    return -1;
  }
  // A block device's status shows no size: the device itself is asked.
  if (info.kind == FileKind::BlockDevice) return BlockDeviceSize(name);
  return info.size;
}

}  // namespace korvex
