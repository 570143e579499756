/*
 * Turns the three fleet command lines into option structs, or into nothing with a message in
 * `error`. The report and run parsers walk the arguments by index and offer each one first to a
 * shared reader of report options, which may step the index onto a value. The cleanup parser
 * filters its arguments, then has the run parser read what is left, so the same value checks hold
 * for both. Rules between options are checked after the loop, so their order on the command line
 * does not matter. Callers pass `error` empty: a text already in it would make a good report
 * option look wrong.
 */
#include "cli/options/FleetOptions.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace korvex {
namespace {

// A whole number from `low` to `high`, or nothing.
std::optional<int> WholeNumber(const std::string& text, int low, int high) {
  // Digits only, so a sign, a space or an empty text is refused. At most six of them keep the
  // value at 999999 or less, which fits an int; atoi has no defined result for a number out of
  // range. Leading zeros count towards the six: 000015 is 15, 0000015 is refused.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int value = std::atoi(text.c_str());
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Reads --format, --chart and --fail-on-outlier at `i` into `report`; false when the argument
// is none of them. `error`
// is set for a missing or wrong value.
bool ReadReportOption(const std::vector<std::string>& arguments, std::size_t& i,
                      FleetReportOptions& report, std::string& error) {
  const std::string& name = arguments[i];
  if (name == "--fail-on-outlier") {
    report.fail_on_outlier = true;
    return true;
  }
  if (name != "--format" && name != "--chart") return false;
  if (i + 1 == arguments.size()) {
    error = name + " needs a value";
    // True means the option was recognised, not that it was read well, so callers look at `error`
    // next.
    return true;
  }
  // Leaves `i` on the value, so the caller's own ++i goes on to the next option. The next argument
  // is taken whatever it looks like, even when it starts with dashes.
  const std::string& value = arguments[++i];
  if (name == "--chart") {
    report.chart = value;
  } else if (const std::optional<OutputFormat> format = ParseOutputFormat(value, error)) {
    report.format = *format;
  }
  return true;
}

// The run's options the fleet passes on to every host: option, role variable.
const std::pair<const char*, const char*> kRunValues[] = {
    {"--test-file", "korvex_test_file"},     {"--test-size", "korvex_test_size"},
    {"--temp-path", "korvex_temp_path"},     {"--buffer-size", "korvex_buffer_size"},
    {"--passes", "korvex_passes"},           {"--raw-size", "korvex_raw_size"},
};

}  // namespace

// A const at namespace scope is local to its source file by default; the extern declaration in the
// header included above is what lets other files link to this one.
const char* const kFleetUsage =
    "usage: korvex-cli fleet -i INVENTORY [--limit PATTERN] [--forks N]\n"
    "                        [--sequential | --shared [--start-lead SECONDS]]\n"
    "                        [--korvex-cli PATH | --installed] [--become] [--check]\n"
    "                        [--ssh-timeout SECONDS] [--run-timeout SECONDS]\n"
    "                        [--output FOLDER] [--format text|json|csv] [--chart FILE.svg]\n"
    "                        [--fail-on-outlier] [run options]\n"
    "       korvex-cli fleet report FILE... [--format text|json|csv] [--chart FILE.svg]\n"
    "                        [--fail-on-outlier]\n"
    "       korvex-cli fleet cleanup -i INVENTORY [--run-id ID] [--limit PATTERN] [--become]\n"
    "\n"
    "Runs korvex-cli on every host of an Ansible inventory through ansible-playbook (the\n"
    "role in share/korvex/ansible), at once or --sequential (one host's run at a time), and\n"
    "reports per host and phase the rate with its 95% interval, the host's facts, the\n"
    "fleet's median and spread, and a verdict per host: slow or fast only when it lies\n"
    "beyond 3.5 scaled MADs of the log rates and 5% of the median and its own interval\n"
    "is clear of it.\n"
    "Hosts without a result are rows with their cause. `fleet report` merges result\n"
    "documents (korvex-cli --format json) collected any other way into the same report.\n"
    "\n"
    "  -i, --inventory INVENTORY  the hosts, as ansible-playbook takes them\n"
    "  --limit PATTERN      Ansible's --limit\n"
    "  --forks N            hosts at once (default: the hosts, up to 50)\n"
    "  --sequential         one host's run at a time, for hosts that share a backend\n"
    "  --shared             every host tests one shared file system at once, each in a\n"
    "                       folder of its own (--temp-path, else the host's\n"
    "                       korvex_shared_path), all starting at one moment; the report\n"
    "                       adds the aggregate, stonewall and fairness figures\n"
    "  --start-lead SECONDS  with --shared: the start is this long after the fleet's\n"
    "                       (default 15; long enough to reach every host and make its\n"
    "                       test file)\n"
    "  --korvex-cli PATH    the korvex-cli to copy to the hosts (default: this one)\n"
    "  --installed          run the korvex-cli installed on the hosts, copy nothing\n"
    "  --become             run as root on the hosts (Ansible's become)\n"
    "  --check              only look whether each host is ready: reachable, the test\n"
    "                       folder there and writable, with room for the run\n"
    "  --ssh-timeout SECONDS  connect timeout; a host silent for 3 times it dropped off\n"
    "                       (default 10)\n"
    "  --run-timeout SECONDS  a run going longer is interrupted (default 3600)\n"
    "  --output FOLDER      fleet.json, hosts/HOST.json, events.jsonl, ansible.log\n"
    "                       (default ./korvex-fleet-RUNID)\n"
    "  --format FORMAT      text, json or csv on standard output (default text)\n"
    "  --chart FILE.svg     also a bar chart, one bar per host and phase\n"
    "  --fail-on-outlier    exit 4 when every host gave a result and one is slow or fast\n"
    "  run options          --test-file, --test-size, --temp-path, --buffer-size (default\n"
    "                       1M), --passes, --raw-size, --no-write-test, --cached (the fleet\n"
    "                       measures uncached unless --cached)\n"
    "\n"
    "fleet cleanup ends the korvex-cli runs left on the hosts (of run ID, or of every\n"
    "run) and removes their folders; a second time finds nothing.\n"
    "\n"
    "Exit status: 0 every host gave a result, 3 some hosts gave none (each is a row with\n"
    "its cause), 4 with --fail-on-outlier a host is slow or fast (and none failed), 1\n"
    "failed, 64 bad options, 130 interrupted (the hosts are cleaned).\n";

std::optional<FleetReportCommand> ParseFleetReport(const std::vector<std::string>& arguments,
                                                   std::string& error) {
  FleetReportCommand command;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (ReadReportOption(arguments, i, command.report, error)) {
      if (!error.empty()) return std::nullopt;
    } else if (arguments[i].rfind("--", 0) == 0) {
      // Only two leading dashes make an unknown option; a text such as -x is kept as a file name.
      error = "unknown option " + arguments[i];
      return std::nullopt;
    } else {
      command.files.push_back(arguments[i]);
    }
  }
  // Reached with no files when the line is empty or has report options alone, such as --format
  // json.
  if (command.files.empty()) {
    error = "fleet report needs one or more result files";
    return std::nullopt;
  }
  return command;
}

