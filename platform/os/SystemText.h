// A system's description of an error as the messages quote it: without trailing blanks, control
// characters and full stops. Internal to the platform.
#pragma once

#include <string>

namespace korvex {

inline std::string TrimmedSystemText(std::string text) {
  while (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (last > ' ' && last != '.' && last != 0x7f) break;
    text.pop_back();
  }
  return text;
}

}  // namespace korvex
