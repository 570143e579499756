// The profiles window's settings, kept in section "Profiles" of an INI file of their own beside
// the main window's settings file (which stays as it is), read when the window is made and
// written when it goes.
#pragma once

#include <string>

namespace korvex {

// The texts as stored; the initial values are those a missing key gives.
struct ViewSettings {
  std::string profile = "default";
  std::string test_size = "1 GiB";
  std::string passes = "5";
  std::string seconds = "5";
  std::string units = "MB/s";
  std::string folder;  // empty: the main window's temp path
  std::string buffered = "0";
  std::string mix = "1";  // each row's mixed test too
  std::string save_folder;  // where Save... last saved; empty: the home folder
  std::string history;      // the history file; empty: ViewHistoryFileName's
};

// The main window's settings file name with ".ini" replaced by ".views.ini".
std::string ViewSettingsFileName(const std::string& executable_path);

// Where the views keep the runs' history unless the user chose another file: beside the
// settings file, its name with ".ini" replaced by ".history.jsonl".
std::string ViewHistoryFileName(const std::string& executable_path);

// Each key's value as stored, or its default. Never fails.
ViewSettings LoadViewSettings(const std::string& file_name);

// Writes every key. Raises EIniFileException "Unable to write to <file name>" as the main
// window's settings do.
void SaveViewSettings(const std::string& file_name, const ViewSettings& settings);

}  // namespace korvex
