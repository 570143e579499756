/*
 * Sets two stored runs side by side and words the result as table cells and text. CompareRuns
 * pairs the phases once, and both the table's rows and the list of buffer mismatches come from
 * those pairs; sustained figures and described members are compared apart from them. Rates are
 * judged by CompareRates where both sides have some, and a dash stands where a figure is missing.
 * ComparisonText then only joins the finished parts.
 */
#include "reports/RunComparison.h"

#include <map>
#include <utility>

#include "engine/RateStatistics.h"
#include "helpers/HelperVarnask.h"
#include "reports/TextTable.h"

namespace korvex {
namespace {

// Points into the two runs, which must outlive it. One side may be null, for a phase that the
// other run lacks, but never both.
struct PhasePair {
  const StoredPhase* a;
  const StoredPhase* b;
};

// A phase of B is taken once at most, so repeated labels pair up in order. With X, X, Y in A and
// X, Z in B the pairs are X with X, X alone, Y alone, and Z alone at the end.
std::vector<PhasePair> PairPhases(const StoredRun& a, const StoredRun& b) {
  std::vector<PhasePair> pairs;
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

// Both sizes are shown only when they differ; a phase without a partner shows its own.
std::string BufferText(const PhasePair& pair) {
  if (pair.a == nullptr || pair.b == nullptr) {
    return FormatSize((pair.a != nullptr ? pair.a : pair.b)->buffer_size);
  }
  if (pair.a->buffer_size == pair.b->buffer_size) return FormatSize(pair.a->buffer_size);
  return FormatSize(pair.a->buffer_size) + " | " + FormatSize(pair.b->buffer_size);
}

std::vector<std::string> PhaseRow(const PhasePair& pair) {
  const StoredPhase& named = pair.a != nullptr ? *pair.a : *pair.b;
  std::vector<std::string> row = {named.label, BufferText(pair)};
  const std::vector<double> a = pair.a != nullptr ? pair.a->rates : std::vector<double>{};
  const std::vector<double> b = pair.b != nullptr ? pair.b->rates : std::vector<double>{};
  // Without rates on both sides there is nothing to test, so the row gives the mean it has. The
  // missing phase is checked for first: "no passes" means that both runs have the phase but at
  // least one has no rates for it. Both ways through this function must fill the header's seven
  // columns.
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
  // The ratio and its interval are optional on their own, so a row can have a ratio and no
  // interval.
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
  // The maps serve to look names up; the walk below goes over the lists, as a map would sort the
  // names and lose the documents' order. Should a name come twice, the map keeps its first value.
  const std::map<std::string, std::string> a_values(in_a.begin(), in_a.end());
  const std::map<std::string, std::string> b_values(in_b.begin(), in_b.end());
  const auto value = [](const std::map<std::string, std::string>& values, const std::string& name) {
    const auto found = values.find(name);
    return found != values.end() ? found->second : "(none)";
  };
  std::string text;
  for (const Members* members : {&in_a, &in_b}) {
    for (const auto& [name, unused] : *members) {
      // The second round is for names that only B has; the others were handled in A's round. When
      // a run is compared with itself both pointers are equal and everything is skipped, which
      // rightly gives no differences.
      if (members == &in_b && a_values.count(name) != 0) continue;
      if (IsLaterMember(name) && (a_values.count(name) == 0 || b_values.count(name) == 0)) {
        continue;
      }
      const std::string value_a = value(a_values, name);
      const std::string value_b = value(b_values, name);
      if (value_a != value_b) text += "  " + name + ": " + value_a + " | " + value_b + "\n";
    }
  }
  return text.empty() ? "No differences in inputs or metadata.\n" : "Differences (A | B):\n" + text;
}

// Gives the sizes as plain byte counts, as in "Read: 4194304 and 1048576", with "; " between
// phases. Phases without a partner can't mismatch.
std::string BufferMismatches(const std::vector<PhasePair>& pairs) {
  std::string text;
  for (const PhasePair& pair : pairs) {
    if (pair.a == nullptr || pair.b == nullptr) continue;
    if (pair.a->buffer_size == pair.b->buffer_size) continue;
    text += (text.empty() ? "" : "; ") + pair.a->label + ": " +
            std::to_string(pair.a->buffer_size) + " and " + std::to_string(pair.b->buffer_size);
  }
  return text;
}

// The sustained figures of two runs side by side, when either is a sustained run: the fast
// phase's rate, the cliff (where and when, so how long the fast phase lasted), the steady rate with
// its interval and, as the phases' rates are, B's steady strides tested against A's, and the
// check's verdict. Empty for other runs.
std::string SustainedRows(const StoredRun& a, const StoredRun& b) {
  if (!a.sustained && !b.sustained) return "";
  // The text function is called only for a run that has sustained figures, so it can take them by
  // reference without a check.
  const auto cell = [](const StoredRun& run, auto text) -> std::string {
    return run.sustained ? text(*run.sustained) : "-";
  };
  // Starts with dashes in the last three columns; only the steady row gets them replaced, further
  // down.
  const auto row = [&](const char* label, auto text) {
    return std::vector<std::string>{label, cell(a, text), cell(b, text), "-", "-", "-"};
  };
  // Wraps a text function so that it runs only when there is a cliff. The "Cliff at" row relies on
  // this, as it reads the optional offset directly. The function is captured by copy because the
  // returned lambda outlives the parameter.
  const auto with_cliff = [](auto text) {
    return [text](const StoredSustained& s) {
      return s.cliff_offset ? text(s) : std::string("no cliff");
    };
  };
  std::vector<std::vector<std::string>> rows = {
      {"Sustained", "A", "B", "B/A", "95% interval", "B against A"},
      row("Fast phase MB/s",
          with_cliff([](const StoredSustained& s) { return FixedText(s.fast_mb_per_s, 1); })),
      row("Cliff at", with_cliff([](const StoredSustained& s) {
            return PositionText(*s.cliff_offset) + ", " + FixedText(s.cliff_seconds, 2) + " s";
          })),
      row("Steady MB/s",
          [](const StoredSustained& s) {
            std::string text = FixedText(s.steady_mb_per_s, 1);
            if (s.steady_interval) {
              text += " [" + FixedText(s.steady_interval->first, 1) + ", " +
                      FixedText(s.steady_interval->second, 1) + "]";
            }
            return text;
          }),
      row("Check", [](const StoredSustained& s) {
        if (s.verdict.empty()) return std::string("not run");
        std::string text = s.verdict + ", " + PositionText(s.verified) + " verified";
        // A negative capacity means that there is none to report; 0 is a value and is printed.
        if (s.real_capacity >= 0) text += ", keeps " + PositionText(s.real_capacity);
        return text;
      })};
  if (a.sustained && b.sustained && !a.sustained->steady_rates.empty() &&
      !b.sustained->steady_rates.empty()) {
    const RateComparison c = CompareRates(a.sustained->steady_rates, b.sustained->steady_rates);
    // Row 3 is "Steady MB/s", counted with the header as row 0. A row inserted above it must
    // change this index.
    std::vector<std::string>& steady = rows[3];
    steady[3] = c.ratio ? FixedText(*c.ratio, 3) : "-";
    steady[4] = c.ratio_interval ? FixedText(c.ratio_interval->low, 3) + ".." +
                                       FixedText(c.ratio_interval->high, 3)
                                 : "-";
    steady[5] = VerdictText(c.verdict);
  }
  // One letter for each of the six columns; a new column needs one here too.
  return FormatTable(rows, "lllrrl") +
         "The fast phase lasts from the start to the cliff; steady: the level after the cliff "
         "(the\nfirst without one), its median [95% interval], B/A and the verdict from its "
         "strides\n\n";
}

}  // namespace

RunComparison CompareRuns(const StoredRun& a, const StoredRun& b) {
  const std::vector<PhasePair> pairs = PairPhases(a, b);
  // The values follow the order of RunComparison's members. The rows start with the header, and
  // the phases are added after it. All of it is text of its own, so the result doesn't depend on
  // the runs afterwards.
  RunComparison comparison{
      {{"Phase", "Buffer", "A MB/s", "B MB/s", "B/A", "95% interval", "B against A"}},
      BufferMismatches(pairs),
      SustainedRows(a, b),
      Differences(a, b)};
  for (const PhasePair& pair : pairs) comparison.rows.push_back(PhaseRow(pair));
  return comparison;
}

std::string ComparisonText(const std::string& name_a, const std::string& name_b,
                           const RunComparison& comparison) {
  // The sustained part brings its own blank line at the end, so an empty one leaves no gap. The
  // buffer mismatches aren't repeated here, since the table's Buffer column shows them.
  return "A: " + name_a + "\nB: " + name_b + "\n\n" + FormatTable(comparison.rows, "llrrrll") +
         kComparisonNote + "\n\n" + comparison.sustained + comparison.differences;
}

}  // namespace korvex
