// How an error's message is shown to the user: as it stands, with "." added when its last
// character sorts after "." (so "Range check error" gets one, a text ending in a quote does not).
#pragma once

#include <string>

namespace korvex {

inline std::string ErrorText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace korvex
