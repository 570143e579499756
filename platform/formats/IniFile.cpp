#include "platform/formats/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/errors/Exceptions.h"
#include "platform/files/FileCalls.h"
#include "platform/os/Env.h"
#include "platform/os/ScopedFd.h"
#include "platform/os/SystemCodes.h"

// The text format. A UTF-8 byte-order mark at the file's start is skipped (and kept by a write).
// Lines are split on LF, every CR before the LF (or at the very end of the file) belonging to the
// line break. A line whose first non-blank character is "[" and that holds a
// "]" starts a section named by the text between the two, blanks around it trimmed. Within a
// section a line holding "=" is a key line: the key is the text before the first "=", trimmed;
// the value is everything after it up to the line break, kept exactly (no trimming, no quote
// removal). Names match without regard to ASCII letter case. Only the first section of a name
// and the first key of a name in it count. Every other line (blank lines, comments, text without
// "=") is ignored and kept as it stands.
//
// A write changes only the bytes of one line: the key's line is replaced where it stands, or a
// new key line goes after the last key line of the section (after the section line when it has
// none), or the section line and the key line go at the end of the file. Lines the write adds
// end in CR LF. A write that could not be read back as written is refused (false, LastSystemError()
// kInvalidArgument):
// a section name that is empty or holds "]", a key that is empty, starts with "[" or holds "=",
// and any name or value holding a CR or LF.

