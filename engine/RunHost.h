// What a benchmark run sees of the program that hosts it: the texts of the input boxes, the
// write-test switch, the results box's line appending and the message pump. The window and the
// console host each implement it; the run reads and calls it at fixed moments only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Measurement.h"

namespace korvex {

struct Phase;

class RunHost {
 public:
  virtual ~RunHost() = default;

  // Read once, at the start of the run.
  virtual std::string BufferSizeText() = 0;
  virtual std::string PassesText() = 0;
  // Read once, right after the block-file read average.
  virtual bool WriteTestChecked() = 0;
  // Read once, at the start of the raw write phases.
  virtual std::string RawSizeText() = 0;

  // Adds one line at the end of the results.
  virtual void AppendLine(const std::string& line) = 0;
  // Handles every pending message and returns when none is left; may start a nested run.
  virtual void ProcessMessages() = 0;

  // Told before each pass begins, outside its timed span: the phase, the buffer size in bytes,
  // the pass number and the pass count. Hosts that show progress use it.
  virtual void PassStarting(const Phase& /*phase*/, std::int32_t /*buffer_size*/, int /*pass*/,
                            int /*passes*/) {}
  // Told right after a pass line and right after an average line is added, with the figures
  // behind it. Hosts that report results in a form of their own use them.
  virtual void PassMeasured(const PassMeasurement& /*measurement*/) {}
  virtual void PhaseAveraged(const PhaseAverage& /*average*/) {}
};

}  // namespace korvex
