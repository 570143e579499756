/*
 * Header and rows are built separately and line up because both take their widths from
 * kSizeColumn, kGap and the ColumnHeader texts.
 */
#include "reports/SweepTable.h"

#include <algorithm>

#include "helpers/HelperVarnask.h"

namespace korvex {
namespace {

constexpr std::size_t kSizeColumn = 12;
constexpr const char* kGap = "  ";

std::string ColumnHeader(const Phase& phase) { return PhaseName(phase) + " MB/s"; }

std::string PadRight(const std::string& text, std::size_t width) {
  // The min keeps the unsigned subtraction from wrapping: text wider than the column gets no
  // padding and stays whole.
  return text + std::string(width - std::min(width, text.size()), ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return std::string(width - std::min(width, text.size()), ' ') + text;
}

}  // namespace

std::string SweepTableHeader(const std::vector<const Phase*>& phases) {
  std::string line = PadRight("Buffer size", kSizeColumn);
  for (const Phase* phase : phases) line += kGap + ColumnHeader(*phase);
  return line;
}

std::string SweepTableRow(const std::vector<const Phase*>& phases, const SweepRow& row) {
  std::string line = PadRight(FormatSize(row.buffer_size), kSizeColumn);
  for (std::size_t i = 0; i < phases.size() && i < row.rates.size(); ++i) {
    // Padded to the header's width, so a number that fits ends under the last letter of "MB/s".
    line += kGap + PadLeft(FormatNumber(row.rates[i]), ColumnHeader(*phases[i]).size());
  }
  return line;
}

}  // namespace korvex
