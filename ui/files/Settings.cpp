/*
 * Ties each key of the section to a member of Settings in one table, which loading and saving both
 * walk, so the two can't disagree about names or order.
 */
#include "ui/files/Settings.h"

#include <array>

#include "platform/os/FileName.h"
#include "ui/files/IniSection.h"

namespace korvex {
namespace {

constexpr char kSection[] = "Settings";

constexpr std::array<IniKey<Settings>, 6> kKeys = {{
    {"BufferSize", &Settings::buffer_size},
    {"TestFile", &Settings::test_file},
    {"TempPath", &Settings::temp_path},
    {"Passes", &Settings::passes},
    {"RawSize", &Settings::raw_size},
    {"Uncached", &Settings::uncached},
}};

}  // namespace

std::string SettingsFileName(const std::string& executable_path) {
  const std::size_t slash = LastSeparator(executable_path);
  const std::size_t dot = executable_path.rfind('.');
  // A dot counts only behind the last separator: "/opt/v1.2/app" has its dot at 7 and its slash at
  // 9, so ".ini" is appended to the whole path.
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return executable_path.substr(0, has_extension ? dot : executable_path.size()) + ".ini";
}

Settings LoadSettings(const std::string& file_name) {
  return LoadIniSection(file_name, kSection, kKeys);
}

void SaveSettings(const std::string& file_name, const Settings& settings) {
  SaveIniSection(file_name, kSection, kKeys, settings);
}

}  // namespace korvex
