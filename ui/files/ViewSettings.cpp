#include "ui/files/ViewSettings.h"

#include <array>

#include "platform/formats/IniFile.h"
#include "ui/files/Settings.h"

namespace korvex {
namespace {

constexpr char kSection[] = "Profiles";

struct Key {
  const char* name;
  std::string ViewSettings::*text;
};

constexpr std::array<Key, 7> kKeys = {{
    {"Profile", &ViewSettings::profile},
    {"TestSize", &ViewSettings::test_size},
    {"Passes", &ViewSettings::passes},
    {"Seconds", &ViewSettings::seconds},
    {"Units", &ViewSettings::units},
    {"Folder", &ViewSettings::folder},
    {"Buffered", &ViewSettings::buffered},
}};

}  // namespace

std::string ViewSettingsFileName(const std::string& executable_path) {
  std::string name = SettingsFileName(executable_path);
  return name.substr(0, name.size() - 4) + ".views.ini";
}

ViewSettings LoadViewSettings(const std::string& file_name) {
  const TIniFile ini(file_name);
  const ViewSettings defaults;
  ViewSettings settings;
  for (const Key& key : kKeys) {
    settings.*key.text = ini.ReadString(kSection, key.name, defaults.*key.text);
  }
  return settings;
}

void SaveViewSettings(const std::string& file_name, const ViewSettings& settings) {
  TIniFile ini(file_name);
  for (const Key& key : kKeys) ini.WriteString(kSection, key.name, settings.*key.text);
}

}  // namespace korvex
