// The figures a run gives its host beside the lines: one measurement right after each pass line
// and one average right after each average line, carrying what the lines were made from.
#include "engine/Phase.h"
#include "tests/engine/EngineFixture.h"

namespace korvex::test {
namespace {

class MeasuringHost : public RecordingHost {
 public:
  std::vector<PassMeasurement> measurements;
  std::vector<PhaseAverage> averages;

  void PassMeasured(const PassMeasurement& measurement) override {
    events.push_back("<measured>");
    measurements.push_back(measurement);
  }
  void PhaseAveraged(const PhaseAverage& average) override {
    events.push_back("<averaged>");
    averages.push_back(average);
  }
};

TEST_F(EngineTest, HostIsToldTheFiguresBehindEveryPassAndAverage) {
  MeasuringHost host;
  host.buffer_size = "4";
  host.passes = "2";
  host.raw_size = "0";
  ASSERT_EQ(TestFile(host, test_file_, temp_file_), RunEnd::Completed);

  // Each pass line is followed by its measurement, each average line by its average, before any
  // pump.
  for (std::size_t i = 0; i < host.events.size(); ++i) {
    const std::string& event = host.events[i];
    if (event.find(" average: ") != std::string::npos) {
      EXPECT_EQ(host.events[i + 1], "<averaged>") << event;
    } else if (event.find("MB/s)") != std::string::npos) {
      EXPECT_EQ(host.events[i + 1], "<measured>") << event;
    }
  }
  const struct {
    const char* label;
    std::int64_t bytes;  // the rate basis; each pass takes exactly one microsecond
  } phases[] = {
      {"TFileStream read ", 10},       {"AssignFile() read ", 10}, {"TFileStream read-write ", 12},
      {"AssignFile() read-write ", 10}, {"TFileStream write ", 4},  {"AssignFile() write ", 4},
  };
  ASSERT_EQ(host.measurements.size(), 12u);
  ASSERT_EQ(host.averages.size(), 6u);
  for (std::size_t i = 0; i < 12; ++i) {
    const PassMeasurement& m = host.measurements[i];
    EXPECT_EQ(PassLabel(*m.phase), phases[i / 2].label);
    EXPECT_EQ(m.buffer_size, 4);
    EXPECT_EQ(m.pass, static_cast<int>(i % 2) + 1);
    EXPECT_EQ(m.bytes, phases[i / 2].bytes);
    EXPECT_EQ(m.ticks, 1000);
    EXPECT_EQ(m.frequency, 1000000000);
    EXPECT_DOUBLE_EQ(static_cast<double>(m.milliseconds), 0.001);
    EXPECT_DOUBLE_EQ(static_cast<double>(m.rate), static_cast<double>(phases[i / 2].bytes));
  }
  for (std::size_t i = 0; i < 6; ++i) {
    const PhaseAverage& average = host.averages[i];
    EXPECT_EQ(PassLabel(*average.phase), phases[i].label);
    EXPECT_EQ(average.buffer_size, 4);
    EXPECT_DOUBLE_EQ(static_cast<double>(average.milliseconds), 0.001);
    EXPECT_DOUBLE_EQ(static_cast<double>(average.rate), static_cast<double>(phases[i].bytes));
  }
}

}  // namespace
}  // namespace korvex::test
