// True when the program runs under wine, whose ntdll has a function of its own; false on Windows
// and on POSIX. For the few things wine does its own way.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvex::test {

inline bool UnderWine() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace korvex::test
