// Private-profile (INI) files: the read and write of one key's string, and the settings-file
// object over them. Lines end in CR LF; a file written from scratch holds the section line and
// its key lines only; an existing file keeps every other line where it stands, a key's line being
// replaced in place. Section and key names match without regard to letter case; values are kept
// exactly as written.
#pragma once

#include <string>

namespace korvex {

// The value of key in section, or the default when the file, section or key is missing or the
// file can't be read (a symbolic link, or anything but a regular file, counts as missing); ended
// at a NUL and cut to its first 2047 characters. Never fails.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& default_value, const std::string& file_name);

// Sets key in section to value, adding the key, the section and the file where missing. False
// when the file can't be read back or written whole, or is a symbolic link or not a regular file.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file_name);

// The settings-file object: creating it touches no file.
class TIniFile {
 public:
  explicit TIniFile(std::string file_name) : file_name_(std::move(file_name)) {}
  const std::string& FileName() const { return file_name_; }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  // Raises EIniFileException "Unable to write to <file name>" when the write fails.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string file_name_;
};

}  // namespace korvex
