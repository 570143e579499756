/*
 * Loads and saves the view settings through one key table, and derives the names of their file and
 * of the history file from SettingsFileName, so both follow the executable's path in the same way.
 */
#include "ui/files/ViewSettings.h"

#include <array>

#include "ui/files/IniSection.h"
#include "ui/files/Settings.h"

namespace korvex {
namespace {

constexpr char kSection[] = "Profiles";

// The count must match the entries: a larger one would leave a key with a null name and member.
constexpr std::array<IniKey<ViewSettings>, 10> kKeys = {{
    {"Profile", &ViewSettings::profile},
    {"TestSize", &ViewSettings::test_size},
    {"Passes", &ViewSettings::passes},
    {"Seconds", &ViewSettings::seconds},
    {"Units", &ViewSettings::units},
    {"Folder", &ViewSettings::folder},
    {"Buffered", &ViewSettings::buffered},
    {"Mix", &ViewSettings::mix},
    {"SaveFolder", &ViewSettings::save_folder},
    {"History", &ViewSettings::history},
}};

}  // namespace

namespace {

// The settings file's name with ".ini" replaced by the ending.
std::string BesideSettings(const std::string& executable_path, const char* ending) {
  const std::string name = SettingsFileName(executable_path);
  // Cuts the 4 characters of ".ini", with which SettingsFileName ends every name: "/opt/app.ini"
  // becomes "/opt/app" and then "/opt/app.views.ini".
  return name.substr(0, name.size() - 4) + ending;
}

}  // namespace

std::string ViewSettingsFileName(const std::string& executable_path) {
  return BesideSettings(executable_path, ".views.ini");
}

std::string ViewHistoryFileName(const std::string& executable_path) {
  return BesideSettings(executable_path, ".history.jsonl");
}

ViewSettings LoadViewSettings(const std::string& file_name) {
  return LoadIniSection(file_name, kSection, kKeys);
}

void SaveViewSettings(const std::string& file_name, const ViewSettings& settings) {
  SaveIniSection(file_name, kSection, kKeys, settings);
}

}  // namespace korvex
