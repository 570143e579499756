/*
 * Resolves a name to the text of one JSON document, checks its shape and reduces it to what two
 * runs are compared by. StoredDocumentText picks the whole file or one line of it; LoadDocument
 * parses that text and has PhasesFault check the phases, so that PhaseOf can read them without
 * checks of its own. The sustained figures are optional: a member missing or of the wrong type
 * there drops them all and leaves the rest of the run loaded.
 */
#include "reports/StoredRun.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <optional>
#include <string_view>

#include "helpers/HelperVarnask.h"
#include "platform/files/FileStream.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;
using Members = std::vector<std::pair<std::string, std::string>>;

std::string NotADocument(const std::string& name, const std::string& why) {
  return name + " is not a korvex-cli JSON document: " + why;
}

// "FILE:N" names line N of a history file (1 the first, -1 the last) when no file has the whole
// name. The file and the line number, or the whole name and nothing.
std::pair<std::string, std::optional<long>> SplitLineNumber(const std::string& name) {
  // The last colon splits, so a path keeps the colons of its own: "C:/runs/h:12" gives "C:/runs/h"
  // and 12.
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos || FileSizeByName(name) >= 0) return {name, std::nullopt};
  const std::string number = name.substr(colon + 1);
  // 1 when the number starts with a minus sign, else 0. At most nine digits may follow, so the
  // value fits even a 32-bit long and std::stol can't overflow; "h:", "h:-" and "h:3a" stay whole
  // names.
  const std::size_t digits = number.rfind('-', 0) == 0 ? 1 : 0;
  if (number.size() == digits || number.size() > digits + 9 ||
      number.find_first_not_of("0123456789", digits) != std::string::npos) {
    return {name, std::nullopt};
  }
  return {name.substr(0, colon), std::stol(number)};
}

// The largest document or history line read: a compact history line is about 3.5 KB and 131
// bytes a pass, so this holds hundreds of thousands of passes.
constexpr std::size_t kLargestDocument = std::size_t{64} << 20;
constexpr const char* kTooLarge = " 64 MiB: no korvex-cli JSON document is that large";

