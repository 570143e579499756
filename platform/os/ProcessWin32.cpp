/*
 * Asks the Windows API in UTF-16 and narrows the answers to UTF-8 texts.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>

#include "platform/os/Process.h"
#include "platform/os/Utf16.h"

namespace korvex {

const char* const kTempFolderWords = "%TMP% or %TEMP%, with a \"\\\"";  // GetTempPathW's
const char* const kUserDataFolderWords = "%LOCALAPPDATA%";
const char* const kNoUserDataFolderWords = "no LOCALAPPDATA";

std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  // The array and its strings are one block, so a single LocalFree, after the texts are copied,
  // frees them all.
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> texts;
  for (int i = 1; i < count; ++i) texts.push_back(Narrow(arguments[i]));
  LocalFree(arguments);
  return texts;
}

void UseByteStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console handle, so an error stream redirected to a file or
  // a pipe gives false.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::string SystemTempFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  // When the buffer is too small the call returns the size it needs, so a length above MAX_PATH
  // means that no path was written.
  if (length == 0 || length > MAX_PATH) return "C:\\Windows\\Temp\\";
  return Narrow(path, static_cast<int>(length));
}

std::string UserDataFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", path, MAX_PATH + 1);
  // 0 when the variable is unset or empty; a value too long for the buffer also counts as none.
  if (length == 0 || length > MAX_PATH) return "";
  return Narrow(path, static_cast<int>(length));
}

std::optional<std::int64_t> LockedMemoryLimit() { return std::nullopt; }

}  // namespace korvex
