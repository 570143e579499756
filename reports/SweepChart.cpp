/*
 * Draws the rates of a sweep as an SVG bar chart, a group of bars per buffer size and a bar per
 * phase, and recognises such a chart by its first lines. Phases and each row's rates are matched
 * by index, so both must be in the same order. The layout is worked out first, since the scale
 * needs the final width and the highest rate; grid and bars then share that scale.
 */
#include "reports/SweepChart.h"

#include <algorithm>
#include <regex>

#include "reports/SvgParts.h"

namespace korvex {
namespace {

constexpr int kLeft = 90;
constexpr int kRight = 30;
// The space above the plot holds the title at y 28, the subtitle at 50 and the legend from 66 to
// 78.
constexpr int kPlotTop = 100;
constexpr int kPlotHeight = 360;
constexpr int kBottom = 70;
constexpr int kBarWidth = 16;
constexpr int kBarGap = 2;
constexpr int kGroupGap = 24;
constexpr int kMinWidth = 640;

// A buffer size as the sweep option writes it: 512, 4K, 64M, 1G.
std::string SizeText(std::int32_t size) {
  const char* units[] = {"", "K", "M", "G"};
  int unit = 0;
  // Divides only while nothing is left over, so the text stays exact: 65536 becomes "64K", while
  // 1536 stays "1536".
  while (unit < 3 && size >= 1024 && size % 1024 == 0) {
    size /= 1024;
    ++unit;
  }
  return std::to_string(size) + units[unit];
}

// Reads in blues, copies and writes in oranges; the stream method a lighter shade than the
// block-file one.
const char* BarColour(const Phase& phase) {
  const bool writes = WritesTempFile(phase);
  const bool stream = phase.method == PhaseMethod::Stream;
  return writes ? (stream ? "#E69F00" : "#D55E00") : (stream ? "#56B4E9" : "#0072B2");
}

}  // namespace

std::string SweepChartSvg(const std::vector<const Phase*>& phases,
                          const std::vector<SweepRow>& rows, const std::string& subtitle) {
  const int bars = static_cast<int>(phases.size());
  // Two bars take 2 * 16 + 2 + 24 = 58 pixels, the gap to the next group included. Ten rows then
  // need 90 + 30 + 580 = 700 pixels; three need only 294 and get kMinWidth.
  const int group_width = bars * kBarWidth + (bars - 1) * kBarGap + kGroupGap;
  const int width =
      std::max(kMinWidth, kLeft + kRight + static_cast<int>(rows.size()) * group_width);
  const int height = kPlotTop + kPlotHeight + kBottom;
  const int plot_bottom = kPlotTop + kPlotHeight;

  double highest = 0;
  for (const SweepRow& row : rows) {
    for (const long double rate : row.rates) highest = std::max(highest, static_cast<double>(rate));
  }
  const SvgScale scale = ScaleFor(highest, kLeft, width - kRight, kPlotTop, plot_bottom);
  const bool writes = std::any_of(phases.begin(), phases.end(),
                                  [](const Phase* phase) { return WritesTempFile(*phase); });

  std::string svg = SvgOpening(width, height);
  svg += SvgText(width / 2, 28,
              "class=\"title\" text-anchor=\"middle\" font-size=\"18\" font-weight=\"bold\"",
              writes ? "Read and write rates by buffer size" : "Read rates by buffer size");
  svg += SvgText(width / 2, 50, "class=\"subtitle\" text-anchor=\"middle\" font-size=\"12\"",
              subtitle);

  // The legend, in one line.
  int legend_x = kLeft;
  for (const Phase* phase : phases) {
    const std::string name = PhaseName(*phase);
    svg += SvgRect("legend", legend_x, 66, 12, 12, BarColour(*phase)) + "/>\n";
    svg += SvgText(legend_x + 18, 77, "font-size=\"12\"", name);
    // The text's width is estimated at 7 pixels a character, as nothing here can measure it: a
    // name of 10 characters moves the next entry 18 + 70 + 24 = 112 pixels on.
    legend_x += 18 + static_cast<int>(name.size()) * 7 + 24;
  }

  // The scale: grid lines and their values, then the axes and their labels.
  svg += scale.Svg();
  svg += SvgText(kLeft + (width - kLeft - kRight) / 2, height - 16,
              "class=\"axis-label\" text-anchor=\"middle\" font-size=\"12\"",
              "Buffer size in bytes (K = 1024, M = 1024 K, G = 1024 M)");

  // A group of bars per buffer size, each bar with its rate above it.
  for (std::size_t group = 0; group < rows.size(); ++group) {
    const SweepRow& row = rows[group];
    // Half a gap stands before the first group. With two bars per group the groups begin at 102,
    // 160 and so on.
    const int group_x = kLeft + kGroupGap / 2 + static_cast<int>(group) * group_width;
    // The group's trailing gap is taken off, so the label is centred under the bars alone.
    svg += SvgText(group_x + (group_width - kGroupGap) / 2, plot_bottom + 18,
                "text-anchor=\"middle\" font-size=\"11\"", SizeText(row.buffer_size));
    // A row with fewer rates than there are phases just ends early; rates beyond the phases have
    // no colour or name and are left out.
    for (int bar = 0; bar < bars && bar < static_cast<int>(row.rates.size()); ++bar) {
      const double rate = static_cast<double>(row.rates[bar]);
      const int x = group_x + bar * (kBarWidth + kBarGap);
      const int y = scale.Y(rate);
      // SvgRect leaves its tag open, so the title, which viewers show as a tooltip, can go inside
      // the bar. The title doesn't pass through SvgText and has to be escaped here.
      svg += SvgRect("bar", x, y, kBarWidth, plot_bottom - y, BarColour(*phases[bar])) + "><title>" +
             SvgEscape(PhaseName(*phases[bar]) + ", " + SizeText(row.buffer_size) + ": " +
                    SvgRateText(rate) + " MB/s") +
             "</title></rect>\n";
      // The rate reads upwards from 4 pixels above the bar, into the headroom that ScaleFor
      // leaves.
      svg += SvgRotatedText(x + kBarWidth / 2 + 4, y - 4, "class=\"value\" font-size=\"10\"",
                         SvgRateText(rate));
    }
  }
  svg += "</svg>\n";
  return svg;
}

// `start` has to reach through the title's closing tag; what follows isn't looked at. The pattern
// repeats the text of SvgOpening and both titles of SweepChartSvg, so a change to those must be
// made here too, or new charts are no longer recognised.
bool IsSweepChart(const std::string& start) {
  static const std::regex kChartStart(
      R"(<\?xml version="1\.0" encoding="UTF-8"\?>\n)"
      R"(<svg xmlns="http://www\.w3\.org/2000/svg" width="\d+" height="\d+" )"
      R"(viewBox="0 0 \d+ \d+" font-family="DejaVu Sans, Arial, sans-serif">\n)"
      R"(<rect width="100%" height="100%" fill="white"/>\n)"
      R"(<text x="\d+" y="28" class="title" [^>\n]*>Read (and write )?rates by buffer size</text>\n)");
  // match_continuous ties the match to the first character, so a chart further inside other text
  // doesn't count.
  return std::regex_search(start, kChartStart, std::regex_constants::match_continuous);
}

}  // namespace korvex
