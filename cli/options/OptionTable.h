// korvex-cli's command lines as tables of options: each entry says how the usage shows an option,
// what it takes and where it goes, and one loop reads a command line against a table. The run's
// options and the profile's are two such tables.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace korvex {

// One option of a command line whose texts and switches go into an `Inputs`.
template <typename Inputs>
struct CliOption {
  const char* name;
  const char* short_name = nullptr;  // a one-letter form, such as "-h"
  const char* value = nullptr;  // the value's name in the usage; nullptr for a flag
  // The text when it is left out; nullptr for none (then it is worked out at the start, or "").
  const char* default_value = nullptr;
  const char* help;  // its lines in the usage, "{}" standing for the default
  bool required = false;
  // The value may be left out: the option alone, last or before another option (an argument
  // that starts with "-"), gives "".
  bool optional_value = false;
  const char* needs = nullptr;  // the option it only goes with
  std::string Inputs::*text = nullptr;  // where an option with a value puts it
  bool Inputs::*flag = nullptr;         // the switch a flag sets
  // Where an option that may come again puts each of its values, in order (instead of `text`).
  std::vector<std::string> Inputs::*list = nullptr;
};

template <typename Inputs>
using OptionTable = std::span<const CliOption<Inputs>>;

constexpr const char* kHelp = "--help";
constexpr const char* kVersion = "--version";

// Sets the options' defaults in `inputs`, then reads the arguments into it: NAME VALUE or
// NAME=VALUE for an option with a value, NAME alone for a flag; an option's short name stands for
// its name. Each name read goes into `given`, as its long name.
// False, with `error` set, for an unknown option, a flag with a value or a missing value.
template <typename Inputs>
bool ReadOptions(OptionTable<Inputs> table, const std::vector<std::string>& arguments,
                 Inputs& inputs, std::set<std::string>& given, std::string& error) {
  for (const CliOption<Inputs>& option : table) {
    if (option.default_value != nullptr) inputs.*option.text = option.default_value;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inline_value;
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inline_value = name.substr(equals + 1);
      name.resize(equals);
    }
    const CliOption<Inputs>* option = nullptr;
    for (const CliOption<Inputs>& candidate : table) {
      if (name == candidate.name ||
          (candidate.short_name != nullptr && name == candidate.short_name)) {
        option = &candidate;
      }
    }
    if (option == nullptr) {
      error = "unknown option " + arguments[i];
      return false;
    }
    if (option->flag != nullptr) {
      if (inline_value) {
        error = name + " takes no value";
        return false;
      }
      inputs.*option->flag = true;
    } else if (option->optional_value && !inline_value &&
               (i + 1 == arguments.size() || arguments[i + 1].rfind("-", 0) == 0)) {
      inputs.*option->text = "";
    } else if (!inline_value && i + 1 == arguments.size()) {
      error = name + " needs a value";
      return false;
    } else {
      std::string value = inline_value ? *inline_value : arguments[++i];
      if (option->list != nullptr) {
        (inputs.*option->list).push_back(std::move(value));
      } else {
        inputs.*option->text = std::move(value);
      }
    }
    given.insert(option->name);
  }
  return true;
}

// False, with `error` set, when an option is given without the one it needs.
template <typename Inputs>
bool CheckNeeds(OptionTable<Inputs> table, const std::set<std::string>& given,
                std::string& error) {
  for (const CliOption<Inputs>& option : table) {
    const bool alone = option.needs != nullptr && given.count(option.needs) == 0;
    if (alone && given.count(option.name) != 0) {
      error = std::string(option.name) + " needs " + option.needs;
      return false;
    }
  }
  return true;
}

// The option as the usage's first lines show it: its name and value, in brackets unless it is
// required, with the options that need it inside.
template <typename Inputs>
std::string SynopsisItem(OptionTable<Inputs> table, const CliOption<Inputs>& option) {
  std::string item = option.name;
  if (option.value != nullptr) item += std::string(" ") + option.value;
  for (const CliOption<Inputs>& needing : table) {
    if (needing.needs != nullptr && needing.needs == std::string(option.name)) {
      item += " " + SynopsisItem(table, needing);
    }
  }
  return option.required ? item : "[" + item + "]";
}

// The usage's first lines: "usage: korvex-cli" and the options but --version and --help, filled
// up to 80 columns.
template <typename Inputs>
std::string Synopsis(OptionTable<Inputs> table) {
  constexpr std::size_t kWidth = 80;
  const std::string indent(18, ' ');
  std::string text;
  std::string line = "usage: korvex-cli";
  for (const CliOption<Inputs>& option : table) {
    if (option.needs != nullptr || option.name == std::string(kHelp) ||
        option.name == std::string(kVersion)) {
      continue;
    }
    const std::string item = SynopsisItem(table, option);
    if (line.size() + 1 + item.size() > kWidth) {
      text += line + "\n";
      line = indent + item;
    } else {
      line += " " + item;
    }
  }
  return text + line + "\n";
}

// An option's lines in the list: its name and value in a column of 20, then its help with the
// default in place of "{}".
std::string OptionLines(const std::string& left, const std::string& help,
                        const char* default_value);

// The list of the table's options, a line or more each, in the table's order; an option with a
// short name shows it first ("-h, --help").
template <typename Inputs>
std::string OptionList(OptionTable<Inputs> table) {
  std::string list;
  for (const CliOption<Inputs>& option : table) {
    std::string left = option.short_name != nullptr ? std::string(option.short_name) + ", " : "";
    left += option.name;
    if (option.value != nullptr) left += std::string(" ") + option.value;
    list += OptionLines(left, option.help, option.default_value);
  }
  return list;
}

// What a command line asked for besides a run.
struct UsageRequest {
  bool help = false;
  bool version = false;
};

// How a command line read against a table ends before anything runs: when it was wrong, with
// "korvex-cli: <error>" and "Try '<command> --help' for more information." on standard error and
// kExitUsage; with --help, with the usage on standard output, and with --version, with
// "korvex-cli <version>", both kExitDone (or the exit of a failed write). Nothing when the
// command is to run.
std::optional<int> UsageExit(bool read, UsageRequest request, const std::string& error,
                             const std::string& command, const std::string& usage);

// The same for options read into a struct with `help` and `version` (none when it was wrong).
template <class Options>
std::optional<int> UsageExit(const std::optional<Options>& options, const std::string& error,
                             const std::string& command, const std::string& usage) {
  return UsageExit(options.has_value(), {options && options->help, options && options->version},
                   error, command, usage);
}

}  // namespace korvex
