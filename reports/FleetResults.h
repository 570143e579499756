// A fleet's results as one value: each host with its status, the cause when it gave no result,
// the facts of where it ran, and per phase its rate statistics and its verdict against the
// fleet; and per phase the fleet's median and spread. Every report form of a fleet reads this.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/FleetStatistics.h"
#include "engine/RateStatistics.h"

namespace korvex {

// Where a host's run ran, from its document's "metadata" ("" or none when it lacks them).
struct FleetHostFacts {
  std::string host_name;
  std::string kernel;
  std::string cpu;
  std::string device_model;  // the drive's model, or its device name when it has none
  std::string file_system;
  std::optional<std::int64_t> free_bytes;
  std::string version;
};

struct FleetHostPhase {
  std::string label;
  std::int64_t buffer_size;
  RateStatistics statistics;               // of the host's pass rates
  std::optional<HostJudgement> judgement;  // none with too few hosts in the phase
  // In a run given a start time: each pass's span in ns since the Unix epoch, and its bytes.
  std::vector<PassSpan> spans;
};

// When a host's run was told to start and when it did, by its clock (ns since the Unix epoch).
struct FleetHostStart {
  std::int64_t start_at;
  std::int64_t started;
};

// A host's status: "ok" (a result), or why it has none: "failed" (its run failed),
// "unreachable", "dropped off" (lost during its run), "timed out", "interrupted".
struct FleetHost {
  std::string name;
  std::string status;
  std::string cause;  // for every status but "ok"
  FleetHostFacts facts;
  std::vector<FleetHostPhase> phases;
  std::optional<nlohmann::ordered_json> document;  // the run's document as it came
  std::optional<FleetHostStart> start;  // none for a run without a start time
};

struct FleetPhase {
  std::string label;
  std::int64_t buffer_size;
  std::vector<std::size_t> hosts;  // indexes of the hosts that measured it, in their order
  std::optional<FleetPhaseFigures> figures;  // none for fewer than kFewestJudgedHosts hosts
  std::size_t slowest;             // index of the host with the lowest mean
  std::size_t fastest;
  // In a shared run: the aggregate, stonewall and fairness figures; shares[k].host is an index
  // into `hosts` above, not into the fleet's hosts.
  std::optional<SharedFigures> shared;
};

// How together a shared run's hosts started.
struct FleetStart {
  std::int64_t start_at;   // the earliest start time a host was given
  std::int64_t spread_ns;  // from the first host's start to the last one's
  std::size_t latest;      // index of the host that started last
  std::int64_t latest_late_ns;  // how long after its start time it started
};

struct FleetResults {
  std::vector<FleetHost> hosts;
  std::vector<FleetPhase> phases;  // in the order the hosts first measured them
  // A shared run (two or more hosts with a result, every one given a start time): how together
  // they started, and each phase has its shared figures. None otherwise.
  std::optional<FleetStart> start;
};

// A host from its run's document: "ok" with its phases, or "failed" with the document's "error"
// (and "Cause: <cause>" after it when the document has one) as the cause.
FleetHost HostFromDocument(const std::string& name, const nlohmann::ordered_json& document);

// The host's own figures of the fleet's phase, or none when it didn't measure it.
const FleetHostPhase* HostPhase(const FleetHost& host, const FleetPhase& phase);

// The hosts judged against each other, phase by phase (a phase is its label and buffer size),
// and in a shared run the phases' shared figures.
FleetResults JudgeFleet(std::vector<FleetHost> hosts);

// "slow" when any phase of the host is, else "fast" when any is, else "ok"; its status when it
// has no result.
std::string HostVerdictOf(const FleetHost& host);

// Whether every host gave a result.
bool EveryHostOk(const FleetResults& results);

}  // namespace korvex
