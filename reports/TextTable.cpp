/*
 * Sizes the columns in one pass over the rows and pads them in a second, so a table needs all its
 * rows at once; the number texts are made independently of it.
 */
#include "reports/TextTable.h"

#include <algorithm>
#include <charconv>

#include "platform/values/Units.h"

namespace korvex {

std::string FormatTable(const std::vector<std::vector<std::string>>& rows,
                        const std::string& align) {
  std::vector<std::size_t> widths(align.size(), 0);
  for (const auto& row : rows) {
    // Cells beyond the letters of `align` are dropped, and a short row just ends early.
    for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column) {
      const std::string padding(widths[column] - row[column].size(), ' ');
      if (column > 0) line += "  ";
      line += align[column] == 'r' ? padding + row[column] : row[column] + padding;
    }
    // In a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, which empties the
    // line.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

std::string FixedText(double value, int decimals) {
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // to_chars writes no terminating zero, so the length comes from result.ptr.
  return std::string(text, result.ptr);
}

std::string PositionText(std::int64_t bytes) {
  const double mib = static_cast<double>(bytes) / kMebibyte;
  // The unrounded value picks the unit: 10239.99 MiB still gives "10240.0 MiB".
  return mib < 10240 ? FixedText(mib, 1) + " MiB" : FixedText(mib / 1024, 2) + " GiB";
}

}  // namespace korvex
