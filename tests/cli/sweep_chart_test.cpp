// The sweep's SVG chart: a bar per size and phase as high as its rate, the labels that make it
// readable on its own, and well-formed XML (checked with xmllint when it is installed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "engine/Phases.h"
#include "reports/SweepChart.h"
#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

TEST(SweepChartTest, ChartIsWellFormedWithABarPerSizeAndPhase) {
  const std::vector<const Phase*> phases{&kStreamRead, &kBlockRead, &kStreamWrite, &kBlockWrite};
  const std::vector<SweepRow> rows{
      {512, {100, 200, 0, 812.3L}},
      {4096, {400, 800, 9.5L, 50}},
      {1048576, {1600, 12000, 3000, 3100}},
  };
  const std::string svg = SweepChartSvg(phases, rows, "Test file /data/a&b<c>.bin (1.00 MB)");

  EXPECT_EQ(Count(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\""), 1u);
  EXPECT_EQ(Count(svg, "<rect class=\"bar\""), rows.size() * phases.size());
  EXPECT_EQ(Count(svg, "<rect class=\"legend\""), phases.size());
  EXPECT_EQ(Count(svg, "class=\"value\""), rows.size() * phases.size());
  for (const char* text :
       {">Read and write rates by buffer size<", ">Test file /data/a&amp;b&lt;c&gt;.bin (1.00 MB)<",
        ">MB/s (1 MB = 1,000,000 bytes)<",
        ">Buffer size in bytes (K = 1024, M = 1024 K, G = 1024 M)<",
        ">AssignFile() write<", ">512<", ">4K<", ">1M<", ">812<", ">9.50<", ">12000<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }

  // Heights in the order of the rates: each in proportion to its rate.
  const std::regex bar(R"re(<rect class="bar" x="\d+" y="\d+" width="\d+" height="(\d+)")re");
  std::vector<int> heights;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator();
       ++it) {
    heights.push_back(std::stoi((*it)[1]));
  }
  ASSERT_EQ(heights.size(), 12u);
  const double per_mb = heights[9] / 12000.0;  // the highest bar
  for (std::size_t i = 0; i < heights.size(); ++i) {
    const double rate = static_cast<double>(rows[i / 4].rates[i % 4]);
    EXPECT_NEAR(heights[i], rate * per_mb, 1.0) << "bar " << i;
  }
  EXPECT_EQ(heights[2], 0);
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint (Debian's libxml2-utils) is not installed";
  }
  TempDir dir;
  const std::string file = dir.File("chart.svg");
  WriteFile(file, svg);
  EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0) << svg;
}

// A chart is told by its first lines, whatever it measured; nothing else passes for one.
TEST(SweepChartTest, OnlyAChartOfKorvexsIsTakenForOne) {
  const std::vector<SweepRow> rows{{4096, {100, 200}}};
  EXPECT_TRUE(IsSweepChart(SweepChartSvg({&kBlockRead, &kBlockWrite}, rows, "Test file a")));
  EXPECT_TRUE(IsSweepChart(SweepChartSvg({&kBlockRead, &kStreamRead}, rows, "Test file a")));
  EXPECT_TRUE(IsSweepChart(SweepChartSvg({&kBlockRead, &kBlockWrite}, rows, "a").substr(0, 4096)));
  for (const std::string& other :
       {std::string(""), std::string("keep-me\n"),
        std::string("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<svg "
                    "xmlns=\"http://www.w3.org/2000/svg\">\n</svg>\n"),
        SweepChartSvg({&kBlockRead}, rows, "a").substr(0, 200)}) {
    EXPECT_FALSE(IsSweepChart(other)) << other;
  }
}

}  // namespace
}  // namespace korvex::test
