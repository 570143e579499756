// The forms of a fleet's report (FleetResults.h): the text tables, the JSON document, CSV and the
// SVG chart.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "reports/FleetResults.h"

namespace korvex {

// Per host and phase the mean MB/s, its interval, deviation, robust score and verdict; the fleet
// per phase; in a shared run the start's spread and per phase the shared figures; each host's
// status, facts and cause; and a closing line naming the flagged hosts and
// those without a result.
std::string FleetText(const FleetResults& results);

// {"fleet": {the tool, its version, then each member of `about`, then the host counts},
// "phases": [...], "hosts": [... each with its document], "verdict": {"slow", "fast",
// "failed"}}.
nlohmann::ordered_json FleetDocument(const FleetResults& results, const nlohmann::ordered_json& about);

// "host,status,phase,buffer_size,mean,interval_low,interval_high,warning,deviation,robust_z,
// verdict,cause,cpu", a row per host and phase, and one row with an empty phase for a host without a
// result; a shared run adds "window_mb_per_s,aggregate,stonewall,jain_index" (the host's rate in
// the phase's stonewall window, then the phase's figures). CR LF line ends.
std::string FleetCsv(const FleetResults& results);

// One group of bars per phase and one bar per host in it, labelled with its MB/s, the fleet's
// median a dashed line across the group, a flagged host's bar a <rect class="bar slow"> (or
// "bar fast") marked above; the hosts without a result listed under the axis.
std::string FleetChartSvg(const FleetResults& results);

}  // namespace korvex
