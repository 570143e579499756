/*
 * Loads a stored run from a JSON file, or from one line of a file with a document a line, and
 * reduces it to its phases with their rates and a flat list of named values. LoadStoredRun has
 * LoadDocument find and check the document, for which SplitLineNumber first decides whether the
 * name carries a line number. PhaseOf and Flatten then pick out the parts that are kept.
 */
#include "cli/reports/StoredRun.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "helpers/HelperVarnask.h"
#include "platform/files/FileStream.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;
using Members = std::vector<std::pair<std::string, std::string>>;

// "FILE:N" names line N of a history file (1 the first, -1 the last) when no file has the whole
// name. The file and the line number, or the whole name and nothing.
std::pair<std::string, std::optional<long>> SplitLineNumber(const std::string& name) {
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos || FileSizeByName(name) >= 0) return {name, std::nullopt};
  const std::string number = name.substr(colon + 1);
  // Skips a leading minus in the checks below: for "-12" they start at index 1.
  const std::size_t digits = number.rfind('-', 0) == 0 ? 1 : 0;
  // Nothing after the colon, or only a minus, is no number. At most nine digits are let through,
  // so std::stol can't overflow even a 32-bit long.
  if (number.size() == digits || number.size() > digits + 9 ||
      number.find_first_not_of("0123456789", digits) != std::string::npos) {
    return {name, std::nullopt};
  }
  return {name.substr(0, colon), std::stol(number)};
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are dropped, so line numbers count only the lines that hold something.
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The document that `name` stands for, with a "phases" array.
json LoadDocument(const std::string& name) {
  const auto [file, line_number] = SplitLineNumber(name);
  const std::string text = ReadWholeFile(file);
  // With exceptions off, bad JSON gives a discarded value. That is expected here for a file of
  // several documents, which isn't one valid JSON text.
  json document = json::parse(text, nullptr, false);
  if (line_number) {
    const std::vector<std::string> lines = NonEmptyLines(text);
    const long count = static_cast<long>(lines.size());
    // With 3 lines, 1 gives index 0 and -1 gives index 2, while 4 and -4 give 3 and -1, which are
    // refused.
    const long index = *line_number < 0 ? count + *line_number : *line_number - 1;
    if (*line_number == 0 || index < 0 || index >= count) {
      throw UnreadableRun(file + " has no line " + std::to_string(*line_number) + " (it holds " +
                          std::to_string(count) + ")");
    }
    document = json::parse(lines[static_cast<std::size_t>(index)], nullptr, false);
  } else if (document.is_discarded() && NonEmptyLines(text).size() > 1) {
    throw UnreadableRun(name + " holds more than one document: name one line as " + name + ":N");
  }
  // A discarded value is no object either, so text that failed to parse also ends here.
  if (!document.is_object() || !document.contains("phases") || !document["phases"].is_array()) {
    throw UnreadableRun(name + " is not a korvex-cli JSON document");
  }
  return document;
}

StoredPhase PhaseOf(const json& phase) {
  StoredPhase stored{phase.at("label").get<std::string>(),
                     phase.at("buffer_size").get<std::int64_t>(),
                     {}};
  for (const json& pass : phase.at("passes")) {
    stored.rates.push_back(pass.at("mb_per_s").get<double>());
  }
  return stored;
}

// Names leaves by their path: {"a": {"b": 1}} under "inputs" becomes "inputs.a.b" with "1". An
// array is a leaf, written whole, and an empty object adds nothing.
void Flatten(const json& value, const std::string& name, Members& out) {
  if (!value.is_object()) {
    // The replace handler puts a replacement character for invalid UTF-8, on which dump would
    // otherwise throw.
    out.emplace_back(name, value.dump(-1, ' ', false, json::error_handler_t::replace));
    return;
  }
  for (const auto& [key, member] : value.items()) Flatten(member, name + "." + key, out);
}

}  // namespace

StoredRun LoadStoredRun(const std::string& name) {
  const json document = LoadDocument(name);
  StoredRun run;
  for (const json& phase : document["phases"]) run.phases.push_back(PhaseOf(phase));
  for (const char* part : {"inputs", "metadata"}) {
    if (document.contains(part)) Flatten(document[part], part, run.described);
  }
  return run;
}

}  // namespace korvex
