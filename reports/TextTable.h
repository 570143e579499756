// Plain-text tables for the console: columns that line up, and numbers in fixed notation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// The rows, one line each, every column as wide as its widest cell, columns two blanks apart.
// `align` holds one letter per column: 'l' pads a cell on the right, 'r' on the left. Trailing
// blanks are left out.
std::string FormatTable(const std::vector<std::vector<std::string>>& rows,
                        const std::string& align);

// The number with `decimals` digits after a "." whatever the locale, such as "12209.4".
std::string FixedText(double value, int decimals);

// A position or size in bytes as the sustained test tells it: "512.0 MiB" below 10 GiB,
// "12.50 GiB" from there.
std::string PositionText(std::int64_t bytes);

}  // namespace korvex
