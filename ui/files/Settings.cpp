#include "ui/files/Settings.h"

#include <array>

#include "platform/formats/IniFile.h"
#include "platform/os/FileName.h"

namespace korvex {
namespace {

constexpr char kSection[] = "Settings";

struct Key {
  const char* name;
  std::string Settings::*text;
};

constexpr std::array<Key, 6> kKeys = {{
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
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return executable_path.substr(0, has_extension ? dot : executable_path.size()) + ".ini";
}

Settings LoadSettings(const std::string& file_name) {
  const TIniFile ini(file_name);
  const Settings defaults;
  Settings settings;
  for (const Key& key : kKeys) {
    settings.*key.text = ini.ReadString(kSection, key.name, defaults.*key.text);
  }
  return settings;
}

void SaveSettings(const std::string& file_name, const Settings& settings) {
  TIniFile ini(file_name);
  for (const Key& key : kKeys) ini.WriteString(kSection, key.name, settings.*key.text);
}

}  // namespace korvex
