#include "cli/modes/Compare.h"

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "cli/host/ExitStatus.h"
#include "cli/reports/PhaseFigures.h"
#include "cli/reports/TextTable.h"
#include "helpers/HelperVarnask.h"
#include "platform/files/FileStream.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

const std::string kUsage = std::string("usage: ") + kCompareSynopsis + "\n";

// A run that can't be compared, with the reason.
class Unreadable : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "FILE:N" names line N of a history file (1 the first, -1 the last) when no file has the whole
// name. The file and the line number, or the whole name and nothing.
std::pair<std::string, std::optional<long>> SplitLineNumber(const std::string& name) {
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos || FileSizeByName(name) >= 0) return {name, std::nullopt};
  const std::string number = name.substr(colon + 1);
  const std::size_t digits = number.rfind('-', 0) == 0 ? 1 : 0;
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
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The run that `name` stands for: a JSON document of korvex-cli, or one line of a history file.
json LoadRun(const std::string& name) {
  const auto [file, line_number] = SplitLineNumber(name);
  const std::string text = ReadWholeFile(file);
  json document = json::parse(text, nullptr, false);
  if (line_number) {
    const std::vector<std::string> lines = NonEmptyLines(text);
    const long count = static_cast<long>(lines.size());
    const long index = *line_number < 0 ? count + *line_number : *line_number - 1;
    if (*line_number == 0 || index < 0 || index >= count) {
      throw Unreadable(file + " has no line " + std::to_string(*line_number) + " (it holds " +
                       std::to_string(count) + ")");
    }
    document = json::parse(lines[static_cast<std::size_t>(index)], nullptr, false);
  } else if (document.is_discarded() && NonEmptyLines(text).size() > 1) {
    throw Unreadable(name + " holds more than one document: name one line as " + name + ":N");
  }
  if (!document.is_object() || !document.contains("phases") || !document["phases"].is_array()) {
    throw Unreadable(name + " is not a korvex-cli JSON document");
  }
  return document;
}

struct PhasePair {
  const json* a;
  const json* b;
};

// Each phase of A with the phase of B that has its key, the first with the first, the second
// with the second (a sweep has one per buffer size); the rest of either alone.
std::vector<PhasePair> PairPhases(const json& a, const json& b) {
  std::vector<PhasePair> pairs;
  std::vector<bool> taken(b["phases"].size(), false);
  for (const json& phase : a["phases"]) {
    const json* partner = nullptr;
    for (std::size_t i = 0; i < taken.size() && partner == nullptr; ++i) {
      if (!taken[i] && PhaseKey(b["phases"][i]) == PhaseKey(phase)) {
        taken[i] = true;
        partner = &b["phases"][i];
      }
    }
    pairs.push_back({&phase, partner});
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (!taken[i]) pairs.push_back({nullptr, &b["phases"][i]});
  }
  return pairs;
}

std::string BufferText(const PhasePair& pair) {
  const auto size = [](const json* phase) {
    return FormatSize(phase->at("buffer_size").get<std::int64_t>());
  };
  if (pair.a == nullptr || pair.b == nullptr) return size(pair.a != nullptr ? pair.a : pair.b);
  if (pair.a->at("buffer_size") == pair.b->at("buffer_size")) return size(pair.a);
  return size(pair.a) + " | " + size(pair.b);
}

std::vector<std::string> PhaseRow(const PhasePair& pair) {
  const json& named = pair.a != nullptr ? *pair.a : *pair.b;
  std::vector<std::string> row = {PhaseKey(named), BufferText(pair)};
  const std::vector<double> a = pair.a != nullptr ? PassRates(*pair.a) : std::vector<double>{};
  const std::vector<double> b = pair.b != nullptr ? PassRates(*pair.b) : std::vector<double>{};
  if (a.empty() || b.empty()) {
    const auto mean = [](const std::vector<double>& rates) {
      return rates.empty() ? "-" : FixedText(DescribeRates(rates).mean, 1);
    };
    row.insert(row.end(), {mean(a), mean(b), "-", "-",
                           pair.a == nullptr   ? "only in B"
                           : pair.b == nullptr ? "only in A"
                                               : "no passes"});
    return row;
  }
  const RateComparison c = CompareRates(a, b);
  row.push_back(FixedText(c.mean_a, 1));
  row.push_back(FixedText(c.mean_b, 1));
  row.push_back(c.ratio ? FixedText(*c.ratio, 3) : "-");
  row.push_back(c.ratio_interval ? FixedText(c.ratio_interval->low, 3) + ".." +
                                       FixedText(c.ratio_interval->high, 3)
                                 : "-");
  row.push_back(VerdictText(c.verdict));
  return row;
}

