// What a console program gets from the system at its start: its arguments, its standard streams,
// the folder for temporary files and the one for the user's own data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/FileName.h"

namespace korvex {

// The program's arguments after its name, as UTF-8 texts. On Windows they are read anew from the
// command line in UTF-16 (CommandLineToArgvW), so names outside the ANSI code page survive; argv
// is that of main and is used as it is elsewhere.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes standard output and standard error carry bytes exactly as written: on Windows they are
// switched to binary mode, so a line ends in "\n" alone as on POSIX (Windows consoles start a new
// line at it), and the console shows UTF-8. Nothing to do on POSIX.
void UseByteStreams();

// True when standard error is a terminal (or a console), where progress can be shown.
bool StandardErrorIsTerminal();

// The folder for temporary files as the system gives it: $TMPDIR (or /tmp) on POSIX, GetTempPathW's
// folder (which ends in "\") on Windows.
std::string SystemTempFolder();

// SystemTempFolder, ending in its separator: "/" on POSIX, "\" on Windows.
inline std::string TempFolder() {
  std::string path = SystemTempFolder();
  if (!IsPathSeparator(path.back())) path += kPathSeparator;
  return path;
}

// The folder for the user's own data files, as the system names it: $XDG_DATA_HOME (an absolute
// path) or else $HOME/.local/share on POSIX, %LOCALAPPDATA% on Windows; empty when it names none.
std::string UserDataFolder();

// The most memory this process may lock, in bytes (POSIX: RLIMIT_MEMLOCK's soft limit); none
// when it is unlimited or the system sets no such limit (Windows).
std::optional<std::int64_t> LockedMemoryLimit();

// How texts for the user name those folders, in the system's terms: SystemTempFolder's ("$TMPDIR or
// /tmp, with a "/"" on POSIX), UserDataFolder's ("$XDG_DATA_HOME"), and what is missing when
// UserDataFolder gives none ("neither XDG_DATA_HOME nor HOME").
extern const char* const kTempFolderWords;
extern const char* const kUserDataFolderWords;
extern const char* const kNoUserDataFolderWords;

}  // namespace korvex
