#include <windows.h>

#include <string>

#include "platform/os/SystemError.h"
#include "platform/os/SystemText.h"
#include "platform/os/Utf16.h"

namespace korvex {

// The system's English description (the language asked for explicitly, so the texts are those of
// every Windows whatever its display language), without the trailing line break and full stop.
std::string SystemMessage(int error_number) {
  wchar_t* description = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_number), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&description), 0, nullptr);
  const std::string text = Narrow(description, static_cast<int>(length));
  LocalFree(description);
  return TrimmedSystemText(text);
}

// GetFullPathNameW works on the text alone, as the POSIX version does: "a" in C:\Users\u gives
// C:\Users\u\a, "/" becomes "\" and "." and ".." parts are resolved.
std::string AbsolutePath(const std::string& name) {
  if (name.empty()) return name;
  // A NUL would end the name for the system: the part before it is resolved, the rest kept as it
  // stands, so that a message shows the whole name given.
  if (const std::size_t nul = name.find('\0'); nul != std::string::npos) {
    return AbsolutePath(name.substr(0, nul)) + name.substr(nul);
  }
  const std::wstring wide = Widen(name);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return name;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return name;
  full.resize(length);
  return Narrow(full);
}

}  // namespace korvex
