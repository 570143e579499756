// The forms of a profile's results: text table rows as each test ends, a CSV table, and a JSON
// document in the shape of the run's (inputs, phases, error).
#pragma once

#include <string>
#include <vector>

#include "cli/options/ProfileOptions.h"
#include "engine/profile/ProfileRunner.h"

namespace korvex {

// "SEQ1M Q8T1 read", "RND4K Q32T1 write".
std::string PhaseLabel(const TestFigures& figures);

// The text table's header and the row of one test's direction.
std::string ProfileTableHeader();
std::string ProfileTableRow(const TestFigures& figures);

std::string ProfileCsvHeader();
std::string ProfileCsvRow(const TestFigures& figures);

// The JSON document, ending in a line break; "error" only when `error` isn't empty.
std::string ProfileJson(const ProfileOptions& options, const std::vector<TestFigures>& results,
                        const std::string& error);

}  // namespace korvex
