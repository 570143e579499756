/*
 * Compares two stored runs and prints a table of their phases, followed by the differences in
 * their inputs and metadata. RunCompare loads both runs, pairs their phases by label and refuses
 * pairs of unequal buffer size unless forced. Each pair then becomes one table row, with the
 * statistics left to CompareRates. The pairs point into the loaded runs, so the runs must outlive
 * them.
 */
#include "cli/modes/Compare.h"

#include <cstdio>
#include <map>
#include <utility>

#include "cli/host/ExitStatus.h"
#include "cli/reports/StoredRun.h"
#include "cli/reports/TextTable.h"
#include "engine/RateStatistics.h"
#include "helpers/HelperVarnask.h"

namespace korvex {
namespace {

const std::string kUsage = std::string("usage: ") + kCompareSynopsis + "\n";

// One row's phases, not owned. Either pointer may be null for a phase that only the other run has,
// but never both.
struct PhasePair {
  const StoredPhase* a;
  const StoredPhase* b;
};

// Each phase of A with the phase of B that has its label, the first with the first, the second
// with the second (a sweep has one per buffer size); the rest of either alone.
std::vector<PhasePair> PairPhases(const StoredRun& a, const StoredRun& b) {
  std::vector<PhasePair> pairs;
  // Marks the phases of B that have a partner, so a repeated label isn't matched twice. With Read,
  // Read in A and Read, Write, Read in B, the pairs are first with first, second with third, and
  // then Write alone at the end.
  std::vector<bool> taken(b.phases.size(), false);
  for (const StoredPhase& phase : a.phases) {
    const StoredPhase* partner = nullptr;
    for (std::size_t i = 0; i < taken.size() && partner == nullptr; ++i) {
      if (!taken[i] && b.phases[i].label == phase.label) {
        taken[i] = true;
        partner = &b.phases[i];
      }
    }
    pairs.push_back({&phase, partner});
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (!taken[i]) pairs.push_back({nullptr, &b.phases[i]});
  }
  return pairs;
}

// One size when the two agree or only one phase exists, otherwise both, A's first. Unequal sizes
// get this far only with --force.
std::string BufferText(const PhasePair& pair) {
  if (pair.a == nullptr || pair.b == nullptr) {
    return FormatSize((pair.a != nullptr ? pair.a : pair.b)->buffer_size);
  }
  if (pair.a->buffer_size == pair.b->buffer_size) return FormatSize(pair.a->buffer_size);
  return FormatSize(pair.a->buffer_size) + " | " + FormatSize(pair.b->buffer_size);
}

// Fills the seven cells of a row in the order of RunCompare's heading. Both ways out must give
// seven, to match the seven letters of the table's alignment text.
std::vector<std::string> PhaseRow(const PhasePair& pair) {
  const StoredPhase& named = pair.a != nullptr ? *pair.a : *pair.b;
  std::vector<std::string> row = {named.label, BufferText(pair)};
  const std::vector<double> a = pair.a != nullptr ? pair.a->rates : std::vector<double>{};
  const std::vector<double> b = pair.b != nullptr ? pair.b->rates : std::vector<double>{};
  // A comparison needs rates on both sides. Without them the row still shows the mean of the side
  // that has some, and dashes for the ratio and interval.
  if (a.empty() || b.empty()) {
    const auto mean = [](const std::vector<double>& rates) {
      return rates.empty() ? "-" : FixedText(DescribeRates(rates).mean, 1);
    };
    // The last cell says why there is no verdict; "no passes" means both runs have the phase but
    // at least one holds no rates for it.
    row.insert(row.end(), {mean(a), mean(b), "-", "-",
                           pair.a == nullptr   ? "only in B"
                           : pair.b == nullptr ? "only in A"
                                               : "no passes"});
    return row;
  }
  const RateComparison c = CompareRates(a, b);
  row.push_back(FixedText(c.mean_a, 1));
  row.push_back(FixedText(c.mean_b, 1));
  // The ratio and its interval are each optional, and a dash stands for one that CompareRates
  // doesn't give.
  row.push_back(c.ratio ? FixedText(*c.ratio, 3) : "-");
  row.push_back(c.ratio_interval ? FixedText(c.ratio_interval->low, 3) + ".." +
                                       FixedText(c.ratio_interval->high, 3)
                                 : "-");
  row.push_back(VerdictText(c.verdict));
  return row;
}

using Members = std::vector<std::pair<std::string, std::string>>;

// Members that documents of earlier versions lack: where one side has none, it is unknown
// there, not different.
bool IsLaterMember(const std::string& name) { return name.rfind("metadata.cpu.", 0) == 0; }

// "  name: A's value | B's value" for each member of "inputs" and "metadata" that differs, or
// is in one document only ("(none)" in the other, but for a later member), A's order first.
std::string Differences(const StoredRun& a, const StoredRun& b) {
  const Members& in_a = a.described;
  const Members& in_b = b.described;
  // The maps serve the lookups by name, while the loop below walks the lists themselves to keep
  // the documents' order.
  const std::map<std::string, std::string> a_values(in_a.begin(), in_a.end());
  const std::map<std::string, std::string> b_values(in_b.begin(), in_b.end());
  const auto value = [](const std::map<std::string, std::string>& values, const std::string& name) {
    const auto found = values.find(name);
    return found != values.end() ? found->second : "(none)";
  };
  std::string text;
  for (const Members* members : {&in_a, &in_b}) {
    for (const auto& [name, unused] : *members) {
      // The second round adds only what A lacks; members in both were compared in the first.
      if (members == &in_b && a_values.count(name) != 0) continue;
      // A "metadata.cpu." member found only in B is passed over here, while another member found
      // only in B is shown as "(none) | value".
      if (IsLaterMember(name) && (a_values.count(name) == 0 || b_values.count(name) == 0)) continue;
      const std::string value_a = value(a_values, name);
      const std::string value_b = value(b_values, name);
      if (value_a != value_b) text += "  " + name + ": " + value_a + " | " + value_b + "\n";
    }
  }
  return text.empty() ? "No differences in inputs or metadata.\n" : "Differences (A | B):\n" + text;
}

// "phase: size and size" for each pair of phases whose buffer sizes differ.
std::string BufferMismatches(const std::vector<PhasePair>& pairs) {
  // An empty result means that no pair differs, which is what RunCompare tests. A phase without a
  // partner can't mismatch.
  std::string text;
  for (const PhasePair& pair : pairs) {
    if (pair.a == nullptr || pair.b == nullptr) continue;
    if (pair.a->buffer_size == pair.b->buffer_size) continue;
    text += (text.empty() ? "" : "; ") + pair.a->label + ": " +
            std::to_string(pair.a->buffer_size) + " and " + std::to_string(pair.b->buffer_size);
  }
  return text;
}

}  // namespace

int RunCompare(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  bool force = false;
  for (const std::string& argument : arguments) {
    // --force may stand before, between or after the names. Only a longer text starting with "--"
    // is refused as an option, so "--" itself or "-x" counts as a name.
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
    const StoredRun a = LoadStoredRun(names[0]);
    const StoredRun b = LoadStoredRun(names[1]);
    const std::vector<PhasePair> pairs = PairPhases(a, b);
    // Checked before the table is built, so a refused comparison leaves standard output empty.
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
    // The whole text is composed before the first byte goes out, so an exception on the way leaves
    // no partial table.
    const std::string text =
        "A: " + names[0] + "\nB: " + names[1] + "\n\n" + FormatTable(rows, "llrrrll") +
        "Means of the pass rates; B/A's interval by Fieller, the verdict by Welch's test, both "
        "at 95%\n\n" +
        Differences(a, b);
    std::fputs(text.c_str(), stdout);
    return kExitDone;
  } catch (const UnreadableRun& failure) {
    // The message of an unreadable run is shown as it stands; other exceptions go through
    // ShowFailure, which also picks their exit code.
    std::fprintf(stderr, "korvex-cli compare: %s\n", failure.what());
    return kExitFailed;
  } catch (...) {
    // A file that can't be read: its error as the run shows errors.
    return ShowFailure("korvex-cli compare: ").code;
  }
}

}  // namespace korvex
