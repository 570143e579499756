// HelperVarnask: the text forms of the values in result lines (numbers, byte counts, durations)
// and the size of a named file.
#pragma once

#include <cstdint>
#include <string>

namespace korvex {

// A value in fixed-point form with at most four significant digits and always two decimals
// ("3.14", "123.50", "1000.00"), or in exponent form once the rounded magnitude reaches 10000
// ("1E04", "1.235E04", "1E100"). The magnitude is first written to 18 significant digits (nearest,
// exact ties to even), and that form is then cut to the kept digits with halves away from zero,
// so 1.005L gives "1.01". Values that round to zero give "0.00" without a sign; infinities give
// "INF" or "-INF", not-a-number "NAN". The decimal separator is DecimalSeparator(); the process's
// C locale plays no part.
std::string FormatNumber(long double value);

// A byte count: below 1024 (zero and every negative count included) the count itself followed
// by " Bytes"; up to 1048576 the number text of count / 1024 and " KB"; up to 1073741824 that of
// count / 1048576 and " MB"; above, that of count / 1073741824 and " GB".
std::string FormatSize(std::int64_t count);

// A millisecond count as hours "." minutes ":" seconds "." hundredths, each field of at least two
// digits, the hundredths truncated ("100.40:39.99"). A count of 4294967295 counts as 0. A negative
// count gives "-" followed by the text of its magnitude ("-00.00:01.50" for -1500).
std::string FormatDuration(std::int64_t milliseconds);

// The size in bytes of the file that the name denotes (a symbolic link is followed), asked of the
// file system without opening the file (a block device, whose status shows no size, is asked
// itself); -1 when the name is empty, holds a NUL, denotes nothing or denotes a folder, or the
// query fails.
std::int64_t FileSizeByName(const std::string& name);

// The decimal separator of number texts, one setting for the whole process. Until it is set, it
// is the decimal symbol of the user's numeric locale (LC_NUMERIC, read from the environment at
// the first use, without touching the process's locale), or "." when that symbol isn't exactly
// one character or the locale can't be loaded.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

}  // namespace korvex