std::optional<FleetRunOptions> ParseFleetRun(const std::vector<std::string>& arguments,
                                             std::string& error) {
  FleetRunOptions options;
  // What the options struct can't tell after the loop: whether a value was typed or is just the
  // default, and --cached, which ends up as a role variable.
  bool buffer_given = false, cached = false, lead_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (ReadReportOption(arguments, i, options.report, error)) {
      if (!error.empty()) return std::nullopt;
      continue;
    }
    // Reading goes on after --help, so a wrong option later on the line is still an error.
    if (name == "--help") {
      options.help = true;
      continue;
    }
    // Built anew for each argument, with pointers into `options` and `cached`; a new plain flag
    // needs just an entry here.
    const std::pair<const char*, bool*> flags[] = {{"--sequential", &options.sequential},
                                                   {"--shared", &options.shared},
                                                   {"--check", &options.check},
                                                   {"--installed", &options.installed},
                                                   {"--become", &options.become},
                                                   {"--cached", &cached}};
    bool flag = false;
    for (const auto& [flag_name, target] : flags) {
      // One assignment sets both the option's switch and the mark that the argument is dealt with.
      if (name == flag_name) *target = flag = true;
    }
    if (name == "--no-write-test") {
      // A flag on the command line but a variable with a value for the role, so it can't stand in
      // the table of switches.
      options.run.emplace_back("korvex_write_test", "false");
      flag = true;
    }
    if (flag) continue;
    // Stays null unless the name is in kRunValues; below, that decides both whether a value
    // follows and where it goes.
    const char* variable = nullptr;
    for (const auto& [option, role_variable] : kRunValues) {
      if (name == option) variable = role_variable;
    }
    // Tells an unknown option from one that lacks its value before anything more is read. A new
    // option with a value must be named here as well as in the chain below, unless kRunValues has
    // it.
    const bool takes_value = variable != nullptr || name == "-i" || name == "--inventory" ||
                             name == "--limit" || name == "--forks" || name == "--korvex-cli" ||
                             name == "--ssh-timeout" || name == "--run-timeout" ||
                             name == "--start-lead" || name == "--output";
    if (!takes_value) {
      error = "unknown option " + name;
      return std::nullopt;
    }
    if (i + 1 == arguments.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    // `name` was bound before the step, so it still refers to the option while `i` is now on its
    // value.
    const std::string& value = arguments[++i];
    if (variable != nullptr) {
      // The value goes on unchecked from here. An option given twice adds two entries, in the
      // order typed.
      options.run.emplace_back(variable, value);
      buffer_given = buffer_given || name == "--buffer-size";
    } else if (name == "-i" || name == "--inventory") {
      options.inventory = value;
    } else if (name == "--limit") {
      options.limit = value;
    } else if (name == "--korvex-cli") {
      options.korvex_cli = value;
    } else if (name == "--output") {
      options.output = value;
    } else {
      // Upper limits: 1000 hosts at once, an hour of lead, a day for either timeout. All have at
      // most five digits, within what WholeNumber reads.
      const int high = name == "--forks" ? 1000 : name == "--start-lead" ? 3600 : 86400;
      // The lower limit is 1, so --forks 0 is refused; 0 in `forks` can only be the default and
      // keeps its own meaning.
      const std::optional<int> number = WholeNumber(value, 1, high);
      if (!number) {
        error = name + " must be a whole number from 1 to " + std::to_string(high);
        return std::nullopt;
      }
      // A typed 15 equals the default, so the value alone can't show that --start-lead was given.
      // The expression below picks the field to assign; its last branch takes what no other names,
      // --run-timeout, so a new numeric option needs a branch of its own there.
      lead_given = lead_given || name == "--start-lead";
      (name == "--forks"         ? options.forks
       : name == "--ssh-timeout" ? options.ssh_timeout
       : name == "--start-lead"  ? options.start_lead
                                 : options.run_timeout) = *number;
    }
  }
  // Before the checks, so that --help works without an inventory. `run` then lacks the two entries
  // added at the end.
  if (options.help) return options;
  if (options.inventory.empty()) {
    error = "fleet: --inventory is required";
    return std::nullopt;
  }
  if (options.shared && options.sequential) {
    error = "--shared runs every host at once: leave out --sequential";
    return std::nullopt;
  }
  // Outside --shared a lead would be dropped without a word, so a typed one is refused.
  if (lead_given && !options.shared) {
    error = "--start-lead needs --shared";
    return std::nullopt;
  }
  // An empty --korvex-cli counts as not given, since the text alone is looked at.
  if (options.installed && !options.korvex_cli.empty()) {
    error = "--installed and --korvex-cli go not together";
    return std::nullopt;
  }
  // Added only when the user gave no size, so the variable doesn't appear twice because of the
  // default.
  if (!buffer_given) options.run.emplace_back("korvex_buffer_size", "1M");
  // The variable says the opposite of the flag: --cached gives "false", leaving it out "true".
  options.run.emplace_back("korvex_uncached", cached ? "false" : "true");
  return options;
}

