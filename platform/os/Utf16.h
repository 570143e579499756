// UTF-8, the program's own encoding, and UTF-16, that of the Windows calls: every name goes to
// the system widened and comes back narrowed. Internal to the Windows platform.
#pragma once

#include <windows.h>

#include <string>

namespace korvex {

inline std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

inline std::string Narrow(const wchar_t* text, int length) {
  if (length <= 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

inline std::string Narrow(const std::wstring& text) {
  return Narrow(text.data(), static_cast<int>(text.size()));
}

}  // namespace korvex