using Members = std::vector<std::pair<std::string, std::string>>;

// The members of an object, nested ones under "outer.inner" names, each with its JSON text.
void Flatten(const json& value, const std::string& name, Members& out) {
  if (!value.is_object()) {
    out.emplace_back(name, value.dump(-1, ' ', false, json::error_handler_t::replace));
    return;
  }
  for (const auto& [key, member] : value.items()) Flatten(member, name + "." + key, out);
}

// The "inputs" and "metadata" members of a document.
Members Described(const json& document) {
  Members members;
  for (const char* part : {"inputs", "metadata"}) {
    if (document.contains(part)) Flatten(document[part], part, members);
  }
  return members;
}

// "  name: A's value | B's value" for each member of "inputs" and "metadata" that differs, or
// is in one document only ("(none)" in the other), A's order first.
std::string Differences(const json& a, const json& b) {
  const Members in_a = Described(a);
  const Members in_b = Described(b);
  const std::map<std::string, std::string> a_values(in_a.begin(), in_a.end());
  const std::map<std::string, std::string> b_values(in_b.begin(), in_b.end());
  const auto value = [](const std::map<std::string, std::string>& values, const std::string& name) {
    const auto found = values.find(name);
    return found != values.end() ? found->second : "(none)";
  };
  std::string text;
  for (const Members* members : {&in_a, &in_b}) {
    for (const auto& [name, unused] : *members) {
      if (members == &in_b && a_values.count(name) != 0) continue;
      const std::string value_a = value(a_values, name);
      const std::string value_b = value(b_values, name);
      if (value_a != value_b) text += "  " + name + ": " + value_a + " | " + value_b + "\n";
    }
  }
  return text.empty() ? "No differences in inputs or metadata.\n" : "Differences (A | B):\n" + text;
}

// "phase: size and size" for each pair of phases whose buffer sizes differ.
std::string BufferMismatches(const std::vector<PhasePair>& pairs) {
  std::string text;
  for (const PhasePair& pair : pairs) {
    if (pair.a == nullptr || pair.b == nullptr) continue;
    if (pair.a->at("buffer_size") == pair.b->at("buffer_size")) continue;
    text += (text.empty() ? "" : "; ") + PhaseKey(*pair.a) + ": " +
            pair.a->at("buffer_size").dump() + " and " + pair.b->at("buffer_size").dump();
  }
  return text;
}

}  // namespace

int RunCompare(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  bool force = false;
  for (const std::string& argument : arguments) {
    if (argument == "--force") {
      force = true;
    } else if (argument.rfind("--", 0) == 0 && argument.size() > 2) {
      std::fprintf(stderr, "korvex-cli compare: unknown option %s\n%s", argument.c_str(),
                   kUsage.c_str());
      return kExitUsage;
    } else {
      names.push_back(argument);
    }
  }
  if (names.size() != 2) {
    std::fprintf(stderr, "korvex-cli compare: two runs are needed, A and B\n%s", kUsage.c_str());
    return kExitUsage;
  }
  try {
    const json a = LoadRun(names[0]);
    const json b = LoadRun(names[1]);
    const std::vector<PhasePair> pairs = PairPhases(a, b);
    if (const std::string mismatches = BufferMismatches(pairs); !mismatches.empty() && !force) {
      std::fprintf(stderr,
                   "korvex-cli compare: the buffer sizes differ (%s); --force compares them "
                   "anyway\n",
                   mismatches.c_str());
      return kExitFailed;
    }
    std::vector<std::vector<std::string>> rows = {
        {"Phase", "Buffer", "A MB/s", "B MB/s", "B/A", "95% interval", "B against A"}};
    for (const PhasePair& pair : pairs) rows.push_back(PhaseRow(pair));
    const std::string text =
        "A: " + names[0] + "\nB: " + names[1] + "\n\n" + FormatTable(rows, "llrrrll") +
        "Means of the pass rates; B/A's interval by Fieller, the verdict by Welch's test, both "
        "at 95%\n\n" +
        Differences(a, b);
    std::fputs(text.c_str(), stdout);
    return kExitDone;
  } catch (const Unreadable& failure) {
    std::fprintf(stderr, "korvex-cli compare: %s\n", failure.what());
    return kExitFailed;
  } catch (...) {
    // A file that can't be read: its error as the run shows errors.
    return ShowFailure("korvex-cli compare: ").code;
  }
}

}  // namespace korvex
