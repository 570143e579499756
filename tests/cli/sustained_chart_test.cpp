// The sustained test's SVG chart: each panel's scale takes in what is drawn on it, and no line
// is drawn of too few points.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "reports/SustainedChart.h"

namespace korvex::test {
namespace {

// The highest whole number among the panel's tick labels (">2500<"; not the marks' "2500.0 MB/s").
int HighestTick(const std::string& panel) {
  const std::regex tick(">([0-9]+)<");
  int highest = 0;
  for (auto it = std::sregex_iterator(panel.begin(), panel.end(), tick);
       it != std::sregex_iterator(); ++it) {
    highest = std::max(highest, std::stoi((*it)[1]));
  }
  return highest;
}

TEST(SustainedChartTest, TheTimePanelsScaleTakesInTheLevelsMarkedOnIt) {
  // A fast phase at 2500 MB/s and a steady one at 300 in 1 MiB strides, over a run so short that
  // its one time slice averages 400 MB/s.
  SustainedResults results;
  results.write = PassResult{};
  results.write->bytes = 20 << 20;
  results.write_series.stride = 1 << 20;
  double seconds = 0;
  for (int i = 0; i < 20; ++i) {
    results.write_series.rates.push_back(i < 10 ? 2500e6 : 300e6);
    seconds += (1 << 20) / results.write_series.rates.back();
    results.write_series.ends.push_back(seconds);
  }
  results.slices = {400e6};
  results.levels.segments = {{0, 10, 2500e6}, {10, 20, 300e6}};
  results.levels.cliff = 1;
  const std::string svg = SustainedChartSvg(results, 1.0, "a short run");
  const std::size_t by_position = svg.find("<g class=\"panel\">");
  const std::size_t by_time = svg.find("<g class=\"panel\">", by_position + 1);
  ASSERT_NE(by_time, std::string::npos);
  EXPECT_GE(HighestTick(svg.substr(by_position, by_time - by_position)), 2500);
  EXPECT_GE(HighestTick(svg.substr(by_time)), 2500);
  // One slice makes no line: only the strides' curve is drawn (a polyline of fewer than two
  // points, or none, stops some renderers drawing the rest).
  EXPECT_EQ(svg.find("<polyline class=\"rate\"", svg.find("<polyline class=\"rate\"") + 1),
            std::string::npos);
}

}  // namespace
}  // namespace korvex::test
