/*
 * Renders a run's results as the contents of a file and tells the kind of file from its name;
 * nothing here writes to disk. The text and CSV forms put each test's figures through ShownPhases
 * and print a row for each entry it gives, so a test can take more than one row.
 */
#include "ui/ProfileExport.h"

#include <algorithm>
#include <cctype>

#include "reports/ProfileReport.h"
#include "reports/RunDocument.h"

namespace korvex {

std::optional<SaveFormat> SaveFormatOf(const std::string& file) {
  // What follows the last dot counts: "run.old.JSON" gives "json" and so Json, "run" and "run.log"
  // give none.
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string ending = file.substr(dot + 1);
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ending == "txt") return SaveFormat::Text;
  if (ending == "json") return SaveFormat::Json;
  if (ending == "csv") return SaveFormat::Csv;
  if (ending == "png") return SaveFormat::Png;
  return std::nullopt;
}

std::string ProfileTextFile(const std::string& summary, const ProfileRunInputs& run,
                            const std::vector<TestFigures>& results) {
  const int width = LabelWidth(*run.profile);
  std::string text = summary + "\n" + ProfileTableHeader(width) + "\n";
  for (const TestFigures& figures : results) {
    for (const TestFigures& shown : ShownPhases(figures)) {
      text += ProfileTableRow(shown, width) + "\n";
    }
  }
  return text;
}

std::string ProfileCsvFile(const std::vector<TestFigures>& results) {
  std::string text = ProfileCsvHeader() + "\n";
  for (const TestFigures& figures : results) {
    for (const TestFigures& shown : ShownPhases(figures)) text += ProfileCsvRow(shown) + "\n";
  }
  return text;
}

nlohmann::ordered_json ProfileHistoryDocument(const ProfileRunInputs& run,
                                              const std::vector<TestFigures>& results,
                                              const RunFacts& facts) {
  // ProfileJson gives text, parsed here with its key order kept; the empty argument is the error
  // text, as the run ended well.
  return nlohmann::ordered_json::parse(ProfileJson(run, results, "", facts, kWindowTool));
}

}  // namespace korvex
