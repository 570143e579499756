/*
 * Measures a list of phases at doubling buffer sizes and hands the caller a row of average rates
 * after each size. RunPhase tells only whether a phase could run, so the rate is picked up from
 * the SweepHost, which sees each average on its way to the real host. The checks and the name
 * reservation come once, before the first size; storage, Run and raw-write preparation are made
 * anew for each size.
 */
#include "engine/BufferSweep.h"

#include <algorithm>
#include <optional>

#include "engine/Phases.h"
#include "engine/Run.h"
#include "engine/RunStorage.h"
#include "engine/SameFileCheck.h"
#include "platform/files/NameReservation.h"
#include "platform/values/IntConvert.h"

namespace korvex {
namespace {

// The sweep's view of its host: the lines of the runs it makes are not the sweep's output and
// are dropped; everything else goes through. It keeps the rate of the last average.
class SweepHost : public RunHost {
 public:
  explicit SweepHost(RunHost& host) : host_(host) {}

  long double LastAverageRate() const { return last_average_rate_; }

  std::string BufferSizeText() override { return host_.BufferSizeText(); }
  std::string PassesText() override { return host_.PassesText(); }
  bool WriteTestChecked() override { return host_.WriteTestChecked(); }
  std::string RawSizeText() override { return host_.RawSizeText(); }
  void AppendLine(const std::string&) override {}
  void ProcessMessages() override { host_.ProcessMessages(); }
  void PassStarting(const Phase& phase, std::int32_t buffer_size, int pass, int passes) override {
    host_.PassStarting(phase, buffer_size, pass, passes);
  }
  void PassMeasured(const PassMeasurement& measurement) override {
    host_.PassMeasured(measurement);
  }
  void PhaseAveraged(const PhaseAverage& average) override {
    last_average_rate_ = average.rate;
    host_.PhaseAveraged(average);
  }

 private:
  RunHost& host_;
  // Overwritten by every average, so it has to be read before the next phase runs.
  long double last_average_rate_ = 0;
};

}  // namespace

// The order here is the order of the rates in each row: block-file read then block-file write for
// (false, true). The copy phases are never part of it.
std::vector<const Phase*> SweepPhases(bool all_methods, bool writes) {
  std::vector<const Phase*> phases;
  if (all_methods) phases.push_back(&kStreamRead);
  phases.push_back(&kBlockRead);
  if (writes && all_methods) phases.push_back(&kStreamWrite);
  if (writes) phases.push_back(&kBlockWrite);
  return phases;
}

RunEnd SweepBufferSizes(RunHost& host, const std::string& test_file_name,
                        const std::string& temp_file_name, const SweepSettings& settings,
                        const std::function<void(const SweepRow&)>& row_done) {
  const bool writes = std::any_of(settings.phases.begin(), settings.phases.end(),
                                  [](const Phase* phase) { return WritesTempFile(*phase); });
  const std::int32_t passes = StrToInt(host.PassesText());
  // Declared outside the loop, so that the name stays reserved between sizes, and left empty when
  // no phase writes.
  std::optional<NameReservation> reservation;
  if (writes) {
    StrToInt(host.RawSizeText());  // each raw write preparation reads it again
    RefuseTestFileName(test_file_name, temp_file_name);
    reservation.emplace(temp_file_name);
  }
  SweepHost sweep_host(host);
  // From 4 to 16 this takes 4, 8 and 16. The counter has 64 bits because doubling 2^30 would
  // overflow the 32-bit size; `from` must be at least 1, as 0 would stay 0.
  for (std::int64_t size = settings.from; size <= settings.to; size *= 2) {
    const auto buffer_size = static_cast<std::int32_t>(size);
    RunStorage storage(buffer_size, passes);
    Run run{sweep_host, test_file_name, temp_file_name, storage, settings.options};
    SweepRow row{buffer_size, {}};
    bool raw_write_prepared = false;
    for (const Phase* phase : settings.phases) {
      // Prepared once per size, just before the first writing phase; a second writing phase uses
      // the same preparation.
      if (WritesTempFile(*phase) && !raw_write_prepared) {
        PrepareRawWrite(run);
        raw_write_prepared = true;
      }
      // Rows of earlier sizes have been handed over by now; the unfinished one is dropped.
      if (!RunPhase(run, *phase)) return RunEnd::BlockOpenFailed;
      row.rates.push_back(sweep_host.LastAverageRate());
    }
    row_done(row);
  }
  return RunEnd::Completed;
}

}  // namespace korvex
