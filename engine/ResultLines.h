// The texts of the result lines: one pass's line and a phase's average line.
#pragma once

#include <string>

namespace korvex {

// "<label><pass>: <duration> (<rate>MB/s)", the time rounded to whole milliseconds.
std::string PassLine(const std::string& label, int pass, long double milliseconds, long double rate);
// "<label><duration> (<rate>MB/s)".
std::string AverageLine(const std::string& label, long double milliseconds, long double rate);

}  // namespace korvex