namespace korvex {

namespace {

constexpr std::size_t kMaxValueLength = 2047;

// Opens the file beside the program (OpenOwnFile), or sets LastSystemError(): that of the failed
// call, or kInvalidArgument for a symbolic link or a file that is not a regular file.
ScopedFd OpenSettingsFile(const std::string& file_name, const OpenRequest& request) {
  OpenedFile file = OpenOwnFile(file_name, request);
  if (!file.fd) {
    SetLastSystemError(file.failure.refusal == Refusal::None ? file.failure.error
                                                              : kInvalidArgument);
  }
  return std::move(file.fd);
}

// The whole file; false when it can't be opened or read. The close after a complete read can't
// spoil what was read, so its result is not looked at.
bool ReadWhole(const std::string& file_name, std::string& content) {
  const ScopedFd file = OpenSettingsFile(file_name, {FileAccess::Read, FileSharing::Any});
  if (!file) return false;
  content.clear();
  char chunk[65536];
  for (;;) {
    const Transferred read = ReadOnce(file.get(), chunk, sizeof chunk);
    const std::int64_t count = read.bytes;
    if (count < 0) SetLastSystemError(read.error);
    if (count <= 0) return count == 0;
    content.append(chunk, static_cast<std::size_t>(count));
  }
}

// Replaces the file's bytes with content in place: created when missing (mode 0666 less the
// umask on POSIX), never emptied before the new bytes are in. False when any call fails;
// LastSystemError() is that of the first failure.
bool WriteWhole(const std::string& file_name, const std::string& content) {
  Env& env = Env::Current();
  ScopedFd file = OpenSettingsFile(
      file_name, {FileAccess::Write, FileSharing::Any, FileCreation::ExistingOrNew});
  if (!file) return false;
  bool written = true;
  for (std::size_t done = 0; written && done < content.size();) {
    const Transferred wrote = WriteOnce(file.get(), content.data() + done, content.size() - done);
    const std::int64_t count = wrote.bytes;
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else {
      // A write that moves nothing would never finish.
      SetLastSystemError(count == 0 ? kDiskFull : wrote.error);
      written = false;
    }
  }
  written = written && env.Truncate(file.get(), static_cast<std::int64_t>(content.size())) == 0;
  const int first_error = LastSystemError();
  const bool closed = file.Close();
  if (!written) {
    SetLastSystemError(first_error);
    return false;
  }
  return closed;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// True and the section's name when the line is a section line.
bool SectionLine(std::string_view text, std::string_view& name) {
  text = Trim(text);
  if (text.empty() || text.front() != '[') return false;
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(text.substr(1, close - 1));
  return true;
}

// Where the text begins: after a UTF-8 byte-order mark, if the file starts with one.
std::size_t StartOfText(std::string_view content) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  return content.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

// Where a key stands in the file's text, or where it would go.
struct Place {
  bool section_found = false;
  bool key_found = false;
  std::size_t line_begin = 0;  // the key's line, its line break included
  std::size_t line_end = 0;
  std::string_view value;      // the key's value
  std::size_t insert_at = 0;   // after the section's last key line, or after the section line
};

Place Find(std::string_view content, std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  Place place;
  for (std::size_t begin = StartOfText(content); begin < content.size();) {
    const std::size_t lf = std::min(content.find('\n', begin), content.size());
    const std::size_t end = lf == content.size() ? lf : lf + 1;
    std::string_view text = content.substr(begin, lf - begin);
    while (!text.empty() && text.back() == '\r') text.remove_suffix(1);

    std::string_view name;
    if (SectionLine(text, name)) {
      if (place.section_found) break;  // the end of the first section of that name
      if (SameName(name, section)) {
        place.section_found = true;
        place.insert_at = end;
      }
    } else if (place.section_found) {
      const std::size_t equals = text.find('=');
      if (equals != std::string_view::npos) {
        if (SameName(Trim(text.substr(0, equals)), key)) {
          place.key_found = true;
          place.line_begin = begin;
          place.line_end = end;
          place.value = text.substr(equals + 1);
          break;
        }
        place.insert_at = end;
      }
    }
    begin = end;
  }
  return place;
}

// The line break that must follow content before a line can be added at its end.
std::string_view BreakBeforeEnd(const std::string& content) {
  if (content.size() == StartOfText(content) || content.back() == '\n') return "";
  return content.back() == '\r' ? "\n" : "\r\n";
}

bool Writable(std::string_view section, std::string_view key, std::string_view value) {
  const auto has_break = [](std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
  };
  const std::string_view trimmed_key = Trim(key);
  return !Trim(section).empty() && section.find(']') == std::string_view::npos &&
         !has_break(section) && !trimmed_key.empty() && trimmed_key.front() != '[' &&
         key.find('=') == std::string_view::npos && !has_break(key) && !has_break(value);
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& default_value,
                                    const std::string& file_name) {
  std::string content;
  if (!ReadWhole(file_name, content)) return default_value;
  const Place place = Find(content, section, key);
  if (!place.key_found) return default_value;
  // A NUL ends the value, as it ends every text of the platform's text interface.
  const std::string_view value = place.value.substr(0, place.value.find('\0'));
  return std::string(value.substr(0, kMaxValueLength));
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file_name) {
  if (!Writable(section, key, value)) {
    SetLastSystemError(kInvalidArgument);
    return false;
  }
  std::string content;
  if (!ReadWhole(file_name, content)) {
    if (LastSystemError() != kNotFound) return false;
    content.clear();  // a missing file is an empty one
  }

  const std::string line = key + "=" + value + "\r\n";
  const Place place = Find(content, section, key);
  if (place.key_found) {
    content.replace(place.line_begin, place.line_end - place.line_begin, line);
  } else if (place.section_found) {
    // Only the file's last line can lack its line break.
    const std::string_view fix =
        place.insert_at == content.size() ? BreakBeforeEnd(content) : std::string_view();
    content.insert(place.insert_at, std::string(fix) + line);
  } else {
    content += BreakBeforeEnd(content);
    content += "[" + section + "]\r\n" + line;
  }
  return WriteWhole(file_name, content);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) const {
  return GetPrivateProfileString(section, key, default_value, file_name_);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  if (!WritePrivateProfileString(section, key, value, file_name_)) {
    throw EIniFileException("Unable to write to " + file_name_);
  }
}

}  // namespace korvex
