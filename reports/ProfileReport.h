// The forms of a profile's results: text table rows as each test ends, a CSV table, and a JSON
// document in the shape of the run's (inputs, phases, error).
#pragma once

#include <string>
#include <vector>

#include "engine/profile/ProfileRun.h"
#include "engine/profile/ProfileRunner.h"
#include "engine/results/RunFacts.h"

namespace korvex {

// What a profile's latency measures, as its reports name it.
constexpr const char* kLatencyMeasured = "latency (submission to completion)";

// Whether the reports give the test's latency: a random test's, and a mixed test's, whose
// directions' latencies tell them apart.
bool ShowsLatency(const ProfileTest& test);

// "SEQ1M Q8T1 read", "RND4K Q32T1 write", "RND4K Q32T1 mix70" (a mixed test's reads and writes
// together), "RND4K Q32T1 mix70 read".
std::string PhaseLabel(const TestFigures& figures);

// The tests of a custom set as the heading and the JSON list them: "RND16K Q4T2, SEQ1M Q8T1
// write" (the name, with its transfers when it doesn't read and then write).
std::vector<std::string> RowNames(const Profile& profile);
std::string RowList(const Profile& profile);

// The rows a test's figures take in the text and CSV tables: the figures, and for a mixed test
// its reads and its writes after them.
std::vector<TestFigures> ShownPhases(const TestFigures& figures);

// The width of the text table's first column for the profile's labels: 20, or the longest
// label's when longer ("RND4K Q32T1 mix70 write").
int LabelWidth(const Profile& profile);

// The text table's header and the row of one test's direction.
std::string ProfileTableHeader(int label_width = 20);
std::string ProfileTableRow(const TestFigures& figures, int label_width = 20);

std::string ProfileCsvHeader();
std::string ProfileCsvRow(const TestFigures& figures);

// The JSON document, ending in a line break: "inputs", "metadata" (the run's facts, `tool` the
// program that ran it), "phases", and "error" only when `error` isn't empty.
std::string ProfileJson(const ProfileRunInputs& run, const std::vector<TestFigures>& results,
                        const std::string& error, const RunFacts& facts, const std::string& tool);

}  // namespace korvex
