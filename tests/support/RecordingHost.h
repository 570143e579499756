// A run host for tests: box texts set by the test, every added line and every message pump
// recorded in order, and an action the test scripts for the pumps (edit a box, flip the switch,
// start a nested run).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/RunHost.h"

namespace korvex::test {

class RecordingHost : public RunHost {
 public:
  static constexpr const char* kPump = "<pump>";

  std::string buffer_size = "1024";
  std::string passes = "1";
  std::string raw_size = "1";
  bool write_test = true;

  // Lines and kPump markers, in the order they happened.
  std::vector<std::string> events;
  // Called at every pump with its number (1-based), after the pump is recorded.
  std::function<void(int pump)> at_pump;

  std::string BufferSizeText() override { return buffer_size; }
  std::string PassesText() override { return passes; }
  bool WriteTestChecked() override { return write_test; }
  std::string RawSizeText() override { return raw_size; }
  void AppendLine(const std::string& line) override { events.push_back(line); }
  void ProcessMessages() override {
    events.push_back(kPump);
    ++pumps_;
    if (at_pump) at_pump(pumps_);
  }

  // The lines alone, without the pumps.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const std::string& event : events) {
      if (event != kPump) lines.push_back(event);
    }
    return lines;
  }

 private:
  int pumps_ = 0;
};

}  // namespace korvex::test
