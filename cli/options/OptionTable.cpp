/*
 * Lays out one option's help lines and decides whether a command line ends before anything runs. A
 * wrong line comes first, then a request for help or the version; otherwise the caller gets
 * nothing and goes on.
 */
#include "cli/options/OptionTable.h"

#include <cstdio>

#include "cli/host/ExitStatus.h"
#include "cli/host/StandardOutput.h"

namespace korvex {

std::string OptionLines(const std::string& left, const std::string& help_text,
                        const char* default_value) {
  constexpr std::size_t kColumn = 20;
  std::string help = help_text;
  // Only the first mark is filled. A help text with one needs a default, since replace can't take
  // a null pointer.
  if (const std::size_t mark = help.find("{}"); mark != std::string::npos) {
    help.replace(mark, 2, default_value);
  }
  // A name too long for the column has its help start on the next line.
  std::string lines = "  " + left + (left.size() < kColumn ? std::string(kColumn - left.size(), ' ')
                                                           : "\n" + std::string(2 + kColumn, ' '));
  for (const char c : help) {
    lines += c;
    if (c == '\n') lines += std::string(2 + kColumn, ' ');
  }
  return lines + "\n";
}

std::optional<int> UsageExit(bool read, UsageRequest request, const std::string& error,
                             const std::string& command, const std::string& usage) {
  if (!read) {
    std::fprintf(stderr, "korvex-cli: %s\nTry '%s --help' for more information.\n", error.c_str(),
                 command.c_str());
    return kExitUsage;
  }
  if (!request.help && !request.version) return std::nullopt;
  try {
    // With both asked for, help wins.
    WriteOutput(request.help ? usage : "korvex-cli " KORVEX_VERSION "\n");
  } catch (const OutputError& failure) {
    return OutputFailed(failure.error_number);
  }
  return kExitDone;
}

}  // namespace korvex