std::optional<FleetRunOptions> ParseFleetCleanup(const std::vector<std::string>& arguments,
                                                 std::string& error) {
  // The run's own options make no sense here: those of the fleet run are taken, then refused
  // unless they are the ones cleanup has.
  const char* const kTaken[] = {"-i", "--inventory", "--limit", "--forks", "--ssh-timeout", "--become", "--help"};
  std::vector<std::string> rest;
  std::string run_id;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Taken out here, because ParseFleetRun would refuse --run-id as unknown.
    if (arguments[i] == "--run-id") {
      if (i + 1 == arguments.size()) {
        error = "--run-id needs a value";
        return std::nullopt;
      }
      run_id = arguments[++i];
      continue;
    }
    // Looks at option names only. Report options are refused here too, although ParseFleetRun
    // would take them.
    if (std::find(std::begin(kTaken), std::end(kTaken), arguments[i]) == std::end(kTaken)) {
      error = "fleet cleanup takes -i, --run-id, --limit, --become, --forks and --ssh-timeout, not " +
              arguments[i];
      return std::nullopt;
    }
    rest.push_back(arguments[i]);
    // An option with a value is copied together with it, so the value is not held against kTaken:
    // in --limit web, "web" passes. A new flag in kTaken must be excluded here too, or the
    // argument after it would slip through unchecked. An option last on the line is copied alone,
    // and ParseFleetRun then reports its missing value.
    if (arguments[i] != "--become" && arguments[i] != "--help" && i + 1 < arguments.size()) {
      rest.push_back(arguments[++i]);
    }
  }
  // Also brings the rules of a run: the inventory is required unless --help is given, and `run`
  // gets its two default entries.
  std::optional<FleetRunOptions> options = ParseFleetRun(rest, error);
  if (options) options->run_id = run_id;
  return options;
}

}  // namespace korvex
