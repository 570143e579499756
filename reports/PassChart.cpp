/*
 * Draws the rates of a profile run's passes as one SVG text, built from front to back. A first
 * walk over the results finds the chart's width and highest rate, since the scale must be known
 * before anything is placed; a second walk draws the groups from left to right. Both walks take
 * their widths from GroupWidth, so the space reserved and the space used stay equal. What is
 * written later lies on top: band, bars, then the mean.
 */
#include "reports/PassChart.h"

#include <algorithm>

#include "engine/RateStatistics.h"
#include "reports/ProfileReport.h"

namespace korvex {
namespace {

constexpr int kLeft = 90;
constexpr int kRight = 30;
constexpr int kPlotTop = 100;
constexpr int kPlotHeight = 300;
constexpr int kBottom = 90;
constexpr int kBarWidth = 12;
constexpr int kBarGap = 2;
// Half of this gap stands before the first group and half after the last.
constexpr int kGroupGap = 30;
constexpr int kMinWidth = 640;

// Reads blue, writes vermilion, mixed green, as the sweep's chart colours reads and writes.
const char* BarColour(Direction direction) {
  switch (direction) {
    case Direction::Read: return "#0072B2";
    case Direction::Write: return "#D55E00";
    case Direction::Mixed: return "#009E73";
  }
  // Reached only by a value that is none of the enumerators. Without a default in the switch,
  // compilers can warn when a new direction has no case.
  return "#0072B2";
}

std::vector<double> Rates(const TestFigures& figures) {
  std::vector<double> rates;
  for (const PassFigures& pass : figures.passes) rates.push_back(pass.MegabytesPerSecond());
  return rates;
}

// The group's bars and the gap after them. Five passes take 5 * 14 - 2 = 68, so 98 with the gap;
// three would take 40 and get the minimum of 60, so 90. No passes count as one bar, which keeps
// room for the label.
int GroupWidth(const TestFigures& figures) {
  const int bars = std::max<int>(1, static_cast<int>(figures.passes.size()));
  return std::max(60, bars * (kBarWidth + kBarGap) - kBarGap) + kGroupGap;
}

}  // namespace

std::string PassChartSvg(const std::vector<TestFigures>& results, const std::string& subtitle,
                         const SvgColours& colours) {
  int groups_width = 0;
  double highest = 0;
  for (const TestFigures& figures : results) {
    groups_width += GroupWidth(figures);
    for (const double rate : Rates(figures)) highest = std::max(highest, rate);
  }
  // Five groups of 90 need 90 + 30 + 450 = 570 and get the minimum of 640; six need 660 and widen
  // the chart.
  const int width = std::max(kMinWidth, kLeft + kRight + groups_width);
  const int height = kPlotTop + kPlotHeight + kBottom;
  const int plot_bottom = kPlotTop + kPlotHeight;
  SvgScale scale = ScaleFor(highest, kLeft, width - kRight, kPlotTop, plot_bottom);
  scale.colours = colours;

  std::string svg = SvgOpening(width, height, colours);
  svg += SvgText(width / 2, 28,
                 "class=\"title\" text-anchor=\"middle\" font-size=\"18\" font-weight=\"bold\"",
                 "Pass by pass");
  svg += SvgText(width / 2, 50, "class=\"subtitle\" text-anchor=\"middle\" font-size=\"12\"",
                 subtitle);
  int legend_x = kLeft;
  for (const auto& [direction, name] : {std::pair{Direction::Read, "Read"},
                                        std::pair{Direction::Write, "Write"},
                                        std::pair{Direction::Mixed, "Mix"}}) {
    // SvgRect's text is left open here and below, so that the caller can add attributes or a child
    // element and must close it.
    svg += SvgRect("legend", legend_x, 66, 12, 12, BarColour(direction)) + "/>\n";
    svg += SvgText(legend_x + 18, 77, "font-size=\"12\"", name);
    legend_x += 80;
  }
  svg += SvgText(legend_x, 77, "font-size=\"12\"", "line: mean of the passes, band: its 95% interval");
  svg += scale.Svg();

  int group_x = kLeft + kGroupGap / 2;
  for (const TestFigures& figures : results) {
    const std::vector<double> rates = Rates(figures);
    const int group_width = GroupWidth(figures) - kGroupGap;
    const std::string label = PhaseLabel(figures);
    // The label under the group, in two lines: the test, then the direction.
    const std::size_t space = label.find(' ', label.find(' ') + 1);
    svg += SvgText(group_x + group_width / 2, plot_bottom + 18,
                   "text-anchor=\"middle\" font-size=\"11\"", label.substr(0, space));
    // The label is cut at its second space: "SEQ1M Q8T1 read" gives "SEQ1M Q8T1" and "read". With
    // fewer than two spaces the search finds nothing, and the whole label stays on the first line.
    if (space != std::string::npos) {
      svg += SvgText(group_x + group_width / 2, plot_bottom + 32,
                     "text-anchor=\"middle\" font-size=\"11\"", label.substr(space + 1));
    }
    // A test without passes keeps its place and label, but has no statistics to draw.
    if (!rates.empty()) {
      const RateStatistics statistics = DescribeRates(rates);
      if (statistics.interval) {
        // Within the plot: an interval of few passes may reach past the scale.
        const int high = scale.Y(std::min(statistics.interval->high, scale.top));
        const int low = scale.Y(statistics.interval->low);
        // Y grows downwards in SVG, so the low rate has the larger coordinate. Equal ends would
        // give a band of height 0, which wouldn't show, hence at least 1. The band reaches 4 past
        // the group on both sides, as the mean's line does.
        svg += SvgRect("interval", group_x - 4, high, group_width + 8, std::max(1, low - high),
                       BarColour(figures.direction)) +
               " fill-opacity=\"0.2\"/>\n";
      }
      for (std::size_t pass = 0; pass < rates.size(); ++pass) {
        const int x = group_x + static_cast<int>(pass) * (kBarWidth + kBarGap);
        const int y = scale.Y(rates[pass]);
        svg += SvgRect("bar", x, y, kBarWidth, plot_bottom - y, BarColour(figures.direction)) +
               "><title>" +
               SvgEscape(label + ", pass " + std::to_string(pass + 1) + ": " +
                         SvgRateText(rates[pass]) + " MB/s") +
               "</title></rect>\n";
      }
      const int mean = scale.Y(statistics.mean);
      svg += SvgLine(group_x - 4, mean, group_x + group_width + 4, mean,
                     "class=\"mean\" stroke=\"" + colours.text + "\" stroke-width=\"2\"");
      svg += SvgText(group_x + group_width / 2, mean - 6,
                     "class=\"value\" text-anchor=\"middle\" font-size=\"10\"",
                     SvgRateText(statistics.mean));
    }
    group_x += group_width + kGroupGap;
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace korvex
