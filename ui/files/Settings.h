// The settings file: the five input texts of the main window and the uncached switch, kept in
// section "Settings" of an INI file beside the executable, read at start-up and written at the
// end of the program.
#pragma once

#include <string>

namespace korvex {

// The six texts, in the order in which they are read and written. The initial values are the
// texts that a missing key gives, which are also the boxes' texts before loading. `uncached` is
// the uncached switch: "1" checked, anything else unchecked; a file of an earlier version, without
// the key, loads it unchecked.
struct Settings {
  std::string buffer_size = "1024";
  std::string test_file = "/";
  std::string temp_path = "/";
  std::string passes = "10";
  std::string raw_size = "500";
  std::string uncached = "0";
};

// The executable's path with its extension (from the last "." after the last "/") replaced by
// ".ini", or with ".ini" appended when it has none.
std::string SettingsFileName(const std::string& executable_path);

// Each key's value as stored, or its default when the file, the section or the key is missing.
// Never fails.
Settings LoadSettings(const std::string& file_name);

// Writes the six keys in order. Raises EIniFileException "Unable to write to <file name>" at
// the first key that can't be written; the keys after it are not written.
void SaveSettings(const std::string& file_name, const Settings& settings);

}  // namespace korvex