// One trailing '\r' is dropped first, so that the empty lines of a file with CRLF line ends count
// as blank.
bool IsBlank(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::size_t NonBlankLines(const std::string& text) {
  std::size_t lines = 0;
  // A last line without a break makes find return npos, which min turns into the text's size;
  // start then lands one past the end and stops the loop. A text of "{}", an empty line and "{}"
  // counts 2.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (!IsBlank(std::string_view(text).substr(start, end - start))) ++lines;
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string StoredDocumentText(const std::string& name) {
  const auto [file, line_number] = SplitLineNumber(name);
  if (!line_number) {
    std::optional<std::string> text = ReadFileUpTo(file, kLargestDocument);
    if (!text) throw UnreadableRun(name + " is larger than" + kTooLarge);
    // A document spread over many lines passes accept; a broken text of one line goes back as it
    // is, for the caller's parse to refuse. The move matters: returning *text plainly would copy
    // up to 64 MiB.
    if (json::accept(*text) || NonBlankLines(*text) <= 1) return std::move(*text);
    throw UnreadableRun(name + " holds more than one document: name one line as " + name + ":N");
  }
  FileLine line = ReadLineOf(file, *line_number, kLargestDocument);
  if (line.too_long) throw UnreadableRun(name + " is longer than" + kTooLarge);
  if (!line.text) {
    throw UnreadableRun(file + " has no line " + std::to_string(*line_number) + " (it holds " +
                        std::to_string(line.count) + ")");
  }
  if (IsBlank(*line.text)) throw UnreadableRun(NotADocument(name, "the line is blank"));
  return std::move(*line.text);
}

namespace {

// The member a phase names its size by: "buffer_size", or a profile's "block_size".
const char* SizeMember(const json& phase) {
  // With both members "buffer_size" wins, and with neither it is still the answer, so PhasesFault
  // reports that one as lacking.
  return !phase.contains("buffer_size") && phase.contains("block_size") ? "block_size"
                                                                          : "buffer_size";
}

// What is wrong with a document's phases, in the order a reader meets it; empty when nothing is.
std::string PhasesFault(const json& phases) {
  // Looking up a missing key with [] on a const json is undefined, so each contains() has to stay
  // ahead of the lookup it guards. Phases and passes are counted from 1 in the messages.
  for (std::size_t p = 0; p < phases.size(); ++p) {
    const json& phase = phases[p];
    const std::string at = "phase " + std::to_string(p + 1);
    if (!phase.is_object()) return at + " is not an object";
    if (!phase.contains("label") || !phase["label"].is_string()) return at + " has no \"label\" text";
    const char* size = SizeMember(phase);
    if (!phase.contains(size) || !phase[size].is_number_integer() ||
        phase[size].get<std::int64_t>() <= 0) {
      return at + " has no \"buffer_size\" whole number above 0";
    }
    if (!phase.contains("passes") || !phase["passes"].is_array()) return at + " has no \"passes\" list";
    const json& passes = phase["passes"];
    for (std::size_t q = 0; q < passes.size(); ++q) {
      const json& pass = passes[q];
      const std::string pass_at = at + ", pass " + std::to_string(q + 1);
      if (!pass.is_object() || !pass.contains("mb_per_s") || !pass["mb_per_s"].is_number()) {
        return pass_at + " has no \"mb_per_s\" number";
      }
      if (pass["mb_per_s"].get<double>() < 0) {
        return pass_at + " has \"mb_per_s\" " + pass["mb_per_s"].dump() + ", below 0";
      }
    }
  }
  return "";
}

// The document that `name` stands for, with phases as every version writes them.
json LoadDocument(const std::string& name) {
  // With exceptions off, text that isn't JSON parses to a discarded value, which is no object, so
  // it gets the same message as JSON of another shape.
  const json document = json::parse(StoredDocumentText(name), nullptr, false);
  if (!document.is_object() || !document.contains("phases") || !document["phases"].is_array()) {
    throw UnreadableRun(name + " is not a korvex-cli JSON document");
  }
  if (const std::string fault = PhasesFault(document["phases"]); !fault.empty()) {
    throw UnreadableRun(NotADocument(name, fault));
  }
  return document;
}

StoredPhase PhaseOf(const json& phase) {
  StoredPhase stored{phase.at("label").get<std::string>(),
                     phase.at(SizeMember(phase)).get<std::int64_t>(),
                     {}};
  for (const json& pass : phase.at("passes")) {
    stored.rates.push_back(pass.at("mb_per_s").get<double>());
  }
  return stored;
}

// Objects are opened up and their keys joined with dots: {"a": {"b": 1}} under "metadata" gives
// "metadata.a.b" with the text 1. A list is kept whole as its JSON text, and an empty object adds
// nothing. The replace handler keeps dump from throwing on bytes that aren't UTF-8.
void Flatten(const json& value, const std::string& name, Members& out) {
  if (!value.is_object()) {
    out.emplace_back(name, value.dump(-1, ' ', false, json::error_handler_t::replace));
    return;
  }
  for (const auto& [key, member] : value.items()) Flatten(member, name + "." + key, out);
}

// A sustained document's figures, none when it has no write (or not as this reads it: compare
// then shows its phases alone).
std::optional<StoredSustained> SustainedOf(const json& document) {
  if (!document.contains("write") || !document["write"].is_object()) return std::nullopt;
  try {
    const json& write = document["write"];
    const json& cliff = write.at("cliff");
    StoredSustained figures;
    // Where the steady level starts, in bytes: 0, the first segment's start, unless a cliff moves
    // it. The loop below finds the level by an exact match with a segment's "from".
    std::int64_t steady_from = 0;
    if (cliff.at("found").get<bool>()) {
      figures.cliff_offset = cliff.at("offset").get<std::int64_t>();
      figures.cliff_seconds = cliff.at("seconds").get<double>();
      figures.fast_mb_per_s = cliff.at("fast_mb_per_s").get<double>();
      // Stands unless the matching segment has an "interval" of its own, which replaces it below.
      const json& interval = cliff.at("after_interval");
      figures.steady_interval = {interval.at(0).get<double>(), interval.at(1).get<double>()};
      steady_from = *figures.cliff_offset;
    }
    const json& strides = write.at("strides");
    const auto stride = strides.at("bytes").get<std::int64_t>();
    const json& rates = strides.at("mb_per_s");
    for (const json& segment : write.at("segments")) {
      if (segment.at("from").get<std::int64_t>() != steady_from) continue;
      figures.steady_mb_per_s = segment.at("mb_per_s").get<double>();
      if (segment.contains("interval")) {
        figures.steady_interval = {segment["interval"].at(0).get<double>(),
                                   segment["interval"].at(1).get<double>()};
      }
      // Byte offsets become stride indexes: with strides of 100 bytes, a level from 300 to 700
      // takes rates 3 to 6. The test against rates.size() covers a list shorter than the segment
      // says.
      const auto to = static_cast<std::size_t>(segment.at("to").get<std::int64_t>() / stride);
      for (auto i = static_cast<std::size_t>(steady_from / stride); i < to && i < rates.size();
           ++i) {
        figures.steady_rates.push_back(rates[i].get<double>());
      }
    }
    if (document.contains("verify")) {
      const json& verify = document["verify"];
      figures.verdict = verify.at("verdict").get<std::string>();
      figures.verified = verify.at("bytes_verified").get<std::int64_t>();
      figures.real_capacity = verify.at("real_capacity").get<std::int64_t>();
    }
    return figures;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

StoredRun LoadStoredRun(const std::string& name) {
  const json document = LoadDocument(name);
  StoredRun run;
  for (const json& phase : document["phases"]) run.phases.push_back(PhaseOf(phase));
  run.sustained = SustainedOf(document);
  // Either part may be missing; its name is the prefix its members get.
  for (const char* part : {"inputs", "metadata"}) {
    if (document.contains(part)) Flatten(document[part], part, run.described);
  }
  return run;
}

}  // namespace korvex
