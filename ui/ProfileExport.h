// The files a profile run is kept in, in the console host's forms: text (the summary and
// korvex-cli's table), its JSON document, its CSV table, and the history's line (the document
// with where and when it ran). The window adds the PNG image itself.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/profile/ProfileRun.h"
#include "engine/results/RunFacts.h"

namespace korvex {

enum class SaveFormat { Text, Json, Csv, Png };

// By the name's ending: ".txt", ".json", ".csv", ".png" (in any case); none for another.
std::optional<SaveFormat> SaveFormatOf(const std::string& file);

// The summary, then korvex-cli's table of the results as its text output prints it.
std::string ProfileTextFile(const std::string& summary, const ProfileRunInputs& run,
                            const std::vector<TestFigures>& results);
// korvex-cli's CSV output: the header and a row per phase.
std::string ProfileCsvFile(const std::vector<TestFigures>& results);
// The window's name as the documents' "metadata" give the tool that ran.
inline constexpr char kWindowTool[] = "korvex";

// The JSON document (ProfileJson) of a finished run, as the history keeps it.
nlohmann::ordered_json ProfileHistoryDocument(const ProfileRunInputs& run,
                                              const std::vector<TestFigures>& results,
                                              const RunFacts& facts);

}  // namespace korvex
